// The menu scene: the controller that switches its panels, the profile-panel registry, the
// flag buttons and the one-time privacy notice.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"

namespace game {

// Opens an address from a fixed setting: http, https or mailto only, never a shell. A
// refused address is logged and opens nothing.
bool OpenLink(const std::string& url);
// This game's store page, from the application identifier.
std::string StorePageUrl();

class MainMenuController : public eng::Behaviour {
  SL_COMPONENT(MainMenuController)
 public:
  static inline eng::Ref<MainMenuController> instance;

  eng::Ref<eng::GameObject> MainMenuPanel, modeSelectionPanel, LevelSelectionPanel,
      ItemSelectionPanel, gunMedicSelectionPanel, teamSelectionPanel, talentsPanel,
      userProfilePanel, settingPanel, exitPanel, dailyRewardPanel, RewardPanel;
  // The menu's loading screen; its LoadingScene sits on child 1.
  eng::Ref<eng::GameObject> LoadingScreenObj;
  // One decoration per play mode; index = "SelectMode".
  std::vector<eng::Ref<eng::GameObject>> Modes;
  std::string privacyLink = "https://strikeline.example.com/privacy";
  std::string moreGamesLink = "https://play.google.com/store/apps/developer?id=Strikeline";
  std::string crossPromoLink = "https://play.google.com/store/apps/details?id=com.strikeline.range";
  std::string playBtnClip = "Click";
  std::string flagClip = "Click";
  int currentEnvironment = 0;
  int levels = 0;
  int Completed_Level = 0;
  bool testDailyreward = false;
  // Padlocks over the weapon screen's guns, hidden by its UnlockedGunsImages.
  std::vector<eng::Ref<eng::GameObject>> lockImages;
  // Scene the training list's matches load by name.
  std::string trainingScene = "Training";

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void OnStartBtnClick();
  void ModeSelection(int index);
  void GoToMenu();
  void OnButtonClicked(std::string btnName);
  void OnTeamSelectionBtnClick();
  void OnTalentsBtnClick();
  void ShowLoadingScreen();
  void ShowItemSelectionPanel(bool val);
  void ShowLevelSelection(bool val);
  void OnAllNoButtonClick(eng::GameObject* obj);
  void OpenDailyRewardDialogue();
  // No adverts: stays bindable, nothing offers it, and it grants nothing.
  void OnWatchVideoBtnClick();
  void AwardPanelFalse();
  void BtnClickSound();
  void OnButtonClickSound(bool isBackFromAnyPanel);
  // Ours: the training tab picks the route whose match loads `trainingScene` (the training
  // list's SELECT does the same).
  void ChooseTraining(bool training);
  // Ours: BACK on the weapon screen, to the list it came from.
  void CloseItemSelection();
  // Ours: the grenade and medikit shop.
  void OnShopBtnClick();
  // Ours: scene wiring that shows or hides one panel.
  void ShowPanel(eng::GameObject* panel);
  void HidePanel(eng::GameObject* panel);

  eng::Routine PanelFlash(eng::GameObject* target);
  // The name of the panel in front (the summary line's "menu_panel"), "" when none shows.
  std::string FrontPanelName() const;

  static void Reflect(eng::Reflector<MainMenuController>& r);
};

// The player's name, avatar and flag: the dialog (first child) and the summary on the menu.
// Opens by itself once per install (user_profile.cpp).
class UserProfileInfo : public eng::Behaviour {
  SL_COMPONENT(UserProfileInfo)
 public:
  static inline const std::string NameKey = "UserName";
  static inline const std::string ImageKey = "UserProfileImage";
  static inline const std::string ShowKey = "ShowUserProfile";
  static constexpr int kNameLimit = 12;

  eng::Ref<eng::InputField> UserName;
  // Avatar buttons: a selection marker as first child, the picture on the button.
  std::vector<eng::Ref<eng::GameObject>> UserProfileImage;
  int userImageIndex = 0;
  eng::Ref<eng::Image> selectedImage;
  eng::Ref<eng::Text> selectedName;
  eng::Ref<eng::Image> selectedFlag;
  eng::Ref<eng::Image> countryImage;
  eng::Ref<eng::GameObject> dailyrewardPanel;
  // The dialog; the first child when not set (ours: the menu keeps it as one of its panels).
  eng::Ref<eng::GameObject> dialog;
  bool isShowDailyReward = false;
  std::string btnClick;

  void Start() override;
  void Delay();
  void SelectPlayer(int index);
  void OkBtn();
  void SetUserProfile();
  // Ours: the menu's PROFILE button, and BACK, which keeps what was stored but brings back
  // a daily reward the dialog put off.
  void Open();
  void Close();

  // At most 12 characters (whole UTF-8 sequences), control characters dropped.
  static std::string CleanName(const std::string& typed);
  // The stored avatar, or 0 when it names no button.
  int StoredAvatar() const;
  // "ui/flags/NAME", or "" (with a log line) for a name that could leave that folder.
  static std::string FlagSprite(const std::string& name);

  static void Reflect(eng::Reflector<UserProfileInfo>& r);

 private:
  void Dialog(bool open);
  void Marker(int index);
};

// The stored name and avatar on a card of their own (the team match's versus card), each
// time the card shows: the name as the profile keeps it, an unknown avatar as the first.
class ProfileBadge : public eng::Behaviour {
  SL_COMPONENT(ProfileBadge)
 public:
  eng::Ref<eng::Image> avatar;
  eng::Ref<eng::Text> nameText;
  std::vector<std::string> avatarSprites;  // by stored index
  void OnEnable() override;
  static void Reflect(eng::Reflector<ProfileBadge>& r);
};

class MainMenuUIHandler : public eng::Behaviour {
  SL_COMPONENT(MainMenuUIHandler)
 public:
  static inline eng::Ref<MainMenuUIHandler> Instance;
  eng::Ref<UserProfileInfo> ref_UserProfileInfo;
  void Awake() override;
  void OnDestroy() override;
  static void Reflect(eng::Reflector<MainMenuUIHandler>& r) {
    r.Field("ref_UserProfileInfo", &MainMenuUIHandler::ref_UserProfileInfo).Order(-50);
  }
};

// One per flag button; the button's image shows the flag picture.
class AssignClickListener : public eng::Behaviour {
  SL_COMPONENT(AssignClickListener)
 public:
  static inline const std::string FlagKey = "FlagSpriteName";
  static inline const std::string DefaultFlag = "Layer 58";
  // The marker (first child) of the chosen flag button.
  static inline eng::Ref<eng::GameObject> selectedFlag;

  void OnEnable() override;
  void Start() override;
  void TaskOnClick();
  std::string FlagName() const;

  static void Reflect(eng::Reflector<AssignClickListener>& r) {
    r.Method("TaskOnClick", &AssignClickListener::TaskOnClick);
  }

 private:
  eng::GameObject* Marker() const;
  void ShowOnProfile();
  bool registered_ = false;
};

class NewPrivacyPolicy : public eng::Behaviour {
  SL_COMPONENT(NewPrivacyPolicy)
 public:
  static inline const std::string OnlyOnceKey = "OnlyOnce";
  void Start() override;
  void OpenPrivacyLink();
  void Close();
  static void Reflect(eng::Reflector<NewPrivacyPolicy>& r) {
    r.Method("OpenPrivacyLink", &NewPrivacyPolicy::OpenPrivacyLink)
        .Method("Close", &NewPrivacyPolicy::Close);
  }
};

}  // namespace game
