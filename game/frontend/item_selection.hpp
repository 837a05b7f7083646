// The menu's weapon screen, the grenade and medikit shop (in the menu and in a match), the
// coin store hook and the preview stage. Every purchase is one store transaction that reads
// the balance inside it, so two quick taps buy twice only when both are affordable, and a
// crash keeps the coins and the item together.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace game {

// Charges `price` coins and runs `grant` (its store writes join the purchase) when the
// balance suffices; false, with nothing written, when it does not (a negative balance buys
// nothing) or the store could not save.
bool BuyWithCoins(int price, const std::function<void()>& grant);
// Stat values as the screens show them: shortest decimal form ("47", "47.5").
std::string StatText(float v);

class ItemAttributes : public eng::Behaviour {
  SL_COMPONENT(ItemAttributes)
 public:
  eng::Ref<eng::Text> itemName;
  int itemIndex = 0;  // stored as "SelectedItem" when confirmed
  eng::Ref<eng::GameObject> itemObject;
  static void Reflect(eng::Reflector<ItemAttributes>& r) {
    r.Field("itemName", &ItemAttributes::itemName)
        .Field("itemIndex", &ItemAttributes::itemIndex)
        .Field("itemObject", &ItemAttributes::itemObject);
  }
};

class ItemSelectionManager : public eng::Behaviour {
  SL_COMPONENT(ItemSelectionManager)
 public:
  static inline eng::Ref<ItemSelectionManager> instance;
  static constexpr float kBarStep = 0.03f;

  std::vector<eng::Ref<ItemAttributes>> itemsList;  // index = weapon list position
  int counter = 1;
  int selectedGun = 0;
  std::vector<eng::Ref<eng::GameObject>> selectedIndicator, Guns;
  eng::Ref<eng::Text> itemNameTxt, itemPriceTxt;
  eng::Ref<eng::Button> selectBtn, purchaseBtn, backBtn, closeSorryPanelBtn;
  eng::Ref<eng::GameObject> PriceBtn, SorryPanel, itemViewCamera;
  eng::Ref<eng::Image> damageBar, aimBar, accuracyBar, scopeBar, rangeBar;
  eng::Ref<eng::Text> damageText, aimText, accuracyText, scopeText, rangeText;
  std::string weaponSelectClip = "weapon_select";
  std::string UnlockedSOund = "unlocked";
  eng::Ref<eng::GameObject> gunMedicSelectionPanel, RewardPanel2;
  // Ours: shown over the entry on view while it is not for sale (bad data).
  eng::Ref<eng::GameObject> notForSale;
  int Completed_Level = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void NewGunSelectON(int num);
  void SetGunNumbersAccordingToKestrelkit(int num);
  void OnNextItemClick();
  void OnPrevItemClick();
  void OnPurchaseBtnClick();
  void OnSelectBtnClick();
  void OnBackBtnCLick();
  void ShowSorryPanel();
  void CloseSorryPanel();
  void AwardPanelFalse2();
  void UnlockedGunsImages();
  bool IsWeaponBought() const;
  void InitItem();

  // The bar sequences still running from the last choice (for tests and the summary).
  int RunningBars() const;
  eng::Routine FillBar(eng::Ref<eng::Image> bar, eng::Ref<eng::Text> text, float value);

  static void Reflect(eng::Reflector<ItemSelectionManager>& r);

 private:
  int Entries() const;
  // The screen's defaults and first entry, as it first shows.
  void FirstShow();
  bool shown_ = false;
  std::vector<eng::RoutineHandle> bars_;
};

class GernadeMedicSelection : public eng::Behaviour {
  SL_COMPONENT(GernadeMedicSelection)
 public:
  eng::Ref<eng::GameObject> gernadeModel, medicKitModel, gernadeSpecs, medicKitSpecs;
  // Prices come from the shop's data file; a negative one there is not sold.
  int gernadePrice = 0, medicKitPrice = 0;
  eng::Ref<eng::Text> itemPriceText, totalGernadeText, totalMedicKitsText, _TextCoinsTotal;
  int totalGernade = 0, totalMedic = 0;
  int currentItemIndex = 0;
  // Ours: the shop's NEXT, hidden when the shop is opened in a match.
  eng::Ref<eng::GameObject> nextButton;

  void Awake() override;
  void OnEnable() override;
  void Update() override;

  void LeftArrow();
  void RightArrow();
  void BuyItem();
  void Back();
  void Next();
  // Ours: the shop over a running match, the mirror of Back.
  void OpenInMatch();

  static void Reflect(eng::Reflector<GernadeMedicSelection>& r);

 private:
  void RefreshBalance();
  bool sellable_[2] = {true, true};
  bool viewSet_ = false;
};

// Coins from a sale; nothing in this game sells coins, so nothing binds it.
class StoreManager : public eng::Behaviour {
  SL_COMPONENT(StoreManager)
 public:
  void AddCoin(int a);
  static void Reflect(eng::Reflector<StoreManager>& r) {
    r.Method("AddCoin", &StoreManager::AddCoin);
  }
};

// On a preview camera of the stage the weapon, shop and squad models stand on. While any
// of them shows, the menu's full-screen picture (`cover`) steps aside so the stage can be
// seen through the panels. The models turn on their own turntable's SelfRotate.
class PreviewStage : public eng::Behaviour {
  SL_COMPONENT(PreviewStage)
 public:
  static inline std::vector<PreviewStage*> showing;  // preview cameras active now
  std::vector<eng::Ref<eng::GameObject>> cover;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  static void Reflect(eng::Reflector<PreviewStage>& r) { r.Field("cover", &PreviewStage::cover); }
};

// Shows its objects (a panel's preview camera) while its own object is active, and hides
// `hide` (the panel beneath, seen through the preview) meanwhile, restoring only what it hid.
class ShowWhileEnabled : public eng::Behaviour {
  SL_COMPONENT(ShowWhileEnabled)
 public:
  std::vector<eng::Ref<eng::GameObject>> objects;
  std::vector<eng::Ref<eng::GameObject>> hide;
  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(eng::Reflector<ShowWhileEnabled>& r) {
    r.Field("objects", &ShowWhileEnabled::objects).Field("hide", &ShowWhileEnabled::hide);
  }

 private:
  std::vector<eng::Ref<eng::GameObject>> hidden_;
};

}  // namespace game
