// Soldiers' brains on a small level: target choice by faction and stance, hearing and the
// behind rule, bursts, sight and shots against walls, zone hits, the damage reaction,
// random spawning and a soldier placed off the navigation mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/nav/nav_agent.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/platform/random.hpp"
#include "game/kit/damage_indicator.hpp"
#include "tests/game/kit/kit_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace kit_test {
namespace {

using game::AI;
using game::NPCAttack;

// Pointers to the parts of one soldier, filled in by NpcWorld::Soldier. They do not keep anything
// alive: once a test has called world.Destroy on the root, it must not use the rest of the struct.
struct Npc {
  GameObject* root = nullptr;
  AI* ai = nullptr;
  NPCAttack* attack = nullptr;
  game::CharacterDamage* body = nullptr;
  // Sits on a child object with the soldier's only collider, so a shot reaches the body's hit
  // points through this zone.
  game::LocationDamage* zone = nullptr;
};

// Builds the floor, the player and the soldiers for the tests below. The order matters: Level()
// first, then any Obstacle, then Build(), and only then live soldiers, because their routines need
// a finished mesh. Tests with non-live soldiers skip Build() and call perception or shooting
// directly.
class NpcWorld : public KitWorld {
 protected:
  eng::test::ScratchDir data;
  eng::NavSystem* nav = nullptr;
  game::FPSRigidBodyWalker* walker = nullptr;

  // The scratch directory is a member, so it already exists when the navigation system receives
  // its path here.
  NpcWorld() {
    nav = world.AddSystem(std::make_unique<eng::NavSystem>(world, data.path().string()));
  }

