/*
 * Runs the menu's weapon screen and the grenade and medikit shop, with the stage objects around
 * them. Both shops pay through BuyWithCoins, which takes the coins and writes the goods in one
 * transaction. On the weapon screen, counter is the zero-based entry on view: NewGunSelectON sets
 * it and InitItem fits the buttons to it, while the store numbers guns from 1. The second shop
 * also opens in a match, where OpenInMatch stops time and Back starts it again.
 */
#include "game/frontend/item_selection.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/frontend/weapons_data.hpp"
#include "game/kit/weapon_ownership.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {

// Gives null for a sound manager that is missing or switched off, so callers need one test before
// they play anything.
ZarvoSoundManager* Sound() {
  ZarvoSoundManager* s = ZarvoSoundManager::_instance.get();
  return s && s->isActiveAndEnabled() ? s : nullptr;
}
// Null also when the menu exists but is inactive. Handlers shared by menu and match use this and
// Match() to find out where they are running.
MainMenuController* Menu() {
  MainMenuController* m = MainMenuController::instance.get();
  return m && m->gameObject()->activeInHierarchy() ? m : nullptr;
}
GameStat* Match() {
  GameStat* g = GameStat::instance.get();
  return g && g->gameObject()->activeInHierarchy() ? g : nullptr;
}
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void Show(const eng::Ref<eng::Button>& b, bool on) {
  if (b) b->gameObject()->SetActive(on);
}
void SetText(const eng::Ref<eng::Text>& t, const std::string& s) {
  if (t) t->SetText(s);
}
void RefreshTopBar() {
  if (TopBarGameplay* t = TopBarGameplay::_instance.get()) t->RefreshTotalCoinsTxt();
}
void Click(bool back) {
  if (ZarvoSoundManager* s = Sound()) back ? s->PlayBackBtnClickSound() : s->PlayBtnClickSound();
}

}  // namespace

// The grant runs only after the price is covered, and its writes share the transaction with the
// payment, so Commit's result stands for both. With 500 coins a price of 500 leaves 0 and
// succeeds, while 501 returns false before anything is written. A missing store or a negative
// price is refused as well; a negative price would otherwise add coins.
bool BuyWithCoins(int price, const std::function<void()>& grant) {
  eng::PrefStore* store = eng::Prefs::current();
  if (!store || price < 0) return false;
  eng::PrefTransaction tx(store);
  const int cash = store->GetInt(GameConfiguration::CashKey, 0);
  if (cash < 0 || price > cash) return false;
  store->SetInt(GameConfiguration::CashKey, cash - price);
  grant();
  return tx.Commit();
}

