#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/module.hpp"

namespace eng::physics {
// Registers the collider and body components, adds the PhysicsSystem, and adds
// "physics_steps" and "trigger_events" ({"enter": n, "exit": n}) to the summary line,
// and CheckPhysicalValues to the content check.
void Install(EngineContext& ctx);
// Every physical value of the content folder's scenes and prefabs that the physics world
// would refuse, as "file: object \"Path\": field \"BoxCollider.size\": message".
std::vector<std::string> CheckPhysicalValues(const std::filesystem::path& contentDir);
}  // namespace eng::physics
