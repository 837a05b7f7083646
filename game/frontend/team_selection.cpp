/*
 * Runs the squad screen, where the player views, buys and equips a team member. Awake merges the
 * shop data into itemsList, OnEnable restores the equipped member, and clicks then move counter,
 * the member on view, apart from selectedMember, the one equipped. InitItem redraws from counter
 * and chooses between the select and purchase buttons. Ownership lives in the preference store
 * under the member's name, while being equipped is read from whether its marker object is active,
 * so markers must be set before InitItem runs.
 */
#include "game/frontend/team_selection.hpp"

#include <spdlog/spdlog.h>

#include "engine/prefs/pref_store.hpp"
#include "game/frontend/item_selection.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/frontend/weapons_data.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}
void Show(const eng::Ref<eng::Button>& b, bool on) {
  if (b) b->gameObject()->SetActive(on);
}
// Ignores an index outside the list, so the indicator and name lists may be shorter than
// itemsList.
template <class V>
void ShowAt(const V& list, int i, bool on) {
  if (i >= 0 && static_cast<size_t>(i) < list.size()) Show(list[static_cast<size_t>(i)], on);
}
}  // namespace

void TeamSelection::Reflect(eng::Reflector<TeamSelection>& r) {
  using T = TeamSelection;
  r.Field("itemsList", &T::itemsList)
      .Field("_TextCoinsTotal", &T::_TextCoinsTotal)
      .Field("memberName", &T::memberName)
      .Field("memberPrice", &T::memberPrice)
      .Field("healthFiller", &T::healthFiller)
      .Field("damageFiller", &T::damageFiller)
      .Field("fireRateFiller", &T::fireRateFiller)
      .Field("accuracyFiller", &T::accuracyFiller)
      .Field("selectedIndicator", &T::selectedIndicator)
      .Field("Names", &T::Names)
      .Field("selectBtn", &T::selectBtn)
      .Field("purchaseBtn", &T::purchaseBtn)
      .Method("SelectTeamMember", &T::SelectTeamMember)
      .Method("OnSelectBtnClick", &T::OnSelectBtnClick)
      .Method("OnPurchaseBtnClick", &T::OnPurchaseBtnClick)
      .Method("UpdateCash", &T::UpdateCash);
}

void TeamSelection::Awake() {
  // Names, prices and stats are the data file's, entry by entry; an entry the file lacks
  // keeps its scene name and is not sold.
  const ShopData& shop = ShopData::Shared();
  for (size_t i = 0; i < itemsList.size(); ++i) {
    ItemsList& m = itemsList[i];
    if (i >= shop.members.size()) {
      m.sellable = false;
      spdlog::error("squad: member {} has no entry in content/data/shop.json; not sold", i);
      continue;
    }
    const ShopData::Member& d = shop.members[i];
    // A blank name in the data keeps the scene's. The result is also the ownership key, so
    // renaming a member makes earlier purchases of it read as not owned.
    m.memberName = d.memberName.empty() ? m.memberName : d.memberName;
    m.memberPrice = d.memberPrice;
    m.healthValue = d.healthValue;
    m.damageValue = d.damageValue;
    m.fireRateValue = d.fireRateValue;
    m.accuracyValue = d.accuracyValue;
    m.sellable = d.sellable;
  }
  // Awake may run again on the same object; a second pair of listeners would handle each click
  // twice.
  if (!wired_) {
    wired_ = true;
    if (selectBtn) selectBtn->onClick.AddListener([this] { OnSelectBtnClick(); });
    if (purchaseBtn) purchaseBtn->onClick.AddListener([this] { OnPurchaseBtnClick(); });
  }
}

// Only a stored 1 counts as owned. The index is checked first, so callers may pass any number.
bool TeamSelection::Owned(int index) const {
  return Valid(index) && GameConfiguration::GetIntegerKeyValue(
                             itemsList[static_cast<size_t>(index)].memberName, 0) == 1;
}

bool TeamSelection::Equipped(int index) const {
  if (!Valid(index)) return false;
  const auto& marker = itemsList[static_cast<size_t>(index)].equippedImage;
  return marker && marker->activeSelf();
}

void TeamSelection::HideAll() {
  for (auto& s : selectedIndicator) Show(s, false);
  for (auto& n : Names) Show(n, false);
  for (auto& m : itemsList) Show(m.teamMembers, false);
}

void TeamSelection::ShowMarks(int index) {
  ShowAt(selectedIndicator, index, true);
  ShowAt(Names, index, true);
}