std::string StatText(float v) {
  char buf[32];
  // Writes the shortest text that reads back as the same float, whatever the locale: 75 gives "75"
  // and 62.5 gives "62.5". There is no terminating zero, so the string is built from the end
  // pointer.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// ---- the weapon screen ---------------------------------------------------------------------

void ItemSelectionManager::Reflect(eng::Reflector<ItemSelectionManager>& r) {
  using M = ItemSelectionManager;
  r.Field("itemsList", &M::itemsList)
      .Field("counter", &M::counter)
      .Field("selectedGun", &M::selectedGun)
      .Field("selectedIndicator", &M::selectedIndicator)
      .Field("Guns", &M::Guns)
      .Field("itemNameTxt", &M::itemNameTxt)
      .Field("itemPriceTxt", &M::itemPriceTxt)
      .Field("selectBtn", &M::selectBtn)
      .Field("purchaseBtn", &M::purchaseBtn)
      .Field("backBtn", &M::backBtn)
      .Field("closeSorryPanelBtn", &M::closeSorryPanelBtn)
      .Field("PriceBtn", &M::PriceBtn)
      .Field("SorryPanel", &M::SorryPanel)
      .Field("itemViewCamera", &M::itemViewCamera)
      .Field("damageBar", &M::damageBar)
      .Field("aimBar", &M::aimBar)
      .Field("accuracyBar", &M::accuracyBar)
      .Field("scopeBar", &M::scopeBar)
      .Field("rangeBar", &M::rangeBar)
      .Field("damageText", &M::damageText)
      .Field("aimText", &M::aimText)
      .Field("accuracyText", &M::accuracyText)
      .Field("scopeText", &M::scopeText)
      .Field("rangeText", &M::rangeText)
      .Field("weaponSelectClip", &M::weaponSelectClip)
      .Field("UnlockedSOund", &M::UnlockedSOund)
      .Field("gunMedicSelectionPanel", &M::gunMedicSelectionPanel)
      .Field("RewardPanel2", &M::RewardPanel2)
      .Field("notForSale", &M::notForSale)
      .Method("NewGunSelectON", &M::NewGunSelectON)
      .Method("SetGunNumbersAccordingToKestrelkit", &M::SetGunNumbersAccordingToKestrelkit)
      .Method("OnNextItemClick", &M::OnNextItemClick)
      .Method("OnPrevItemClick", &M::OnPrevItemClick)
      .Method("OnPurchaseBtnClick", &M::OnPurchaseBtnClick)
      .Method("OnSelectBtnClick", &M::OnSelectBtnClick)
      .Method("OnBackBtnCLick", &M::OnBackBtnCLick)
      .Method("ShowSorryPanel", &M::ShowSorryPanel)
      .Method("CloseSorryPanel", &M::CloseSorryPanel)
      .Method("AwardPanelFalse2", &M::AwardPanelFalse2)
      .Method("UnlockedGunsImages", &M::UnlockedGunsImages);
}

void ItemSelectionManager::Awake() {
  instance = eng::Ref<ItemSelectionManager>(this);
  // These four clicks are wired in code; the other actions, such as the arrows, are only
  // registered by name in Reflect.
  if (selectBtn) selectBtn->onClick.AddListener([this] { OnSelectBtnClick(); });
  if (purchaseBtn) purchaseBtn->onClick.AddListener([this] { OnPurchaseBtnClick(); });
  if (backBtn) backBtn->onClick.AddListener([this] { OnBackBtnCLick(); });
  if (closeSorryPanelBtn) closeSorryPanelBtn->onClick.AddListener([this] { CloseSorryPanel(); });
}

void ItemSelectionManager::OnDestroy() {
  // Awake takes over the registration without asking, so an older screen destroyed later must not
  // clear the newer one's entry.
  if (instance.get() == this) instance = {};
}

void ItemSelectionManager::OnEnable() {
  Show(itemViewCamera, true);
  Completed_Level = GameConfiguration::GetCompleteLevel();
  // Set up as the screen first shows rather than a frame later, so a tap in that frame is
  // not undone; later showings fit the buttons to the entry on view.
  if (!shown_) {
    shown_ = true;
    FirstShow();
  } else {
    InitItem();
  }
}

void ItemSelectionManager::OnDisable() {
  Show(itemViewCamera, false);
}

int ItemSelectionManager::Entries() const {
  return static_cast<int>(itemsList.size());
}

// Stores the defaults first, because InitItem and the calls after it read ownership from the
// store. The labels come next, and selecting the starting gun comes last.
void ItemSelectionManager::FirstShow() {
  const WeaponsData& data = WeaponsData::Shared();
  {
    // The screen's defaults: the rifle until the player confirms, and owned-from-start
    // guns stored as owned so they can never be lost.
    eng::PrefTransaction tx(eng::Prefs::current());
    GameConfiguration::SetIntegerKeyValue("Selected_Gun", 1);
    // The weapon's name doubles as its ownership key, so an entry without a name is skipped.
    for (const auto& w : data.weaponsList)
      if (w.isBought && !w.weaponName.empty())
        GameConfiguration::SetIntegerKeyValue(w.weaponName, 1);
    tx.Commit();
  }
  for (auto& s : selectedIndicator) Show(s, false);
  for (size_t i = 0; i < itemsList.size(); ++i) {
    // An entry past the data list keeps the label it already has.
    const WeaponsData::Weapons* w = data.At(static_cast<int>(i));
    if (itemsList[i] && w) SetText(itemsList[i]->itemName, w->displayName);
  }
  InitItem();
  for (auto& g : Guns) Show(g, false);
  if (selectedGun >= 0 && static_cast<size_t>(selectedGun) < Guns.size())
    Show(Guns[static_cast<size_t>(selectedGun)], true);
  if (selectedGun >= 0 && static_cast<size_t>(selectedGun) < selectedIndicator.size())
    Show(selectedIndicator[static_cast<size_t>(selectedGun)], true);
  if (const WeaponsData::Weapons* w = data.At(selectedGun)) SetText(itemNameTxt, w->displayName);
  // Moves counter to selectedGun, fits the buttons again and starts the bars. If selectedGun is
  // out of range, the entry InitItem showed above stays on view.
  NewGunSelectON(selectedGun);
}

bool ItemSelectionManager::IsWeaponBought() const {
  // Entry 0 on the screen is kit weapon 1 in the ownership check.
  return kit::IsWeaponOwned(eng::Prefs::current(), counter + 1);
}

// Hides each entry but the one at counter and picks that one's buttons from the store, so it must
// run again after counter or the ownership changes. An owned gun gets Select, an unowned one on
// sale gets Purchase with its price, and the remaining case gets the not-for-sale sign. Exactly
// one of these three states holds at a time.
void ItemSelectionManager::InitItem() {
  const WeaponsData& data = WeaponsData::Shared();
  for (int i = 0; i < Entries(); ++i) {
    ItemAttributes* item = itemsList[static_cast<size_t>(i)].get();
    if (i != counter) {
      if (item) Show(item->itemObject, false);
      continue;
    }
    const WeaponsData::Weapons* w = data.At(i);
    SetText(itemNameTxt, w ? w->displayName : std::string());
    SetText(itemPriceTxt, w ? std::to_string(w->priceCoins) : std::string());
    if (item) Show(item->itemObject, true);
    const bool owned = IsWeaponBought();
    // An entry past the list or with bad data is shown but not sold.
    const bool forSale = !owned && w && w->sellable;
    Show(selectBtn, owned);
    Show(purchaseBtn, forSale);
    Show(PriceBtn, forSale);
    Show(notForSale, !owned && !forSale);
  }
}

// Handles of finished bars stay in the list until the next choice, so its size would not tell how
// many still run.
int ItemSelectionManager::RunningBars() const {
  int n = 0;
  for (const auto& h : bars_) n += IsRunning(h);
  return n;
}

// Takes the references and the value by copy, because the coroutine goes on over many frames after
// the caller has returned. For a value of 75 the bar grows by kBarStep a frame until it first
// passes 0.75, while the text shows "75 %" from the start.
eng::Routine ItemSelectionManager::FillBar(eng::Ref<eng::Image> bar, eng::Ref<eng::Text> text,
                                           float value) {
  // Without a bar the text is left alone too.
  if (!bar) co_return;
  bar->fillAmount = 0;
  SetText(text, StatText(value) + " %");
  // Ends just past the value, or full: a value of 100 or more must not keep it running.
  while (bar && bar->fillAmount <= value / 100 && bar->fillAmount < 1) {
    // The cap keeps the last step from going over a full bar. The loop tests the bar again after
    // each wait, since it may be gone by then.
    bar->fillAmount = std::min(1.f, bar->fillAmount + kBarStep);
    co_await eng::WaitForEndOfFrame{};
  }
}

// Takes a zero-based entry and makes it the one on view. An entry out of range is logged and
// changes nothing on the screen, though the selection sound has already played.
void ItemSelectionManager::NewGunSelectON(int num) {
  if (ZarvoSoundManager* s = Sound()) s->PlaySoundClip(weaponSelectClip);
  if (num < 0 || num >= Entries()) {
    spdlog::warn("weapons: no entry {} on the weapon screen", num);
    return;
  }
  // Set before InitItem, which reads counter to decide what to show and whose ownership to check.
  counter = num;
  for (auto& s : selectedIndicator) Show(s, false);
  if (static_cast<size_t>(num) < selectedIndicator.size())
    Show(selectedIndicator[static_cast<size_t>(num)], true);
  InitItem();
  // A new choice replaces the bars of the last one.
  for (const auto& h : bars_) StopCoroutine(h);
  // Dropping the stopped handles keeps the list at the five bars started below. Without the stop,
  // two coroutines would write the same bar's fill.
  bars_.clear();
  const WeaponsData::Weapons* w = WeaponsData::Shared().At(num);
  const WeaponsData::Weapons none;
  // An entry without data uses a default record, so the five bars still restart instead of keeping
  // the last gun's numbers.
  const WeaponsData::Weapons& v = w ? *w : none;
  // The numbers are passed by value, so the bars do not depend on the local record once this
  // method returns.
  bars_.push_back(StartCoroutine(FillBar(damageBar, damageText, v.damageValue)));
  bars_.push_back(StartCoroutine(FillBar(aimBar, aimText, v.aimValue)));
  bars_.push_back(StartCoroutine(FillBar(accuracyBar, accuracyText, v.accuracyValue)));
  bars_.push_back(StartCoroutine(FillBar(scopeBar, scopeText, v.scopeValue)));
  bars_.push_back(StartCoroutine(FillBar(rangeBar, rangeText, v.rangeValue)));
}

// Here num is the kit number counted from 1, unlike the zero-based entry NewGunSelectON takes.
void ItemSelectionManager::SetGunNumbersAccordingToKestrelkit(int num) {
  // Only an owned gun may start the match; browsing an unowned one keeps the last choice.
  if (!kit::IsWeaponOwned(eng::Prefs::current(), num)) return;
  GameConfiguration::SetIntegerKeyValue("Selected_Gun", num);
}

void ItemSelectionManager::OnNextItemClick() {
  const int n = Entries();
  // An empty list would make the remainder below a division by zero.
  if (n == 0) return;
  // With five entries, entry 4 is followed by entry 0.
  NewGunSelectON((counter + 1) % n);
}

void ItemSelectionManager::OnPrevItemClick() {
  const int n = Entries();
  if (n == 0) return;
  // Adding n first keeps the result from going negative: from entry 0 of five, (0 - 1 + 5) % 5
  // gives 4, whereas -1 % 5 is -1 in C++ and would be refused as out of range.
  NewGunSelectON((counter - 1 + n) % n);
}

// Checks the sale flag and the ownership itself rather than relying on which buttons InitItem left
// visible, then pays and marks the gun as owned in one step.
void ItemSelectionManager::OnPurchaseBtnClick() {
  Click(false);
  const WeaponsData::Weapons* w = WeaponsData::Shared().At(counter);
  if (!w || !w->sellable) {
    spdlog::warn("weapons: entry {} is not for sale", counter);
    return;
  }
  if (IsWeaponBought()) return;  // nothing to buy twice
  const std::string key = w->weaponName;
  // The lambda may capture key by reference because BuyWithCoins calls it before returning. The
  // sorry panel appears for any false result: too few coins, no store, a negative price or a
  // commit that did not succeed.
  if (!BuyWithCoins(w->priceCoins, [&] { GameConfiguration::SetIntegerKeyValue(key, 1); })) {
    ShowSorryPanel();
    return;
  }
  // Ownership is read anew from the store, so the Purchase button and the price give way to
  // Select.
  InitItem();
  RefreshTopBar();
  if (ZarvoSoundManager* s = Sound(); s && ZarvoSoundManager::isSoundON() && !UnlockedSOund.empty())
    s->PlaySoundClip(UnlockedSOund);
}

void ItemSelectionManager::OnSelectBtnClick() {
  if (IsWeaponBought()) {
    // Both keys go into one transaction, so the selected item and the starting gun change
    // together.
    eng::PrefTransaction tx(eng::Prefs::current());
    // The item's own itemIndex is stored when there is one, and it need not equal counter + 1; the
    // number is used only for an entry with no item object. Selected_Gun takes counter + 1 in both
    // cases.
    const ItemAttributes* item = counter >= 0 && counter < Entries()
                                     ? itemsList[static_cast<size_t>(counter)].get()
                                     : nullptr;
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::SelectedItemKey,
                                          item ? item->itemIndex : counter + 1);
    // The confirmed gun is the one the match starts with.
    GameConfiguration::SetIntegerKeyValue("Selected_Gun", counter + 1);
    tx.Commit();
  }
  if (MainMenuController* m = Menu()) {
    Click(false);
    // A panel set on this screen wins over the one the menu holds.
    Show(gunMedicSelectionPanel ? gunMedicSelectionPanel : m->gunMedicSelectionPanel, true);
    Show(m->ItemSelectionPanel, false);
  }
}

