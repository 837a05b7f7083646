// The kit's game rules in small levels built in code.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/audio/audio_system.hpp"
#include "engine/audio/clip.hpp"
#include "engine/input/input_system.hpp"
#include "game/player/trigger_controller.hpp"
#include "kit_fixture.hpp"

namespace kit_test {
namespace {

using game::GameConfiguration;

// No frame runs here and Begin is not called: all of these values must be in place as soon as the
// player has been activated.
TEST_F(KitWorld, AFreshStoreStartsWithAutoFireOnAndTargetAssistGreyedOut) {
  BuildLevel();
  EXPECT_TRUE(player->TurnAutoFire);
  EXPECT_FALSE(player->turnTargetAssist);
  EXPECT_TRUE(autoFireTick->activeSelf());
  EXPECT_FALSE(targetAssistButton->interactable);
  // The level starts frozen until the opening sequence lets it run.
  EXPECT_EQ(eng::Time::timeScale(), 0);
}

TEST_F(KitWorld, AutoFireGreysOutTargetAssistAndTheOtherToggleTurnsBothOff) {
  // An empty store means auto fire on. Both settings are written before the level is built so that
  // the first step starts with both off.
  GameConfiguration::SetAutoFire(0);
  GameConfiguration::SetTargetAssist(0);
  BuildLevel();
  Begin();
  struct Step {
    const char* press;
    bool autoFire, targetAssist;
    bool autoFireButtonUsable, targetAssistButtonUsable;
  };
  // Each row starts from the state the row before it left, so their order matters. Pressing target
  // assist while auto fire is on only clears auto fire; it takes the second press, with both off,
  // to turn the assist on.
  const Step steps[] = {
      {"auto fire", true, false, true, false},
      {"target assist", false, false, true, true},
      {"target assist", false, true, false, true},
      {"auto fire", false, false, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.press);
    // Wrapped in a string to compare the characters; comparing two char pointers would compare
    // addresses.
    if (std::string(s.press) == "auto fire")
      player->AutoFireToggle();
    else
      player->TargetAssistToggle();
    // One toggle has to keep the player's flags, the stored settings, the ticks, the usable
    // buttons and the mouse look in step, so every copy is checked after every press.
    EXPECT_EQ(player->TurnAutoFire, s.autoFire);
    EXPECT_EQ(player->turnTargetAssist, s.targetAssist);
    EXPECT_EQ(GameConfiguration::GetAutoFirePref(), s.autoFire ? 1 : 0);
    EXPECT_EQ(GameConfiguration::GetTargetAssist(), s.targetAssist ? 1 : 0);
    EXPECT_EQ(autoFireTick->activeSelf(), s.autoFire);
    EXPECT_EQ(targetAssistTick->activeSelf(), s.targetAssist);
    EXPECT_EQ(autoFireButton->interactable, s.autoFireButtonUsable);
    EXPECT_EQ(targetAssistButton->interactable, s.targetAssistButtonUsable);
    EXPECT_EQ(look->isAutoAiming, s.targetAssist);
    eng::Color face = autoFireButton->target()->color;
    EXPECT_EQ(face, s.autoFire ? eng::Color::green() : eng::Color::red());
  }
}

TEST_F(KitWorld, HealingAddsUpToTheMaximumAndNeverRaisesTheDead) {
  BuildLevel();
  Begin();
  struct Case {
    float hp, heal;
    bool hungryThirsty;
    float expected;
  };
  // The rows cover the cap (180 + 50 stops at 200), the limit of 1 hit point below which healing
  // does nothing, and negative amounts, which take health away: 100 - 30 is 70 with the hunger
  // flag set or not.
  const Case cases[] = {
      {180, 50, false, 200},                           // capped at the maximum of 200
      {0, 50, false, 0},                               // a dead player is not healed
      {0.5f, 50, false, 0.5f},                         // below 1 hit point is dead, too
      {100, 50, false, 150},   {100, -30, false, 70},  // through the damage rules
      {100, -30, true, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hp << " + " << c.heal);
    player->maximumHitPoints = 200;
    // Set again for every row, since the previous call changed it.
    player->hitPoints = c.hp;
    player->HealPlayer(c.heal, c.hungryThirsty);
    EXPECT_FLOAT_EQ(player->hitPoints, c.expected);
  }
}

TEST_F(KitWorld, AKillingHeadShotWithinFifteenUnitsPaysOnceAndNeverForExplosions) {
  BuildLevel();
  Begin();
  struct Case {
    const char* name;
    float distance;
    bool explosion;
    bool headShot;
  };
  // Each row changes one thing from the first: the distance passes the limit of 15, or the hit is
  // marked as an explosion. The soldier dies in all three; only the reward differs.
  const Case cases[] = {
      {"from 14 units", 14, false, true},
      {"from 16 units", 16, false, false},
      {"by an explosion", 14, true, false},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows stand at x = 5, 10 and 15, so a new soldier does not overlap the dead ones.
    Soldier s = MakeSoldier(c.name, 2, {x += 5, 0, 30});
    stat->headShotImage->SetActive(false);
    // Cash and the counter carry over from row to row, so the checks below compare differences
    // with these starting values.
    int cash = Cash(), shots = counter->HeadSHotCOunter;
    // The distance is measured from this point, not from the player: he stands at the origin,
    // about 30 units away, and the first row still pays. For 14 units the shot starts at z = 16.
    vec3 from = s.head->transform().position() - vec3(0, 0, c.distance);
    s.head->ApplyDamage(200, {0, 0, 1}, from, &rifle->transform(), true, c.explosion);
    EXPECT_TRUE(s.body->isDead);
    EXPECT_EQ(Cash() - cash, c.headShot ? 50 : 0);
    EXPECT_EQ(counter->HeadSHotCOunter - shots, c.headShot ? 1 : 0);
    EXPECT_EQ(stat->headShotImage->activeSelf(), c.headShot);
    EXPECT_EQ(s.head->headShotState, c.headShot);

    if (c.headShot) {
      // The same zone, its soldier brought back, killed again: no second payout.
      s.body->isDead = false;
      // Only the soldier is restored. The zone keeps the headShotState set by the first kill, and
      // the second one must then pay nothing.
      s.body->hitPoints = 100;
      stat->headShotImage->SetActive(false);
      s.head->ApplyDamage(200, {0, 0, 1}, from, &rifle->transform(), true, false);
      EXPECT_TRUE(s.body->isDead);
      EXPECT_EQ(Cash() - cash, 50);
      EXPECT_EQ(counter->HeadSHotCOunter - shots, 1);
      EXPECT_FALSE(stat->headShotImage->activeSelf());
    }
  }
}

TEST_F(KitWorld, AZoneWithoutItsSoldierIgnoresTheHit) {
  BuildLevel();
  Begin();
  Soldier s = MakeSoldier("Enemy", 2, {0, 0, 20});
  // Cuts the zone's link to its AI only; the soldier and his health component stay, so a hit that
  // still got through would show in his hit points.
  s.head->AIComponent.reset();
  // 500 would kill many times over, and the attacker is null as well. The call must return without
  // touching health or cash.
  s.head->ApplyDamage(500, {0, 0, 1}, {0, 1.6f, 10}, nullptr, true, false);
  EXPECT_FLOAT_EQ(s.body->hitPoints, 100);
  EXPECT_EQ(Cash(), 0);
}

TEST_F(KitWorld, OneColliderWithBodyAndZoneIsDamagedOnce) {
  BuildLevel();
  Begin();
  Soldier s = MakeSoldier("Enemy", 2, {0, 0, 10});
  // The torso zone carries the soldier's health too.
  auto* both = s.torso->gameObject()->AddComponent<game::CharacterDamage>();
  both->AIComponent = s.ai;
  s.ai->CharacterDamageComponent = both;
  s.torso->damageMultiplier = 1;
  // A small amount makes a double hit visible: one hit leaves 100 - 30 = 70, two would leave 40.
  // The usual 200 would kill either way.
  rifle->damage = 30;
  phys->SyncTransforms();
  eng::RaycastHit hit;
  // Uses the rifle's own mask, so the ray meets what a bullet would. It runs at the height of the
  // torso's centre and enters the sphere of radius 0.45 at z = 9.55.
  ASSERT_TRUE(eng::Physics::Raycast({0, 0.9f, 0}, {0, 0, 1}, hit, 50, rifle->bulletMask));
  // Stops the test if something else was hit, as the damage check below would then say nothing
  // about the doubled components.
  ASSERT_EQ(hit.gameObject(), s.torso->gameObject());
  rifle->HitObject(hit, {0, 0, 1}, false);
  EXPECT_FLOAT_EQ(both->hitPoints, 70);
}

TEST_F(KitWorld, AutoFireShootsOnlyALivingEnemyUnderTheCrosshair) {
  GameConfiguration::SetAutoFire(1);
  BuildLevel();
  Begin();
  struct Case {
    const char* name;
    int faction;
    bool fires;
  };
  // The friend comes first: he must take the red reticle away and leave the magazine untouched.
  // The enemy then has to bring it back and draw fire with no button pressed.
  const Case cases[] = {{"friend", 1, false}, {"enemy", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Soldier s = MakeSoldier(c.name, c.faction, {0, 0, 10});
    crosshair->sprite = player->aimingReticle2;  // left red by an earlier target
    int rounds = rifle->bulletsLeft;
    RunSeconds(1.5f);  // past the switching window of the first draw
    EXPECT_FALSE(player->CrosshairFlag);
    EXPECT_EQ(crosshair->sprite, c.fires ? player->aimingReticle2 : player->aimingReticle);
    // Only a drop is checked, not a number of rounds, because that depends on the rate of fire and
    // on when the draw ended.
    EXPECT_EQ(rifle->bulletsLeft < rounds, c.fires);
    EXPECT_EQ(s.body->isDead, c.fires);
    // Clears the line of sight for the next row; the frames after it let the removal take effect.
    world.Destroy(s.root);
    Run(2);
  }
  // Nothing living under it any more: the wall-or-nothing rule keeps the last reticle,
  // and a wall behind gives the normal one back.
  GameObject* wall = world.CreateObject("Wall");
  wall->transform().setPosition({0, 0, 20});
  // The wall covers x and y from -5 to 5 and its near face is at z = 19.5, so the view line at
  // height 0.9 meets it.
  wall->AddComponent<eng::BoxCollider>()->size = {10, 10, 1};
  Run(3);
  EXPECT_TRUE(player->CrosshairFlag);
  EXPECT_EQ(crosshair->sprite, player->aimingReticle);
}

TEST_F(KitWorld, ADeadEnemyReportsItsBoundFactionAndTheLastOneEndsTheMissionEvenAsARagDoll) {
  BuildLevel();
  game::EnvironmentLogic layout;
  // The quota of kills for the level. It is filled in before Begin because the wave manager takes
  // its total from it while starting, as the assertion after Begin confirms.
  layout.enemies_ToBe_Killed_PerLevel = {1};
  waves->env_Enem_Player_SP_Array = {layout};
  Begin();
  ASSERT_EQ(waves->totalEnemies_To_Be_Killed, 1);
  // Binds the death event as scene data would: by object, component name and method name, with the
  // faction as argument. The bound number is what tells the wave manager whose side the dead
  // soldier was on.
  auto bindDeath = [](Soldier& s, int faction) {
    eng::Binding b;
    b.target = s.root;
    b.component = "CharacterDamage";
    b.method = "AiDie";
    b.arg = faction;
    b.hasArg = true;
    s.body->onDie.bindings.push_back(b);
    // Several body parts and no replacement: the rag-doll death.
    s.body->bodyParts = {s.head->gameObject(), s.torso->gameObject()};
  };
  Soldier mate = MakeSoldier("Mate", 1, {-3, 0, 10});
  bindDeath(mate, 1);
  Soldier enemy = MakeSoldier("Enemy", 2, {3, 0, 10});
  bindDeath(enemy, 2);
  // One frame for the soldiers to start and enter the registry. They were made after Begin, so its
  // frames did not cover them.
  Run();
  ASSERT_EQ(registry->Npcs.size(), 2u);  // both registered when they started

  // The team mate dies first, while the quota is still 1. If his death counted, the mission would
  // end here and the enemy's death would prove nothing.
  mate.body->ApplyDamage(500, {0, 0, 1}, {}, nullptr, false, false, nullptr, 0, false);
  EXPECT_EQ(waves->totalEnemies_To_Be_Killed, 1);  // a team mate is no enemy
  EXPECT_FALSE(waves->isFlagCaptured);

  enemy.body->ApplyDamage(500, {0, 0, 1}, {}, &rifle->transform(), true, false, nullptr, 0, false);
  EXPECT_EQ(waves->totalEnemies_To_Be_Killed, 0);
  EXPECT_TRUE(waves->isFlagCaptured);
  EXPECT_TRUE(stat->isGameComplete);
  EXPECT_TRUE(registry->isEnemyDead);
  // Exactly 1: the team mate's death gave no point and the enemy's was counted once.
  EXPECT_EQ(game::GameStat::playerPoints, 1);
  const auto& events = eng::Analytics::events();
  EXPECT_NE(std::find(events.begin(), events.end(), "Single_Mode_Completed_Env_0_Level_0"),
            events.end());
}

TEST_F(KitWorld, TeamModeBringsTheDeadPlayerBackAfterThreeSecondsWithThirtyHitPoints) {
  // The mode has to be stored before the level is built.
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MODE, 1);
  BuildLevel();
  GameObject* spawn = world.CreateObject("Spawns");
  GameObject* point = world.CreateObject("P0", &spawn->transform());
  // Well away from the origin, so that x = 12 later on can only come from the respawn and not from
  // a player who stayed where he fell.
  point->transform().setPosition({12, 0, 4});
  game::EnvironmentLogic layout;
  layout.spawnPoints_Parent = spawn;
  waves->env_Enem_Player_SP_Array = {layout};
  Begin();
  // Zeroed again after the starting frames, so the 1 checked below belongs to this death alone.
  game::GameStat::oponentsPoints = 0;
  GameObject* shooter = world.CreateObject("Enemy 1");
  shooter->AddComponent<game::CustomAIController>()->playerName = "Viper";
  // A maximum other than 30 shows that the respawn gives a fixed amount and does not refill to the
  // maximum. The hit of 45 is more than the 40 he has.
  player->maximumHitPoints = 40;
  player->hitPoints = 40;

  player->ApplyDamage(45, &shooter->transform(), false);
  EXPECT_TRUE(player->IsDead());
  EXPECT_EQ(stat->killer, "Viper");
  EXPECT_EQ(stat->killed, "Player 006");
  EXPECT_FALSE(look->enabled());
  // Checked on both sides of the delay: still dead at 2.9 s, back at 3.1 s.
  RunSeconds(2.9f);
  EXPECT_TRUE(player->IsDead());
  RunSeconds(0.2f);
  EXPECT_FLOAT_EQ(player->hitPoints, 30);
  EXPECT_EQ(game::GameStat::oponentsPoints, 1);
  EXPECT_TRUE(look->enabled());
  EXPECT_NEAR(player->transform().position().x, 12, 1e-3);
  // The flag is still down just after the respawn and is up again by 5.2 s after the death, so
  // re-arming is a later step of its own.
  EXPECT_FALSE(player->FailFlag);
  RunSeconds(2.1f);
  EXPECT_TRUE(player->FailFlag);  // armed again for the next death
}

TEST_F(KitWorld, AMedicalKitDrawsTheInjectorAndTheGunComesBackAfterwards) {
  // Exactly one kit in stock, so that a count of 0 at the end shows one was used up.
  GameConfiguration::SetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, 1);
  BuildLevel();
  GameObject* syringe = world.CreateObject("Injector", &weapons->transform());
  auto* injector = syringe->AddComponent<game::WeaponBehavior>();
  injector->weaponNumber = 12;
  injector->unarmed = true;
  injector->haveWeapon = true;
  injector->cycleSelect = false;
  // Slots 0 to 12 are needed because the injector's number is 12. The new slots between the two
  // weapons are null, and switching has to cope with them.
  weapons->weaponOrder.resize(13);
  weapons->weaponOrder[12] = syringe;
  auto* kits = player->gameObject()->AddComponent<game::CustomCharacterController>();
  kits->fpSPlayer = player;
  Begin();
  RunSeconds(2.5f);  // past the level's first seconds, where switches skip their pause
  ASSERT_EQ(weapons->currentWeapon, 1);
  player->maximumHitPoints = 200;
  player->hitPoints = 50;

