// A world with the input and UI services and a 1920x1080 screen (canvas scale 1).
#pragma once

#include "engine/input/input_system.hpp"
#include "engine/ui/ui.hpp"

namespace eng::ui::testing {

struct UiFixture {
  World world;
  input::InputSystem* in = world.AddSystem(std::make_unique<input::InputSystem>(world));
  UISystem* ui = world.AddSystem(std::make_unique<UISystem>(world));
  GameObject* canvas;

  UiFixture() {
    in->SetScreenSize(1920, 1080);
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
  }
  // A rectangle with its top left corner at `pos` (pivot and anchors at the parent's top left).
  GameObject* Box(const char* name, vec2 pos, vec2 size, GameObject* parent = nullptr) {
    GameObject* go = world.CreateObject(name, &(parent ? parent : canvas)->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = vec2(0, 0);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return go;
  }
  void Frame() { world.Frame(1.0f / 60); }
  void Touch(int finger, input::PointerEvent::Kind k, vec2 p) { in->QueueTouch(finger, k, p); }
  void Tap(vec2 p, int finger = 0) {
    Touch(finger, input::PointerEvent::Kind::Down, p);
    Frame();
    Touch(finger, input::PointerEvent::Kind::Up, p);
    Frame();
  }
};

}  // namespace eng::ui::testing
