// NPC brains: AI (perception, decisions and movement through a navigation agent),
// NPCAttack (its bursts of shots), patrol routes and the live-NPC list with its target
// choice by faction.
//
// An AI runs as timed routines, not per frame: spawn, then a 0.3 s patrol or guard cycle
// that looks and listens, and an attack cycle that chases, turns and shoots. NPCs made on
// one frame start their cycles at staggered offsets so their work spreads over frames.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/layer_mask.hpp"

namespace eng {
class AudioSource;
class Animator;
class Collider;
class NavMeshAgent;
}  // namespace eng

namespace game {

class CharacterDamage;
class FPSPlayer;
class FPSRigidBodyWalker;
class NPCAttack;
class NPCRegistry;
class PlayerWeapons;

// A patrol route: the ordered points an NPC walks.
class WaypointGroup : public eng::Behaviour {
  SL_COMPONENT(WaypointGroup)
 public:
  std::vector<eng::Ref<eng::GameObject>> wayPoints;

  static void Reflect(eng::Reflector<WaypointGroup>& r);
};

class AI : public eng::Behaviour {
  SL_COMPONENT(AI)
 public:
  static constexpr float kCycle = 0.3f;         // seconds between decisions
  static constexpr float kSpawnWait = 0.1f;     // before the agent is switched on
  static constexpr float kBlindTime = 1;        // no perception after spawning
  static constexpr float kTimeout = 6;          // a lost target is searched for this long
  static constexpr float kHearShotTime = 2;     // a shot is heard this long after it
  static constexpr float kDropDeafTime = 2.5f;  // dropped weapons are not shots
  static constexpr float kAttackHold = 2;       // no patrol this long after a shot
  static constexpr float kBehindDot = -0.45f;   // below: the player is behind
  static constexpr float kExactShotDist = 2.5f;
  static constexpr float kAgentAcceleration = 60;
  static constexpr float kReactFraction = 0.65f;  // hit points below which a hit turns it
  static constexpr const char* kNoNavMeshMessage =
      "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
      "reposition NPC closer to navmesh.";

  // ---- tuning ----
  int factionNum = 1;  // 1 the player's side, 2 enemies, 3 hostile to both
  bool IsFriend = false;
  bool huntPlayer = false;
  bool walkOnPatrol = true;
  bool patrolOnce = false;
  bool standWatch = false;
  eng::Ref<WaypointGroup> waypointGroup;
  int firstWaypoint = 1;  // 1-based
  float runSpeed = 6;
  float walkSpeed = 1;
  float pickNextDestDist = 2.5f;
  float shootRange = 15;
  float attackRange = 30;
  float listenRange = 30;
  float attackRangeAmt = 30;
  float sneakRangeMod = 0.4f;
  float shootAngle = 3;
  float delayShootTime = 0.35f;
  float shotDuration = 0;
  float eyeHeight = 0.4f;
  float randomSpawnChance = 1;
  std::vector<std::string> tauntSnds;
  std::vector<std::string> alertSnds;
  float tauntDelay = 2;
  float tauntChance = 0.5f;
  float vocalVol = 0.7f;
  float tauntVol = 0.7f;
  float alertVol = 0.7f;
  bool cancelAttackTaunt = false;
  std::vector<std::string> footSteps;
  float footStepVol = 0.5f;
  float walkStepTime = 1;
  float runStepTime = 1;
  eng::Ref<eng::GameObject> objectWithAnims;
  float idleYaw = 0;
  float movingYaw = 0;
  bool spawned = false;

