// Cross-fades, layer masks and weights, and clips read from skinned models.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_system.hpp"
#include "engine/anim/animator.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderers.hpp"
#include "tests/engine/render/skin_fixture.hpp"
#include "tests/support/test_support.hpp"

using namespace eng;
using Json = nlohmann::json;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// An animator on "Rig" with the children named by `paths` (parents first), all at the origin.
struct Rig {
  // Must stay the first member: `sys` and `go` are initialised from it, in the order of
  // declaration.
  World world;
  anim::AnimSystem* sys = world.AddSystem(std::make_unique<anim::AnimSystem>("no-content"));
  GameObject* go = world.CreateObject("Rig");
  Animator* a = nullptr;
  Rig(const std::string& json, std::initializer_list<const char*> paths) {
    auto problems = sys->AddController("Test", Json::parse(json));
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Stays inactive until Start, which leaves a test room to add renderers to the children before
    // the animator begins.
    go->SetActive(false);
    for (const char* p : paths) {
      std::string path = p;
      const size_t slash = path.rfind('/');
      // "Hips/Spine/Arm" splits into the parent "Hips/Spine" and the name "Arm". The parent is
      // looked up here, so it has to come earlier in the list; a path without a slash hangs
      // directly under the rig.
      Transform* parent = slash == std::string::npos ? &go->transform()
                                                     : go->transform().Find(path.substr(0, slash));
      world.CreateObject(path.substr(slash == std::string::npos ? 0 : slash + 1), parent);
    }
  }
  void Start() {
    a = go->AddComponent<Animator>();
    a->controller = "Test";
    go->SetActive(true);
  }
  float X(const char* path) { return go->transform().Find(path)->localPosition().x; }
};

// Gives the JSON text of a curve that stays at x, by two equal keys at 0 and 1 s, to be pasted
// into a controller. In the braces, pairs that start with a string become object members, while
// the keys start with a number and stay arrays.
std::string HoldX(const char* path, float x) {
  Json c = {{"path", path}, {"property", "position"}, {"keys", {{0, {x, 0, 0}}, {1, {x, 0, 0}}}}};
  return c.dump();
}

