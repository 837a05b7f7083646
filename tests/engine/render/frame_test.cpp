/*
 * Builds small worlds and checks what PlanFrame makes of them: batches, draw order, light and
 * shadow limits, and the shader variants a plan calls for. The camera, material and RenderSystem
 * tests use the same Scene helper. Plans are inspected as data, and a counting device stands in
 * for a real screen. The quality level and the material content root are static state shared
 * between tests, so they are put back after use.
 */
#include "engine/render/frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input/input_system.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "tests/support/test_support.hpp"

namespace eng::render {
namespace {

// The world is declared first because the input system and the camera are created from it. The
// camera sits at z -10 looking along +Z, so an object at z 20 is 30 units ahead and one at z -30
// is behind it.
struct Scene {
  World world;
  input::InputSystem* in = world.AddSystem(std::make_unique<input::InputSystem>(world));
  Camera* cam;
  Scene() {
    in->SetScreenSize(1280, 720);
    GameObject* c = world.CreateObject("Camera");
    c->tag = "MainCamera";
    cam = c->AddComponent<Camera>();
    c->transform().setPosition(vec3(0, 0, -10));
  }
  // Tests switch the global quality level; setting it back to 2 here keeps one test from affecting
  // the next, even when an ASSERT returns early.
  ~Scene() { QualitySettings::SetQualityLevel(2); }
  MeshRenderer* Add(const char* mesh, vec3 at, MaterialPtr m = nullptr, int layer = 0) {
    GameObject* go = world.CreateObject(mesh);
    go->layer = layer;
    go->transform().setPosition(at);
    go->AddComponent<MeshFilter>()->mesh = mesh;
    auto* r = go->AddComponent<MeshRenderer>();
    if (m) r->SetSharedMaterial(m);
    return r;
  }
  FrameView Plan() { return PlanFrame(world, 1280, 720); }
};

MaterialPtr Mat(Color c, Shader s = Shader::Lit) {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->shader = s;
  return m;
}

TEST(FramePlan, SameMeshAndMaterialShareOneDrawCall) {
  Scene s;
  MaterialPtr red = Mat(Color::red()), blue = Mat(Color(0, 0, 1, 1));
  // Integer division lays the boxes out as a 10 by 10 grid: i = 37 gives x 2, y -2.
  for (int i = 0; i < 100; ++i) s.Add("Box", vec3(i % 10 - 5, i / 10 - 5, 20), red);
  for (int i = 0; i < 50; ++i) s.Add("Sphere", vec3(i % 10 - 5, 0, 25), red);
  for (int i = 0; i < 50; ++i) s.Add("Box", vec3(i % 10 - 5, 2, 30), blue);
  s.Add("Box", vec3(0, 0, -30), red);    // behind the camera
  s.Add("Box", vec3(0, 0, 20), red, 5);  // a layer this camera leaves out
  s.cam->cullingMask = ~(1 << 5);
  FrameView f = s.Plan();
  ASSERT_EQ(f.cameras.size(), 1u);
  const auto& opaque = f.cameras[0].opaque;
  ASSERT_EQ(opaque.size(), 3u);
  size_t instances = 0;
  for (const auto& b : opaque) instances += b.models.size();
  // 100 + 50 + 50: the box behind the camera and the one on layer 5 must not be counted.
  EXPECT_EQ(instances, 200u);
  EXPECT_EQ(f.plannedDrawCalls, 3 + 1 + static_cast<int>(f.shadowCasters.size()));  // + the sky
}

TEST(FramePlan, BlendedObjectsFarToNearAndQuadsMergedPerMaterial) {
  Scene s;
  MaterialPtr glass = Mat(Color(1, 1, 1, 0.5f), Shader::Transparent);
  // Added at z 5, 40, 15, which is sorted neither way, so creation order cannot produce the
  // expected 40, 15, 5.
  s.Add("Sphere", vec3(0, 0, 5), glass);
  s.Add("Sphere", vec3(0, 0, 40), glass);
  s.Add("Sphere", vec3(0, 0, 15), glass);
  for (int i = 0; i < 3; ++i) {
    GameObject* go = s.world.CreateObject("tracer");
    auto* l = go->AddComponent<LineRenderer>();
    // Three points make two segments of two triangles each, 12 vertices per line; the three lines
    // together give the 36 checked below.
    l->positions = {vec3(-1, 0, 5), vec3(1, 0, 6), vec3(2, 1, 7)};
  }
  GameObject* hole = s.world.CreateObject("hole");
  hole->AddComponent<Decal>();
  FrameView f = s.Plan();
  const auto& v = f.cameras[0];
  ASSERT_EQ(v.blended.size(), 3u);
  EXPECT_GT(v.blended[0].depth, v.blended[1].depth);
  EXPECT_GT(v.blended[1].depth, v.blended[2].depth);
  ASSERT_EQ(v.quads.size(), 2u);  // all tracers in one draw, the decal in another
  EXPECT_TRUE(v.quads[0].decal);
  EXPECT_EQ(v.quads[1].vertices.size(), 3u * 2 * 6);
}

TEST(FramePlan, QualityLevelsLimitLightsAndShadows) {
  Scene s;
  s.Add("Box", vec3(0, 0, 5));
  GameObject* sun = s.world.CreateObject("Sun");
  auto* l = sun->AddComponent<Light>();
  l->shadows = true;
  for (int i = 0; i < 10; ++i) {
    GameObject* p = s.world.CreateObject("Lamp");
    p->transform().setPosition(vec3(static_cast<float>(i), 0, 0));
    p->AddComponent<Light>()->type = LightType::Point;
  }
  struct Case {
    int level;
    size_t lights;
    bool shadows;
  };
  // The scene has 11 lights. The sun takes the first place within the limit, so level 0 keeps it
  // and one lamp, while level 2 keeps it and seven.
  for (Case c : {Case{0, 2, false}, Case{1, 4, false}, Case{2, 8, true}}) {
    QualitySettings::SetQualityLevel(c.level);
    FrameView f = s.Plan();
    EXPECT_EQ(f.lights.size(), c.lights) << c.level;
    EXPECT_EQ(f.shadows, c.shadows) << c.level;
    EXPECT_EQ(f.lights[0].type, LightType::Directional) << c.level;
    if (c.level > 0) {
      // The lamps stand at x 0 to 9 and the camera at x 0, so the first lamp is the nearest.
      EXPECT_NEAR(f.lights[1].position.x, 0, 1e-5) << "nearest lamp next";
    }
  }
  QualitySettings::SetQualityLevel(7);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
}

// The load-time plan comes before the player's camera is live; the frames after it must
// still find their shader variants compiled, shadows included.
TEST(FramePlan, VariantsPreparedAtLoadCoverTheFramesAfterIt) {
  for (int level : {0, 1, 2}) {
    for (bool sunShadows : {false, true}) {
      for (bool shadowMap : {false, true}) {
        SCOPED_TRACE(testing::Message() << "level " << level << " sun shadows " << sunShadows
                                        << " shadow map " << shadowMap);
        Scene s;
        QualitySettings::SetQualityLevel(level);
        s.Add("Box", vec3(0, 0, 5));
        s.world.CreateObject("Sun")->AddComponent<Light>()->shadows = sunShadows;
        // With the sun this makes four lights. The limit of 2 at level 0 cuts them and the limits
        // of 4 and 8 do not, so the wanted light count differs between levels.
        for (int i = 0; i < 3; ++i) {
          GameObject* p = s.world.CreateObject("Lamp");
          p->transform().setPosition(vec3(float(i), 0, 0));
          p->AddComponent<Light>()->type = LightType::Point;
        }
        // Switching the camera object off reproduces the load-time state: the variants are
        // prepared from a plan made without it.
        s.cam->gameObject()->SetActive(false);
        const std::vector<LitVariant> prepared = LitVariantsToPrepare(s.Plan(), shadowMap);
        s.cam->gameObject()->SetActive(true);
        const FrameView later = s.Plan();
        ASSERT_FALSE(later.cameras.empty());
        for (bool skinned : {false, true}) {
          const LitVariant want = LitVariantFor(later, skinned, shadowMap);
          EXPECT_NE(std::find(prepared.begin(), prepared.end(), want), prepared.end())
              << want.lights << " lights, shadows " << want.shadows << ", skinned " << skinned;
        }
        // Shadows need all three at once: at level 1, a shadow-casting sun and a shadow map still
        // give a variant without them.
        EXPECT_EQ(LitVariantFor(later, false, shadowMap).shadows,
                  level == 2 && sunShadows && shadowMap);
      }
    }
  }
}

TEST(Camera, MainCameraAndScreenMapping) {
  Scene s;
  GameObject* other = s.world.CreateObject("Overview");
  auto* first = other->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), s.cam);  // the tag wins over creation order
  // A disabled camera is passed over even though it has the tag, which leaves the untagged one.
  s.cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), first);

  vec3 centre = s.cam->WorldToScreenPoint(vec3(0, 0, 0));
  EXPECT_NEAR(centre.x, 640, 1e-3);
  EXPECT_NEAR(centre.y, 360, 1e-3);
  EXPECT_NEAR(centre.z, 10, 1e-4);
  vec3 upRight = s.cam->WorldToScreenPoint(vec3(1, 1, 0));
  EXPECT_GT(upRight.x, 640);  // +X is right on screen
  EXPECT_LT(upRight.y, 360);  // +Y is up: smaller screen y
  CameraRay r = s.cam->ScreenPointToRay(vec2(upRight));
  // Scales the ray to where it crosses the plane z = 0, so the trip from world to screen and back
  // must end at the starting point (1, 1).
  vec3 hit = r.GetPoint((0 - r.origin.z) / r.direction.z);
  EXPECT_NEAR(hit.x, 1, 1e-3);
  EXPECT_NEAR(hit.y, 1, 1e-3);
}

