// The opening of a mission and its heads-up counter, in small worlds built in code: which
// level is played, the cut scene, the objective panel's OK, the overview flight, and the
// counter's remaining enemies, pickup gun and low-health warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_system.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_check.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objectives.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/player/trigger_controller.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using game::GameConfiguration;

namespace {

// A bare world to which each test adds the pieces it needs. Components start on the first Frames
// call, so fields are filled between adding a piece and that call.
struct Scene : frontend_test::Game {
  Scene() {
    dt = 0.1f;
    // The time scale is global and these tests freeze it, so it is set on the way in and put back
    // on the way out.
    eng::Time::setTimeScale(1);
  }
  ~Scene() { eng::Time::setTimeScale(1); }

  // Call before the first frame, when the pieces read their mode, environment and level.
  static void Store(int mode, int env, int level) {
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, mode);
    GameConfiguration::SetStringKeyValue("InfiniteMode", "No");
    GameConfiguration::SetSelectedEnvironment(env);
    GameConfiguration::SetSelectedLevel(env, level);
  }
  eng::GameObject* Obj(const std::string& name, eng::GameObject* parent = nullptr) {
    return world.CreateObject(name, parent ? &parent->transform() : nullptr);
  }
  // A wave manager with one spawn point and its level list (20 levels).
  game::MyNPCWaveManager* Waves(int atStart, int target) {
    eng::GameObject* points = Obj("Spawn Points");
    Obj("Point", points)->AddComponent<game::NPCSpawnPoint>();
    // The object is already active here, so the environment below must be in place before the
    // first frame. The array has one entry, whatever environment the test stores.
    auto* w = Obj("Wave Manager")->AddComponent<game::MyNPCWaveManager>();
    game::EnvironmentLogic env;
    env.enemies_PerLevel_AtStart = atStart;
    env.enemies_ToBe_Killed_PerLevel.assign(20, target);
    env.spawnPoints_Parent = points;
    w->env_Enem_Player_SP_Array = {env};
    return w;
  }
};

struct Opening : ::testing::Test, Scene {};

// The game's sound manager with the clips it is asked for; its effects output shows what
// it played last.
eng::AudioSource* SoundManager(Scene& s) {
  // The returned source belongs to the world. Its clip keeps the name of the last sound, which
  // lets a test tell what was played without listening for it.
  eng::GameObject* go = s.Obj("Sound Manager");
  // Asleep until the source and the clip names are set, so the manager wakes up complete.
  go->SetActive(false);
  auto* sfx = go->AddComponent<eng::AudioSource>();
  sfx->playOnAwake = false;
  auto* m = go->AddComponent<game::ZarvoSoundManager>();
  m->_Clip_Btnclick = "button_click";
  m->audioClips = {"iSR-Good_Luck", "iSR-Go_Go_Go", "fire in the hole"};
  go->SetActive(true);
  return sfx;
}

TEST_F(Opening, EveryPieceReadsTheSelectedEnvironmentsLevel) {
  Store(0, 2, 4);
  // A decoy: the level of environment 2 is 4, and a piece that read this key instead would end up
  // on 17.
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::SelectedLevelKey, 17);
  eng::GameObject* player = Obj("Player");
  // Filled before it wakes, as a scene loads it.
  eng::GameObject* holder = Obj("Level Settings");
  holder->SetActive(false);
  auto* settings = holder->AddComponent<game::LevelSettings>();
  settings->MyPlayer = player;
  // Every start differs from the others: number i stands at x = i and faces 10 * i degrees. Level
  // 4 therefore means x = 4 and 40 degrees, and a wrong index would show at once.
  for (int i = 0; i < 20; ++i) {
    eng::GameObject* start = Obj("Start");
    start->transform().setPosition(eng::vec3(static_cast<float>(i), 0, 0));
    start->transform().setEulerAngles(eng::vec3(0, 10.f * static_cast<float>(i), 0));
    settings->LevelPositions.push_back(start);
  }
  holder->SetActive(true);
  auto* look = Obj("Main Camera")->AddComponent<game::SmoothMouseLook>();
  auto* counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
  // The counter's own figure for level 4 would be 104, far from the wave manager's 3, so the last
  // check shows which of the two won.
  for (int i = 0; i < 20; ++i) counter->LevelEnemies.push_back(100 + i);
  auto* cut = Obj("Cut")->AddComponent<game::CutSceneScript>();
  // Made last, the wave manager still starts first: the level start wins over its point.
  Waves(0, 3)->fps_Player = player;
  Frames(1);
  EXPECT_EQ(settings->SelectedLevel, 4);
  EXPECT_FLOAT_EQ(player->transform().position().x, 4);
  // The look follows the level start: facing 40 degrees, level.
  EXPECT_NEAR(eng::math::Angle(look->originalRotation, eng::math::Euler(0, 40, 0)), 0, 0.01f);
  EXPECT_EQ(cut->SelectedLevel, 4);
  EXPECT_EQ(counter->RemainingEnemies, 3) << "the wave manager's target for level 4";
}