void ItemSelectionManager::OnBackBtnCLick() {
  MainMenuController* m = Menu();
  if (!m) return;
  Click(true);
  // The panel's parent is switched off, not the panel itself, so everything under that parent
  // disappears with it.
  if (m->ItemSelectionPanel && m->ItemSelectionPanel->transform().parent())
    m->ItemSelectionPanel->transform().parent()->gameObject()->SetActive(false);
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::IsMainMenu, 0);
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::IsItemSelection, 1);
  // A stored mode other than 0 leads back to the mode selection; 0, which is also the default,
  // leads to the level selection.
  if (GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0) != 0)
    Show(m->modeSelectionPanel, true);
  else
    m->ShowLevelSelection(true);
}

// The item camera goes off while the panel is up, and CloseSorryPanel turns it on again. The two
// must stay a pair, or the gun preview would remain dark after closing.
void ItemSelectionManager::ShowSorryPanel() {
  Show(itemViewCamera, false);
  Show(SorryPanel, true);
}

void ItemSelectionManager::CloseSorryPanel() {
  Click(false);
  Show(SorryPanel, false);
  Show(itemViewCamera, true);
}

void ItemSelectionManager::AwardPanelFalse2() {
  Show(RewardPanel2, false);
  Show(itemViewCamera, true);
}

