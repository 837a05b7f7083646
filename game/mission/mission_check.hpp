// Content checks of the mission scenes: a scene's HUD counter and wave manager must agree
// on the level targets, and every target asks for at least one kill.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game {

std::vector<std::string> CheckMissionContent(const std::filesystem::path& contentDir);

}  // namespace game