TEST_F(Opening, WithoutAWaveManagerTheCounterKeepsItsOwnFigures) {
  Store(0, 2, 4);
  auto* counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
  for (int i = 0; i < 20; ++i) counter->LevelEnemies.push_back(100 + i);
  counter->RemainingText = Obj("Remaining")->AddComponent<eng::Text>();
  Frames(3);
  // Level 4 picks entry 4 of the counter's list, 100 + 4 = 104. With no deaths the text shows the
  // same number for what remains and for the target.
  EXPECT_EQ(counter->RemainingEnemies, 104);
  EXPECT_EQ(counter->RemainingText->text, "104 / 104");
}

TEST_F(Opening, ALevelOutsideTheListsPlaysLevelZero) {
  Store(0, 1, 25);
  auto* waves = Waves(0, 7);
  // Only entry 0 is 3 and the other entries are 7, so a target of 3 can come from level 0 alone.
  waves->env_Enem_Player_SP_Array[0].enemies_ToBe_Killed_PerLevel[0] = 3;
  auto* counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
  counter->LevelEnemies.assign(20, 9);
  counter->LevelEnemies[0] = 3;
  Frames(1);
  EXPECT_EQ(waves->current_Level_Number, 0);
  EXPECT_EQ(waves->totalEnemies_To_Be_Killed, 3);
}

TEST(OpeningTable, TheCutScenePlaysOnLevelZeroOnlyInRealTime) {
  // The cut scene needs both level 0 and its switch. When either is absent the gameplay UI shows
  // from the first frame.
  struct Case {
    int level;
    bool onCutscene;
    bool cut;
  } cases[] = {{0, true, true}, {0, false, false}, {3, true, false}};
  for (const Case& c : cases) {
    Scene s;
    s.Store(0, 0, c.level);
    auto* cut = s.Obj("Cut")->AddComponent<game::CutSceneScript>();
    cut->OnCutscene = c.onCutscene;
    cut->CutTime = 1.5f;
    cut->GamePlayUI = s.Obj("Gameplay UI");
    // Both objects start hidden, so whichever is visible after a frame was shown by the script.
    cut->GamePlayUI->SetActive(false);
    cut->BankCutscene = s.Obj("Bank");
    cut->BankCutscene->SetActive(false);
    // The game is frozen behind the objective panel all along.
    eng::Time::setTimeScale(0);
    s.Frames(1);
    SCOPED_TRACE(c.level);
    EXPECT_EQ(cut->GamePlayUI->activeSelf(), !c.cut);
    EXPECT_EQ(cut->BankCutscene->activeSelf(), c.cut);
    // With the first frame this makes 17 * 0.1 = 1.7 s, past the 1.5 s cut. The time scale is 0
    // throughout, so a wait on scaled time would never end.
    s.Frames(16);
    EXPECT_TRUE(cut->GamePlayUI->activeSelf());
    EXPECT_FALSE(cut->BankCutscene->activeSelf());
  }
}

