/*
 * Finds animation controllers by name in the anim folder and shares one parsed copy among the
 * callers. Get looks in the cache first and then in the set of failed names, so a bad name costs
 * one disk check and one round of warnings. AddController fills the same cache from JSON and lifts
 * an earlier failure.
 */
#include "engine/anim/anim_system.hpp"

#include <spdlog/spdlog.h>

namespace eng::anim {

AnimSystem::AnimSystem(std::filesystem::path contentDir) : dir_(std::move(contentDir) / "anim") {}

std::shared_ptr<const ControllerDef> AnimSystem::Get(const std::string& name) {
  if (auto it = cache_.find(name); it != cache_.end()) return it->second;
  if (name.empty() || failed_.count(name)) return nullptr;
  auto def = std::make_shared<ControllerDef>();
  std::vector<std::string> problems;
  // Names come from content: only files inside the content folder are read.
  auto resolved = ControllerPath(dir_.parent_path(), name);
  std::filesystem::path file = resolved ? *resolved : dir_ / (name + ".controller.json");
  std::error_code ec;
  if (!resolved || !std::filesystem::is_regular_file(file, ec)) {
    failed_.insert(name);
    spdlog::warn("anim: no controller \"{}\" inside the content folder ({})", name, file.string());
    return nullptr;
  }
  bool ok = LoadControllerFile(file, *def, problems);
  for (const auto& p : problems) spdlog::warn("anim: {}", p);
  if (!ok) {
    failed_.insert(name);
    return nullptr;
  }
  return cache_[name] = def;
}

std::vector<std::string> AnimSystem::AddController(const std::string& name,
                                                   const nlohmann::json& j) {
  auto def = std::make_shared<ControllerDef>();
  std::vector<std::string> problems;
  def->name = name;
  if (ParseController(j, name, *def, problems)) {
    // Replacing swaps the cached pointer only; holders of the old definition keep it alive and
    // unchanged.
    cache_[name] = def;
    failed_.erase(name);
  }
  return problems;
}

}  // namespace eng::anim
