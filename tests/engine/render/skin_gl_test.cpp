// The vertex shader's skinning, read back from a real framebuffer (SDL's offscreen driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "tests/engine/render/skin_fixture.hpp"
#include "tests/engine/window/window_fixture.hpp"
#include "tests/support/test_support.hpp"

// The system GL driver keeps allocations of its own until exit; they are not ours.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace eng {
namespace {

// The strip, scaled up, bent 90 degrees at Tip: the GPU draws it where the CPU reference puts
// it, and nothing is left where the unbent top was.
TEST(SkinOnGpu, BentStripIsDrawnWhereTheCpuReferencePutsIt) {
  test::ScratchDir scratch;
  const std::string rel = test::WriteSkinnedStrip(scratch.path(), "strip");
  auto mesh = std::make_shared<render::Mesh>();
  std::string error;
  ASSERT_TRUE(render::LoadGltf((scratch / rel).string(), scratch.path().string(), *mesh, error))
      << error;
  for (const char* profile : {"es", "desktop"}) {
    SCOPED_TRACE(profile);
    testing::WindowFixture f(profile);
    if (!f.Open()) GTEST_SKIP() << "no GL window: " << f.error;
    World& world = f.world;
    GameObject* cam = world.CreateObject("Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color(0, 0, 1, 1);
    // In front of the strip's face (+Z), looking back at it.
    cam->transform().SetPositionAndRotation(vec3(0, 2, 6),
                                            glm::angleAxis(glm::radians(180.0f), vec3(0, 1, 0)));
    GameObject* go = world.CreateObject("Strip");
    go->transform().setLocalScale(vec3(2, 1, 1));
    auto* r = go->AddComponent<SkinnedMeshRenderer>();
    r->SetMesh(mesh);
    r->material().shader = render::Shader::Unlit;
    r->material().color = Color(1, 0, 0, 1);
    r->EnsureBones();
    Transform* tip = go->transform().Find("Root/Tip");
    ASSERT_TRUE(tip);
    tip->setLocalRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 0, 1)));

    ASSERT_TRUE(f.Frame());
    f.ctx.backend->PumpEvents();
    world.Frame(f.ctx.backend->NextFrameTime());
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(world.GetSystem<render::RenderSystem>()->device().ReadPixels(w, h, px));
    render::Mesh baked;
    r->BakeMesh(baked);
    auto red = [&](vec3 local) {
      vec3 s = c->WorldToScreenPoint(go->transform().TransformPoint(local));
      const int x = int(s.x), y = int(s.y);  // both from the top left
      EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h) << x << "," << y;
      const uint8_t* p = &px[(size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4];
      return p[0] > 200 && p[2] < 60;
    };
    // The middle of the bent half (vertices 1, 2, 3, 4 as the CPU poses them).
    vec3 bentMiddle =
        (baked.positions[1] + baked.positions[2] + baked.positions[3] + baked.positions[4]) / 4.0f;
    EXPECT_TRUE(red(bentMiddle)) << "the bent half is where the reference puts it";
    EXPECT_TRUE(red((baked.positions[0] + baked.positions[4]) / 2.0f)) << "the lower half";
    EXPECT_FALSE(red(vec3(0, 1.7f, 0))) << "the unbent top is gone";
  }
}

}  // namespace
}  // namespace eng