TEST(OpeningTable, FrozenUntilOkWhichStartsTheMissionByMode) {
  for (int mode : {0, 1}) {
    Scene s;
    s.Store(mode, 0, 0);
    auto* stat = s.Obj("Match")->AddComponent<game::GameStat>();
    stat->gameplayUI = {s.Obj("HUD")};
    stat->minimap = s.Obj("Minimap");
    // Two soldiers in the opening wave, so the number due tells whether the waves have been
    // started.
    auto* waves = s.Waves(2, 5);
    auto* ok = s.Obj("Objectives")->AddComponent<game::OnObjectives>();
    ok->ObjectivePanel = s.Obj("Panel");
    ok->counter = s.Obj("Countdown");
    ok->counter->SetActive(false);
    ok->startingCam = s.Obj("Overview");
    s.Frames(5);
    SCOPED_TRACE(mode);
    EXPECT_EQ(eng::Time::timeScale(), 0) << "frozen until OK";
    EXPECT_FALSE(waves->useTime);
    // Five frames have passed and the seconds are untouched, so neither the freeze nor useTime
    // lets the clock slip before OK.
    EXPECT_FLOAT_EQ(waves->sec, 40);
    EXPECT_EQ(waves->EnemiesSpawnedOrDue(), 0);

    ok->OkButtonWork();
    // One frame is enough to see the clock move, in both modes.
    s.Frames(1);
    EXPECT_EQ(eng::Time::timeScale(), 1);
    EXPECT_TRUE(waves->useTime);
    EXPECT_LT(waves->sec, 40);
    EXPECT_FALSE(ok->ObjectivePanel->activeSelf());
    // Single missions start the waves and drop the overview camera; team mode leaves
    // both to the countdown.
    EXPECT_EQ(waves->EnemiesSpawnedOrDue(), mode == 0 ? 2 : 0);
    EXPECT_EQ(ok->startingCam->activeSelf(), mode == 1);
    EXPECT_EQ(ok->counter->activeSelf(), mode == 1);
    // The HUD and the minimap follow the same split: a single mission shows them at once, while
    // team mode keeps them hidden as long as the countdown is up.
    EXPECT_EQ(stat->gameplayUI[0]->activeSelf(), mode == 0);
    EXPECT_EQ(stat->minimap->activeSelf(), mode == 0);
  }
}

TEST(OpeningTable, TheOverviewGlidesCutsAndStopsWhileFrozen) {
  // Way-points come in pairs: a glide from 0 to 1, then a cut to the last pair, 10 to 12. The
  // values 50 and 60 stand far off, so a camera that visited the middle pair would show it in the
  // path.
  const float xs[] = {0, 1, 50, 60, 10, 12};
  {
    Scene s;
    auto* cam = s.Obj("Overview")->AddComponent<game::StartingCam>();
    for (float x : xs) {
      eng::GameObject* p = s.Obj("Way-point");
      p->transform().setPosition(eng::vec3(x, 0, 0));
      cam->CamPos.push_back(p);
    }
    // Only the last way-point is turned, so the yaw must reach 2 degrees together with x = 12.
    cam->CamPos[5]->transform().setEulerAngles(eng::vec3(0, 2, 0));
    // Used as a distance per frame, not a duration: 10 to 12 takes four steps of 0.5, seen as
    // 10.5, 11, 11.5 and 12. The camera then stays at 12.
    cam->timeToMove = 0.5f;
    // The overview plays behind the objective panel, so it must move even while game time stands
    // still.
    eng::Time::setTimeScale(0);
    std::vector<float> path;
    for (int i = 0; i < 8; ++i) {
      s.Frames(1);
      path.push_back(cam->transform().position().x);
    }
    EXPECT_EQ(path, (std::vector<float>{0.5f, 1, 10.5f, 11, 11.5f, 12, 12, 12}));
    EXPECT_NEAR(cam->transform().eulerAngles().y, 2, 1e-3f);
  }
  Scene still;
  auto* idle = still.Obj("Overview")->AddComponent<game::StartingCam>();
  for (float x : xs) {
    eng::GameObject* p = still.Obj("Way-point");
    // The shift by 3 tells a camera placed on way-point 0 from one that never left the origin.
    p->transform().setPosition(eng::vec3(x + 3, 0, 0));
    idle->CamPos.push_back(p);
  }
  still.Frames(5);
  EXPECT_FLOAT_EQ(idle->transform().position().x, 3) << "no step: it stays on way-point 0";
}