  // The level on a 60 x 60 floor, past its frozen start, the player standing at the origin.
  void Level() {
    // One unit thick and centred at -0.5, so the top lies at y = 0, where the soldiers' roots are
    // placed. It reaches 30 units from the origin along X and Z.
    Box("Floor", {0, -0.5f, 0}, {60, 1, 60}, true);
    BuildLevel();
    walker = player->GetComponent<game::FPSRigidBodyWalker>();
    PlacePlayer({0, 1, 0});
    Begin();
    player->TurnAutoFire = false;  // its shots would be heard and kill the soldiers
    // A shot time far in the past counts as no recent shot, so soldiers do not hear the rifle
    // until a test sets a fresh time.
    rifle->shootStartTime = -16;
  }
  void PlacePlayer(vec3 at) {
    player->transform().setPosition(at);
    // Moves the collider along with the transform at once, so rays cast before the next frame meet
    // the player at the new place.
    phys->SyncTransforms();
  }
  GameObject* Box(const std::string& name, vec3 centre, vec3 size, bool walkable = false) {
    GameObject* go = world.CreateObject(name);
    go->transform().setPosition(centre);
    go->AddComponent<eng::BoxCollider>()->size = size;
    // Other boxes get no navigation component at all: they stop rays, but they are not marked for
    // the mesh. Obstacle() is the variant that marks its box as not walkable.
    if (walkable) go->AddComponent<eng::NavMeshStatic>()->walkable = true;
    return go;
  }
  // A wall the navigation mesh is cut around.
  GameObject* Obstacle(const std::string& name, vec3 centre, vec3 size) {
    // Has to be called before Build(), because a mesh that is already built does not know of a
    // wall added later.
    GameObject* go = Box(name, centre, size);
    go->AddComponent<eng::NavMeshStatic>()->walkable = false;
    phys->SyncTransforms();
    return go;
  }
  // A soldier facing `facing` (yaw degrees). `live`: its routines run (it needs the mesh);
  // otherwise it only perceives and shoots when told, already past its blind second.
  Npc Soldier(const std::string& name, int faction, vec3 at, float facing, bool live) {
    Npc n;
    n.root = world.CreateObject(name);
    // The object stays inactive while it is put together, so that it is first enabled with its
    // faction, references and zone already in place.
    n.root->SetActive(false);
    n.root->layer = 13;
    n.root->transform().setPosition(at);
    n.root->transform().setRotation(eng::math::Euler(0, facing, 0));
    auto* agent = n.root->AddComponent<eng::NavMeshAgent>();
    agent->radius = 0.4f;
    agent->SetEnabled(false);
    n.ai = n.root->AddComponent<AI>();
    n.ai->factionNum = faction;
    n.ai->standWatch = true;
    n.ai->eyeHeight = 1.6f;
    n.ai->shotDuration = 0.5f;
    // This flag is the only difference between a live soldier and one that the test drives by
    // hand.
    n.ai->spawned = !live;
    n.attack = n.root->AddComponent<NPCAttack>();
    n.attack->burstShots = 3;
    // The extra shots are drawn below this number: with 3 fixed shots and 0 to 2 extra ones a
    // burst has 3 to 5, which the burst test checks.
    n.attack->randomShots = 3;
    // Without spread a shot goes exactly to the remembered point, so one shot is enough for a test
    // to decide hit or miss.
    n.attack->inaccuracy = 0;
    n.body = n.root->AddComponent<game::CharacterDamage>();
    n.body->AIComponent = n.ai;
    n.ai->CharacterDamageComponent = n.body;
    n.ai->NPCAttackComponent = n.attack;
    GameObject* z = world.CreateObject(name + " Body", &n.root->transform());
    z->layer = 13;
    // Half of the 1.8 height, so the capsule reaches from the feet at 0 up to 1.8.
    z->transform().setLocalPosition({0, 0.9f, 0});
    z->AddComponent<eng::CapsuleCollider>()->height = 1.8f;
    n.zone = z->AddComponent<game::LocationDamage>();
    n.zone->AIComponent = n.ai;
    n.zone->damageMultiplier = 3;  // a player's multiplier; NPC shots pass damage unscaled
    n.root->SetActive(true);
    // Written after the activation, so this value stands whatever enabling the soldier sets.
    n.ai->spawnTime = -16;
    phys->SyncTransforms();
    return n;
  }
  // Gives the soldier the player as target and a remembered point at his eye height, without any
  // perception. Tests that want a body shot overwrite the point afterwards with the player's plain
  // position.
  void AimAtPlayer(Npc& n) {
    n.ai->target = player->gameObject();
    n.ai->targetEyeHeight = n.ai->PlayerEyeHeight();
    n.ai->lastVisibleTargetPosition =
        player->transform().position() + vec3(0, n.ai->targetEyeHeight, 0);
  }
  // A failed ASSERT returns only from this helper: the test is marked as failed, but its body
  // carries on after the call.
  void Build() { ASSERT_TRUE(nav->BuildNow()); }
};

// Asks the registry directly with a range of 30, one fresh soldier per case. The pairs on either
// side of a limit pin the shorter reach for low stances: crouched 13 fails and 11 passes, prone
// 9.5 fails and 8.5 passes. Faction 1 picks the player only once he has attacked it.
TEST_F(NpcWorld, TargetChoiceFollowsFactionStanceAndReach) {
  Level();
  struct Case {
    const char* what;
    int faction;
    bool attacked;
    const char* stance;
    float distance;
    bool picksPlayer;
  } cases[] = {
      {"enemy, standing at 13", 2, false, "standing", 13, true},
      {"enemy, crouched at 13 (reach 12)", 2, false, "crouched", 13, false},
      {"enemy, crouched at 11", 2, false, "crouched", 11, true},
      {"enemy, prone at 9.5 (reach 9)", 2, false, "prone", 9.5f, false},
      {"enemy, prone at 8.5", 2, false, "prone", 8.5f, true},
      {"enemy, standing beyond reach", 2, false, "standing", 31, false},
      {"hostile to all, standing at 13", 3, false, "standing", 13, true},
      {"team mate, standing at 5", 1, false, "standing", 5, false},
      {"team mate the player shot", 1, true, "standing", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Npc n = Soldier(c.what, c.faction, {0, 0, c.distance}, 180, false);
    n.ai->playerAttacked = c.attacked;
    walker->crouched = std::string(c.stance) == "crouched";
    walker->prone = std::string(c.stance) == "prone";
    registry->FindClosestTarget(n.root, n.ai, n.root->transform().position(), 30, c.faction);
    EXPECT_EQ(n.ai->target.get() == player->gameObject(), c.picksPlayer);
    // Destroyed and followed by one frame, so that this soldier is gone before the next case makes
    // its own.
    world.Destroy(n.root);
    Run();
  }
  walker->crouched = walker->prone = false;
}

// From the origin the friend at 2 is nearest but shares the faction, so the team mate at 6 must
// win over the rogue at 9 and the other team mate at 12.
TEST_F(NpcWorld, TargetChoiceTakesTheNearestHostileSoldier) {
  Level();
  PlacePlayer({0, 1, -100});  // out of reach: soldiers only
  Npc me = Soldier("Me", 2, {0, 0, 0}, 0, false);
  Npc friendNear = Soldier("Friend", 2, {0, 0, 2}, 0, false);
  Npc teamFar = Soldier("Team far", 1, {0, 0, 12}, 0, false);
  Npc teamNear = Soldier("Team near", 1, {0, 0, 6}, 0, false);
  Npc rogue = Soldier("Rogue", 3, {0, 0, 9}, 0, false);
  // No frame runs between making the soldiers and asking for a target, so the test enters them in
  // the registry itself.
  for (Npc* n : {&me, &friendNear, &teamFar, &teamNear, &rogue}) registry->RegisterNPC(n->ai);
  registry->FindClosestTarget(me.root, me.ai, vec3(0), 30, 2);
  EXPECT_EQ(me.ai->TargetAIComponent.get(), teamNear.ai);
  // A team mate's nearest hostile: the one of faction 3 beats the enemy farther away.
  registry->FindClosestTarget(teamFar.root, teamFar.ai, teamFar.root->transform().position(), 30,
                              1);
  // Seen from z = 12, the rogue is 3 away and the nearest enemy, at z = 2, is 10 away. The team
  // mate 6 away is passed over.
  EXPECT_EQ(teamFar.ai->TargetAIComponent.get(), rogue.ai);
}

// Calls CanSeeTarget once per case and reads the flags it leaves. Hearing is tested with sight
// ruled out, then the behind rule with nothing in the way.
TEST_F(NpcWorld, AShotIsHeardUnlessSilencedAndAWalkerBehindIsUnseen) {
  Level();
  struct Case {
    const char* what;
    float distance;
    bool silenced;
    bool fired;
    bool heard;
  } hearing[] = {
      {"a shot at 20", 20, false, true, true},
      {"a silenced shot at 20", 20, true, true, false},
      {"a shot beyond hearing", 30.5f, false, true, false},
      {"no shot", 20, false, false, false},
  };
  for (const Case& c : hearing) {
    SCOPED_TRACE(c.what);
    // Facing away, behind a wall: only hearing can find the player.
    Npc n = Soldier(c.what, 2, {0, 0, c.distance}, 0, false);
    GameObject* wall = Box("Wall", {0, 1.5f, c.distance / 2}, {4, 3, 0.5f});
    rifle->silentShots = c.silenced;
    // Half a second ago is recent enough to be heard. The time is taken anew for each case because
    // the clock moves on between them.
    rifle->shootStartTime = c.fired ? eng::Time::time() - 0.5f : -16;
    n.ai->CanSeeTarget();
    EXPECT_EQ(n.ai->heardPlayer, c.heard);
    EXPECT_FALSE(n.ai->targetVisible);
    world.Destroy(n.root);
    world.Destroy(wall);
    Run();
  }
  rifle->shootStartTime = -16;
  rifle->silentShots = false;
  // The soldier has the player as target only 4 units behind its back. Walking, he stays unseen
  // and is flagged as behind; sprinting gives him away and clears that flag.
  for (bool sprinting : {false, true}) {
    SCOPED_TRACE(sprinting ? "sprinting behind" : "walking behind");
    Npc n = Soldier("Back turned", 2, {0, 0, 4}, 0, false);  // faces +Z, the player at -Z
    AimAtPlayer(n);
    walker->sprintActive = sprinting;
    n.ai->CanSeeTarget();
    EXPECT_EQ(n.ai->targetVisible, sprinting);
    EXPECT_EQ(n.ai->playerIsBehind, !sprinting);
    world.Destroy(n.root);
    Run();
  }
  walker->sprintActive = false;
}

// Runs 24 bursts frame by frame and notes the time at which the static shot counter moves, then
// checks the number of shots and the gaps between them.
TEST_F(NpcWorld, ABurstFiresThreeToFiveShotsAFireRateApart) {
  Level();
  player->invulnerable = true;
  Npc n = Soldier("Shooter", 2, {0, 0, 8}, 180, false);
  AimAtPlayer(n);
  std::set<int> sizes;
  for (int burst = 0; burst < 24; ++burst) {
    std::vector<float> times;
    int before = NPCAttack::totalShots;
    n.attack->Fire();
    // The limit of 60 frames ends the loop if a burst never finishes. The done flag is ignored on
    // the first pass, before a frame has run since Fire().
    for (int f = 0; f < 60 && !(n.attack->doneShooting && f > 0); ++f) {
      // Compared before the frame is run, so a shot made inside Fire() itself is recorded too.
      if (NPCAttack::totalShots != before) times.push_back(eng::Time::time());
      before = NPCAttack::totalShots;
      Run();
    }
    ASSERT_TRUE(n.attack->doneShooting);
    int shots = static_cast<int>(times.size());
    EXPECT_GE(shots, 3);
    EXPECT_LE(shots, 5);
    sizes.insert(shots);
    for (size_t i = 1; i < times.size(); ++i) {
      EXPECT_GE(times[i] - times[i - 1], n.attack->fireRate - 1e-4f);
      // A shot can only fall on a frame, so a gap may be longer than the fire rate by up to one
      // frame of 1/60 second, but never shorter.
      EXPECT_LE(times[i] - times[i - 1], n.attack->fireRate + 1.0f / 60 + 1e-4f);
    }
    RunSeconds(0.2f);
  }
  EXPECT_GT(sizes.size(), 1u) << "the random extra shots never varied";
}

// The soldier has a target in the open, so only the finished match holds it back. The routine must
// still end with attackFinished set, or the soldier would count as attacking for good.
TEST_F(NpcWorld, NoBurstStartsOnceTheMatchIsOver) {
  Level();
  Npc n = Soldier("Shooter", 2, {0, 0, 8}, 180, false);
  AimAtPlayer(n);
  stat->isGameComplete = true;
  int before = NPCAttack::totalShots;
  n.ai->StartCoroutine(n.ai->Shoot(), "Shoot");
  RunSeconds(1);
  EXPECT_EQ(NPCAttack::totalShots, before);
  EXPECT_TRUE(n.ai->attackFinished);
}

TEST_F(NpcWorld, CloseShotsHitTheRememberedPointExactly) {
  Level();
  Npc n = Soldier("Close", 2, {0, 0, 1.8f}, 180, false);
  n.attack->inaccuracy = 5;  // would miss nearly always, if it applied
  AimAtPlayer(n);
  // Enough to survive ten shots, yet still small enough for a float to register the loss: near one
  // million its steps are 0.0625.
  player->hitPoints = 1e6f;
  float hp = player->hitPoints;
  for (int i = 0; i < 10; ++i) n.attack->FireOneShot();
  // The counter is static and compared with an exact 10, so it has to stand at 0 when the test
  // starts.
  EXPECT_EQ(NPCAttack::hitsOnPlayer, 10);
  EXPECT_LT(player->hitPoints, hp);
}

// Shoots the player once from each of four sides and compares the arc's bearing with the side,
// then follows the fading: about half strength after 0.5 seconds, nothing after 1.1.
TEST_F(NpcWorld, AHitOnThePlayerPointsTheIndicatorAtTheShooterAndItFades) {
  Level();
  player->hitPoints = 1e6f;
  rig->transform().setRotation(eng::math::Identity());  // the view looks along +Z
  struct Case {
    const char* where;
    vec3 at;
    float bearing;
  } cases[] = {
      {"ahead", {0, 0, 8}, 0},
      {"right", {8, 0, 0}, 90},
      {"left", {-8, 0, 0}, -90},
      {"behind", {0, 0, -8}, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Npc n = Soldier(c.where, 2, c.at, 0, false);
    AimAtPlayer(n);
    n.ai->lastVisibleTargetPosition = player->transform().position();
    n.attack->FireOneShot();
    game::DamageIndicator* d = game::DamageIndicator::Find();
    ASSERT_NE(d, nullptr);
    EXPECT_GT(d->Strength(), 0.95f);
    // Compared without the sign because straight behind may come out as 180 or -180. The sign is
    // checked separately for left and right, where it tells the sides apart.
    EXPECT_NEAR(std::abs(d->Bearing()), std::abs(c.bearing), 3);
    if (c.bearing != 0 && c.bearing != 180) {
      EXPECT_GT(d->Bearing() * c.bearing, 0);
    }
    RunSeconds(0.5f);
    EXPECT_GT(d->Strength(), 0.3f);
    EXPECT_LT(d->Strength(), 0.7f);
    RunSeconds(0.6f);
    EXPECT_EQ(d->Strength(), 0);
    world.Destroy(n.root);
    Run();
  }
  // A hit just before the game stops still fades: the arc is not left over a result panel.
  Npc n = Soldier("Last", 2, {0, 0, 8}, 0, false);
  AimAtPlayer(n);
  n.attack->FireOneShot();
  // With the time scale at 0 game time stands still, so the arc can only fade if it runs on
  // unscaled time.
  eng::Time::setTimeScale(0);
  RunSeconds(1.1f);
  EXPECT_EQ(game::DamageIndicator::Find()->Strength(), 0);
  // The scale is global state, and leaving it at 0 would freeze the tests that run after this one.
  eng::Time::setTimeScale(1);
}

// The second wall stands 2 units beyond the player on the same line, so a ray that ran on past him
// would meet it. It must not count as an obstacle to sight or to the shot.
TEST_F(NpcWorld, AWallBlocksSightAndShotsAColliderBehindThePlayerDoesNot) {
  Level();
  struct Case {
    const char* what;
    float wallZ;  // the player stands at 0, the soldier at 10
    bool seen;
  } cases[] = {
      {"wall between", 5, false},
      {"wall behind the player", -2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Made before the soldier because Soldier() ends with SyncTransforms, which brings the wall
    // into the physics world too.
    GameObject* wall = Box("Wall", {0, 1.5f, c.wallZ}, {6, 3, 0.5f});
    Npc n = Soldier("Watcher", 2, {0, 0, 10}, 180, false);
    AimAtPlayer(n);
    n.ai->CanSeeTarget();
    EXPECT_EQ(n.ai->targetVisible, c.seen);
    // Aimed at the chest: the shot raises a standing player's point by his eye height.
    n.ai->lastVisibleTargetPosition = player->transform().position();
    float hp = player->hitPoints;
    n.attack->FireOneShot();
    EXPECT_EQ(player->hitPoints < hp, c.seen)
        << "hp " << hp << " hit " << (n.attack->hitObject ? n.attack->hitObject->name : "none");
    world.Destroy(wall);
    world.Destroy(n.root);
    Run();
  }
}

// The zone carries a multiplier of 3, so a scaled shot would cost three times damageAmt and a
// doubled one twice. Only the plain amount passes.
TEST_F(NpcWorld, AZoneShotDamagesOnceUnscaledAndTurnsTheVictim) {
  Level();
  PlacePlayer({0, 1, -60});
  Npc shooter = Soldier("Team", 1, {0, 0, 0}, 0, false);
  Npc victim = Soldier("Enemy", 2, {0, 0, 6}, 180, false);
  victim.ai->agent->SetEnabled(true);
  shooter.ai->target = victim.root;
  shooter.ai->TargetAIComponent = victim.ai;
  // At 1.2 above the feet the point lies well inside the capsule, which reaches up to 1.8.
  shooter.ai->lastVisibleTargetPosition = victim.root->transform().position() + vec3(0, 1.2f, 0);
  float hp = victim.body->hitPoints;
  shooter.attack->FireOneShot();
  EXPECT_FLOAT_EQ(victim.body->hitPoints, hp - shooter.attack->damageAmt);
  EXPECT_EQ(victim.ai->target.get(), shooter.root);
}

// Each case deals 5 damage to a new soldier. From 70 it falls to 65 and does not react, from 60 to
// 55 and does, which places the threshold between the two. The other cases start at 60, so only
// the attacker or the kind of damage decides them.
TEST_F(NpcWorld, HurtPastTheThresholdASoldierTurnsOnItsAttacker) {
  Level();
  struct Case {
    const char* what;
    float hitPointsBefore;
    const char* attacker;  // "player", "enemy", "friend"
    bool explosion;
    bool ignoreFriendlyFire;
    bool turns;
  } cases[] = {
      {"player, still healthy", 70, "player", false, false, false},
      {"player, below the threshold", 60, "player", false, false, true},
      {"player, sparing friendly fire", 60, "player", false, true, false},
      {"an explosion", 60, "player", true, false, false},
      {"another faction", 60, "enemy", false, false, true},
      {"its own faction", 60, "friend", false, false, false},
  };
  Npc enemy = Soldier("Other side", 1, {5, 0, 5}, 0, false);
  Npc mate = Soldier("Same side", 2, {-5, 0, 5}, 0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Npc n = Soldier("Hit", 2, {0, 0, 8}, 180, false);
    n.ai->ignoreFriendlyFire = c.ignoreFriendlyFire;
    n.body->hitPoints = c.hitPointsBefore;
    std::string who = c.attacker;
    bool byPlayer = who == "player";
    // The attacker is told by its transform, and for the player that is the rifle's, yet the
    // soldier must end up targeting the player object.
    eng::Transform* from =
        byPlayer ? &rifle->transform()
                 : (who == "enemy" ? &enemy.root->transform() : &mate.root->transform());
    n.body->ApplyDamage(5, vec3(0, 0, 1), from->position(), from, byPlayer, c.explosion, nullptr, 0,
                        false);
    EXPECT_EQ(n.ai->damaged, c.turns);
    if (c.turns) {
      GameObject* expected = byPlayer ? player->gameObject() : enemy.root;
      EXPECT_EQ(n.ai->target.get(), expected);
      EXPECT_EQ(n.ai->playerAttacked, byPlayer);
    }
    world.Destroy(n.root);
    Run();
  }
}

TEST_F(NpcWorld, SpawnChanceOneHalfKeepsAboutHalf) {
  Level();
  // A fixed seed makes the draw the same on each run. The limits are wide as well: 100 of 200 are
  // expected with a deviation of about 7, so 70 and 130 lie more than four deviations away.
  eng::Random::InitState(7);
  for (int i = 0; i < 200; ++i) {
    GameObject* go = world.CreateObject(eng::test::Numbered("Maybe ", static_cast<size_t>(i)));
    go->AddComponent<AI>()->randomSpawnChance = 0.5f;
  }
  Run(2);
  int kept = static_cast<int>(world.FindObjectsOfType<AI>().size());
  EXPECT_GT(kept, 70);
  EXPECT_LT(kept, 130);
  // Soldiers removed by the draw must not stay behind in the registry, where others would look for
  // targets.
  EXPECT_EQ(static_cast<int>(registry->Npcs.size()), kept);
}

TEST_F(NpcWorld, LiveSoldiersShootAPlayerAboveThemAndOneOffTheMeshIdlesLoggingOnce) {
  Level();
  Build();
  player->invulnerable = false;
  PlacePlayer({0, 3, 0});  // two units above the floor's standing height
  // The top is at y = 2, so the player at y = 3 stands on it. It is added after Build(), so the
  // mesh knows nothing of it.
  GameObject* deck = Box("Deck", {0, 1, 0}, {2, 2, 2});
  (void)deck;
  eng::test::LogCapture log;
  Npc shooter = Soldier("Shooter", 2, {0, 0, 8}, 180, true);
  // Far outside the floor, which ends at 30, so there is no mesh near it to stand on.
  Npc lost = Soldier("Lost", 2, {200, 0, 200}, 0, true);
  RunSeconds(4);
  EXPECT_GT(NPCAttack::totalShots, 0) << "the height made the heading test fail";
  EXPECT_GT(NPCAttack::hitsOnPlayer, 0);
  EXPECT_TRUE(lost.ai->offMesh());
  EXPECT_FALSE(shooter.ai->offMesh());
  // Enabling the soldier a second time must neither repeat the log message nor add another pair of
  // audio sources; the checks below cover both.
  lost.root->SetActive(false);
  lost.root->SetActive(true);
  RunSeconds(1);
  EXPECT_EQ(lost.root->GetComponents<eng::AudioSource>().size(), 2u) << "voices added per enable";
  int messages = 0;
  for (const std::string& l : log.Lines())
    messages += l.find("NPC can't find Navmesh") != std::string::npos;
  EXPECT_EQ(messages, 1);
}

TEST_F(NpcWorld, BadSetUpsIdleOrGuardWithOneLineAndNeverShoot) {
  Level();
  Build();
  GameObject* routeObj = world.CreateObject("Route");
  auto* route = routeObj->AddComponent<game::WaypointGroup>();
  GameObject* p1 = world.CreateObject("P1", &routeObj->transform());
  p1->transform().setPosition({6, 0, 20});
  // The first waypoint is counted from 1: 1 is P1, 2 is the null entry and 5 lies past the end.
  route->wayPoints = {p1, nullptr};
  struct Case {
    const char* what;
    int firstWaypoint;
    bool dropAttack;
    const char* line;  // expected once in the log; empty: none
  } cases[] = {
      {"first point out of range", 5, false, "is missing; it guards its start"},
      {"first point null", 2, false, "is missing; it guards its start"},
      {"no NPCAttack", 1, true, ""},
  };
  PlacePlayer({0, 1, -28});  // far behind: nobody fights
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eng::test::LogCapture log;
    Npc n = Soldier(c.what, 2, {-6, 0, 20}, 0, true);
    n.ai->standWatch = false;
    n.ai->waypointGroup = route;
    n.ai->firstWaypoint = c.firstWaypoint;
    if (c.dropAttack) {
      // The component and the reference to it are both removed, then Shoot is started by hand,
      // since no target is near enough to start it. It has to cope with the missing attack without
      // firing.
      world.Destroy(n.attack);
      n.ai->NPCAttackComponent = nullptr;
      AimAtPlayer(n);
      n.ai->StartCoroutine(n.ai->Shoot(), "Shoot");
    }
    int shots = NPCAttack::totalShots;
    RunSeconds(2);
    EXPECT_EQ(NPCAttack::totalShots, shots);
    EXPECT_FALSE(n.ai->offMesh());
    int lines = 0;
    for (const std::string& l : log.Lines())
      lines += *c.line && l.find(c.line) != std::string::npos;
    EXPECT_EQ(lines, *c.line ? 1 : 0);
    if (*c.line) {
      // Guarding: back at its own start, not off towards the route.
      EXPECT_LT(glm::distance(n.root->transform().position(), vec3(-6, 0, 20)), 1.5f);
    }
    world.Destroy(n.root);
    Run();
  }
  // Without the level's NPC Manager a soldier says so once and stays where it is.
  world.Destroy(registry->gameObject());
  Run();
  eng::test::LogCapture log;
  Npc alone = Soldier("Alone", 2, {0, 0, 8}, 180, true);
  RunSeconds(2);
  int lines = 0;
  for (const std::string& l : log.Lines()) lines += l.find("NPC Manager") != std::string::npos;
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(NPCAttack::totalShots, 0);
  EXPECT_FALSE(alone.ai->attacking());
}

// First proves that the soldier can hit the player in the open, then hides him. The wall spans x
// from -4 to 4, and the line from the hunter to x = 8 passes it at about x = 5.3. Since the wall
// is cut out of the mesh, the hunter has to walk around it to hit him again.
TEST_F(NpcWorld, AnEnemyChasesAPlayerWhoHidesBehindAWallAndShootsAgain) {
  Level();
  Obstacle("Wall", {0, 1.5f, 4}, {8, 3, 0.5f});
  Build();
  player->hitPoints = 1e6f;
  PlacePlayer({8, 1, 0});  // in the open, right of the wall
  Npc hunter = Soldier("Hunter", 2, {0, 0, 12}, 180, true);
  RunSeconds(4);
  ASSERT_GT(NPCAttack::hitsOnPlayer, 0) << "never shot him in the open";
  PlacePlayer({0, 1, 0});  // behind the wall's middle
  // Lets a burst that is already under way run out, so that the hits counted afterwards come from
  // the chase.
  RunSeconds(1.5f);
  int hitsBefore = NPCAttack::hitsOnPlayer;
  eng::vec3 from = hunter.root->transform().position();
  RunSeconds(8);
  EXPECT_GT(glm::distance(hunter.root->transform().position(), from), 2) << "never moved";
  EXPECT_GT(NPCAttack::hitsOnPlayer, hitsBefore) << "lost him behind the wall";
}

TEST_F(NpcWorld, ADeadSoldierStopsShootingAndWalking) {
  Level();
  Build();
  player->hitPoints = 1e6f;
  Npc n = Soldier("Doomed", 2, {0, 0, 8}, 180, true);
  RunSeconds(3);
  // Without this the silence after its death would prove nothing.
  ASSERT_GT(NPCAttack::totalShots, 0);
  n.body->ApplyDamage(1000, vec3(0, 0, 1), vec3(0), &rifle->transform(), true, false, nullptr, 0,
                      false);
  ASSERT_TRUE(n.body->isDead);
  RunSeconds(0.5f);  // a shot already on its way may land
  int shots = NPCAttack::totalShots;
  vec3 at = n.root->transform().position();
  RunSeconds(3);
  EXPECT_EQ(NPCAttack::totalShots, shots);
  EXPECT_LT(glm::distance(n.root->transform().position(), at), 0.01f);
  EXPECT_FALSE(n.ai->attacking());
}

// The soldier stands at the same x as the lean collider, so its shot flies straight at the sphere
// and passes beside the player's middle. The damage has to reach the player through
// LeanColliderDamage, and only once.
TEST_F(NpcWorld, AShotAtTheLeanColliderHurtsThePlayerOnce) {
  Level();
  player->hitPoints = 1000;
  // The leaned upper body, out to the player's right, on its own layer.
  GameObject* lean = world.CreateObject("LeanCollider", &player->transform());
  lean->layer = 20;
  lean->transform().setLocalPosition({1.2f, 0.6f, 0});
  lean->AddComponent<eng::SphereCollider>()->radius = 0.3f;
  auto* leanDamage = lean->AddComponent<game::LeanColliderDamage>();
  phys->SyncTransforms();
  Npc n = Soldier("Flanker", 2, {1.2f, 0, 8}, 180, false);
  n.ai->target = lean;  // as it aims at a leaning player
  // The remembered point is already the centre of the sphere, so no eye height may come on top.
  n.ai->targetEyeHeight = 0;
  n.ai->lastVisibleTargetPosition = lean->transform().position();
  n.attack->FireOneShot();
  ASSERT_EQ(n.attack->hitObject.get(), lean);
  float once = 1000 - player->hitPoints;
  EXPECT_NEAR(once, n.attack->damageAmt, 1e-3f);
  // The same attacker again in the same frame (the body and the lean collider of one shot).
  EXPECT_FALSE(leanDamage->ApplyDamage(10, &n.root->transform(), false));
  EXPECT_NEAR(1000 - player->hitPoints, once, 1e-3f);
  // The refusal lasts only for the frame: after this one the same attacker's damage counts again,
  // adding 10.
  Run();
  EXPECT_TRUE(leanDamage->ApplyDamage(10, &n.root->transform(), false));
  EXPECT_NEAR(1000 - player->hitPoints, once + 10, 1e-3f);
}

}  // namespace
}  // namespace kit_test