  // ---- state ----
  bool damaged = false;
  bool playerAttacked = false;
  bool ignoreFriendlyFire = false;
  eng::Ref<eng::GameObject> target;
  eng::Ref<AI> TargetAIComponent;
  bool targetVisible = false;
  bool heardPlayer = false;
  bool heardTarget = false;
  bool sightBlocked = false;
  bool playerIsBehind = false;
  bool pursueTarget = false;
  float targetEyeHeight = 0;
  float targetDistance = 0;
  float timeout = 0;
  float attackedTime = -16;
  float attackTime = -16;
  float lastTauntTime = 0;
  float spawnTime = 0;
  float lastRunTime = 0;
  bool attackFinished = true;
  bool turning = false;
  bool cancelRotate = false;
  eng::vec3 lastVisibleTargetPosition{0};
  eng::vec3 targetPos{0};
  eng::vec3 targetDirection{0};
  eng::vec3 startPosition{0};
  int curWayPoint = 0;
  bool countBackwards = false;
  float speedAmt = 0;
  float stepInterval = -1;
  float yawAmt = 0;
  bool animInit = false;
  bool animInitialized = false;
  bool collisionState = false;
  bool alertTaunt = false;
  eng::LayerMask searchMask = eng::LayerMask::FromLayers({0, 10, 11, 13, 20});
  eng::Ref<eng::NavMeshAgent> agent;
  eng::Ref<eng::AudioSource> footstepsFx;
  eng::Ref<eng::AudioSource> vocalFx;
  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<FPSRigidBodyWalker> FPSWalker;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<NPCAttack> NPCAttackComponent;
  eng::Ref<CharacterDamage> CharacterDamageComponent;
  eng::Ref<NPCRegistry> NPCRegistryComponent;

  // Route walking: the next point after point `number`, back and forth.
  void PickNextWaypoint(int number);
  void TravelToPoint(eng::vec3 position);
  void SetSpeed(float speed);
  void SearchTarget(eng::vec3 position);
  // Shot by another NPC: turn on it.
  void ChangeTarget(eng::Transform* newTarget);
  // Looks and listens for the current target (sets targetVisible and the heard flags).
  void CanSeeTarget();
  // Stops where it stands.
  void StopMoving();
  // The player's height-dependent aim point above his origin.
  float PlayerEyeHeight() const;
  bool TargetIsPlayer() const;      // the player or his lean object
  bool TargetIsLeanObject() const;  // the lean object only
  // Inside an attack cycle right now.
  bool attacking() const { return attacking_; }
  // Could not be placed on the navigation mesh; idles.
  bool offMesh() const { return offMesh_; }

  // ---- the model's animation (reads the brain, never feeds back into it) ----
  // Shots between two reload animations: the rifle's magazine.
  static constexpr int kAnimMagazine = 30;
  // Ground speeds the soldier model's walk and run strides cover at rate 1 (m/s).
  static constexpr float kWalkClipSpeed = 0.95f, kRunClipSpeed = 3.3f;
  // A hit it lives through: the upper body flinches.
  void PlayHitAnim();
  // Dying: falls backwards when the killing shot travelled against its facing, forwards
  // when it came from behind. False without a model that has the death clips.
  bool PlayDeathAnim(eng::vec3 hitDir);

  eng::Routine SpawnNPC();
  eng::Routine Patrol();
  eng::Routine StandWatch();
  eng::Routine AttackTarget();
  eng::Routine Shoot();
  eng::Routine RotateTowards(eng::vec3 position, float rotationSpeed, float turnTimer,
                             bool attacking);
  eng::Routine UpdateModelYaw();
  eng::Routine PlayFootSteps();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<AI>& r);

 private:
  void Links();
  void UpdateAnimParams();
  void SetAnimState(int state);
  void PlayVocal(const std::vector<std::string>& clips, float volume);
  bool OwnCollider(const eng::Collider* c) const;
  bool CycleHeard() const { return targetVisible || heardPlayer || heardTarget; }
  void IgnorePlayerCollisionOnce();
  eng::vec3 Eye() const;

  std::vector<eng::Collider*> ownColliders_;
  std::vector<eng::RaycastHit> hits_;  // reused by every sight ray
  eng::Ref<eng::Animator> animator_;
  int animState_ = -1;
  bool audioAdded_ = false;
  bool attacking_ = false;
  bool offMesh_ = false;
  bool offMeshLogged_ = false;
  bool missingLogged_ = false;
  bool registered_ = false;
  eng::vec3 travelTo_{1e9f};
  // Animation bookkeeping.
  bool animFiring_ = false;
  float animShotTime_ = -16;
  int animShots_ = 0;
  bool animReloadFlag_ = false;
  eng::Ref<CharacterDamage> watchedBody_;  // the NPC target it would taunt over
  bool watchingPlayer_ = false;
};