TEST_F(Opening, OkStartsTheVoiceGoodLuckThenGoGoGo) {
  Store(0, 0, 0);
  eng::AudioSource* sfx = SoundManager(*this);
  Waves(0, 3);
  auto* ok = Obj("Objectives")->AddComponent<game::OnObjectives>();
  Frames(2);
  // The click sounds at once. Good luck follows between 0.4 and 0.6 s after OK, and the go call
  // between 1.4 and 1.6 s, about a second later; the checks sit on both sides of each change.
  ok->OkButtonWork();
  EXPECT_EQ(sfx->clip, "button_click");
  Frames(4);
  EXPECT_EQ(sfx->clip, "button_click");
  Frames(2);
  EXPECT_EQ(sfx->clip, "iSR-Good_Luck");
  Frames(8);
  EXPECT_EQ(sfx->clip, "iSR-Good_Luck");
  Frames(2);
  EXPECT_EQ(sfx->clip, "iSR-Go_Go_Go");
}

// ---- the heads-up counter ----

TEST(OpeningTable, HoldingTheGrenadeButtonWarnsOnlyWithGrenadesLeft) {
  for (int grenades : {0, 2}) {
    Scene s;
    s.Store(0, 0, 0);
    // The counter reads its number of grenades from this stored value, and the text must show it.
    GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_GRENADE, grenades);
    eng::AudioSource* sfx = SoundManager(s);
    s.Waves(0, 3);
    auto* counter = s.Obj("Counter")->AddComponent<game::EnemyCounter>();
    counter->gernadeWeaaponBehaviour = s.Obj("Grenade")->AddComponent<game::WeaponBehavior>();
    counter->gernadeLeftText = s.Obj("Grenades left")->AddComponent<eng::Text>();
    s.Frames(2);
    EXPECT_EQ(counter->gernadeLeftText->text, std::to_string(grenades));
    auto* in = s.world.GetSystem<eng::input::InputSystem>();
    ASSERT_NE(in, nullptr);
    // The press is tied to the pointer number 77 and stays down until that same number is
    // released.
    in->SetVirtualButton("Throw Grenade", 77, true);
    s.Frames(2);
    EXPECT_EQ(sfx->clip, grenades ? "fire in the hole" : "") << grenades;
    in->ReleaseVirtual(77);
  }
}

TEST_F(Opening, CounterShowsRemainingOfTheLevelTarget) {
  Store(0, 0, 0);
  auto* waves = Waves(0, 10);
  auto* counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
  counter->LevelEnemies.assign(20, 10);
  counter->RemainingText = Obj("Remaining")->AddComponent<eng::Text>();
  Frames(1);
  // Deaths are reported to the wave manager, and the counter picks them up on the next frame: 10 -
  // 7 = 3.
  for (int i = 0; i < 7; ++i) waves->OnAIDie(2);
  Frames(1);
  EXPECT_EQ(counter->RemainingText->text, "3 / 10");
}

TEST_F(Opening, APickupGunGivesWayOnlyWhenItsMagazineIsEmptyToo) {
  Store(0, 0, 0);
  GameConfiguration::SetIntegerKeyValue("Selected_Gun", 1);
  auto* stat = Obj("Match")->AddComponent<game::GameStat>();
  stat->weaponSelectionPanel = Obj("Weapon panel");
  // Shut beforehand, so the last check would notice a panel opened by the change of gun.
  stat->weaponSelectionPanel->SetActive(false);
  Waves(0, 3);
  auto* counter = Obj("Counter")->AddComponent<game::EnemyCounter>();
  auto* gun = Obj("Pickup Gun")->AddComponent<game::WeaponBehavior>();
  gun->haveWeapon = true;
  // The reserve is empty but four rounds are still in the magazine, so the gun must be kept.
  gun->ammo = 0;
  gun->bulletsLeft = 4;
  counter->pdrPickup_Weapon = gun;
  counter->isPickUpGun = true;
  Frames(3);
  EXPECT_TRUE(counter->isPickUpGun);
  EXPECT_TRUE(gun->haveWeapon);
  // Now both are empty, and a single frame takes the gun away and clears the pickup flag.
  gun->bulletsLeft = 0;
  Frames(1);
  EXPECT_FALSE(counter->isPickUpGun);
  EXPECT_FALSE(gun->haveWeapon);
  EXPECT_FALSE(gun->cycleSelect);
  EXPECT_FALSE(stat->weaponSelectionPanel->activeSelf()) << "the weapon panel stays shut";
}

