/*
 * Turns JSON prices and tile stats into a coin shop whose purchases are kept in the preference
 * store. LoadData fills itemsList and upgradePrices once, then CheckIntialInfo copies the saved
 * levels into levels_ and redraws the screen from them. A click goes from UpgradeBtnClick through
 * Spin, which picks a tile, to Buy, which reads the store again and writes the whole purchase in
 * one transaction. The store holds the lasting state and levels_ is a cache of it, so it has to be
 * refreshed before level, Pickable or Full are relied on. CheckTalentsContent runs the same parser
 * over a content folder, but only reports problems.
 */
#include "game/match/talents_manager.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>

#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/rect_transform.hpp"
#include "game/frontend/generic_popup.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {

// Buying at level L reads entries L and L + 1. The last level that can rise is 3, so index 4 must
// exist, which makes five values the minimum.
constexpr int kLevels = TalentsManager::kMaxLevel + 1;  // values for levels 0 to 4

// References left unset in the scene are skipped, so a screen without some of its objects still
// works.
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void Set(const eng::Ref<eng::Text>& t, const std::string& s) {
  if (t) t->text = s;
}
std::string Joined(const char* a, int n, const char* b = "") {
  std::string s = a;
  s += std::to_string(n);
  s += b;
  return s;
}
std::string Where(const std::string& file, const std::string& object, const std::string& field) {
  std::string s = file;
  s += ": object \"";
  s += object;
  s += "\": field \"";
  s += field;
  s += "\": ";
  return s;
}

// Five whole numbers within [lo, hi]; otherwise one problem and false.
bool Values(const eng::Json& tile, const char* field, int lo, int hi, std::vector<int>& out,
            const std::string& where, std::vector<std::string>& problems) {
  // Cleared first, so a failed call leaves an empty list and not the values of an earlier one.
  out.clear();
  const eng::Json* v = tile.is_object() && tile.contains(field) ? &tile.at(field) : nullptr;
  // Five is a minimum: a longer list passes, and its extra entries are range-checked and kept as
  // well.
  if (!v || !v->is_array() || v->size() < size_t(kLevels)) {
    problems.push_back(where + "needs " + std::to_string(kLevels) + " values (levels 0 to 4)");
    return false;
  }
  for (const eng::Json& e : *v) {
    // The range is tested on the wide type before narrowing to int; read as int first, 4294967297
    // could turn into 1 and pass. A value written as 5.0 parses as a floating-point number and is
    // refused.
    if (!e.is_number_integer() || e.get<long long>() < lo || e.get<long long>() > hi) {
      std::string m = where;
      m += "values must be whole numbers from ";
      m += std::to_string(lo);
      m += " to ";
      m += std::to_string(hi);
      problems.push_back(m);
      out.clear();
      return false;
    }
    out.push_back(e.get<int>());
  }
  return true;
}

// A missing field or one of another type gives an empty string instead of an exception, and the
// caller decides whether empty is acceptable.
std::string Str(const eng::Json& tile, const char* field) {
  return tile.is_object() && tile.contains(field) && tile.at(field).is_string()
             ? tile.at(field).get<std::string>()
             : std::string();
}

}  // namespace

