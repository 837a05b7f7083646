#include "engine/render/skin.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/matrix_access.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/input_system.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/renderers.hpp"
#include "tests/engine/render/skin_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace eng::render {
namespace {

namespace fs = std::filesystem;

struct SkinContent {
  test::ScratchDir scratch;
  fs::path root = scratch.path();
  SkinContent() { SetMeshContentRoot(root.string()); }
  ~SkinContent() { SetMeshContentRoot("content"); }
  bool Load(const test::SkinFixture& f, Mesh& m, std::string& error) {
    const std::string rel = test::WriteSkinnedStrip(root, "strip", f);
    return LoadGltf((root / rel).string(), root.string(), m, error);
  }
};

void ExpectNear(vec3 got, vec3 want, const char* what) {
  EXPECT_NEAR(glm::length(got - want), 0.0f, 1e-5f)
      << what << ": (" << got.x << ", " << got.y << ", " << got.z << ")";
}

TEST(Skin, LoadsJointsWeightsBindMatricesAndClipsInOurSpace) {
  SkinContent c;
  Mesh m;
  std::string error;
  ASSERT_TRUE(c.Load({}, m, error)) << error;
  ASSERT_TRUE(m.skin);
  const Skin& s = *m.skin;
  ASSERT_EQ(s.nodes.size(), 2u);
  EXPECT_EQ(s.nodes[0].path, "Root");
  EXPECT_EQ(s.nodes[1].path, "Root/Tip");
  EXPECT_EQ(s.joints, (std::vector<int>{0, 1}));
  // Mirrored on X with the mesh: Tip's bind matrix still takes it back to the origin.
  ExpectNear(vec3(s.inverseBind[1] * vec4(s.nodes[1].position, 1)), vec3(0), "tip in its bind");
  ExpectNear(m.positions[2], vec3(-0.1f, 2, 0), "vertex 2 mirrored");
  EXPECT_EQ(m.weights[1], vec4(0.5f, 0.5f, 0, 0));  // renormalised
  EXPECT_EQ(m.joints[1], vec4(0, 1, 0, 0));
  // Linear and step clips are kept; the cubic one is refused with its reason.
  ASSERT_GE(s.FindClip("bend"), 0);
  ASSERT_GE(s.FindClip("snap"), 0);
  EXPECT_TRUE(s.clips[size_t(s.FindClip("snap"))].channels[0].step);
  EXPECT_FALSE(s.clips[size_t(s.FindClip("bend"))].channels[0].step);
  EXPECT_EQ(s.FindClip("smooth"), -1);
  ASSERT_EQ(s.refusedClips.size(), 1u);
  EXPECT_NE(s.refusedClips[0].second.find("cubic"), std::string::npos);
  // Rotation keys mirror like the nodes: +90 degrees about Z there is -90 here.
  const vec4 k = s.clips[size_t(s.FindClip("bend"))].channels[0].values[2];
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(k.z, -h, 1e-6f);
  EXPECT_NEAR(k.w, h, 1e-6f);
}

TEST(Skin, BrokenSkinsAreRefusedNamingTheFileAndField) {
  struct Case {
    const char* name;
    test::SkinFixture fixture;
    const char* error;
  };
  const Case cases[] = {
      {"joint index past the skin", {0, 2, false}, "JOINTS_0 names joint 2"},
      {"more than 64 joints", {63, 1, false}, "65 joints, more than 64"},
      {"two skins", {0, 1, true}, "one skin"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SkinContent c;
    Mesh m;
    std::string error;
    EXPECT_FALSE(c.Load(k.fixture, m, error));
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
    EXPECT_NE(error.find("strip.gltf"), std::string::npos) << error;
  }
  SkinContent c;
  Mesh m;
  std::string error;
  EXPECT_TRUE(c.Load({62, 1, false}, m, error)) << "64 joints are fine: " << error;
}

struct SkinScene {
  SkinContent content;
  World world;
  GameObject* go = world.CreateObject("Soldier");
  SkinnedMeshRenderer* r = nullptr;
  explicit SkinScene(vec3 at = vec3(0)) {
    test::WriteSkinnedStrip(content.root, "strip");
    go->transform().setPosition(at);
    r = go->AddComponent<SkinnedMeshRenderer>();
    r->mesh = "models/strip.gltf";
    r->EnsureBones();
  }
  Transform* Tip() { return go->transform().Find("Root/Tip"); }
};

TEST(Skin, TwoJointStripBentNinetyDegreesPutsItsVerticesWhereExpected) {
  // Placed and turned in the world: the skinning is in the renderer's own space.
  SkinScene s(vec3(5, 0, 3));
  s.go->transform().setRotation(glm::angleAxis(glm::radians(30.0f), vec3(0, 1, 0)));
  ASSERT_TRUE(s.Tip()) << "the joints became child transforms";
  s.Tip()->setLocalRotation(glm::angleAxis(glm::radians(90.0f), vec3(0, 0, 1)));
  std::vector<glm::mat4> joints;
  s.r->JointMatrices(joints);
  const Mesh& m = *s.r->sharedMesh();
  // Tip at (0, 1, 0); vertex 2 sits (-0.1, 1, 0) from it and turns to (-1, -0.1, 0).
  ExpectNear(SkinPoint(m, 2, joints), vec3(-1, 0.9f, 0), "vertex 2 follows Tip");
  ExpectNear(SkinPoint(m, 0, joints), vec3(-0.1f, 0, 0), "vertex 0 stays with Root");
  // Half Root's (-0.1, 1, 0), half Tip's (0, 0.9, 0).
  ExpectNear(SkinPoint(m, 1, joints), vec3(-0.05f, 0.95f, 0), "vertex 1 is shared");
  Mesh baked;
  s.r->BakeMesh(baked);
  ExpectNear(baked.positions[2], vec3(-1, 0.9f, 0), "baked like the reference");
  EXPECT_NEAR(glm::length(baked.normals[0]), 1.0f, 1e-5f);
  // The culling sphere holds every posed vertex.
  vec3 centre;
  float radius = 0;
  s.r->WorldBounds(centre, radius);
  for (const vec3& p : baked.positions)
    EXPECT_LE(glm::length(s.go->transform().TransformPoint(p) - centre), radius + 1e-4f);
}

TEST(Skin, EachSkinnedRendererIsOneDrawWithItsOwnJoints) {
  SkinScene s(vec3(0, 0, 5));
  input::InputSystem* in = s.world.AddSystem(std::make_unique<input::InputSystem>(s.world));
  in->SetScreenSize(1280, 720);
  GameObject* cam = s.world.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  GameObject* second = s.world.CreateObject("Second");
  second->transform().setPosition(vec3(1, 0, 5));
  auto* r2 = second->AddComponent<SkinnedMeshRenderer>();
  r2->mesh = "models/strip.gltf";
  r2->EnsureBones();
  second->transform()
      .Find("Root/Tip")
      ->setLocalRotation(glm::angleAxis(glm::radians(45.0f), vec3(0, 0, 1)));
  FrameView f = PlanFrame(s.world, 1280, 720);
  ASSERT_EQ(f.cameras.size(), 1u);
  const auto& opaque = f.cameras[0].opaque;
  ASSERT_EQ(opaque.size(), 2u) << "same mesh and material, still not merged";
  for (const auto& b : opaque) {
    EXPECT_EQ(b.models.size(), 1u);
    EXPECT_EQ(b.jointRows.size(), 6u);  // three rows for each of the two joints
  }
  EXPECT_NE(opaque[0].jointRows[3], opaque[1].jointRows[3]) << "each has its own pose";
}

TEST(Skin, CullingAndDrawingUseTheSamePoseEachFrame) {
  // A camera that sees only what is 20 m up: the strip's bind pose (2 m tall) is out of view,
  // its tip flung up 20 m (a stretched rag-doll bone) is in it.
  SkinScene s;
  input::InputSystem* in = s.world.AddSystem(std::make_unique<input::InputSystem>(s.world));
  in->SetScreenSize(1280, 720);
  GameObject* cam = s.world.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform().setPosition(vec3(0, 20, -10));
  ASSERT_TRUE(s.Tip());

  s.Tip()->setLocalPosition(vec3(0, 20, 0));
  FrameView f = PlanFrame(s.world, 1280, 720);
  ASSERT_EQ(f.cameras.size(), 1u);
  ASSERT_EQ(f.cameras[0].opaque.size(), 1u) << "the flung tip is in view, so the strip is drawn";
  const InstanceBatch& b = f.cameras[0].opaque[0];
  ASSERT_EQ(b.jointRows.size(), 6u);
  // The rows drawn put the tip's vertices where the bounds that let them through said.
  std::vector<glm::mat4> drawn(2, glm::mat4(1));
  for (size_t j = 0; j < 2; ++j)
    for (int row = 0; row < 3; ++row) drawn[j] = glm::row(drawn[j], row, b.jointRows[j * 3 + row]);
  const Mesh& m = *s.r->sharedMesh();
  ExpectNear(SkinPoint(m, 2, drawn), vec3(-0.1f, 21, 0), "vertex 2 drawn with the tip");
  vec3 centre;
  float radius = 0;
  s.r->WorldBounds(drawn, centre, radius);
  for (size_t v = 0; v < m.positions.size(); ++v)
    EXPECT_LE(glm::length(vec3(b.models[0] * vec4(SkinPoint(m, v, drawn), 1)) - centre),
              radius + 1e-4f)
        << "vertex " << v;

  // Back in the bind pose the next frame: culled, not drawn with last frame's bounds.
  s.Tip()->setLocalPosition(vec3(0, 1, 0));
  f = PlanFrame(s.world, 1280, 720);
  ASSERT_EQ(f.cameras.size(), 1u);
  EXPECT_TRUE(f.cameras[0].opaque.empty());
}

}  // namespace
}  // namespace eng::render