TEST(OpeningTable, ADryPickupGunGivesWayToWeaponEightIfOwnedElseTheChosenGun) {
  for (bool ownsEight : {true, false}) {
    Scene s;
    s.Store(0, 0, 0);
    GameConfiguration::SetIntegerKeyValue("Selected_Gun", 3);  // the pickup gun is drawn
    GameConfiguration::SetIntegerKeyValue("PickupGun", 1);     // owned, or the rifle starts
    GameConfiguration::SetIntegerKeyValue("Shotgun", 1);       // the gun chosen later
    s.Waves(0, 3);
    eng::GameObject* holder = s.Obj("Weapons");
    holder->SetActive(false);
    auto* weapons = holder->AddComponent<game::PlayerWeapons>();
    // The list is indexed by weaponNumber, so nine slots are needed to reach number 8. Slots
    // without a gun stay empty, and the weapon code has to step over them.
    weapons->weaponOrder.resize(9);
    for (int n : {1, 3, 4, 8}) {
      eng::GameObject* go = s.Obj("Gun", holder);
      auto* w = go->AddComponent<game::WeaponBehavior>();
      w->weaponNumber = n;
      // Only gun 8 can be unowned; the others are held in both runs, so ownership of 8 alone
      // decides the result.
      w->haveWeapon = n != 8 || ownsEight;
      w->bulletsLeft = 5;
      weapons->weaponOrder[static_cast<size_t>(n)] = go;
    }
    // Woken after the guns are in their slots, as the starting gun is chosen from them.
    holder->SetActive(true);
    auto* counter = s.Obj("Counter")->AddComponent<game::EnemyCounter>();
    auto* gun = weapons->WeaponAt(3);
    counter->pdrPickup_Weapon = gun;
    s.Frames(20);
    // The rest means nothing unless the pickup gun is in hand first, so the test stops here if the
    // draw did not finish in those 2 s.
    ASSERT_EQ(weapons->currentWeapon, 3);
    // Changed while the game runs, so the fallback must read the stored choice at the time the gun
    // runs dry.
    GameConfiguration::SetIntegerKeyValue("Selected_Gun", 4);
    counter->isPickUpGun = true;
    gun->ammo = gun->bulletsLeft = 0;
    s.Frames(20);
    EXPECT_EQ(weapons->currentWeapon, ownsEight ? 8 : 4) << ownsEight;
  }
}