// Prices and tiles are parsed independently, so a fault in one still leaves the other usable.
// Problems are appended to the caller's list and whatever could be read is returned.
TalentsData ParseTalentsData(const eng::Json& j, const std::string& file,
                             std::vector<std::string>& problems) {
  TalentsData d;
  const eng::Json* prices =
      j.is_object() && j.contains("upgradePrices") ? &j["upgradePrices"] : nullptr;
  // An empty list is a problem too. d.prices then stays empty, which Full treats as sold out.
  if (!prices || !prices->is_array() || prices->empty()) {
    problems.push_back(Where(file, "", "upgradePrices") + "needs a list of prices");
  } else {
    for (size_t i = 0; i < prices->size(); ++i) {
      const eng::Json& p = (*prices)[i];
      if (!p.is_number_integer() || p.get<long long>() < 0 || p.get<long long>() > INT32_MAX) {
        std::string f = "upgradePrices[";
        f += std::to_string(i);
        f += "]";
        problems.push_back(Where(file, "", f) +
                           "a price is a whole number of coins, 0 or more; "
                           "this one and the ones after it are not sold");
        // Stops instead of skipping, because PriceIndex counts upgrades and indexes this list:
        // dropping one entry would shift the later prices. For example [100, -5, 300] gives [100],
        // and after one upgrade the index 1 equals the size, so the screen is full.
        break;
      }
      d.prices.push_back(p.get<int>());
    }
  }
  const eng::Json* tiles = j.is_object() && j.contains("tiles") ? &j["tiles"] : nullptr;
  // A wrong count is reported but does not end the parse. Five tiles are all read, and of eight
  // the first six are.
  if (!tiles || !tiles->is_array() || tiles->size() != size_t(TalentsManager::kTalents)) {
    problems.push_back(Where(file, "", "tiles") + "needs " +
                       std::to_string(TalentsManager::kTalents) + " tiles");
  }
  if (!tiles || !tiles->is_array()) return d;
  for (size_t i = 0; i < tiles->size() && i < size_t(TalentsManager::kTalents); ++i) {
    const eng::Json& t = (*tiles)[i];
    std::string object = "tiles[";
    object += std::to_string(i);
    object += "]";
    TalentTile tile;
    tile.itemsUnlockedNames = Str(t, "itemsUnlockedNames");
    tile.itemsPopupName = Str(t, "itemsPopupName");
    tile.itemsUnlockedMsg = Str(t, "itemsUnlockedMsg");
    tile.itemsUnlockedSprite = Str(t, "itemsUnlockedSprite");
    // Of the four texts only the title is required here. A broken tile is still parsed to its end,
    // so one run reports the problems of all its fields.
    if (tile.itemsUnlockedNames.empty()) {
      problems.push_back(Where(file, object, "itemsUnlockedNames") + "a tile needs its title");
      tile.broken = true;
    }
    // Effects are percentages; combat values only ever add.
    if (!Values(t, "itemsLvlValue", 0, 100, tile.itemsLvlValue,
                Where(file, object, "itemsLvlValue"), problems))
      tile.broken = true;
    if (!Values(t, "itemsCombatLvl", 0, 100000, tile.itemsCombatLvl,
                Where(file, object, "itemsCombatLvl"), problems))
      tile.broken = true;
    // Broken tiles are added as well: the position in the list is the talent number that the saved
    // keys are built from, so leaving one out would renumber those after it.
    d.tiles.push_back(std::move(tile));
  }
  return d;
}

namespace {
// Writes why only on failure. LoadData and CheckTalentsContent rely on that, taking an empty why
// after a failure to mean that the path did not resolve.
bool ReadJson(const fs::path& path, eng::Json& out, std::string& why) {
  std::optional<std::string> in = eng::ReadContent(path);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  // The false argument turns parse exceptions off; malformed text comes back as a discarded value,
  // tested next.
  out = eng::Json::parse(*in, nullptr, false);
  if (out.is_discarded()) {
    why = "is not valid JSON";
    return false;
  }
  return true;
}
// Relative to the content folder and equal to the default of TalentsManager::dataFile. The content
// check reads this path whatever dataFile a scene sets.
const char* kDataFile = "data/talents.json";
}  // namespace

std::vector<std::string> CheckTalentsContent(const fs::path& contentDir) {
  std::vector<std::string> problems;
  const fs::path shown = contentDir / kDataFile;
  auto path = eng::ResolveContentPath(contentDir, kDataFile);
  std::error_code ec;
  // A path that does not resolve skips this branch and is reported further down as outside the
  // content folder.
  if (path && !fs::exists(*path, ec)) {
    // A content folder without the screen needs no data for it.
    for (const char* dir : {"scenes", "prefabs"}) {
      // With ec passed, a missing folder gives an empty range here instead of an exception.
      for (const auto& e : fs::directory_iterator(contentDir / dir, ec)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A plain text search, without parsing the scene. The quotes are part of the pattern, so a
        // longer name that merely ends in TalentsManager does not match. The first hit is enough,
        // since one problem covers the missing file.
        if (text.find("\"TalentsManager\"") != std::string::npos) {
          problems.push_back(e.path().string() + ": the talents screen needs " + kDataFile +
                             ", which is missing");
          return problems;
        }
      }
    }
    return problems;
  }
  eng::Json j;
  std::string why;
  if (!path || !ReadJson(*path, j, why)) {
    problems.push_back(shown.string() + ": " + (why.empty() ? "outside the content folder" : why));
    return problems;
  }
  TalentsData d = ParseTalentsData(j, shown.string(), problems);
  for (size_t i = 0; i < d.tiles.size(); ++i) {
    const std::string& sprite = d.tiles[i].itemsUnlockedSprite;
    // Sprite names carry no extension, so .png is added for the lookup. This test is made only
    // here and not in ParseTalentsData, so a missing picture does not mark the tile broken when
    // the game runs.
    auto png = eng::ResolveContentPath(contentDir, sprite + ".png");
    if (sprite.empty() || !png || !fs::is_regular_file(*png, ec)) {
      std::string object = "tiles[";
      object += std::to_string(i);
      object += "]";
      problems.push_back(Where(shown.string(), object, "itemsUnlockedSprite") +
                         "no picture named \"" + sprite + "\"");
    }
  }
  return problems;
}

