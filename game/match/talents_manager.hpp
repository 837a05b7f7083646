// The talents screen of the menu: coins buy an upgrade, a highlight spins over the six tiles
// for about two seconds and the talent it stops on gains a level. Each upgrade costs the next
// price of a fixed list; once the list is used up the screen reads "Full". The flags, levels
// and combat value it saves are what a match reads.
//
// Prices and tile stats come from a data file (content/data/talents.json); the scene holds
// the texts, pictures and buttons they show on.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/reflect.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace game {

// One talent tile (index = talent number: 0 health, 1 more coins, 2 more bullets, 3 rapid
// fire, 4 rapid reload, 5 combat value only).
struct TalentTile {
  std::string itemsUnlockedNames;  // title: the tile's label once owned, the popup's title
  std::string itemsPopupName;
  std::string itemsUnlockedMsg;
  std::vector<int> itemsLvlValue;   // effect shown in the popup, per level 0-4
  std::vector<int> itemsCombatLvl;  // combat value an upgrade from that level adds
  std::string itemsUnlockedSprite;  // the popup's picture
  eng::Ref<eng::Text> itemsUnlockedText, itemsLvlText;
  eng::Ref<eng::GameObject> highlightImages, itemsLockedImages;
  // Set when the data gives fewer than five values or values out of range: never picked.
  bool broken = false;

  static void Reflect(eng::Reflector<TalentTile>& r) {
    r.Field("itemsUnlockedNames", &TalentTile::itemsUnlockedNames)
        .Field("itemsPopupName", &TalentTile::itemsPopupName)
        .Field("itemsUnlockedMsg", &TalentTile::itemsUnlockedMsg)
        .Field("itemsLvlValue", &TalentTile::itemsLvlValue)
        .Field("itemsCombatLvl", &TalentTile::itemsCombatLvl)
        .Field("itemsUnlockedSprite", &TalentTile::itemsUnlockedSprite)
        .Field("itemsUnlockedText", &TalentTile::itemsUnlockedText)
        .Field("itemsLvlText", &TalentTile::itemsLvlText)
        .Field("highlightImages", &TalentTile::highlightImages)
        .Field("itemsLockedImages", &TalentTile::itemsLockedImages);
  }
};

// The data file: prices and, per tile, its texts, values and picture. Problems are named as
// "FILE: object \"tiles[2]\": field \"itemsLvlValue\": ..." and the entry is not sold: a bad
// price ends the list there, a bad tile is never picked.
struct TalentsData {
  std::vector<int> prices;
  std::vector<TalentTile> tiles;  // only the data fields are set
};
TalentsData ParseTalentsData(const eng::Json& j, const std::string& file,
                             std::vector<std::string>& problems);
// The content check of data/talents.json (six tiles, five values each, prices >= 0).
std::vector<std::string> CheckTalentsContent(const std::filesystem::path& contentDir);

class TalentsManager : public eng::Behaviour {
  SL_COMPONENT(TalentsManager)
 public:
  static constexpr int kTalents = 6;
  static constexpr int kMaxLevel = 4;
  static constexpr int kSpinSteps = 19;
  static inline const std::string PriceIndexKey = "PriceIndex";
  static inline const std::string CombatValueKey = "CombatValue";
  static inline const std::string NotEnoughCoins = "You have Not Enough Coins for Upgarde";
  // The screen of the loaded menu (the summary line's "talents").
  static inline eng::Ref<TalentsManager> instance;

  std::vector<TalentTile> itemsList;
  std::vector<int> upgradePrices;
  // Read at Awake over the data fields of itemsList and upgradePrices; "" keeps the scene's.
  std::string dataFile = "data/talents.json";
  int randomNumber = 0;
  int currentCash = 0;
  float stepSeconds = 0.1f;  // scaled seconds a spin step shows its highlight

  eng::Ref<eng::Text> upgradePriceText, upgradeValue, mainCombatValue, _TextCoinsTotal;
  eng::Ref<eng::Button> upgradeBtn;
  eng::Ref<eng::GameObject> unlockedPopup;
  eng::Ref<eng::Text> popupTitle, popupMsg, popupItem;
  eng::Ref<eng::Text> popupItemCuurentValue, popupItemNextValue;
  eng::Ref<eng::Text> popupCurrentCombatValue, popupNextCombatValue;
  eng::Ref<eng::Text> popupCurrentLvl, popupNextLvl;
  eng::Ref<eng::Image> popupUnlock;
  eng::Ref<eng::AudioSource> audioSource;
  std::string audioClip;

  void Awake() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;

  void CheckIntialInfo();
  void UpdateCash();
  void UpgradeBtnClick();
  void UnlockedPopupDisable();

  // The number of upgrades bought ("PriceIndex", never below 0) and a talent's level (0 when
  // not owned, kept within 0-4), as saved.
  static int PriceIndex();
  static int SavedLevel(int talent);
  // Every tile that can still be picked is at level 4 or broken, or the prices are used up.
  bool Full() const;
  bool spinning() const { return spinning_; }
  int level(int talent) const;

  eng::Routine Spin();

  static void Reflect(eng::Reflector<TalentsManager>& r);

 private:
  void LoadData();
  bool Pickable(int talent) const;
  void ShowFull();
  void ShowTile(int talent);
  void Failed();
  // The purchase itself: one store transaction that reads the balance. False when nothing
  // was bought.
  bool Buy(int talent);
  void UnlockedPopupEnable();

  std::vector<int> levels_ = std::vector<int>(kTalents, 0);
  bool spinning_ = false;
  bool loaded_ = false;
};

}  // namespace game