void ItemSelectionManager::UnlockedGunsImages() {
  // Reads the instance directly instead of through Menu(), so the lock images are hidden even
  // while the menu is inactive.
  if (MainMenuController* m = MainMenuController::instance.get())
    for (auto& l : m->lockImages) Show(l, false);
}

// ---- the grenade and medikit shop ---------------------------------------------------------

void GernadeMedicSelection::Reflect(eng::Reflector<GernadeMedicSelection>& r) {
  using G = GernadeMedicSelection;
  r.Field("gernadeModel", &G::gernadeModel)
      .Field("medicKitModel", &G::medicKitModel)
      .Field("gernadeSpecs", &G::gernadeSpecs)
      .Field("medicKitSpecs", &G::medicKitSpecs)
      .Field("itemPriceText", &G::itemPriceText)
      .Field("totalGernadeText", &G::totalGernadeText)
      .Field("totalMedicKitsText", &G::totalMedicKitsText)
      .Field("_TextCoinsTotal", &G::_TextCoinsTotal)
      .Field("nextButton", &G::nextButton)
      .Method("LeftArrow", &G::LeftArrow)
      .Method("RightArrow", &G::RightArrow)
      .Method("BuyItem", &G::BuyItem)
      .Method("Back", &G::Back)
      .Method("Next", &G::Next)
      .Method("OpenInMatch", &G::OpenInMatch);
}

