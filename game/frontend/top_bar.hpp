// The coin balance and the exit button along the top of the screen. The first bar survives
// scene loads; a later one hands it its own scene's interface and goes.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/text.hpp"

namespace game {

class TopBarGameplay : public eng::Behaviour {
  SL_COMPONENT(TopBarGameplay)
 public:
  static inline eng::Ref<TopBarGameplay> _instance;
  eng::Ref<eng::Text> _TextCoinsTOtal;
  std::string _MoreGamesLink = "https://play.google.com/store/apps/developer?id=Strikeline";
  std::string _sceneName = "MainMenu";
  // The rest of the interface, hidden while the exit dialog shows.
  eng::Ref<eng::GameObject> _UIRoot;
  eng::Ref<eng::GameObject> _ExitPanel, _ExitBtn;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void RefreshTotalCoinsTxt();
  void OpenMainMenu();
  void OpenMoreGames();
  void ExitBtnClick();
  void OnExitYes();
  void OnExitNO();
  void HideExitBtn();
  void ShowTopBar() {}
  void HideTopBar() {}
  void ShowExitBtn() {}
  // No adverts: bindable, never offered, grants nothing.
  void RewardedVideoCoins() {}

  static void Reflect(eng::Reflector<TopBarGameplay>& r) {
    r.Field("_TextCoinsTOtal", &TopBarGameplay::_TextCoinsTOtal)
        .Field("_MoreGamesLink", &TopBarGameplay::_MoreGamesLink)
        .Field("_sceneName", &TopBarGameplay::_sceneName)
        .Field("_UIRoot", &TopBarGameplay::_UIRoot)
        .Field("_ExitPanel", &TopBarGameplay::_ExitPanel)
        .Field("_ExitBtn", &TopBarGameplay::_ExitBtn)
        .Method("RefreshTotalCoinsTxt", &TopBarGameplay::RefreshTotalCoinsTxt)
        .Method("OpenMainMenu", &TopBarGameplay::OpenMainMenu)
        .Method("OpenMoreGames", &TopBarGameplay::OpenMoreGames)
        .Method("ExitBtnClick", &TopBarGameplay::ExitBtnClick)
        .Method("OnExitYes", &TopBarGameplay::OnExitYes)
        .Method("OnExitNO", &TopBarGameplay::OnExitNO)
        .Method("HideExitBtn", &TopBarGameplay::HideExitBtn)
        .Method("ShowTopBar", &TopBarGameplay::ShowTopBar)
        .Method("HideTopBar", &TopBarGameplay::HideTopBar)
        .Method("ShowExitBtn", &TopBarGameplay::ShowExitBtn)
        .Method("RewardedVideoCoins", &TopBarGameplay::RewardedVideoCoins);
  }
};

}  // namespace game
