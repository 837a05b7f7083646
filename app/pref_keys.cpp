/*
 * Decides whether a prefs key is one the game uses and, for one it does not know, finds the
 * closest known spelling. Known keys come from three places: a fixed list, the squad member names
 * found in the scene files, and families of keys with a number inside. ContentPrefKeys reads the
 * scenes, and its result is passed to both KnownPrefKey and NearestPrefKey, so one scan can serve
 * the two lookups.
 */
#include "app/pref_keys.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "game/frontend/daily_reward.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/settings_panel.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/frontend/team_selection.hpp"
#include "game/match/talents_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace app {

namespace {

using namespace game;
using Config = GameConfiguration;
namespace fs = std::filesystem;

// The game's own constants, so a renamed key follows here; the literals are the keys the
// code reads by their spelling (a test scans the sources for those).
const std::vector<std::string>& NamedKeys() {
  static const std::vector<std::string> keys = {
      Config::CashKey,
      Config::SelectedItemKey,
      Config::CompletedLevelsKey,
      Config::SelectedEnvironmentKey,
      Config::SelectedLevelKey,  // the mission's level, beside each environment's own
      Config::IsTragetAssistOn,
      Config::isPlayedFirstTimeKey,
      Config::IsMainMenu,
      Config::IsItemSelection,
      Config::KEY_GRENADE,
      Config::KEY_MEDIKIT,
      Config::KEY_MODE,
      Config::KEY_TEAM_MEMBER,
      Config::autoFirePref,
      Config::targetAssistPref,
      Config::touchSmoothsKey,
      TalentsManager::PriceIndexKey,
      TalentsManager::CombatValueKey,
      AssignClickListener::FlagKey,
      NewPrivacyPolicy::OnlyOnceKey,
      ZarvoSoundManager::KEY_isSoundON,
      ZarvoSoundManager::KEY_isMusicON,
      DailyRewards::LastDayKey,
      DailyRewards::NextDayKey,
      UserProfileInfo::ShowKey,
      RateUsPanelNew::RatedKey,
      TeamSelection::StarterMember,  // squad members are keys by name, the rest in content
      "InfiniteMode",
      "Selected_Gun",
      "UserName",
      "UserProfileImage",
      "Once",
      "PreviousEnemyKills",
      "PreviousFlagCaptured",
  };
  return keys;
}

// Keys spelt with an environment's or a talent's number: prefix, digits, suffix.
struct Family {
  std::string prefix, suffix;
};
const std::vector<Family>& Families() {
  // An empty prefix puts the number first and an empty suffix puts it last; the last entry has
  // text on both sides.
  static const std::vector<Family> families = {
      {"", Config::SelectedLevelKey},
      {"", Config::CompleteLevelKey},
      {Config::UnlockedEnvironmentKey, ""},
      {Config::OnceEnvironmentKey, ""},
      {Config::KEY_ITEM_UNLOCKED, ""},
      {Config::KEY_ITEM_UNLOCKED, Config::KEY_ITEM_LVL_NUMBER},
  };
  return families;
}

bool InFamily(const std::string& key, const Family& f) {
  // Requires at least one character between prefix and suffix. It also keeps the two from
  // overlapping and the length computed below from wrapping under zero.
  if (key.size() <= f.prefix.size() + f.suffix.size()) return false;
  if (key.compare(0, f.prefix.size(), f.prefix) != 0) return false;
  if (key.compare(key.size() - f.suffix.size(), f.suffix.size(), f.suffix) != 0) return false;
  std::string digits = key.substr(f.prefix.size(), key.size() - f.prefix.size() - f.suffix.size());
  // One to four digits are accepted, leading zeros included.
  return digits.size() <= 4 && digits.find_first_not_of("0123456789") == std::string::npos;
}

size_t EditDistance(const std::string& a, const std::string& b) {
  // Levenshtein distance kept in a single row: after pass i, row[j] is the cost of turning the
  // first i characters of a into the first j of b. Turning "usrname" into "UserName" costs 1, the
  // missing e, because case is ignored.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before row[j] is overwritten, since it is the diagonal neighbour of the next column.
      size_t up = row[j];
      size_t same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                    std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::vector<std::string> ContentPrefKeys(const std::filesystem::path& contentDir) {
  // A squad member is owned under its own name, which the scenes give.
  static const std::regex member("\"memberName\"\\s*:\\s*\"([^\"]+)\"");
  std::vector<std::string> keys;
  std::error_code ec;
  // A missing scenes folder sets ec and gives an empty list; an error midway ends the scan and
  // keeps the names found so far.
  for (fs::recursive_directory_iterator it(contentDir / "scenes", ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().extension() != ".json") continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The matches point into `text`, so each name is copied out before the next file is read.
    // Duplicates are kept, which does not affect a lookup.
    for (std::sregex_iterator m(text.begin(), text.end(), member), stop; m != stop; ++m)
      keys.push_back((*m)[1].str());
  }
  return keys;
}

bool KnownPrefKey(const std::string& key, const std::vector<std::string>& contentKeys) {
  const auto& named = NamedKeys();
  // The match is exact, case included, so a key wrong only in case is unknown here yet has
  // distance 0 in NearestPrefKey.
  if (std::find(named.begin(), named.end(), key) != named.end()) return true;
  if (std::find(contentKeys.begin(), contentKeys.end(), key) != contentKeys.end()) return true;
  return std::any_of(Families().begin(), Families().end(),
                     [&](const Family& f) { return InFamily(key, f); });
}

std::string NearestPrefKey(const std::string& key, const std::vector<std::string>& contentKeys) {
  std::vector<std::string> candidates = NamedKeys();
  candidates.insert(candidates.end(), contentKeys.begin(), contentKeys.end());
  for (const Family& f : Families()) {
    std::string k = f.prefix;
    // Each family is represented by its number 0. A key with a one-digit number is at most one
    // edit from that, and one with two digits at most two.
    k += '0';
    k += f.suffix;
    candidates.push_back(std::move(k));
  }
  std::string best;
  size_t bestDistance = 3;  // more than two edits away is not a typo of it
  for (const std::string& c : candidates) {
    size_t d = EditDistance(key, c);
    // Strictly less, so on a tie the earlier candidate stays: fixed names, then content names,
    // then families.
    if (d < bestDistance) bestDistance = d, best = c;
  }
  // Empty when no candidate is within two edits.
  return best;
}

}  // namespace app
