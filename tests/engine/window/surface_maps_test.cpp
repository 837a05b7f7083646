// Surface maps on the real GL device, read back: world-mapped tiling repeats a picture every
// so many metres whatever the box's scale, and a normal map turns the surface the way its
// pixels lean, on world-mapped and mesh-UV faces alike, except on the Low preset.
#include <gtest/gtest.h>

#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texture.hpp"
#include "tests/engine/window/window_fixture.hpp"

namespace eng {
namespace {

constexpr float kPixelsPerMetre = 180 / (2 * 4.5f * 0.57735f);  // 60 degrees tall at 4.5 m

struct Stage {
  testing::WindowFixture f;
  MeshRenderer* box = nullptr;
  std::vector<uint8_t> px;
  int w = 0, h = 0;

  // A box 4 m wide whose -z face, 4.5 m ahead of the camera, fills the middle of the view.
  bool Open() {
    if (!f.Open()) return false;
    GameObject* cam = f.world.CreateObject("Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClearFlags::SolidColor;
    c->backgroundColor = Color(0, 0, 1, 1);
    cam->transform().setPosition(vec3(0, 0, -5));
    GameObject* b = f.world.CreateObject("Box");
    b->transform().setLocalScale(vec3(4, 2, 1));
    b->AddComponent<MeshFilter>()->mesh = "Box";
    box = b->AddComponent<MeshRenderer>();
    return true;
  }
  // A light from +x only: the face's own normal, -z, is edge-on to it and stays black.
  void LightFromTheSide() {
    GameObject* look = f.world.CreateObject("Look");
    look->AddComponent<RenderSettings>()->ambientLight = Color(0, 0, 0, 1);
    GameObject* sun = f.world.CreateObject("Sun");
    sun->AddComponent<Light>();
    sun->transform().setForward(vec3(-1, 0, 0));
  }
  bool Shoot() {
    for (int i = 0; i < 2; ++i)
      if (!f.Frame()) return false;
    return f.world.GetSystem<render::RenderSystem>()->device().ReadPixels(w, h, px);
  }
  // The picture at a point of the face, `x` metres right of its centre.
  const uint8_t* At(float x) const {
    int sx = static_cast<int>(160 + x * kPixelsPerMetre);
    return &px[(static_cast<size_t>(90) * w + sx) * 4];
  }
};

TEST(SurfaceMaps, WorldTilingRepeatsThePictureEverySoManyMetres) {
  struct Case {
    float tiling, x;
    bool red;  // the picture's left half, else its right (green) half
  };
  const Case cases[] = {
      {1, -1.75f, true}, {1, -1.25f, false}, {1, 0.25f, true},  {1, 0.75f, false},
      {1, 1.25f, true},  {2, -1.5f, true},   {2, -0.5f, false}, {2, 0.5f, true},
  };
  Stage s;
  ASSERT_TRUE(s.Open()) << s.f.error;
  s.box->material().shader = render::Shader::Unlit;
  s.box->material().SetMainTexture(
      render::MakeTexture("halves", 2, 1, {255, 0, 0, 255, 0, 255, 0, 255}));
  for (float tiling : {1.0f, 2.0f}) {
    s.box->material().tiling = tiling;
    ASSERT_TRUE(s.Shoot());
    for (const Case& c : cases) {
      if (c.tiling != tiling) continue;
      const uint8_t* p = s.At(c.x);
      SCOPED_TRACE(::testing::Message() << "tiling " << tiling << " at " << c.x << " m");
      EXPECT_EQ(p[0] > 200, c.red) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
      EXPECT_EQ(p[1] > 200, !c.red) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    }
  }
}

TEST(SurfaceMaps, ANormalMapLeansTheSurfaceTowardsItsPixels) {
  // On this face world mapping runs u with +x; the box's own UVs run their v with -x.
  struct Case {
    const char* what;
    float tiling;
    uint8_t r, g, b;
    int quality;
    bool lit;
  };
  const Case cases[] = {
      {"flat", 1, 128, 128, 255, 1, false},
      {"world-mapped, leaning to +u", 1, 255, 128, 128, 1, true},
      {"world-mapped, leaning to -u", 1, 0, 128, 128, 1, false},
      {"mesh UVs, leaning to -v", 0, 128, 0, 128, 1, true},
      {"mesh UVs, leaning to +v", 0, 128, 255, 128, 1, false},
      {"mesh UVs, leaning to +u", 0, 255, 128, 128, 1, false},
      {"world-mapped on the Low preset: flat", 1, 255, 128, 128, 0, false},
  };
  Stage s;
  ASSERT_TRUE(s.Open()) << s.f.error;
  s.LightFromTheSide();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QualitySettings::SetQualityLevel(c.quality);  // Medium: no shadow map to darken the edge
    s.box->material().tiling = c.tiling;
    s.box->material().SetColor("_Color", Color::white());
    s.box->material().SetBumpTexture(render::MakeTexture(c.what, 1, 1, {c.r, c.g, c.b, 255}));
    ASSERT_TRUE(s.Shoot());
    const uint8_t* p = s.At(0);
    EXPECT_EQ(p[0] > 150, c.lit) << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
    EXPECT_FALSE(p[0] < 8 && p[1] < 8 && p[2] > 247) << "the background, not the face";
  }
  QualitySettings::SetQualityLevel(2);
}

}  // namespace
}  // namespace eng