// ---- TalentsManager --------------------------------------------------------------------------

void TalentsManager::Reflect(eng::Reflector<TalentsManager>& r) {
  using T = TalentsManager;
  // UpgradeBtnClick starts Spin under the same name that is registered here, so keep the two
  // strings alike.
  r.Field("itemsList", &T::itemsList)
      .Field("upgradePrices", &T::upgradePrices)
      .Field("dataFile", &T::dataFile)
      .Field("randomNumber", &T::randomNumber)
      .Field("currentCash", &T::currentCash)
      .Field("stepSeconds", &T::stepSeconds)
      .Field("upgradePriceText", &T::upgradePriceText)
      .Field("upgradeValue", &T::upgradeValue)
      .Field("mainCombatValue", &T::mainCombatValue)
      .Field("_TextCoinsTotal", &T::_TextCoinsTotal)
      .Field("upgradeBtn", &T::upgradeBtn)
      .Field("unlockedPopup", &T::unlockedPopup)
      .Field("popupTitle", &T::popupTitle)
      .Field("popupMsg", &T::popupMsg)
      .Field("popupItem", &T::popupItem)
      .Field("popupItemCuurentValue", &T::popupItemCuurentValue)
      .Field("popupItemNextValue", &T::popupItemNextValue)
      .Field("popupCurrentCombatValue", &T::popupCurrentCombatValue)
      .Field("popupNextCombatValue", &T::popupNextCombatValue)
      .Field("popupCurrentLvl", &T::popupCurrentLvl)
      .Field("popupNextLvl", &T::popupNextLvl)
      .Field("popupUnlock", &T::popupUnlock)
      .Field("audioSource", &T::audioSource)
      .Field("audioClip", &T::audioClip)
      .Method("CheckIntialInfo", &T::CheckIntialInfo)
      .Method("UpdateCash", &T::UpdateCash)
      .Method("UpgradeBtnClick", &T::UpgradeBtnClick)
      .Method("UnlockedPopupDisable", &T::UnlockedPopupDisable)
      .Coroutine("Spin", &T::Spin);
}

// The first manager to wake takes the shared reference; a second one leaves it alone.
void TalentsManager::Awake() {
  if (!instance) instance = eng::Ref<TalentsManager>(this);
  LoadData();
}

void TalentsManager::OnDestroy() {
  // Only the holder clears the reference, so destroying a second manager does not take away the
  // first.
  if (instance.get() == this) instance = {};
}

