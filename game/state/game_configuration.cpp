/*
 * Turns typed calls into reads and writes of the preference store. Apart from the surviving
 * instance, the accessors are static and work without the component being alive. Progress is kept
 * per environment: the short overloads look up the selected environment first and pass it to the
 * two-argument ones, so selecting another environment changes which level they see. Counters go
 * through one saturating rule, and first-run setup fills in environment 0 once.
 */
#include "game/state/game_configuration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace game {

using eng::Prefs;

eng::Ref<GameConfiguration> GameConfiguration::instance;

void GameConfiguration::Awake() {
  // One surviving copy: a scene loaded again brings a second one, which goes.
  if (instance && instance.get() != this) {
    // The whole object goes, with whatever else it carries, and `instance` keeps pointing at the
    // first copy.
    world().Destroy(gameObject());
    return;
  }
  instance = eng::Ref<GameConfiguration>(this);
  world().DontDestroyOnLoad(gameObject());
}

void GameConfiguration::OnDestroy() {
  // A rejected duplicate is destroyed too; without this test its end would clear the reference to
  // the survivor.
  if (instance.get() == this) instance.reset();
}

void GameConfiguration::SetIntegerKeyValue(const std::string& key, int val) {
  Prefs::SetInt(key, val);
}
int GameConfiguration::GetIntegerKeyValue(const std::string& key, int val) {
  return Prefs::GetInt(key, val);
}
void GameConfiguration::SetStringKeyValue(const std::string& key, const std::string& val) {
  Prefs::SetString(key, val);
}
std::string GameConfiguration::GetStringKeyValue(const std::string& key) {
  // Because the fallback is a space, testing the result with `empty()` does not detect an absent
  // key.
  return Prefs::GetString(key, " ");
}
void GameConfiguration::SetFloatKeyValue(const std::string& key, float val) {
  Prefs::SetFloat(key, val);
}
float GameConfiguration::GetFloatKeyValue(const std::string& key) {
  return Prefs::GetFloat(key, 0.0f);
}

int GameConfiguration::SaturatingAdd(int value, int amount) {
  // The sum is taken in 64 bits, since a 32-bit one could overflow before the limit is applied.
  const int64_t sum = int64_t{value} + amount;
  // The floor is the smaller of the value and 0: 3 with -5 gives 0, while -4 with -5 stays at -4.
  if (amount < 0) return static_cast<int>(std::max<int64_t>(sum, std::min(value, 0)));
  return static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
}

int GameConfiguration::AddSaturating(const std::string& key, int amount) {
  const int value = SaturatingAdd(Prefs::GetInt(key, 0), amount);
  Prefs::SetInt(key, value);
  return value;
}

void GameConfiguration::setTotalCash(int value) {
  Prefs::SetInt(CashKey, value);
}
int GameConfiguration::getTotalCash() {
  return Prefs::GetInt(CashKey, 0);
}
void GameConfiguration::SetAutoFire(int val) {
  Prefs::SetInt(autoFirePref, val);
}
int GameConfiguration::GetAutoFirePref() {
  return Prefs::GetInt(autoFirePref, 1);
}
void GameConfiguration::SetTargetAssist(int val) {
  Prefs::SetInt(targetAssistPref, val);
}
int GameConfiguration::GetTargetAssist() {
  return Prefs::GetInt(targetAssistPref, 0);
}
float GameConfiguration::GetTouchSmooths() {
  constexpr float kDefault = 0.6f;
  if (!Prefs::HasKey(touchSmoothsKey)) return kDefault;
  // The key exists here, so a fallback to the default means its value could not be read as a
  // float; NaN makes that case visible below.
  const float v = Prefs::GetFloat(touchSmoothsKey, std::numeric_limits<float>::quiet_NaN());
  // This must come before the clamp, which would let NaN through and turn infinity into 3.
  if (!std::isfinite(v)) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      eng::Debug::LogWarning("\"" + touchSmoothsKey + "\" is not a number; using 0.6");
    }
    return kDefault;
  }
  return std::clamp(v, 0.0f, 3.0f);
}
void GameConfiguration::SetSelectedEnvironment(int index) {
  Prefs::SetInt(SelectedEnvironmentKey, index);
}
int GameConfiguration::GetSelectedEnvironment() {
  return Prefs::GetInt(SelectedEnvironmentKey, 0);
}
void GameConfiguration::SetSelectedLevel(int lvl) {
  SetSelectedLevel(GetSelectedEnvironment(), lvl);
}
int GameConfiguration::GetSelectedLevel() {
  return GetSelectedLevel(GetSelectedEnvironment());
}
void GameConfiguration::SetSelectedLevel(int env, int lvl) {
  // The index leads in this key: environment 2 uses "2Level_Num".
  Prefs::SetInt(LevelKey(env), lvl);
}
int GameConfiguration::GetSelectedLevel(int env) {
  return Prefs::GetInt(LevelKey(env), 0);
}
void GameConfiguration::SetCompleteLevel(int lvl) {
  SetCompleteLevel(GetSelectedEnvironment(), lvl);
}
int GameConfiguration::GetCompleteLevel() {
  return GetCompleteLevel(GetSelectedEnvironment());
}
void GameConfiguration::SetCompleteLevel(int env, int lvl) {
  Prefs::SetInt(CompleteKey(env), lvl);
}
int GameConfiguration::GetCompleteLevel(int env) {
  return Prefs::GetInt(CompleteKey(env), 0);
}
void GameConfiguration::SetUnlockedEnvironment(int env, int value) {
  Prefs::SetInt(UnlockedKey(env), value);
}
void GameConfiguration::SetOnceEnvironment(int env, int value) {
  Prefs::SetInt(OnceKey(env), value);
}
int GameConfiguration::GetFirstTimePlay() {
  return Prefs::GetInt(isPlayedFirstTimeKey, 0);
}

void GameConfiguration::SetFirstTimePlay() {
  // Any nonzero value counts as played. Without this guard a later call would put environment 0's
  // completed level back to 1.
  if (GetFirstTimePlay() != 0) return;
  Prefs::SetInt(isPlayedFirstTimeKey, 1);
  SetCompleteLevel(0, 1);
  SetUnlockedEnvironment(0, 1);
  SetOnceEnvironment(0, 1);
}

}  // namespace game
