/*
 * Registers the UI components, adds the UISystem to the world and hooks it to its two outside
 * callers. The script player's locator turns an object path into a screen point, and the
 * renderer's overlay pass calls Draw. Both hooks keep a raw pointer to the system, so they depend
 * on it staying alive.
 */
#include "engine/ui/module.hpp"

#include <sstream>

#include "engine/input/script.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/notice_banner.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui.hpp"

namespace eng::ui {

namespace {
// "Canvas/Panel/Play": roots first, then children by name, hidden ones included so a
// script hears "hidden" rather than "missing".
GameObject* FindByPath(World& world, const std::string& path) {
  std::stringstream parts(path);
  std::string part;
  GameObject* at = nullptr;
  while (std::getline(parts, part, '/')) {
    GameObject* next = nullptr;
    if (!at) {
      for (GameObject* r : world.roots())
        if (r->name == part) {
          next = r;
          break;
        }
    } else {
      // The first child with a matching name wins, and the search does not come back to try a
      // later one of the same name.
      for (Transform* c : at->transform().children())
        if (c->gameObject()->name == part) {
          next = c->gameObject();
          break;
        }
    }
    // One unmatched part ends the search. An empty path has no parts and also yields null.
    if (!next) return nullptr;
    at = next;
  }
  return at;
}
}  // namespace

void Install(EngineContext& ctx) {
  Register<RectTransform>();
  Register<Canvas>();
  Register<Graphic>();
  Register<Image>();
  Register<Text>();
  Register<RawImage>();
  Register<Selectable>();
  Register<Button>();
  Register<Slider>();
  Register<InputField>();
  Register<TouchButton>();
  Register<Joystick>();
  Register<TouchPad>();
  Register<InputMonitor>();
  Register<NoticeBanner>();
  auto* ui = ctx.world.AddSystem(std::make_unique<UISystem>(ctx.world));
  World* world = &ctx.world;
  input::ScriptPlayer::locator = [world, ui](const std::string& path, vec2& screen,
                                             std::string& why) {
    // The locator is static and may be called when another world is current, so this check comes
    // before the captured pointers are used. The comma expression stores the reason and returns
    // false.
    if (World::current() != world) return why = "no UI service", false;
    GameObject* go = FindByPath(*world, path);
    if (!go) return why = "no UI object by that path", false;
    if (!go->activeInHierarchy()) return why = "the object is hidden", false;
    ui->Layout();  // what this frame shows, including objects shown since the last layout
    RectTransform* rt = go->GetComponent<RectTransform>();
    if (!rt) return why = "not a UI object (no RectTransform)", false;
    Rect r = rt->screenRect();
    screen = vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    return true;
  };
  // The overlay is hooked only if the render system is already in the world at this point.
  if (auto* r = ctx.world.GetSystem<render::RenderSystem>())
    r->AddOverlayPass([ui](bool imgui) { ui->Draw(imgui); });
}

}  // namespace eng::ui