// One NPC's shots: a burst of `burstShots` plus up to `randomShots` - 1 more, `fireRate`
// apart, each a ray from the eye towards the remembered target point.
class NPCAttack : public eng::Behaviour {
  SL_COMPONENT(NPCAttack)
 public:
  float inaccuracy = 0.5f;
  float fireRate = 0.097f;
  int burstShots = 0;
  int randomShots = 0;
  float force = 20;
  float damage = 10;
  bool isMeleeAttack = false;
  std::string firesnd;
  float fireFxRandPitch = 0.86f;
  eng::Ref<eng::GameObject> muzzleFlash;  // shown briefly after each shot
  eng::Ref<eng::GameObject> newMuzzleFlashParticle;
  bool isNewMuzzleFlashParticle = false;
  eng::Ref<eng::AudioSource> aSource;  // the shot source

  // ---- state ----
  bool shooting = false;
  bool reloading = false;
  bool doneShooting = true;
  int shotsFired = 0;
  int randShotsAmt = 0;
  bool randBurstState = false;
  bool mFlashState = false;
  float shootStartTime = -16;
  float damageAmt = 0;
  eng::vec3 targetPos{0};
  eng::vec3 rayOrigin{0};
  eng::vec3 targetDir{0};
  eng::Ref<eng::GameObject> hitObject;

  // Every NPC shot of the level so far, and those that damaged the player.
  static inline int totalShots = 0;
  static inline int hitsOnPlayer = 0;
  static inline float damageOnPlayer = 0;  // hit points those hits took
  static void CountPlayerHit(float lost) {
    if (lost > 0) {
      ++hitsOnPlayer;
      damageOnPlayer += lost;
    }
  }

  void Fire();
  void FireOneShot();

  void Awake() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(eng::Reflector<NPCAttack>& r);

 private:
  void ShowFlash(bool on);
  bool TargetAlive() const;
  eng::Ref<AI> ai_;
  std::vector<eng::RaycastHit> hits_;
  bool flashShown_ = false;
};

// The level's live NPCs, on the object named "NPC Manager".
class NPCRegistry : public eng::Behaviour {
  SL_COMPONENT(NPCRegistry)
 public:
  std::vector<eng::Ref<AI>> Npcs;
  float nearestNpcDist = 0;
  float NpcDist = 0;
  float playerDist = 0;
  float playerDistMod = 0;
  // A registered NPC died; the look camera reads and clears it in its next frame.
  bool isEnemyDead = false;

  void RegisterNPC(AI* npc);
  void UnregisterNPC(AI* npc);
  // Makes the nearest hostile NPC, or the player, the requester's target.
  void FindClosestTarget(eng::GameObject* npc, AI* npcAI, eng::vec3 myPos, float distance,
                         int myFaction);
  // Whether an NPC of faction `mine` may pick one of faction `theirs`.
  static bool Hostile(int mine, int theirs);
  // The registry of the level (the object "NPC Manager"), or null.
  static NPCRegistry* Find();
  // Registration order: spreads the cycles of NPCs made on one frame.
  int registrations() const { return registrations_; }

  void Awake() override;

  static void Reflect(eng::Reflector<NPCRegistry>& r);

 private:
  int registrations_ = 0;
};

// On the player's lean collider: an NPC shot there hurts the player, once per shot.
class LeanColliderDamage : public eng::Behaviour {
  SL_COMPONENT(LeanColliderDamage)
 public:
  eng::Ref<FPSPlayer> player;  // found upwards when unset

  // Returns whether the player took it.
  bool ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack);

  static void Reflect(eng::Reflector<LeanColliderDamage>& r);

 private:
  uint64_t lastFrame_ = ~uint64_t{0};
  const eng::Transform* lastAttacker_ = nullptr;
};

}  // namespace game
