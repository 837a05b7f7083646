/*
 * Renders one small scene through a real window backend and reads the pixels back. The input,
 * render and UI modules are installed on the context first, then the backend is created, then the
 * scene is built from a red box, a blue background and a green UI image. Three frames run, and the
 * last is sampled at four points, each with one expected colour.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/core/module.hpp"
#include "engine/input/module.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/module.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/module.hpp"
#include "engine/ui/ui.hpp"
#include "engine/window/module.hpp"

// The system GL driver keeps allocations of its own until exit; they are not ours.
extern "C" const char* __asan_default_options() {
  // The AddressSanitizer runtime calls this hook at startup, so the setting covers the whole test
  // program.
  return "detect_leaks=0";
}

namespace eng {
namespace {

struct Rgb {
  int r, g, b;
};

TEST(Screenshot, PrimitiveAndUiImageReadBack) {
  // Must be set before SDL starts its video, which is when the driver is chosen.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World world;
  EngineOptions options;
  options.headless = false;
  options.contentDir = STRIKELINE_SOURCE_DIR_PATH "/content";
  options.windowWidth = 320;
  options.windowHeight = 180;
  EngineContext ctx{world, options, {}, nullptr};
  input::Install(ctx);
  render::Install(ctx);
  ui::Install(ctx);
  std::string error;
  ASSERT_TRUE(window::CreateBackend(ctx, error)) << error;

  GameObject* cam = world.CreateObject("Camera");
  cam->tag = "MainCamera";
  auto* c = cam->AddComponent<Camera>();
  c->clearFlags = CameraClearFlags::SolidColor;
  c->backgroundColor = Color(0, 0, 1, 1);
  cam->transform().setPosition(vec3(0, 0, -5));

  GameObject* box = world.CreateObject("Box");
  box->AddComponent<MeshFilter>()->mesh = "Box";
  auto* mr = box->AddComponent<MeshRenderer>();
  // Unlit keeps the box at its plain colour, so the sample needs no light in the scene.
  mr->material().shader = render::Shader::Unlit;
  mr->material().color = Color(1, 0, 0, 1);

  GameObject* canvas = world.CreateObject("Canvas");
  canvas->AddComponent<ui::Canvas>();
  GameObject* pic = world.CreateObject("Picture", &canvas->transform());
  auto* rt = pic->AddComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = rt->pivot = vec2(0, 0);
  // In the 320 by 180 window this covers 32 by 18 pixels, so (10, 10) lies inside it and (40, 25)
  // beyond it.
  rt->sizeDelta = vec2(192, 108);  // a tenth of the reference, top left
  pic->AddComponent<ui::Image>()->color = Color(0, 1, 0, 1);

  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ctx.backend->PumpEvents());
    world.Frame(ctx.backend->NextFrameTime());
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (i == 2) {
      // Read before Present, since a buffer swap may leave the back buffer's contents undefined.
      ASSERT_TRUE(world.GetSystem<render::RenderSystem>()->device().ReadPixels(w, h, px));
      ASSERT_EQ(w, 320);
      ASSERT_EQ(h, 180);
      auto at = [&](int x, int y) {
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return Rgb{p[0], p[1], p[2]};
      };
      auto near = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) < 8 && std::abs(a.g - b.g) < 8 && std::abs(a.b - b.b) < 8;
      };
      EXPECT_TRUE(near(at(160, 90), Rgb{255, 0, 0}))
          << "box " << at(160, 90).r << " " << at(160, 90).g << " " << at(160, 90).b;
      EXPECT_TRUE(near(at(300, 170), Rgb{0, 0, 255})) << "background";
      EXPECT_TRUE(near(at(10, 10), Rgb{0, 255, 0})) << "image";
      EXPECT_TRUE(near(at(40, 25), Rgb{0, 0, 255})) << "past the image";
    }
    ctx.backend->Present();
  }
  ctx.backend.reset();
}

}  // namespace
}  // namespace eng
