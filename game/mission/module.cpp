/*
 * Makes the mission's components known to the engine and publishes the mission's live state as
 * summary entries. Registration comes first, then the content checks, then the entries. What goes
 * into ctx.summary is functions, not values: each looks up its source in the current scene when it
 * is called, so it follows scene changes and gives JSON null while that source is absent.
 */
#include "game/mission/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/scene/scene_library.hpp"
#include "game/mission/automate_level_manager.hpp"
#include "game/mission/companions.hpp"
#include "game/mission/decrease_enemy_counter.hpp"
#include "game/mission/fail_panel_infinite.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/minimap.hpp"
#include "game/mission/mission_check.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objectives.hpp"
#include "game/mission/scene_components.hpp"
#include "game/mission/versus_screen.hpp"
#include "game/mission/waiting_screen.hpp"
#include "game/mission/wave_manager.hpp"

namespace game::mission {
void Install(eng::EngineContext& ctx) {
  eng::Register<MyNPCWaveManager>();
  eng::Register<InfiniteModeGroups>();
  eng::Register<AutomateLevelManager>();
  eng::Register<DecreaseEnemyCounter>();
  eng::Register<FailPanelInfinitMode>();
  eng::Register<NPCSpawnPoint>();
  eng::Register<EnemyCounter>();
  eng::Register<CustomAIController>();
  eng::Register<UIController>();
  eng::Register<LevelController>();
  eng::Register<SquadCaptain>();
  eng::Register<SquadMemberSetter>();
  eng::Register<Respawn>();
  eng::Register<OverheadLabel>();
  eng::Register<EdgeClimbTriggerActivate>();
  eng::Register<DestroyAfterSomeTime>();
  eng::Register<DestroyFadeImage>();
  eng::Register<DestrySceneObject>();
  eng::Register<DisableObject>();
  eng::Register<EnableDisable>();
  eng::Register<Rotate>();
  eng::Register<SelfRotate>();
  eng::Register<ItemRotationScript>();
  eng::Register<OnAnimationOnStart>();
  eng::Register<OpenVictoryPanel>();
  eng::Register<onEnableScorePanel>();
  eng::Register<ScriptToClose>();
  // Not a repeat of the line above: the two types differ in the case of their first letter and
  // close by different rules, one with a coroutine and one by counting frame time.
  eng::Register<scriptToClose>();
  eng::Register<fps3>();
  eng::Register<FillBar>();
  eng::Register<OnFixedStep>();
  eng::Register<LevelSettings>();
  eng::Register<Minimap>();
  eng::Register<LowHealthVignette>();
  eng::Register<OnObjectives>();
  eng::Register<CutSceneScript>();
  eng::Register<StartingCam>();
  eng::Register<WaitingScreen>();
  eng::Register<CountDownScript>();
  eng::Register<versusScreenScript>();
  AddVersusChecks();
  // The static flag outlives the call, so running Install again in the same process doesn't add
  // the mission check a second time.
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    eng::SceneLibrary::AddContentCheck(CheckMissionContent);
  }
  // Each is null without a wave manager in the scene.
  auto waves = [](auto read) {
    // The reader is captured by value because the returned function outlives this call to Install.
    // The manager is looked up inside, at each call, since it may come and go with the scene.
    return [read] {
      MyNPCWaveManager* w = MyNPCWaveManager::instance;
      // Both branches are wrapped in json so that the conditional has one type whatever the reader
      // returns, a number or the clock's text.
      return w ? nlohmann::json(read(*w)) : nlohmann::json(nullptr);
    };
  };
  ctx.summary["enemies_to_kill"] = waves([](auto& w) { return w.totalEnemies_To_Be_Killed; });
  ctx.summary["environment"] = waves([](auto& w) { return w.current_Environment_Number; });
  ctx.summary["level"] = waves([](auto& w) { return w.current_Level_Number; });
  ctx.summary["clock"] = waves([](auto& w) { return MyNPCWaveManager::ClockText(w.min, w.sec); });
  // The corner map: its picture's size and the marks it shows now; null without one.
  ctx.summary["minimap"] = [] {
    Minimap* m = Minimap::Find();
    if (!m) return nlohmann::json(nullptr);
    auto pic = m->picture();
    // A pair of sizes becomes a JSON array, so a 256 by 128 picture reads [256,128]. A map without
    // a picture still reports its marks, with "pixels" null.
    return nlohmann::json{{"pixels", pic ? nlohmann::json{pic->width, pic->height} : nullptr},
                          {"mates", m->matesShown()},
                          {"enemies", m->enemiesShown()},
                          {"enemies_unseen", m->enemiesHidden()}};
  };
  // The simple level flow: null without a game controller.
  ctx.summary["flow"] = [] {
    GameController* gc = GameController::instance;
    if (!gc) return nlohmann::json(nullptr);
    LevelController* lc = LevelController::instance;
    // The level controller is optional here: without one "enemies_left" is 0, the same value as
    // when no enemies remain.
    return nlohmann::json{{"level", gc->currentLevel},
                          {"complete", gc->levelComplete},
                          {"reward", gc->reward},
                          {"kills", gc->enemyKilled},
                          {"enemies_left", lc ? lc->totalNumOfEnemies : 0}};
  };
  // Null outside the infinite mode.
  ctx.summary["infinite"] = [] {
    AutomateLevelManager* a = AutomateLevelManager::instance;
    if (!a) return nlohmann::json(nullptr);
    // Kills and flags come from the fail panel's static run counters, the other two from the level
    // manager, whose presence alone decides whether the entry is null.
    return nlohmann::json{{"kills", FailPanelInfinitMode::RunKills()},
                          {"flags", FailPanelInfinitMode::RunFlags()},
                          {"spawned", a->spawned},
                          {"alive", a->Alive()}};
  };
  ctx.summary["enemies_spawned"] = waves([](auto& w) { return w.totalEnemies_Spawned; });
}
}  // namespace game::mission
