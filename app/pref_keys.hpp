// The preference keys the game reads, for `prefs set` to warn about a typo before it is saved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

// True when the game reads `key`: one of its named keys, or one of the numbered families
// ("0Level_Num", "UnlockedEnvironment2", "ItemUnlocked_3_LvlNumber_", ...).
bool KnownPrefKey(const std::string& key, const std::vector<std::string>& contentKeys);
// The known key nearest `key` in spelling, or "" when none is close.
std::string NearestPrefKey(const std::string& key, const std::vector<std::string>& contentKeys);
// The keys the content names (the squad's members), from its scene files.
std::vector<std::string> ContentPrefKeys(const std::filesystem::path& contentDir);

}  // namespace app
