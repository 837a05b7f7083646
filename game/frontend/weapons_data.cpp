/*
 * Reads the weapon list, the shop's prices and the squad from JSON and checks them. Each entry
 * goes through a Reader, which turns a bad field into a default value, adds a message and marks
 * the entry, so the loaders carry on and report the bad fields of a file in one pass. Shared()
 * loads on first use, logs the messages and keeps the result for later callers until SetShared or
 * Reset. CheckShopContent runs the same loaders but returns the messages, adding the screens whose
 * lists don't fit the data.
 */
#include "game/frontend/weapons_data.hpp"

#include <spdlog/spdlog.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/reflect.hpp"
#include "engine/platform/content.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/frontend/gameplay_weapons.hpp"
#include "game/frontend/item_selection.hpp"
#include "game/frontend/team_selection.hpp"

namespace game {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kWeaponsFile = "data/weapons.json";
constexpr const char* kShopFile = "data/shop.json";

// Collects one message per bad field; `bad` tells the caller the entry is not to be sold.
struct Reader {
  std::string file;
  std::string entry;
  std::vector<std::string>* errors;
  bool bad = false;

  // Marks the entry even when no error list is given, so a caller that wants no messages still
  // gets the right sellable flag.
  void Error(const std::string& field, const std::string& why) {
    bad = true;
    if (!errors) return;
    std::string m = file;
    m += ": ";
    m += entry;
    m += ": ";
    m += field;
    m += ": ";
    m += why;
    errors->push_back(std::move(m));
  }
  // Missing, not a string and empty all count as bad, and the caller then gets an empty string.
  std::string String(const json& j, const char* field) {
    const auto it = j.find(field);
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) {
      Error(field, "needs a name");
      return {};
    }
    return it->get<std::string>();
  }
  // The field is optional: when absent it means false, without an error. Anything but true or
  // false, such as 1, marks the entry as bad and reads as false.
  bool Bool(const json& j, const char* field) {
    const auto it = j.find(field);
    if (it == j.end()) return false;
    if (!it->is_boolean()) Error(field, "needs true or false");
    return it->is_boolean() && it->get<bool>();
  }
  int Price(const json& j, const char* field) {
    const auto it = j.find(field);
    // The JSON type decides here, not the value: 50 passes, while 50.0 is parsed as a
    // floating-point number and refused.
    if (it == j.end() || !it->is_number_integer()) {
      Error(field, "needs a whole number of coins");
      return 0;
    }
    // Read as 64 bits so that the range test comes before the narrowing to int: 4294967301 would
    // otherwise turn into 5 and pass.
    const auto v = it->get<int64_t>();
    if (v < 0 || v > 1000000000) {
      std::string why = "price ";
      why += std::to_string(v);
      why += " is outside 0 to 1000000000";
      Error(field, why);
      return 0;
    }
    return static_cast<int>(v);
  }
  float Stat(const json& j, const char* field, float max) {
    const auto it = j.find(field);
    if (it == j.end() || !it->is_number()) {
      Error(field, "needs a number");
      return 0;
    }
    const double v = it->get<double>();
    // The range test is negated so that NaN, which fails every comparison, would be refused too.
    if (!(v >= 0 && v <= max)) {
      std::string why = "value ";
      why += it->dump();
      // The wording knows two ranges, told apart by max: weapon stats pass 100 and squad stats
      // pass 1. A third range would need its own text.
      why += max > 1 ? " is outside 0 to 100" : " is outside 0 to 1";
      Error(field, why);
      return 0;
    }
    return static_cast<float>(v);
  }
};

// Returns nothing when the file can't be read or its top level isn't an object, with one message
// in either case if errors is given.
std::optional<json> ReadJson(const fs::path& contentDir, const char* relative,
                             std::vector<std::string>* errors) {
  std::optional<std::string> in = eng::ReadContent(contentDir / relative);
  std::string shown = "content/";
  shown += relative;
  if (!in) {
    if (errors) errors->push_back(shown + ": cannot be read");
    return std::nullopt;
  }
  // The last argument turns exceptions off: malformed text gives a discarded value, tested on the
  // next line, instead of a throw.
  json j = json::parse(*in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (errors) errors->push_back(shown + ": not a JSON object");
    return std::nullopt;
  }
  return j;
}

// Labels an entry for the messages by list, position and name, as in members[2] "Ada". The
// position still identifies an entry that has no name or isn't an object.
std::string EntryName(const char* list, size_t i, const json& j) {
  std::string e = list;
  e += "[";
  e += std::to_string(i);
  e += "]";
  for (const char* key : {"weaponName", "memberName"})
    if (j.is_object() && j.contains(key) && j[key].is_string()) {
      e += " \"";
      e += j[key].get<std::string>();
      e += "\"";
    }
  return e;
}

