// The weapons' part of --check-content.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game {

// One line per problem: file, object and field.
std::vector<std::string> CheckWeaponContent(const std::filesystem::path& contentDir);

}  // namespace game