// Called from both Awake and OnEnable, and does its work on the first call only. The flag is set
// before reading, so a failed read is not tried again by this object.
void TalentsManager::LoadData() {
  if (loaded_) return;
  loaded_ = true;
  std::vector<std::string> problems;
  if (!dataFile.empty()) {
    eng::SceneSystem* scenes = eng::SceneManager::system();
    auto path =
        scenes ? eng::ResolveContentPath(scenes->library().contentDir(), dataFile) : std::nullopt;
    eng::Json j;
    // Filled in advance for the case without a scene system, where ReadJson is not reached to give
    // a reason.
    std::string why = scenes ? "" : "has no content folder to come from";
    if (!path || !ReadJson(*path, j, why)) {
      spdlog::warn("talents: {} {}; the screen sells nothing", dataFile,
                   why.empty() ? "is outside the content folder" : why);
      // Without prices Full returns true, which switches the button off. The scene's own tiles
      // stay and are still checked below.
      upgradePrices.clear();
    } else {
      TalentsData d = ParseTalentsData(j, dataFile, problems);
      upgradePrices = d.prices;
      // The list only grows: scene tiles beyond the ones in the data keep their own values and are
      // judged by the check below.
      if (itemsList.size() < d.tiles.size()) itemsList.resize(d.tiles.size());
      for (size_t i = 0; i < d.tiles.size(); ++i) {
        TalentTile& t = itemsList[i];
        const TalentTile& s = d.tiles[i];
        // Copied field by field because the parsed tile has empty text and picture references;
        // assigning the whole struct would wipe the ones set in the scene.
        t.itemsUnlockedNames = s.itemsUnlockedNames;
        t.itemsPopupName = s.itemsPopupName;
        t.itemsUnlockedMsg = s.itemsUnlockedMsg;
        t.itemsLvlValue = s.itemsLvlValue;
        t.itemsCombatLvl = s.itemsCombatLvl;
        t.itemsUnlockedSprite = s.itemsUnlockedSprite;
        // A missing title is found only by the parser, so its verdict has to be carried over; the
        // range check below would not notice it.
        t.broken = s.broken;
      }
    }
  }
  // Whatever the source, a tile short of values is never picked, and a price below 0 is
  // never charged.
  for (size_t i = 0; i < itemsList.size(); ++i) {
    TalentTile& t = itemsList[i];
    auto bad = [](const std::vector<int>& v, int lo, int hi) {
      return v.size() < size_t(kLevels) ||
             std::any_of(v.begin(), v.end(), [&](int x) { return x < lo || x > hi; });
    };
    // Tiles the parser marked broken are skipped so they are not reported twice. This check
    // matters for values that came from the scene.
    if (!t.broken && (bad(t.itemsLvlValue, 0, 100) || bad(t.itemsCombatLvl, 0, 100000))) {
      t.broken = true;
      problems.push_back(Joined("tile ", int(i), " needs five values per level within range"));
    }
  }
  // Same rule as in the parser, for prices set in the scene: [100, 200, -1, 400] becomes [100,
  // 200].
  auto neg = std::find_if(upgradePrices.begin(), upgradePrices.end(), [](int p) { return p < 0; });
  if (neg != upgradePrices.end()) {
    problems.push_back(Joined("price ", int(neg - upgradePrices.begin()),
                              " is below 0: it and the ones after it are not sold"));
    upgradePrices.erase(neg, upgradePrices.end());
  }
  for (const std::string& p : problems) spdlog::warn("talents: {}", p);
}

// LoadData has to come first, because CheckIntialInfo sizes levels_ by itemsList and reads the
// prices. Running this on each enable picks up coins or levels that changed while the screen was
// hidden.
void TalentsManager::OnEnable() {
  LoadData();
  CheckIntialInfo();
  UpdateCash();
}

void TalentsManager::OnDisable() {
  // Leaving the screen ends a spin before it charged anything.
  spinning_ = false;
  // A step cut short may have left its highlight lit, and it would still show when the screen
  // comes back.
  for (TalentTile& t : itemsList) Show(t.highlightImages, false);
}

// The clamp matters because callers cast the result to size_t to index the prices.
int TalentsManager::PriceIndex() {
  return std::max(0, eng::Prefs::GetInt(PriceIndexKey, 0));
}

// The unlock flag decides first: unless it is exactly 1, a saved level is ignored. With the flag
// set, a saved level of 9 reads as 4.
int TalentsManager::SavedLevel(int talent) {
  if (eng::Prefs::GetInt(GameConfiguration::ItemUnlockedKey(talent), 0) != 1) return 0;
  return std::clamp(eng::Prefs::GetInt(GameConfiguration::ItemLevelKey(talent), 0), 0, kMaxLevel);
}

// Answers from the levels_ cache and not from the store; a number outside it counts as level 0.
int TalentsManager::level(int talent) const {
  return talent >= 0 && size_t(talent) < levels_.size() ? levels_[size_t(talent)] : 0;
}

bool TalentsManager::Pickable(int talent) const {
  return talent >= 0 && size_t(talent) < itemsList.size() && !itemsList[size_t(talent)].broken &&
         level(talent) < kMaxLevel;
}

// The price count is read from the store, the levels from the cache. A false result also promises
// that PriceIndex is a valid index into upgradePrices, which the callers use without a further
// check.
bool TalentsManager::Full() const {
  if (size_t(PriceIndex()) >= upgradePrices.size()) return true;
  for (int i = 0; i < int(itemsList.size()); ++i)
    if (Pickable(i)) return false;
  return true;
}

