// The animation service: controllers read once per world from <content>/anim.
//
// Tests without content add controllers from JSON:
//   auto* sys = world.AddSystem(std::make_unique<eng::anim::AnimSystem>("unused"));
//   sys->AddController("Door", json);
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/controller.hpp"
#include "engine/core/world.hpp"

namespace eng::anim {

class AnimSystem : public System {
 public:
  explicit AnimSystem(std::filesystem::path contentDir);
  const char* name() const override { return "anim"; }

  // The controller of that name; nullptr when it is missing or unreadable. Problems are
  // logged once, one line each; a controller with problems still runs what is valid.
  std::shared_ptr<const ControllerDef> Get(const std::string& name);
  // Adds (or replaces, for animators initialised later) a controller; returns its problems.
  std::vector<std::string> AddController(const std::string& name, const nlohmann::json& j);

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::shared_ptr<const ControllerDef>> cache_;
  std::set<std::string> failed_;
};

}  // namespace eng::anim
