// Shared helpers for the core tests: a call log and a scene loader fed from code.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/world.hpp"

namespace coretest {

// Every test component appends "<object>[.label]:<Callback>" here.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
inline std::vector<std::string> TakeLog() {
  std::vector<std::string> out;
  out.swap(Log());
  return out;
}

// Builds scenes with World::NewDetachedObject, the way a real loader does (no callbacks).
class CodeLoader : public eng::SceneLoader {
 public:
  using Builder = std::function<void(eng::World&, std::vector<eng::GameObject*>&)>;
  std::map<std::string, Builder> scenes;
  bool Build(eng::World& world, const std::string& name, std::vector<eng::GameObject*>& roots,
             std::vector<std::string>& errors) override {
    auto it = scenes.find(name);
    if (it == scenes.end()) {
      errors.push_back("no scene " + name);
      return false;
    }
    it->second(world, roots);
    return true;
  }
};

// A detached object under `parent` (or a root when null), for loader-like building.
inline eng::GameObject* Detached(eng::World& w, const std::string& name,
                                 eng::GameObject* parent = nullptr) {
  eng::GameObject* go = w.NewDetachedObject(name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  return go;
}

}  // namespace coretest
