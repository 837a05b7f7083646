// The saved-state facade: every key name of the store and typed accessors.
//
// Every read goes to the store at the moment of use and every write goes to it at
// once; nothing is cached here (the store keeps its own copy in memory). The object that carries
// this component survives scene loads (one copy is kept).
#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace game {

class GameConfiguration : public eng::Behaviour {
  SL_COMPONENT(GameConfiguration)
 public:
  // Key names; the texts are the stored format, letter for letter.
  static inline const std::string CashKey = "Cash";
  static inline const std::string SelectedItemKey = "SelectedItem";
  static inline const std::string CompletedLevelsKey = "CompletedLevels";
  static inline const std::string SelectedEnvironmentKey = "SelectedEnvironment";
  static inline const std::string SelectedLevelKey = "Level_Num";
  static inline const std::string CompleteLevelKey = "Complete_Level";
  static inline const std::string UnlockedEnvironmentKey = "UnlockedEnvironment";
  static inline const std::string OnceEnvironmentKey = "OnceEnvironment";
  static inline const std::string isPlayedFirstTimeKey = "isPlayedFirstTimeKey";
  static inline const std::string IsMainMenu = "IsMainMenu";
  static inline const std::string IsItemSelection = "IsItemSelection";
  static inline const std::string IsTragetAssistOn =
      "IsTargetAssistOn";  // field "Traget", key "Target"
  static inline const std::string KEY_GRENADE = "TotalGernades";
  static inline const std::string KEY_MEDIKIT = "TotalMedicKits";
  static inline const std::string KEY_MODE = "SelectMode";
  static inline const std::string KEY_ITEM_UNLOCKED = "ItemUnlocked_";
  static inline const std::string KEY_ITEM_LVL_NUMBER = "_LvlNumber_";
  static inline const std::string KEY_TEAM_MEMBER = "TeamMember";
  static inline const std::string autoFirePref = "AutoFire";
  static inline const std::string targetAssistPref = "TargetAssist";
  static inline const std::string touchSmoothsKey = "touchsmooths";

  static void SetIntegerKeyValue(const std::string& key, int val);
  // `val` is what an absent key reads as.
  static int GetIntegerKeyValue(const std::string& key, int val);
  static void SetStringKeyValue(const std::string& key, const std::string& val);
  // An absent key reads as a single space " ".
  static std::string GetStringKeyValue(const std::string& key);
  static void SetFloatKeyValue(const std::string& key, float val);
  static float GetFloatKeyValue(const std::string& key);  // absent: 0

  // Adds to a stored counter (coins, grenades, kits) and gives the new value. A counter never
  // passes the 32-bit limit, and a negative amount (spending) never takes it below 0, nor
  // lowers one that already is below.
  static int AddSaturating(const std::string& key, int amount);
  static int SaturatingAdd(int value, int amount);  // the same rule on a plain value

  static void setTotalCash(int value);  // replaces the balance
  static int getTotalCash();
  static void SetAutoFire(int val);
  static int GetAutoFirePref();  // absent: 1 (on)
  static void SetTargetAssist(int val);
  static int GetTargetAssist();  // absent: 0 (off)
  // The look sensitivity setting (slider value × 3), kept within [0, 3]; absent or not a
  // number reads as 0.6.
  static float GetTouchSmooths();
  static void SetSelectedEnvironment(int index);
  static int GetSelectedEnvironment();
  // Without an environment these use the environment stored at the moment of the call.
  static void SetSelectedLevel(int lvl);
  static int GetSelectedLevel();
  static void SetSelectedLevel(int env, int lvl);
  static int GetSelectedLevel(int env);
  static void SetCompleteLevel(int lvl);
  static int GetCompleteLevel();
  static void SetCompleteLevel(int env, int lvl);
  static int GetCompleteLevel(int env);
  static void SetUnlockedEnvironment(int env, int value);
  static void SetOnceEnvironment(int env, int value);
  static int GetFirstTimePlay();
  // First-run initialisation; does nothing once it has run.
  static void SetFirstTimePlay();

  // Per-environment and per-talent key spellings.
  static std::string LevelKey(int env) { return std::to_string(env) + SelectedLevelKey; }
  static std::string CompleteKey(int env) { return std::to_string(env) + CompleteLevelKey; }
  static std::string UnlockedKey(int env) { return UnlockedEnvironmentKey + std::to_string(env); }
  static std::string OnceKey(int env) { return OnceEnvironmentKey + std::to_string(env); }
  static std::string ItemUnlockedKey(int talent) {
    return KEY_ITEM_UNLOCKED + std::to_string(talent);
  }
  static std::string ItemLevelKey(int talent) {
    return ItemUnlockedKey(talent) + KEY_ITEM_LVL_NUMBER;
  }

  static eng::Ref<GameConfiguration> instance;
  void Awake() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<GameConfiguration>& r) { (void)r; }
};

}  // namespace game