void TalentsManager::ShowFull() {
  Set(upgradePriceText, "Full");
  if (upgradeBtn) upgradeBtn->interactable = false;
}

// Needs a valid index and an up-to-date levels_. For a talent not owned only the lock picture is
// set and its texts stay as they are.
void TalentsManager::ShowTile(int talent) {
  TalentTile& t = itemsList[size_t(talent)];
  const bool owned = eng::Prefs::GetInt(GameConfiguration::ItemUnlockedKey(talent), 0) == 1;
  Show(t.itemsLockedImages, !owned);
  if (!owned) return;
  Set(t.itemsUnlockedText, t.itemsUnlockedNames);
  Set(t.itemsLvlText, Joined("Lvl ", level(talent)));
}

void TalentsManager::CheckIntialInfo() {
  // At least as long as itemsList, because Buy later writes to levels_ by tile index without a
  // bounds check.
  levels_.assign(std::max(size_t(kTalents), itemsList.size()), 0);
  for (int i = 0; i < int(itemsList.size()); ++i) {
    // The level is stored before the tile is drawn, since ShowTile reads it back through level.
    levels_[size_t(i)] = SavedLevel(i);
    ShowTile(i);
  }
  const int p = PriceIndex();
  if (Full()) {
    ShowFull();
  } else {
    Set(upgradePriceText, std::to_string(upgradePrices[size_t(p)]));
    // A refresh in the middle of a spin must not switch the button back on.
    if (upgradeBtn) upgradeBtn->interactable = !spinning_;
  }
  Set(upgradeValue, Joined("Upgraded  ", p, "  times"));
  Set(mainCombatValue, std::to_string(eng::Prefs::GetInt(CombatValueKey, 0)));
}

void TalentsManager::UpdateCash() {
  Set(_TextCoinsTotal, std::to_string(GameConfiguration::getTotalCash()));
  if (TopBarGameplay* bar = TopBarGameplay::_instance.get()) bar->RefreshTotalCoinsTxt();
}

void TalentsManager::Failed() {
  GenericPopup::SetMessageText("Failed", NotEnoughCoins);
}

// The checks here only spare the player a pointless spin. Nothing is charged yet, and Buy repeats
// them before it writes.
void TalentsManager::UpgradeBtnClick() {
  // The button is off while a spin runs; a call from elsewhere starts nothing either.
  if (spinning_) return;
  if (MainMenuController* m = MainMenuController::instance.get()) m->OnButtonClickSound(false);
  if (Full()) {
    ShowFull();
    return;
  }
  const int cash = GameConfiguration::getTotalCash();
  // A negative balance is refused on its own, so even a price of 0 cannot be bought with it.
  if (cash < 0 || cash < upgradePrices[size_t(PriceIndex())]) {
    Failed();
    return;
  }
  if (upgradeBtn) upgradeBtn->interactable = false;
  spinning_ = true;
  StartCoroutine(Spin(), "Spin");
}

eng::Routine TalentsManager::Spin() {
  // Set here as well, because Spin can be started without going through UpgradeBtnClick.
  spinning_ = true;
  const int n = int(itemsList.size());
  for (int step = 0; step < kSpinSteps; ++step) {
    if (step < kSpinSteps - 1) {
      randomNumber = eng::Random::Range(0, n);
    } else {
      // The last step stops only on a talent that can still rise; the steps before pass
      // over any tile.
      std::vector<int> open;
      for (int i = 0; i < n; ++i)
        if (Pickable(i)) open.push_back(i);
      // If nothing is open any more, the tile of the previous step is kept and Buy turns the
      // purchase down.
      if (!open.empty()) randomNumber = open[size_t(eng::Random::Range(0, int(open.size())))];
    }
    if (randomNumber >= 0 && randomNumber < n)
      Show(itemsList[size_t(randomNumber)].highlightImages, true);
    // With the defaults, 19 steps of 0.1 seconds make a spin of about 1.9 seconds.
    co_await eng::WaitForSeconds(stepSeconds);
    for (TalentTile& t : itemsList) Show(t.highlightImages, false);
    if (audioSource && !audioClip.empty()) audioSource->PlayOneShot(audioClip);
  }
  // Must be cleared before Buy, whose CheckIntialInfo call enables the button only when no spin is
  // running; otherwise the button would stay off after a purchase.
  spinning_ = false;
  if (Buy(randomNumber)) UnlockedPopupEnable();
}

