/*
 * Writes one scene and one prefab holding out-of-range physics values into a scratch directory,
 * then compares the complete, ordered message list that the content check returns for that
 * directory.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/physics/module.hpp"
#include "engine/physics/physics_system.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Folders are created first because an output stream does not create them. The stream is a
// temporary, so the file is flushed and closed before the function returns and the check can read
// it.
void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(PhysicsContentCheck, NamesFileObjectAndFieldOfEachRefusedValue) {
  eng::Register<eng::BoxCollider>();
  eng::Register<eng::SphereCollider>();
  eng::Register<eng::Rigidbody>();
  eng::test::ScratchDir dir;
  Write(dir / "scenes/Yard.scene.json", R"({"format": "strikeline-scene", "version": 1,
    "objects": [
      {"name": "Floor", "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Crate", "components": [{"type": "BoxCollider", "size": [-1, 1, 2]}],
       "children": [{"name": "Lid", "components": [{"type": "Rigidbody", "mass": -5}]}]}
    ]})");
  Write(dir / "prefabs/Ball.prefab.json", R"({"format": "strikeline-prefab", "version": 1,
    "root": {"name": "Ball", "components": [
      {"type": "SphereCollider", "radius": 0.5, "material": {"bounciness": 2}}]}})");
  // The prefab comes first although the scene was written first, so the order does not follow
  // creation. Floor has a valid size and adds no entry, and the child object is named by its path,
  // "Crate/Lid".
  const std::vector<std::string> expect = {
      (dir / "prefabs/Ball.prefab.json").string() +
          ": object \"Ball\": field \"SphereCollider.material.bounciness\": must be from 0 to 1, "
          "is 2",
      (dir / "scenes/Yard.scene.json").string() +
          ": object \"Crate\": field \"BoxCollider.size\": must be above 0 and below 1e6 on "
          "every axis, is (-1, 1, 2)",
      (dir / "scenes/Yard.scene.json").string() +
          ": object \"Crate/Lid\": field \"Rigidbody.mass\": must be above 0 and below 1e6, is -5",
  };
  EXPECT_EQ(eng::physics::CheckPhysicalValues(dir.path()), expect);
}

}  // namespace
