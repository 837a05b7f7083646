// The shop's data: the weapon list (content/data/weapons.json), the grenade and medikit
// prices and the squad (content/data/shop.json). Prices and stats live in these files
// only; every screen reads the same shared copy.
//
// Bad entries (a negative price, a stat outside its range) are refused by the content
// check, which names the file, the entry and the field; at run time such an entry is kept
// in its place (so the numbering holds) but not sold, with one log line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace game {

struct WeaponsData {
  struct Weapons {
    std::string weaponName;   // the key of ownership (1 = owned); the in-match list's label
    std::string displayName;  // shown on the weapon screen
    int priceCoins = 0;
    bool isBought = false;  // owned from the start
    float damageValue = 0, accuracyValue = 0, aimValue = 0, scopeValue = 0, rangeValue = 0;
    bool sellable = true;  // false for an entry with bad data
  };
  std::vector<Weapons> weaponsList;

  // The weapon at list position i, or null past the list.
  const Weapons* At(int i) const;

  // The shared copy, read once from the content folder set by the front end's install.
  static const WeaponsData& Shared();
  // Tests swap in their own list; the next Shared() reads the files again after Reset.
  static void SetShared(WeaponsData data);
  static void Reset();
  static inline std::filesystem::path contentDir = "content";
};

struct ShopData {
  struct Member {
    std::string memberName;  // key of ownership (1 = owned)
    int memberPrice = 0;
    float healthValue = 0, damageValue = 0, fireRateValue = 0, accuracyValue = 0;  // 0 to 1
    bool sellable = true;
  };
  int gernadePrice = 0;
  int medicKitPrice = 0;
  bool gernadeSellable = true, medicKitSellable = true;
  std::vector<Member> members;

  static const ShopData& Shared();
  static void SetShared(ShopData data);
  static void Reset();
};

// Reads the two files; `errors` gets one line per bad field ("FILE: ENTRY: FIELD: why").
WeaponsData LoadWeaponsData(const std::filesystem::path& contentDir,
                            std::vector<std::string>* errors);
ShopData LoadShopData(const std::filesystem::path& contentDir, std::vector<std::string>* errors);
// The content check over both files.
std::vector<std::string> CheckShopContent(const std::filesystem::path& contentDir);

}  // namespace game