void GernadeMedicSelection::Awake() {
  const ShopData& shop = ShopData::Shared();
  // Prices and sale flags are copied once. The flags' positions match currentItemIndex: 0 for the
  // grenade and 1 for the medikit.
  gernadePrice = shop.gernadePrice;
  medicKitPrice = shop.medicKitPrice;
  sellable_[0] = shop.gernadeSellable;
  sellable_[1] = shop.medicKitSellable;
}

void GernadeMedicSelection::OnEnable() {
  // The first view is set as the shop first shows, not a frame later: a tap on an arrow in
  // that frame must not be undone.
  if (!viewSet_) {
    viewSet_ = true;
    // The counts are read before LeftArrow, which writes them into the labels.
    totalGernade = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0);
    totalMedic = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, 0);
    LeftArrow();
  }
  // Runs at each showing, not only the first, because coins may have changed while the shop was
  // closed.
  RefreshBalance();
}

// Rewrites both counts from the store every frame, so a change made elsewhere appears although
// this shop's own copies are updated only at the first showing and after a purchase.
void GernadeMedicSelection::Update() {
  SetText(totalGernadeText,
          std::to_string(GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0)));
  SetText(totalMedicKitsText,
          std::to_string(GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, 0)));
}

void GernadeMedicSelection::RefreshBalance() {
  SetText(_TextCoinsTotal, std::to_string(GameConfiguration::getTotalCash()));
}