// Loads once; logs what is wrong with the files once per load.
template <class T>
struct Shared {
  std::unique_ptr<T> data;
};
// Both holders are empty until the first Shared() or SetShared(). Shared() hands out a reference
// to what they own, so neither that reference nor a pointer from At() may be kept across SetShared
// or Reset.
Shared<WeaponsData> gWeapons;
Shared<ShopData> gShop;

void LogRefused(const std::vector<std::string>& errors) {
  for (const auto& e : errors) spdlog::error("shop: not sold: {}", e);
}

}  // namespace

const WeaponsData::Weapons* WeaponsData::At(int i) const {
  if (i < 0 || static_cast<size_t>(i) >= weaponsList.size()) return nullptr;
  return &weaponsList[static_cast<size_t>(i)];
}

// An unreadable file or a missing list yields an empty weaponsList, for which At() returns null at
// every index.
WeaponsData LoadWeaponsData(const fs::path& contentDir, std::vector<std::string>* errors) {
  WeaponsData out;
  const auto j = ReadJson(contentDir, kWeaponsFile, errors);
  if (!j) return out;
  const auto list = j->find("weaponsList");
  if (list == j->end() || !list->is_array()) {
    if (errors) errors->push_back("content/data/weapons.json: weaponsList: needs a list");
    return out;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const json& e = (*list)[i];
    Reader r{"content/data/weapons.json", EntryName("weaponsList", i, e), errors};
    WeaponsData::Weapons w;
    if (e.is_object()) {
      w.weaponName = r.String(e, "weaponName");
      w.displayName = r.String(e, "displayName");
      w.priceCoins = r.Price(e, "priceCoins");
      w.isBought = r.Bool(e, "isBought");
      w.damageValue = r.Stat(e, "damageValue", 100);
      w.accuracyValue = r.Stat(e, "accuracyValue", 100);
      w.aimValue = r.Stat(e, "aimValue", 100);
      w.scopeValue = r.Stat(e, "scopeValue", 100);
      w.rangeValue = r.Stat(e, "rangeValue", 100);
    } else {
      r.Error("entry", "needs an object");
    }
    // The mark gathers the result of all the reads above, so one bad field is enough: a price of
    // -5 leaves priceCoins at 0 and the weapon unsellable, while its good fields keep their
    // values.
    w.sellable = !r.bad;
    out.weaponsList.push_back(std::move(w));
  }
  return out;
}

ShopData LoadShopData(const fs::path& contentDir, std::vector<std::string>* errors) {
  ShopData out;
  const auto j = ReadJson(contentDir, kShopFile, errors);
  if (!j) return out;
  {
    Reader r{"content/data/shop.json", "shop", errors};
    out.gernadePrice = r.Price(*j, "gernadePrice");
    out.gernadeSellable = !r.bad;
    // One Reader serves both prices, so the mark has to be cleared in between; otherwise a bad
    // grenade price would also stop the sale of medikits.
    r.bad = false;
    out.medicKitPrice = r.Price(*j, "medicKitPrice");
    out.medicKitSellable = !r.bad;
  }
  const auto list = j->find("members");
  if (list == j->end() || !list->is_array()) {
    if (errors) errors->push_back("content/data/shop.json: members: needs a list");
    return out;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const json& e = (*list)[i];
    // A fresh Reader for each member keeps one bad entry from marking the next.
    Reader r{"content/data/shop.json", EntryName("members", i, e), errors};
    ShopData::Member m;
    if (e.is_object()) {
      m.memberName = r.String(e, "memberName");
      m.memberPrice = r.Price(e, "memberPrice");
      m.healthValue = r.Stat(e, "healthValue", 1);
      m.damageValue = r.Stat(e, "damageValue", 1);
      m.fireRateValue = r.Stat(e, "fireRateValue", 1);
      m.accuracyValue = r.Stat(e, "accuracyValue", 1);
    } else {
      r.Error("entry", "needs an object");
    }
    m.sellable = !r.bad;
    out.members.push_back(std::move(m));
  }
  return out;
}

