// NPC bodies: the brain's fields (AI, NPCAttack), patrol routes and the live-NPC list.
//
// Until the NPC brain lands, an AI only stands guard, or walks its route back and forth
// in straight lines; it never shoots. Everything the wave managers, the look camera and
// the damage rules read or write is here already.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class AudioSource;
class Animator;
}  // namespace eng

namespace game {

class CharacterDamage;
class NPCAttack;
class NPCRegistry;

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
  eng::vec3 startPosition{0};
  int curWayPoint = 0;
  bool countBackwards = false;
  float speedAmt = 0;
  float stepInterval = -1;
  eng::Ref<eng::AudioSource> footstepsFx;
  eng::Ref<eng::AudioSource> vocalFx;
  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<NPCAttack> NPCAttackComponent;
  eng::Ref<CharacterDamage> CharacterDamageComponent;
  eng::Ref<NPCRegistry> NPCRegistryComponent;

  // Route walking: the next point after `current` (number `number`), back and forth.
  void PickNextWaypoint(int number);
  void TravelToPoint(eng::vec3 position);
  void SetSpeed(float speed);

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<AI>& r);

 private:
  eng::vec3 destination_{0};
  bool travelling_ = false;
};

// One NPC's shots. Fields only until the NPC brain lands.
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
  bool shooting = false;
  bool reloading = false;
  bool doneShooting = true;
  int shotsFired = 0;
  float shootStartTime = 0;
  float damageAmt = 0;

  static void Reflect(eng::Reflector<NPCAttack>& r);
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
  // The NPC brain's target choice; nothing until that brain lands.
  void FindClosestTarget(eng::GameObject* npc, AI* npcAI, eng::vec3 myPos, float distance,
                         int myFaction);
  // The registry of the level (the object "NPC Manager"), or null.
  static NPCRegistry* Find();

  static void Reflect(eng::Reflector<NPCRegistry>& r);
};

}  // namespace game
