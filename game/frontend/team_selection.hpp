// The squad screen: view the members with a preview and four stat bars, buy them with
// coins and equip one ("TeamMember"). Names, prices and stats come from the shop's data
// file, in list order; the scene gives each entry its preview and equipped marker.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace game {

class TeamSelection : public eng::Behaviour {
  SL_COMPONENT(TeamSelection)
 public:
  static inline const std::string StarterMember = "Phoniex";
  static constexpr float kBarFactor = 0.05f;

  struct ItemsList {
    std::string memberName;
    eng::Ref<eng::GameObject> teamMembers;
    int memberPrice = 0;
    int memberIndex = 0;
    float healthValue = 0, damageValue = 0, fireRateValue = 0, accuracyValue = 0;
    eng::Ref<eng::GameObject> equippedImage;
    bool sellable = true;  // false for a member with bad data
    static void Reflect(eng::Reflector<ItemsList>& r) {
      r.Field("memberName", &ItemsList::memberName)
          .Field("teamMembers", &ItemsList::teamMembers)
          .Field("memberIndex", &ItemsList::memberIndex)
          .Field("equippedImage", &ItemsList::equippedImage);
    }
  };

  std::vector<ItemsList> itemsList;
  eng::Ref<eng::Text> _TextCoinsTotal, memberName, memberPrice;
  eng::Ref<eng::Image> healthFiller, damageFiller, fireRateFiller, accuracyFiller;
  std::vector<eng::Ref<eng::GameObject>> selectedIndicator, Names;
  eng::Ref<eng::Button> selectBtn, purchaseBtn;
  int counter = 0;
  int selectedMember = 0;

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

  void SelectTeamMember(int index);
  void OnSelectBtnClick();
  void OnPurchaseBtnClick();
  void UpdateCash();
  void InitItem();
  bool Owned(int index) const;

  static void Reflect(eng::Reflector<TeamSelection>& r);

 private:
  bool Valid(int index) const { return index >= 0 && index < static_cast<int>(itemsList.size()); }
  bool Equipped(int index) const;
  void HideAll();
  void ShowMarks(int index);
  bool wired_ = false;
};

}  // namespace game