TEST(OpeningTable, TheMedicKitPulsesBelow45AndCalmsAbove) {
  // At exactly 45 the pulse keeps the state it had. It starts only below and stops only above, so
  // health resting on the limit does not make it flicker.
  struct Case {
    float hp;
    bool pulsingBefore, pulsingAfter;
  } cases[] = {{44, false, true}, {45, false, false}, {45, true, true},
               {46, true, false}, {46, false, false}, {10, true, true}};
  for (const Case& c : cases) {
    Scene s;
    s.Store(0, 0, 0);
    eng::GameObject* body = s.Obj("Player");
    // The controller is linked to the player while both sleep, so the pair is whole when it wakes.
    body->SetActive(false);
    auto* player = body->AddComponent<game::FPSPlayer>();
    auto* controller = body->AddComponent<game::CustomCharacterController>();
    controller->fpSPlayer = player;
    body->SetActive(true);
    auto* counter = s.Obj("Counter")->AddComponent<game::EnemyCounter>();
    counter->medicKitPulse = s.Obj("Pulse")->AddComponent<eng::Animator>();
    counter->medicKitImage = s.Obj("Medic kit")->AddComponent<eng::ui::Image>();
    // The scale is set as if caught in mid-pulse, so that calming has something to put back to 1.
    counter->medicKitImage->transform().setLocalScale(eng::vec3(1.3f, 1.3f, 1));
    counter->medicKitPulse->SetEnabled(c.pulsingBefore);
    s.Frames(1);
    player->hitPoints = c.hp;
    // Set again because the frame has already run the counter against the player's starting
    // health, which may have switched the pulse. The direct check below must begin from the row's
    // own state.
    counter->medicKitPulse->SetEnabled(c.pulsingBefore);
    counter->CheckPlayerHealth();
    SCOPED_TRACE(c.hp);
    EXPECT_EQ(counter->medicKitPulse->enabled(), c.pulsingAfter);
    // Colour and scale are touched on a change of state only, so rows that keep their state have
    // nothing to compare.
    if (c.pulsingBefore != c.pulsingAfter) {
      // Pulsing: a dark red under the white cross; calm: the colour it had.
      const eng::Color col = counter->medicKitImage->color;
      if (c.pulsingAfter) {
        EXPECT_TRUE(col.r > 0.5f && col.r < 0.8f && col.g < 0.1f && col.b < 0.1f);
      } else {
        EXPECT_EQ(col.g, 1);
      }
      // Starting the pulse leaves the scale at 1.3; stopping it returns the image to its normal
      // size.
      EXPECT_FLOAT_EQ(counter->medicKitImage->transform().localScale().x,
                      c.pulsingAfter ? 1.3f : 1);
    }
  }
}

}  // namespace

// ---- content checks ----

namespace {

TEST(MissionContent, CounterAndWaveManagerMustAgreeOnTheTargets) {
  Scene s;  // the game's components, registered
  eng::test::ScratchDir scratch;
  fs::path dir = scratch.path();
  fs::create_directories(dir / "scenes");
  auto write = [&](const std::string& name, const std::string& counter,
                   const std::string& targets) {
    // The stream is a temporary, closed at the end of this statement, so each file is fully
    // written before the checker opens it.
    std::ofstream(dir / "scenes" / (name + ".scene.json")) << R"({
      "format": "strikeline-scene", "version": 1, "objects": [
        {"name": "Spawn Points", "children": [{"name": "P"}]},
        {"name": "Waves", "components": [{"type": "MyNPCWaveManager",
          "env_Enem_Player_SP_Array": [{"enemies_ToBe_Killed_PerLevel": )" +
                                                                  targets + R"(,
            "spawnPoints_Parent": {"ref": "Spawn Points"}}]}]},
        {"name": "HUD Counter", "components": [{"type": "EnemyCounter", "LevelEnemies": )" +
                                                                  counter + "}]}]}";
  };
  write("Good", "[3, 4]", "[3, 4]");
  // The counter lists one level where the manager has two, so the lists disagree even though their
  // first entries match.
  write("Short", "[3]", "[3, 4]");
  // Here both lists agree, yet a target of 0 kills is refused in its own right and reported
  // against the wave manager.
  write("Zero", "[0, 4]", "[0, 4]");
  std::vector<std::string> found = game::CheckMissionContent(dir);
  // Exactly two findings: the good scene adds none and the zero scene adds one only. The test
  // stops here on another count, because both entries are read below.
  ASSERT_EQ(found.size(), 2u) << (found.empty() ? "" : found[0]);
  EXPECT_NE(found[0].find("scenes/Short.scene.json: object \"HUD Counter\": "
                          "EnemyCounter.LevelEnemies: [3] differs"),
            std::string::npos)
      << found[0];
  EXPECT_NE(found[1].find("scenes/Zero.scene.json: object \"Waves\": "
                          "enemies_ToBe_Killed_PerLevel"),
            std::string::npos)
      << found[1];
}

TEST(MissionContent, TodaysScenesPass) {
  Scene s;
  // Runs the same check over the game's real scenes. The printed difference lists each finding, so
  // a failure names the scene and the object to correct.
  EXPECT_EQ(game::CheckMissionContent(s.options.contentDir), std::vector<std::string>{});
}

}  // namespace