void TeamSelection::OnEnable() {
  UpdateCash();
  HideAll();
  // Grants the starter on every opening, so a fresh store already has a member to equip.
  GameConfiguration::SetIntegerKeyValue(StarterMember, 1);
  selectedMember = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_TEAM_MEMBER, 0);
  // A hand-edited or stale member number equips the starter.
  if (!Valid(selectedMember)) selectedMember = 0;
  // The member on view is kept between openings. The fallback to 0 is tested again below because
  // an empty list has no member 0 either.
  if (!Valid(counter)) counter = 0;
  if (Valid(counter)) {
    Show(itemsList[static_cast<size_t>(counter)].teamMembers, true);
    if (memberName) memberName->SetText(itemsList[static_cast<size_t>(counter)].memberName);
  }
  Show(selectBtn, false);
  ShowMarks(selectedMember);
  // Markers are settled before InitItem, whose Equipped test reads them to decide on the select
  // button.
  for (int i = 0; i < 3 && i < static_cast<int>(itemsList.size()); ++i)
    Show(itemsList[static_cast<size_t>(i)].equippedImage, false);
  if (Valid(selectedMember))
    Show(itemsList[static_cast<size_t>(selectedMember)].equippedImage, true);
  InitItem();
}

void TeamSelection::InitItem() {
  for (int i = 0; i < static_cast<int>(itemsList.size()); ++i) {
    ItemsList& m = itemsList[static_cast<size_t>(i)];
    if (i != counter) {
      Show(m.teamMembers, false);
      continue;
    }
    Show(m.teamMembers, true);
    if (memberName) memberName->SetText(m.memberName);
    if (memberPrice) memberPrice->SetText(std::to_string(m.memberPrice));
    ShowMarks(i);
    if (Owned(i)) {
      // An owned member offers select unless it is already equipped; one not owned offers purchase
      // only if it is sellable.
      Show(selectBtn, !Equipped(i));
      Show(purchaseBtn, false);
    } else {
      Show(purchaseBtn, m.sellable);
      Show(selectBtn, false);
    }
  }
}

// Changes only the member on view; nothing is stored until the select button is clicked.
void TeamSelection::SelectTeamMember(int index) {
  if (!Valid(index)) return;
  counter = index;
  HideAll();
  Show(itemsList[static_cast<size_t>(index)].teamMembers, true);
  ShowAt(selectedIndicator, index, true);
  if (memberName) memberName->SetText(itemsList[static_cast<size_t>(index)].memberName);
  if (!Equipped(index)) Show(selectBtn, true);
  // Has the last word on the buttons: the select button shown just above is hidden again for a
  // member not yet owned.
  InitItem();
  if (Equipped(index)) Show(selectBtn, false);
}

void TeamSelection::OnSelectBtnClick() {
  // Owned also rejects an invalid index, which makes the list accesses below valid.
  if (!Owned(counter)) return;
  spdlog::info("Item Selected : {}", itemsList[static_cast<size_t>(counter)].memberName);
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_TEAM_MEMBER, counter);
  selectedMember = GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_TEAM_MEMBER, 0);
  for (int i = 0; i < 3 && i < static_cast<int>(itemsList.size()); ++i)
    Show(itemsList[static_cast<size_t>(i)].equippedImage, false);
  Show(selectBtn, false);
  Show(itemsList[static_cast<size_t>(counter)].equippedImage, true);
}

void TeamSelection::OnPurchaseBtnClick() {
  if (!Valid(counter) || Owned(counter)) return;
  const ItemsList& m = itemsList[static_cast<size_t>(counter)];
  if (!m.sellable) {
    spdlog::warn("squad: {} is not for sale", m.memberName);
    return;
  }
  const std::string key = m.memberName;
  // The callback writes the flag that Owned reads. When the purchase does not go through, the
  // method leaves before any refresh.
  if (!BuyWithCoins(m.memberPrice, [&] { GameConfiguration::SetIntegerKeyValue(key, 1); })) return;
  if (TopBarGameplay* t = TopBarGameplay::_instance.get()) t->RefreshTotalCoinsTxt();
  UpdateCash();
  // Buying does not equip: the redraw now finds the member owned and swaps the purchase button for
  // select.
  InitItem();
}

void TeamSelection::UpdateCash() {
  if (_TextCoinsTotal) _TextCoinsTotal->SetText(std::to_string(GameConfiguration::getTotalCash()));
}

// Moves each bar by a fixed share of its remaining gap per step, so it slows as it nears the
// target. With a share of 0.1, a bar going from 0 to 1 would read 0.1, then 0.19. Switching
// members simply changes the targets, and the bars glide on from where they are.
void TeamSelection::FixedUpdate() {
  if (!Valid(counter)) return;
  const ItemsList& m = itemsList[static_cast<size_t>(counter)];
  auto glide = [](const eng::Ref<eng::Image>& bar, float target) {
    if (bar) bar->fillAmount += kBarFactor * (target - bar->fillAmount);
  };
  glide(healthFiller, m.healthValue);
  glide(damageFiller, m.damageValue);
  glide(fireRateFiller, m.fireRateValue);
  glide(accuracyFiller, m.accuracyValue);
}

}  // namespace game