// Returns true only after a successful commit. The popup's values and levels are filled in here,
// its title, message and picture in UnlockedPopupEnable.
bool TalentsManager::Buy(int k) {
  eng::PrefStore* store = eng::Prefs::current();
  eng::PrefTransaction tx(store);
  // Everything is read again inside the transaction: the store may have changed during
  // the spin (a reward, another screen, a hand edit).
  const int p = PriceIndex();
  for (int i = 0; i < int(itemsList.size()); ++i) levels_[size_t(i)] = SavedLevel(i);
  if (Full() || !Pickable(k)) {
    // Redraws from the store, which also turns the button back on if something can still be
    // bought.
    CheckIntialInfo();
    return false;
  }
  const int price = upgradePrices[size_t(p)];
  currentCash = GameConfiguration::getTotalCash();
  if (currentCash < 0 || currentCash < price) {
    Failed();
    // Nothing was bought: the player may try again once he has the coins.
    if (upgradeBtn) upgradeBtn->interactable = true;
    return false;
  }
  const TalentTile& tile = itemsList[size_t(k)];
  // Pickable has passed, so L lies between 0 and 3 and L + 1 is a valid index too.
  const int L = level(k);
  // The entry of the level being left is added: with a saved total of 120 and an entry of 30 for
  // level 1, going from level 1 to 2 saves 150.
  const int combat = GameConfiguration::SaturatingAdd(eng::Prefs::GetInt(CombatValueKey, 0),
                                                      tile.itemsCombatLvl[size_t(L)]);
  // The five values belong together and are committed as one, so coins are not taken without the
  // level that they pay for. The check above keeps the new balance at 0 or more.
  eng::Prefs::SetInt(GameConfiguration::CashKey, currentCash - price);
  eng::Prefs::SetInt(CombatValueKey, combat);
  eng::Prefs::SetInt(GameConfiguration::ItemUnlockedKey(k), 1);
  eng::Prefs::SetInt(GameConfiguration::ItemLevelKey(k), L + 1);
  eng::Prefs::SetInt(PriceIndexKey, p + 1);
  if (!tx.Commit()) {
    spdlog::warn("talents: the upgrade could not be saved; nothing was bought");
    CheckIntialInfo();
    return false;
  }
  // The cache changes only after the commit. L still holds the level before the purchase, and the
  // popup texts below are worked out from it.
  levels_[size_t(k)] = L + 1;
  Set(popupItemCuurentValue, Joined("+ ", tile.itemsLvlValue[size_t(L)], "%"));
  Set(popupCurrentCombatValue, std::to_string(tile.itemsCombatLvl[size_t(L)]));
  Set(popupNextCombatValue, std::to_string(tile.itemsCombatLvl[size_t(L + 1)]));
  Set(popupCurrentLvl, std::to_string(L + 1));
  Set(popupItemNextValue, std::to_string(tile.itemsLvlValue[size_t(L + 1)]));
  Set(popupNextLvl, std::to_string(L + 2));
  CheckIntialInfo();
  // Needed besides CheckIntialInfo, which does not touch the coin totals.
  UpdateCash();
  return true;
}

// Relies on randomNumber still being the tile that Buy was given, so call it right after a
// successful purchase.
void TalentsManager::UnlockedPopupEnable() {
  if (randomNumber < 0 || size_t(randomNumber) >= itemsList.size()) return;
  const TalentTile& t = itemsList[size_t(randomNumber)];
  if (popupUnlock) {
    popupUnlock->sprite = t.itemsUnlockedSprite;
    if (auto* rt = popupUnlock->GetComponent<eng::RectTransform>()) rt->sizeDelta = {345, 345};
  }
  Set(popupTitle, t.itemsUnlockedNames);
  Set(popupMsg, t.itemsUnlockedMsg);
  Set(popupItem, t.itemsPopupName);
  Show(unlockedPopup, true);
}

// The purchase is saved before the popup opens, so closing it changes only what is shown.
void TalentsManager::UnlockedPopupDisable() {
  Show(unlockedPopup, false);
}

}  // namespace game
