#include <gtest/gtest.h>

#include "engine/platform/device_info.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "tests/engine/window/window_fixture.hpp"

// The system GL driver keeps allocations of its own until exit; they are not ours.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace eng {
namespace {

struct Rgb {
  int r, g, b;
};

// A red unlit box in the middle over a blue background, and a green UI image in the top
// left tenth of the screen, read back from the real framebuffer, on both GL profiles.
TEST(Screenshot, PrimitiveAndUiImageReadBack) {
  for (const char* profile : {"es", "desktop"}) {
    SCOPED_TRACE(profile);
    testing::WindowFixture f(profile);
    ASSERT_TRUE(f.Open()) << f.error;
    World& world = f.world;

    GameObject* cam = world.CreateObject("Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color(0, 0, 1, 1);
    cam->transform().setPosition(vec3(0, 0, -5));

    GameObject* box = world.CreateObject("Box");
    box->AddComponent<MeshFilter>()->mesh = "Box";
    auto* mr = box->AddComponent<MeshRenderer>();
    mr->material().shader = render::Shader::Unlit;
    mr->material().color = Color(1, 0, 0, 1);

    GameObject* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
    GameObject* pic = world.CreateObject("Picture", &canvas->transform());
    auto* rt = pic->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = vec2(0, 0);
    rt->sizeDelta = vec2(192, 108);
    pic->AddComponent<ui::Image>()->color = Color(0, 1, 0, 1);

    for (int i = 0; i < 2; ++i) ASSERT_TRUE(f.Frame());
    f.ctx.backend->PumpEvents();
    world.Frame(f.ctx.backend->NextFrameTime());
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(world.GetSystem<render::RenderSystem>()->device().ReadPixels(w, h, px));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 180);
    auto expect = [&](int x, int y, Rgb want, const char* what) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      EXPECT_TRUE(std::abs(p[0] - want.r) < 8 && std::abs(p[1] - want.g) < 8 &&
                  std::abs(p[2] - want.b) < 8)
          << what << " at " << x << "," << y << " is " << int(p[0]) << " " << int(p[1]) << " "
          << int(p[2]);
    };
    expect(160, 90, {255, 0, 0}, "the box");
    expect(300, 170, {0, 0, 255}, "the background");
    expect(10, 10, {0, 255, 0}, "the image");
    expect(40, 25, {0, 0, 255}, "past the image");
  }
}

// The live GL device's limits reach the device information, and leave with the window.
TEST(Screenshot, GlDeviceReportsItsLimitsWhileItLives) {
  const std::pair<const char*, const char*> profiles[] = {{"es", "OpenGLES3"},
                                                          {"desktop", "OpenGLCore"}};
  for (const auto& [profile, type] : profiles) {
    SCOPED_TRACE(profile);
    {
      testing::WindowFixture f(profile);
      ASSERT_TRUE(f.Open()) << f.error;
      const DeviceInfo d = QueryDeviceInfo();
      EXPECT_EQ(d.graphicsDeviceType, type);
      EXPECT_NE(d.graphicsDeviceName, "unknown");
      EXPECT_GE(d.maxTextureSize, 2048) << "the least ES 3 allows";
      EXPECT_EQ(d.maxTextureSizeUnknown, "");
      EXPECT_NE(d.graphicsMemoryMB > 0, !d.graphicsMemoryUnknown.empty());
    }
    const DeviceInfo gone = QueryDeviceInfo();
    EXPECT_EQ(gone.graphicsDeviceType, "Null");
    EXPECT_EQ(gone.maxTextureSize, 0);
    EXPECT_EQ(gone.maxTextureSizeUnknown, "no GL context");
  }
}

}  // namespace
}  // namespace eng
