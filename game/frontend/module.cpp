/*
 * Connects the menu side of the game to the engine. Install hands run options to static fields,
 * registers the component types so that scenes can name them, and adds two live entries to the run
 * summary. It also resets the shop's shared data and the preview list, which are static and would
 * otherwise carry over from an earlier Install in the same process.
 */
#include "game/frontend/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/scene/scene_library.hpp"
#include "game/frontend/boot.hpp"
#include "game/frontend/countdown_mm.hpp"
#include "game/frontend/daily_reward.hpp"
#include "game/frontend/gameplay_weapons.hpp"
#include "game/frontend/generic_popup.hpp"
#include "game/frontend/item_selection.hpp"
#include "game/frontend/level_manager.hpp"
#include "game/frontend/level_selection.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/mode_selection.hpp"
#include "game/frontend/placeholders.hpp"
#include "game/frontend/settings_panel.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/frontend/team_selection.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/frontend/weapons_data.hpp"

namespace game::frontend {
void Install(eng::EngineContext& ctx) {
  // Passed through a static, so a SplashScreen created later by a scene can read it without seeing
  // the context.
  SplashScreen::commandLineQuality = ctx.options.quality;
  eng::Register<LoadSplash>();
  eng::Register<SplashScreen>();
  eng::Register<StartGame>();
  eng::Register<LoadingScene>();
  eng::Register<Loading>();
  eng::Register<ZarvoSoundManager>();
  eng::Register<StartEvents>();
  eng::Register<MainMenuController>();
  eng::Register<UserProfileInfo>();
  eng::Register<ProfileBadge>();
  eng::Register<SettingsPanel>();
  eng::Register<RateUs>();
  eng::Register<RateUsPanelNew>();
  eng::Register<MainMenuUIHandler>();
  eng::Register<AssignClickListener>();
  eng::Register<NewPrivacyPolicy>();
  eng::Register<TopBarGameplay>();
  eng::Register<CountDownMM>();
  eng::Register<DailyRewards>();
  eng::Register<GenericPopup>();
  // The message box's text while it shows, "" when hidden.
  ctx.summary["popup"] = [] {
    // Looked up on each call, because the popup comes and goes with scenes; null means there is no
    // popup at all, unlike "" for a hidden one.
    GenericPopup* p = GenericPopup::instance.get();
    return p ? nlohmann::json(p->ShownMessage()) : nlohmann::json(nullptr);
  };
  // The panel in front while a menu is loaded.
  ctx.summary["menu_panel"] = [] {
    // Null tells a reader that no menu controller is live.
    MainMenuController* m = MainMenuController::instance.get();
    return m ? nlohmann::json(m->FrontPanelName()) : nlohmann::json(nullptr);
  };
  eng::Register<LevelPlaceholder>();
  eng::Register<IntroCard>();
  eng::Register<ModeSelection>();
  eng::Register<NewLevelSelection>();
  eng::Register<LevelManager>();
  AddLevelSelectionChecks();
  // The shop's data files live in the content folder this run plays from.
  WeaponsData::contentDir = ctx.options.contentDir;
  // Both resets come after contentDir is set, so shop data read from here on belongs to this run's
  // folder.
  WeaponsData::Reset();
  ShopData::Reset();
  eng::Register<ItemAttributes>();
  eng::Register<ItemSelectionManager>();
  eng::Register<GernadeMedicSelection>();
  eng::Register<StoreManager>();
  eng::Register<PreviewStage>();
  eng::Register<ShowWhileEnabled>();
  PreviewStage::showing.clear();
  eng::Register<TeamSelection>();
  eng::Register<GamePlayWeaponSelection>();
  eng::Register<WeaponBoxGift>();
  // Guards against a second Install in the same process handing over the same check twice.
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    eng::SceneLibrary::AddContentCheck(CheckShopContent);
  }
}
}  // namespace game::frontend
