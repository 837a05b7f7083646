/*
 * Shows the coin total and runs the bar's buttons, the exit dialog among them. Awake settles which
 * bar lives on across scene loads, and _instance points at it. The total is read from
 * GameConfiguration when the bar is enabled and whenever RefreshTotalCoinsTxt is called. The
 * dialog and the rest of the interface swap places: ExitBtnClick shows one and hides the other,
 * and OnExitNO reverses it.
 */
#include "game/frontend/top_bar.hpp"

#include <spdlog/spdlog.h>

#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

void TopBarGameplay::Awake() {
  TopBarGameplay* live = _instance.get();
  if (live && live != this) {
    // The survivor's interface root went with the last scene: it takes this menu's.
    if (_UIRoot) live->_UIRoot = _UIRoot;
    world().Destroy(gameObject());
    return;
  }
  _instance = eng::Ref<TopBarGameplay>(this);
  world().DontDestroyOnLoad(gameObject());
}

void TopBarGameplay::OnDestroy() {
  // The check keeps the end of a duplicate bar from clearing the reference to the surviving one.
  if (_instance.get() == this) _instance = {};
}

void TopBarGameplay::OnEnable() {
  spdlog::info("top bar: {}", gameObject()->name);
  RefreshTotalCoinsTxt();
}

void TopBarGameplay::RefreshTotalCoinsTxt() {
  if (_TextCoinsTOtal) _TextCoinsTOtal->text = std::to_string(GameConfiguration::getTotalCash());
}

void TopBarGameplay::OpenMainMenu() {
  eng::SceneManager::LoadScene(_sceneName);
}

void TopBarGameplay::OpenMoreGames() {
  OpenLink(_MoreGamesLink);
}

void TopBarGameplay::ExitBtnClick() {
  if (_ExitPanel) _ExitPanel->SetActive(true);
  if (_UIRoot) _UIRoot->SetActive(false);
}

void TopBarGameplay::OnExitYes() {
  eng::Application::Quit();
}

void TopBarGameplay::OnExitNO() {
  if (_ExitPanel) _ExitPanel->SetActive(false);
  if (_UIRoot) _UIRoot->SetActive(true);
}

void TopBarGameplay::HideExitBtn() {
  if (_ExitBtn) _ExitBtn->SetActive(false);
}

}  // namespace game