  // The times below run from this call: the injector is out at 0.5 s, the switch has ended by 1.0
  // s, the health is full by 2.1 s and the rifle is back by 3.3 s.
  kits->RefillPlayerHealth();
  EXPECT_TRUE(input->injectHold);
  RunSeconds(0.5f);
  EXPECT_FALSE(input->injectHold);
  EXPECT_EQ(weapons->currentWeapon, 12);
  EXPECT_TRUE(syringe->activeSelf());
  EXPECT_FALSE(rifle->gameObject()->activeSelf());
  EXPECT_TRUE(weapons->switching);  // 0.87 s from the start of the switch
  RunSeconds(0.5f);
  EXPECT_FALSE(weapons->switching);
  RunSeconds(1.1f);
  // A kit fills the player up and never lowers his maximum.
  EXPECT_FLOAT_EQ(player->hitPoints, 200);
  EXPECT_FLOAT_EQ(player->maximumHitPoints, 200);
  EXPECT_EQ(GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MEDIKIT, -1), 0);
  RunSeconds(1.2f);
  EXPECT_EQ(weapons->currentWeapon, 1);
  EXPECT_TRUE(rifle->gameObject()->activeSelf());
}

TEST_F(KitWorld, ATapTogglesTheSightsAndALongHoldAimsOnlyWhileHeld) {
  // Added before the level so that input is there when the player starts. The test then presses
  // the button through it and goes the same way as a real press.
  auto* keys = world.AddSystem(std::make_unique<eng::input::InputSystem>(world));
  BuildLevel();
  Begin();
  struct Step {
    const char* what;
    float held;
    bool zoomedAfter;
  };
  // The zoom carries over from row to row: the first tap turns it on, the second off, so the long
  // hold starts from off and has to end there.
  const Step steps[] = {
      {"a tap aims", 0.2f, true},
      {"the next tap stops", 0.2f, false},
      {"a long hold aims only while held", 0.6f, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    keys->SetVirtualButton("Zoom", 1, true);
    RunSeconds(st.held);
    // Splits the test's own rows, 0.2 s against 0.6 s. For a tap, only the state after the release
    // counts.
    if (st.held > 0.4f) {
      EXPECT_TRUE(player->zoomed);
    }
    keys->SetVirtualButton("Zoom", 1, false);
    // The release is seen by a later frame, not by the call itself, so the result is read after
    // two of them.
    Run(2);
    EXPECT_EQ(player->zoomed, st.zoomedAfter);
  }
}

TEST_F(KitWorld, OutsideTeamModeADeathBelowOneHitPointFailsTheMatchOnce) {
  BuildLevel();
  Begin();
  player->maximumHitPoints = 200;
  player->hitPoints = 10;
  // 10 - 9 leaves exactly 1, which still counts as alive. The next hit leaves 0.5, which is above
  // zero but already dead.
  player->ApplyDamage(9, nullptr, false);  // one hit point left: still standing
  Run();
  EXPECT_FALSE(player->IsDead());
  EXPECT_EQ(stat->FailDueTo, "");
  player->ApplyDamage(0.5f, nullptr, false);
  Run();
  EXPECT_TRUE(player->IsDead());
  EXPECT_EQ(stat->FailDueTo, "health");
  EXPECT_FALSE(player->FailFlag);
  // Emptied so that a second failure would show: if the dead player's hit or the passing time
  // reported again, the text would be back.
  stat->FailDueTo.clear();
  player->ApplyDamage(20, nullptr, false);  // the dead take no more hits
  // Longer than the three seconds after which team mode brings a player back.
  RunSeconds(4);
  EXPECT_EQ(stat->FailDueTo, "");
  EXPECT_TRUE(player->IsDead());  // no respawn outside team mode
}

TEST_F(KitWorld, APoolHandsOutItsObjectsStrictlyInTurn) {
  const char* src = std::getenv("STRIKELINE_SOURCE_DIR");
  // Stops here when the variable is not set, since a path cannot be built from a null pointer.
  ASSERT_NE(src, nullptr);
  eng::audio::AudioOptions options;
  options.contentDir = (std::filesystem::path(src) / "content").string();
  auto* audio = world.AddSystem(std::make_unique<eng::audio::AudioSystem>(world, options));
  GameObject* sound = world.CreateObject("Sound");
  auto* source = sound->AddComponent<eng::AudioSource>();
  source->playOnAwake = false;
  sound->AddComponent<game::TempAudioTimer>();
  sound->SetActive(false);
  GameObject* poolObj = world.CreateObject("Pool");
  // The pool is kept inactive until its registry is filled, because it makes its objects when it
  // wakes. Activated with an empty list it would have nothing to copy.
  poolObj->SetActive(false);
  auto* pool = poolObj->AddComponent<game::OrvObjectPool>();
  game::PoolEntry entry;
  entry.prefab = sound;
  entry.poolSize = 5;
  pool->objRegistry = {entry};
  poolObj->SetActive(true);
  const auto& objs = pool->objRegistry[0].pooledObjs;
  ASSERT_EQ(objs.size(), 5u);

  // Seven requests to five objects show the wrap: after object 4 comes object 0 again, although it
  // was never handed back and is still active.
  const int expected[] = {0, 1, 2, 3, 4, 0, 1};
  for (int i = 0; i < 7; ++i) {
    GameObject* got = pool->SpawnPooledObj(0, {float(i), 0, 0}, eng::math::Identity());
    ASSERT_EQ(got, objs[size_t(expected[i])].get()) << "hand-out " << i;
    EXPECT_TRUE(got->activeSelf());
    EXPECT_FLOAT_EQ(got->transform().position().x, float(i));
    if (i == 1) pool->RecyclePooledObj(0, got);  // handing back changes nothing of the turn
  }
  // The registry has a single entry, so index 1 is out of range and must give null.
  EXPECT_EQ(pool->SpawnPooledObj(1, {}, eng::math::Identity()), nullptr);

  // The positional one-shot sound takes the next one and puts it away when the clip ends.
  eng::AudioSource* played =
      game::PlayAudioAtPos::PlayClipAt("headshot", {1, 2, 3}, 0.6f, 0, 1, 1, 500);
  ASSERT_NE(played, nullptr);
  // The seven requests above ended with object 1, so the next in turn is object 2.
  EXPECT_EQ(played->gameObject(), objs[2].get());
  EXPECT_EQ(played->clip, "headshot");
  EXPECT_FLOAT_EQ(played->volume, 0.6f);
  EXPECT_FLOAT_EQ(played->maxDistance, 500);
  ASSERT_FALSE(audio->history().empty());
  EXPECT_EQ(audio->history().back().clip, "headshot");
  const eng::AudioClip* clip = eng::AudioClip::Find("headshot");
  ASSERT_NE(clip, nullptr);
  // Checked just before and just after the clip's end, so the object is neither put away early nor
  // left active.
  RunSeconds(clip->length() - 0.1f);
  EXPECT_TRUE(objs[2]->activeSelf());
  RunSeconds(0.2f);
  EXPECT_FALSE(objs[2]->activeSelf());
}

}  // namespace
}  // namespace kit_test