TEST(CrossFade, WeightsSumToOneThroughTheFade) {
  // A holds Model at 0 and Flag at 4; B holds Model at 10 and leaves Flag alone (rest: 0).
  Rig r(R"({"format": "strikeline-controller", "version": 1,
    "parameters": [{"name": "Go", "type": "trigger"}],
    "clips": {"A": {"curves": [)" +
            HoldX("Model", 0) + "," + HoldX("Flag", 4) + R"(]},
              "B": {"curves": [)" +
            HoldX("Model", 10) + R"(]}},
    "layers": [{"name": "Base", "defaultState": "A", "states": [
      {"name": "A", "clip": "A", "loop": true, "transitions": [
        {"to": "B", "duration": 0.5, "conditions": [{"parameter": "Go", "mode": "if"}]}]},
      {"name": "B", "clip": "B", "loop": true}]}]})",
        {"Model", "Flag"});
  r.Start();
  r.world.Frame(kFrame);
  EXPECT_FALSE(r.a->IsInTransition(0));
  EXPECT_FLOAT_EQ(r.X("Flag"), 4);
  r.a->SetTrigger("Go");
  // Below any weight, so that a fade starting at 0 still passes the first comparison.
  float last = -1;
  int fadeFrames = 0;
  // The cap of 60 is twice the length of the fade, so a fade that never ends fails the count below
  // instead of hanging the test.
  for (int i = 0; i < 60; ++i) {
    r.world.Frame(kFrame);
    if (!r.a->IsInTransition(0)) break;
    ++fadeFrames;
    const float w = r.a->GetTransitionWeight(0);
    // The target counts as the current state from the start of the fade; the state being left is
    // the previous one.
    EXPECT_EQ(r.a->currentStateName(0), "B");
    EXPECT_EQ(r.a->previousStateName(0), "A");
    EXPECT_GT(w, last) << "the new state's share only grows";
    last = w;
    // Each transform is the blend of the two poses, the shares summing to 1.
    EXPECT_NEAR(r.X("Model"), 10 * w, 1e-4f);
    // B has no curve for Flag, so it fades towards rest at 0. At w = 0.25 Model is at 2.5 and Flag
    // at 3, and 2.5/10 + 3/4 = 1.
    EXPECT_NEAR(r.X("Flag"), 4 * (1 - w), 1e-4f);
    EXPECT_NEAR(r.X("Model") / 10 + r.X("Flag") / 4, 1.0f, 1e-4f);
  }
  EXPECT_NEAR(fadeFrames, 30, 1) << "half a second at 60 frames a second";
  EXPECT_FLOAT_EQ(r.X("Model"), 10);
  EXPECT_FLOAT_EQ(r.X("Flag"), 0) << "back at rest once A is gone";
  EXPECT_EQ(r.a->GetTransitionWeight(0), 1.0f);
}

TEST(LayerMasks, UpperBodyLayerDrivesOnlyItsSubtreeByItsWeight) {
  // Legs walk on the first layer; the second, masked to Spine, aims over it.
  Rig r(R"({"format": "strikeline-controller", "version": 1,
    "clips": {"Walk": {"curves": [)" +
            HoldX("Hips/Legs", 1) + "," + HoldX("Hips/Spine", 1) + R"(]},
              "Aim": {"curves": [)" +
            HoldX("Hips/Legs", 2) + "," + HoldX("Hips/Spine", 2) + "," +
            HoldX("Hips/Spine/Arm", 2) + R"(]}},
    "layers": [
      {"name": "Legs", "states": [{"name": "Walk", "clip": "Walk", "loop": true}]},
      {"name": "Upper", "mask": ["Spine"], "states": [{"name": "Aim", "clip": "Aim", "loop": true}]}]})",
        {"Hips", "Hips/Legs", "Hips/Spine", "Hips/Spine/Arm"});
  r.Start();
  r.world.Frame(kFrame);
  // Aim has a Legs curve at 2 as well; only the mask keeps it out.
  EXPECT_FLOAT_EQ(r.X("Hips/Legs"), 1) << "outside the mask: the walk";
  EXPECT_FLOAT_EQ(r.X("Hips/Spine"), 2);
  EXPECT_FLOAT_EQ(r.X("Hips/Spine/Arm"), 2) << "below a masked joint";
  r.a->SetLayerWeight(1, 0.5f);
  r.world.Frame(kFrame);
  EXPECT_FLOAT_EQ(r.X("Hips/Legs"), 1);
  EXPECT_FLOAT_EQ(r.X("Hips/Spine"), 1.5f) << "half way from the walk to the aim";
  // Walk has no curve for the arm, so the aim is mixed with the rest pose: 0 + 0.5 * 2 = 1.
  EXPECT_FLOAT_EQ(r.X("Hips/Spine/Arm"), 1) << "half way from its rest";
}

// Points the mesh content root, which is shared by the whole process, at a scratch folder and sets
// it back to "content" at the end. Declare it before the Rig, so that the folder outlives the
// world that loads from it.
struct ModelContent {
  test::ScratchDir scratch;
  std::filesystem::path root = scratch.path();
  ModelContent() {
    render::SetMeshContentRoot(root.string());
    test::WriteSkinnedStrip(root, "strip");
  }
  ~ModelContent() { render::SetMeshContentRoot("content"); }
};

TEST(SkeletalClips, ModelAnimationsBendTheSkinnedMeshBelowTheAnimator) {
  ModelContent content;
  // The clips name the same model file with and without the leading "content/"; both spellings
  // have to work.
  Rig r(R"({"format": "strikeline-controller", "version": 1,
    "layers": [{"name": "Base", "states": [
      {"name": "Rest", "length": 1},
      {"name": "Bend", "clip": "content/models/strip.gltf#bend"},
      {"name": "Snap", "clip": "models/strip.gltf#snap"}]}]})",
        {"Model"});
  auto* smr = r.go->transform().Find("Model")->gameObject()->AddComponent<SkinnedMeshRenderer>();
  smr->mesh = "models/strip.gltf";
  r.Start();
  struct Case {
    const char* state;
    float time;
    vec3 vertex2;  // where the tip's outer vertex lands
  };
  // Sine and cosine of 45 degrees. Half way through the bend, (-0.1, 1) from Tip turns to (0.9h,
  // 1.1h), and Tip itself sits at y = 1.
  const float h = std::sqrt(0.5f);
  // In the file Tip turns +90 degrees about Z; mirrored into our space that bends the strip
  // towards +X: vertex 2, (-0.1, 1, 0) from Tip, turns to (1, 0.1, 0).
  const Case cases[] = {
      {"Rest", 0, {-0.1f, 2, 0}},
      {"Bend", 1, {1, 1.1f, 0}},
      {"Bend", 0.5f, {0.9f * h, 1 + 1.1f * h, 0}},
      {"Snap", 0.25f, {-0.1f, 2, 0}},  // step keys hold each pose until the next
      {"Snap", 0.5f, {0.9f * h, 1 + 1.1f * h, 0}},
      {"Snap", 0.75f, {0.9f * h, 1 + 1.1f * h, 0}},
      {"Snap", 1, {1, 1.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.time));
    r.a->Play(c.state, 0, c.time);
    // Applies the pose at the time given to Play without moving on, so no world frame is needed
    // before the bake.
    r.a->Evaluate(0);
    render::Mesh baked;
    smr->BakeMesh(baked);
    EXPECT_NEAR(glm::length(baked.positions[2] - c.vertex2), 0.0f, 1e-4f)
        << baked.positions[2].x << ", " << baked.positions[2].y;
  }
}

TEST(SkeletalClips, TheContentCheckNamesMissingAnimationsAndBrokenSkins) {
  ModelContent content;
  // Its vertices name joint 5, which the skin lacks. The file is there in all cases, yet is
  // reported only when a clip refers to it.
  test::WriteSkinnedStrip(content.root, "bad", {0, 5, false});
  std::filesystem::create_directories(content.root / "anim");
  struct Case {
    const char* clip;
    const char* problem;
  };
  const Case cases[] = {
      {"models/strip.gltf#nope", "has no animation \"nope\" (it has: bend, snap)"},
      {"models/strip.gltf#smooth", "cubic"},
      {"models/bad.gltf#bend", "JOINTS_0 names joint 5"},
      {"models/gone.gltf#bend", "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    Json j = {{"format", "strikeline-controller"},
              {"version", 1},
              {"layers", {{{"name", "Base"}, {"states", {{{"name", "Walk"}, {"clip", c.clip}}}}}}}};
    // Overwrites the same file for each case, so the single problem expected below belongs to the
    // current clip.
    test::WriteBytes(content.root / "anim" / "Soldier.controller.json", j.dump());
    auto problems = anim::CheckControllers(content.root);
    // Stops the test here if the list is empty, before problems[0] is read.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Soldier.controller.json"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("state \"Walk\": clip"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
  }
}

}  // namespace
