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

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() > suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// Builds every scene and prefab in a scratch world (no callbacks run) and lists the
// physical values the physics world would refuse. Files that fail to load are the
// loader's to report.
std::vector<std::string> CheckPhysicalValues(const fs::path& contentDir) {
  std::vector<std::string> out;
  World scratch;
  SceneLibrary lib(scratch, contentDir);
  std::vector<fs::path> files;
  std::error_code ec;
  for (const char* sub : {"prefabs", "scenes"}) {
    if (!fs::is_directory(contentDir / sub, ec)) continue;
    for (auto& e : fs::directory_iterator(contentDir / sub, ec)) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string fn = f.filename().string();
    std::vector<std::string> errors;
    if (EndsWith(fn, ".prefab.json")) {
      if (GameObject* root = lib.Prefab(fn.substr(0, fn.size() - 12), &errors))
        CheckObjects(f, {root}, out);
    } else if (EndsWith(fn, ".scene.json")) {
      std::vector<GameObject*> roots;
      if (!lib.Build(scratch, fn.substr(0, fn.size() - 11), roots, errors)) continue;
      CheckObjects(f, roots, out);
      for (GameObject* r : roots) scratch.DiscardDetached(r);
    }
  }
  return out;
}

void Install(EngineContext& ctx) {
  Register<BoxCollider>();
  Register<SphereCollider>();
  Register<CapsuleCollider>();
  Register<MeshCollider>();
  Register<Rigidbody>();
  if (!ctx.world.GetSystem<PhysicsSystem>())
    ctx.world.AddSystem(std::make_unique<PhysicsSystem>(ctx.world));
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    SceneLibrary::AddContentCheck(CheckPhysicalValues);
  }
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