namespace {
// Switches the object around the label, so whatever else sits under the same parent goes with it.
void ShowParent(const eng::Ref<eng::Text>& t, bool on) {
  if (t && t->transform().parent()) t->transform().parent()->gameObject()->SetActive(on);
}
}  // namespace

// Puts the grenade on view. Besides the models and texts it sets currentItemIndex to 0, which is
// what BuyItem goes by when it picks the key, the price and the sale flag.
void GernadeMedicSelection::LeftArrow() {
  Show(gernadeModel, true);
  Show(gernadeSpecs, true);
  Show(medicKitModel, false);
  Show(medicKitSpecs, false);
  SetText(itemPriceText, std::to_string(gernadePrice));
  SetText(totalGernadeText, std::to_string(totalGernade));
  SetText(totalMedicKitsText, std::to_string(totalMedic));
  ShowParent(totalGernadeText, true);
  ShowParent(totalMedicKitsText, false);
  currentItemIndex = 0;
}

// The mirror of LeftArrow for the medikit. A view change added to one needs its counterpart in the
// other, since each undoes what the other showed.
void GernadeMedicSelection::RightArrow() {
  Show(medicKitModel, true);
  Show(medicKitSpecs, true);
  Show(gernadeModel, false);
  Show(gernadeSpecs, false);
  SetText(itemPriceText, std::to_string(medicKitPrice));
  SetText(totalGernadeText, std::to_string(totalGernade));
  SetText(totalMedicKitsText, std::to_string(totalMedic));
  ShowParent(totalMedicKitsText, true);
  ShowParent(totalGernadeText, false);
  currentItemIndex = 1;
}

// Buys one piece of the item on view. The new count is saved first and then copied to the shop's
// own total, the label and, in a match, the live objects that hold the same number.
void GernadeMedicSelection::BuyItem() {
  const bool grenade = currentItemIndex == 0;
  const std::string& key =
      grenade ? GameConfiguration::KEY_GRENADE : GameConfiguration::KEY_MEDIKIT;
  const int price = grenade ? gernadePrice : medicKitPrice;
  if (!sellable_[grenade ? 0 : 1]) {
    spdlog::warn("shop: the {} is not for sale", grenade ? "grenade" : "medikit");
    RefreshBalance();
    return;
  }
  // Declared outside the lambda because the new count is needed again after the purchase has gone
  // through.
  int count = 0;
  // The stored count, not this shop's copy: a match or a daily reward may have changed it.
  const bool bought = BuyWithCoins(price, [&] {
    count = GameConfiguration::SaturatingAdd(GameConfiguration::GetIntegerKeyValue(key, 0), 1);
    GameConfiguration::SetIntegerKeyValue(key, count);
  });
  // The shop's copies change only after a successful commit, so a refused purchase leaves them as
  // they were.
  if (bought) {
    (grenade ? totalGernade : totalMedic) = count;
    SetText(grenade ? totalGernadeText : totalMedicKitsText, std::to_string(count));
    // In a match the HUD copies the grenade weapon's ammo and the kit counter back into the
    // store every frame: they take the purchase too, or it would be undone.
    if (grenade) {
      EnemyCounter* hud = EnemyCounter::instance.get();
      if (WeaponBehavior* g = hud ? hud->gernadeWeaaponBehaviour.get() : nullptr)
        g->ammo = GameConfiguration::SaturatingAdd(g->ammo, 1);
    } else if (CustomCharacterController* c = CustomCharacterController::instance.get()) {
      c->totalMedicKitsAvailable = GameConfiguration::SaturatingAdd(c->totalMedicKitsAvailable, 1);
    }
    RefreshTopBar();
  }
  // The balance is rewritten after a refused purchase as well.
  RefreshBalance();
}