namespace {

// Screens whose lists run past the data file's: the extra entries could never be sold.
void CheckLists(const fs::path& file, const std::vector<eng::GameObject*>& roots,
                const WeaponsData& guns, const ShopData& shop, std::vector<std::string>& out) {
  // Builds one line from the file, the object's path, the field, the count found and the count it
  // is measured against, ending for example in "12 entries, the weapon list has 10".
  auto report = [&](const eng::Component* c, const char* field, size_t have, size_t limit,
                    const char* what) {
    std::string line = file.string();
    line += ": object \"";
    line += eng::PathOf(c->gameObject());
    line += "\": ";
    line += field;
    line += ": ";
    line += std::to_string(have);
    line += " entries, ";
    line += what;
    line += " ";
    line += std::to_string(limit);
    out.push_back(std::move(line));
  };
  const size_t nGuns = guns.weaponsList.size(), nMembers = shop.members.size();
  for (eng::GameObject* root : roots) {
    for (auto* m : root->GetComponentsInChildren<ItemSelectionManager>(true)) {
      // A screen may list fewer items than the data file; only extra positions have no data behind
      // them.
      if (m->itemsList.size() > nGuns)
        report(m, "ItemSelectionManager.itemsList", m->itemsList.size(), nGuns,
               "the weapon list has");
      // Indicators are measured against the screen's own item list and not the weapon list, and
      // spare ones are allowed.
      if (m->selectedIndicator.size() < m->itemsList.size())
        report(m, "ItemSelectionManager.selectedIndicator", m->selectedIndicator.size(),
               m->itemsList.size(), "needs one per item:");
    }
    for (auto* t : root->GetComponentsInChildren<TeamSelection>(true)) {
      if (t->itemsList.size() > nMembers)
        report(t, "TeamSelection.itemsList", t->itemsList.size(), nMembers, "the squad has");
      if (t->selectedIndicator.size() < t->itemsList.size())
        report(t, "TeamSelection.selectedIndicator", t->selectedIndicator.size(),
               t->itemsList.size(), "needs one per member:");
      if (t->Names.size() < t->itemsList.size())
        report(t, "TeamSelection.Names", t->Names.size(), t->itemsList.size(),
               "needs one per member:");
    }
    for (auto* g : root->GetComponentsInChildren<GamePlayWeaponSelection>(true))
      if (g->weaponButtons.size() > nGuns)
        report(g, "GamePlayWeaponSelection.weaponButtons", g->weaponButtons.size(), nGuns,
               "the weapon list has");
    for (auto* g : root->GetComponentsInChildren<WeaponBoxGift>(true))
      if (g->weaponButtons.size() > nGuns)
        report(g, "WeaponBoxGift.weaponButtons", g->weaponButtons.size(), nGuns,
               "the weapon list has");
  }
}

}  // namespace

std::vector<std::string> CheckShopContent(const fs::path& contentDir) {
  std::vector<std::string> errors;
  // A content folder without the shop (a test's small one) has nothing to check.
  std::error_code ec;
  if (!fs::is_directory(contentDir / "data", ec)) return errors;
  // Both files load first because the scenes are measured against their lists. A list that fails
  // to load has size 0, so each screen list that has entries and is measured against it is
  // reported as well.
  const WeaponsData guns = LoadWeaponsData(contentDir, &errors);
  const ShopData shop = LoadShopData(contentDir, &errors);
  eng::SceneLibrary::ForEachContentTree(
      contentDir, [&](const fs::path& f, const std::vector<eng::GameObject*>& roots, bool) {
        CheckLists(f, roots, guns, shop, errors);
      });
  return errors;
}

// contentDir must be set before the first call, as a later change has no effect until Reset().
// Messages are logged only on the load itself, so repeated calls stay quiet.
const WeaponsData& WeaponsData::Shared() {
  if (!gWeapons.data) {
    std::vector<std::string> errors;
    gWeapons.data = std::make_unique<WeaponsData>(LoadWeaponsData(contentDir, &errors));
    LogRefused(errors);
  }
  return *gWeapons.data;
}

// Replaces the copy without reading files or logging anything.
void WeaponsData::SetShared(WeaponsData data) {
  gWeapons.data = std::make_unique<WeaponsData>(std::move(data));
}

void WeaponsData::Reset() {
  gWeapons.data.reset();
}

const ShopData& ShopData::Shared() {
  if (!gShop.data) {
    std::vector<std::string> errors;
    // The folder is the one held by WeaponsData; ShopData has none of its own, so one setting
    // moves both files.
    gShop.data = std::make_unique<ShopData>(LoadShopData(WeaponsData::contentDir, &errors));
    LogRefused(errors);
  }
  return *gShop.data;
}

void ShopData::SetShared(ShopData data) {
  gShop.data = std::make_unique<ShopData>(std::move(data));
}

void ShopData::Reset() {
  gShop.data.reset();
}

}  // namespace game