TEST(Materials, SharedByNameOwnCopiesAndNamedColours) {
  namespace fs = std::filesystem;
  test::ScratchDir scratch;
  fs::path root = scratch.path();
  fs::create_directories(root / "materials");
  std::ofstream(root / "materials" / "Crate.material.json")
      << R"({"format": "strikeline-material", "version": 1, "color": [0.5, 0.25, 0],
             "colors": {"_TintColor": [1, 0, 0]}})";
  std::ofstream(root / "materials" / "Broken.material.json")
      << R"({"format": "strikeline-material", "version": 1, "shader": "Shiny"})";
  SetMaterialContentRoot(root.string());
  Scene s;
  MaterialPtr crate = FindMaterial("Crate");
  EXPECT_EQ(crate->color, Color(0.5f, 0.25f, 0, 1));
  EXPECT_EQ(crate->GetColor("_TintColor"), Color(1, 0, 0, 1));
  // Both lookups return the same shared material, which is why the change made through a reaches
  // b.
  MeshRenderer* a = s.Add("Box", vec3(0), FindMaterial("Crate"));
  MeshRenderer* b = s.Add("Box", vec3(1, 0, 0), FindMaterial("Crate"));
  a->sharedMaterial->SetColor("_Color", Color::green());  // a shared change shows on both
  EXPECT_EQ(b->drawnMaterial()->color, Color::green());
  b->material().color = Color::white();  // an own copy changes only this one
  EXPECT_EQ(a->drawnMaterial()->color, Color::green());
  EXPECT_NE(a->drawnMaterial(), b->drawnMaterial());
  EXPECT_EQ(FindMaterial("Broken")->color, Color(1, 0, 1, 1));   // refused: magenta
  EXPECT_EQ(FindMaterial("Missing")->color, Color(1, 0, 1, 1));  // missing: magenta

  LoadContext ctx;
  MaterialPtr inline_;
  FieldCodec<MaterialPtr>::Read(inline_,
                                Json::parse(R"({"shader": "Additive", "color": "#ff8000"})"), ctx);
  ASSERT_TRUE(ctx.errors.empty());
  EXPECT_EQ(inline_->shader, Shader::Additive);
  EXPECT_TRUE(inline_->blended());
  // The unknown key "glow" is reported as an error; the list was empty before, so the count of 1
  // belongs to this read.
  FieldCodec<MaterialPtr>::Read(inline_, Json::parse(R"({"shader": "Lit", "glow": 1})"), ctx);
  EXPECT_EQ(ctx.errors.size(), 1u);
  SetMaterialContentRoot("content");
}

struct Counter : public Behaviour {
  SL_COMPONENT(Counter)
 public:
  int guis = 0;
  void OnGUI() override { ++guis; }
  static void Reflect(Reflector<Counter>&) {}
};

// A screen without ImGui: counts the plan it is shown like the null device does.
struct ScreenDevice : public NullDevice {
  int shown = 0;
  bool presents() const override { return true; }
  void DrawFrame(const FrameView& frame, RenderStats& stats) override {
    ++shown;
    // NullDevice fills in the stats that the test compares with the plan.
    NullDevice::DrawFrame(frame, stats);
  }
};

TEST(RenderSystem, OnlyAScreenGetsTheFramePlannedWhileOnGuiAlwaysRuns) {
  for (bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "screen" : "headless");
    Scene s;
    auto* r = s.world.AddSystem(std::make_unique<RenderSystem>(s.world));
    auto owned = std::make_unique<ScreenDevice>();
    // SetDevice takes over ownership, so this raw pointer is for use only until the device is
    // replaced.
    ScreenDevice* device = owned.get();
    if (screen) r->SetDevice(std::move(owned));
    int overlays = 0;
    // Adds 1 per pass without ImGui and 100 with it, so a total of 2 after two frames also shows
    // that the flag was false both times.
    r->AddOverlayPass([&](bool imgui) { overlays += imgui ? 100 : 1; });
    auto* c = s.world.CreateObject("c")->AddComponent<Counter>();
    s.Add("Box", vec3(0, 0, 5));
    s.world.Frame(1.0f / 60);
    s.world.Frame(1.0f / 60);
    EXPECT_EQ(c->guis, 2);
    EXPECT_EQ(overlays, 2);
    if (screen) {
      EXPECT_EQ(device->shown, 2);
      EXPECT_EQ(r->stats().drawCalls, r->lastFrame().plannedDrawCalls);
      EXPECT_GE(r->stats().drawCalls, 2);  // the sky and the box
      EXPECT_EQ(r->stats().cameras, 1);
      // One more frame without the device still runs OnGUI, and it must bring stats and plan back
      // to empty, since the checks after this block apply to both cases.
      r->SetDevice(nullptr);  // the window went away
      s.world.Frame(1.0f / 60);
      EXPECT_EQ(c->guis, 3);
    }
    EXPECT_EQ(r->stats().totalDrawCalls(), 0);
    EXPECT_EQ(r->stats().cameras, 0);
    EXPECT_TRUE(r->lastFrame().cameras.empty());
    EXPECT_EQ(r->lastFrame().plannedDrawCalls, 0);
  }
}

}  // namespace
}  // namespace eng::render