// Works only with an active menu, so in a match it does nothing; OpenInMatch hides the button
// there.
void GernadeMedicSelection::Next() {
  MainMenuController* m = Menu();
  if (!m) return;
  Show(m->gunMedicSelectionPanel, false);
  m->ShowLoadingScreen();
}

// Closes the shop in the menu and in a match alike. The menu part returns to the weapon screen,
// and the match part brings back the canvases and the crosshair that OpenInMatch switched off.
void GernadeMedicSelection::Back() {
  if (EnemyCounter* hud = EnemyCounter::instance.get()) hud->isMedicKit = true;
  if (MainMenuController* m = Menu()) m->ShowItemSelectionPanel(true);
  gameObject()->SetActive(false);
  // Undoes the 0 set by OpenInMatch; in a match, time would otherwise stay stopped after the shop
  // closes.
  eng::Time::setTimeScale(1);
  if (GameStat* g = Match()) {
    Show(g->playerCanvas, true);
    Show(g->miniMapCanvas, true);
    if (g->playerCrossHairImage) g->playerCrossHairImage->SetEnabled(true);
  }
}

// Opens the shop over a running match with time stopped and the player's canvases hidden. Closing
// has to go through Back, which reverses these steps; merely deactivating the object would leave
// the match frozen.
void GernadeMedicSelection::OpenInMatch() {
  Show(nextButton, false);
  gameObject()->SetActive(true);
  eng::Time::setTimeScale(0);
  if (GameStat* g = Match()) {
    Show(g->playerCanvas, false);
    Show(g->miniMapCanvas, false);
    if (g->playerCrossHairImage) g->playerCrossHairImage->SetEnabled(false);
  }
}

// ---- coins and the stage -------------------------------------------------------------------

void StoreManager::AddCoin(int a) {
  GameConfiguration::AddSaturating(GameConfiguration::CashKey, a);
  RefreshTopBar();
}

void PreviewStage::OnEnable() {
  // A stage is listed once, however often it is enabled. The list is shared by the stages and
  // tells whether any of them is still on.
  if (std::find(showing.begin(), showing.end(), this) == showing.end()) showing.push_back(this);
  for (auto& c : cover) Show(c, false);
}

void PreviewStage::OnDisable() {
  std::erase(showing, this);
  // One screen's camera may go off after the next one's came on.
  if (!showing.empty()) return;
  for (auto& c : cover) Show(c, true);
}

void PreviewStage::OnDestroy() {
  // The list holds plain pointers, so a destroyed stage must not stay in it.
  std::erase(showing, this);
}

// Remembers only the objects that were active and that it hid itself, so OnDisable does not show
// something that was already hidden before.
void ShowWhileEnabled::OnEnable() {
  for (auto& o : objects) Show(o, true);
  for (auto& h : hide)
    if (h && h->activeSelf()) {
      h->SetActive(false);
      hidden_.push_back(h);
    }
}

void ShowWhileEnabled::OnDisable() {
  for (auto& o : objects) Show(o, false);
  for (auto& h : hidden_) Show(h, true);
  // Emptied so the next enabling records afresh; an old entry would otherwise be shown again even
  // if it had been hidden elsewhere in the meantime.
  hidden_.clear();
}

}  // namespace game
