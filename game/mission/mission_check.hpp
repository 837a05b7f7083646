// Content checks of the mission scenes: a scene's HUD counter and wave manager must agree
// on the level targets, and every target asks for at least one kill. A scene whose
// objective panel starts the waves also needs an entry per level in every per-level list
// (targets, clock, level starts, cut-scene cameras), an opening wave, two patrol routes
// and spawn points that sense the player.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game {

// The levels of an environment, as the menus offer them.
inline constexpr int kMissionLevels = 20;

std::vector<std::string> CheckMissionContent(const std::filesystem::path& contentDir);

}  // namespace game
