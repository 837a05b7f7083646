/*
 * Connects physics to an engine context and supplies the content check for physical values.
 * Install registers the component types, makes sure the world has a PhysicsSystem, and hooks in
 * the check and the summary entries. The check hands each loaded tree to CheckObjects, which turns
 * the problems found by PhysicsSystem::ValidateFields into lines of text.
 */
#include "engine/physics/module.hpp"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/physics/physics_system.hpp"
#include "engine/scene/scene_library.hpp"

namespace eng::physics {

namespace fs = std::filesystem;

namespace {

void CheckObjects(const fs::path& file, const std::vector<GameObject*>& roots,
                  std::vector<std::string>& out) {
  for (GameObject* root : roots) {
    if (!root) continue;
    for (Component* c : root->GetComponentsInChildren<Component>(true))
      for (const std::string& p : PhysicsSystem::ValidateFields(*c))
        out.push_back(file.string() + ": object \"" + PathOf(c->gameObject()) + "\": " + p);
  }
}

}  // namespace

// Builds every scene and prefab in a scratch world (no callbacks run) and lists the
// physical values the physics world would refuse. Files that fail to load are the
// loader's to report.
std::vector<std::string> CheckPhysicalValues(const fs::path& contentDir) {
  std::vector<std::string> out;
  SceneLibrary::ForEachContentTree(
      contentDir, [&](const fs::path& f, const std::vector<GameObject*>& roots, bool) {
        CheckObjects(f, roots, out);
      });
  return out;
}

void Install(EngineContext& ctx) {
  Register<BoxCollider>();
  Register<SphereCollider>();
  Register<CapsuleCollider>();
  Register<MeshCollider>();
  Register<Rigidbody>();
  // A world that already has a PhysicsSystem keeps it, with its state.
  if (!ctx.world.GetSystem<PhysicsSystem>())
    ctx.world.AddSystem(std::make_unique<PhysicsSystem>(ctx.world));
  // The content check is added through a static function, not through `ctx`, so a second Install
  // in the same process must not add it again.
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    SceneLibrary::AddContentCheck(CheckPhysicalValues);
  }
  // The summary callbacks keep this pointer and look the system up when they run, so the world
  // must outlive them; without a system they report zeros.
  World* w = &ctx.world;
  ctx.summary["physics_steps"] = [w]() -> nlohmann::json {
    auto* s = w->GetSystem<PhysicsSystem>();
    return s ? s->stats().steps : 0;
  };
  ctx.summary["trigger_events"] = [w]() -> nlohmann::json {
    auto* s = w->GetSystem<PhysicsSystem>();
    if (!s) return {{"enter", 0}, {"exit", 0}};
    return {{"enter", s->stats().triggerEnters}, {"exit", s->stats().triggerExits}};
  };
}

}  // namespace eng::physics
