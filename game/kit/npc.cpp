/*
 * Drives computer-controlled fighters: a coroutine brain decides where to go and whom to fight, a
 * gun component fires bursts, and a registry picks the nearest hostile. SpawnNPC readies the agent
 * and hands over to Patrol, StandWatch or, for a hunter, AttackTarget; the first two look and
 * listen every cycle and await AttackTarget until the fight ends. Shoot calls NPCAttack::Fire for
 * the first shot, and NPCAttack::Update carries on the burst. They share the brain's target,
 * TargetAIComponent and targetEyeHeight, which must change together, and
 * lastVisibleTargetPosition, which the gun aims at. OnEnable must have run before Start registers
 * the brain.
 */
#include "game/kit/npc.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/damage_indicator.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {

constexpr eng::vec3 kUp{0, 1, 0};

// Distance over the ground, with height left out, so a route point set above or below the body can
// still be reached: (0, 0, 0) to (3, 5, 4) gives 5.
float Flat(eng::vec3 a, eng::vec3 b) {
  a.y = 0;
  b.y = 0;
  return glm::distance(a, b);
}

// Whether `t` is `root` or below it.
bool Under(const eng::Transform* t, const eng::GameObject* root) {
  // Climbs the parents from `t` and compares game objects; a null `t` ends the loop at once and
  // gives false.
  for (; t; t = t->parent())
    if (t->gameObject() == root) return true;
  return false;
}

// Without a GameStat the match counts as still running, so NPCs in a level that has none can
// shoot.
bool MatchOver() {
  GameStat* g = GameStat::instance;
  return g && (g->isGameComplete || g->isGameOver);
}

}  // namespace

void WaypointGroup::Reflect(eng::Reflector<WaypointGroup>& r) {
  r.Field("wayPoints", &WaypointGroup::wayPoints);
}

// ---- AI ----

void AI::Reflect(eng::Reflector<AI>& r) {
  r.Field("factionNum", &AI::factionNum)
      .Field("IsFriend", &AI::IsFriend)
      .Field("huntPlayer", &AI::huntPlayer)
      .Field("walkOnPatrol", &AI::walkOnPatrol)
      .Field("patrolOnce", &AI::patrolOnce)
      .Field("standWatch", &AI::standWatch)
      .Field("waypointGroup", &AI::waypointGroup)
      .Field("firstWaypoint", &AI::firstWaypoint)
      .Field("runSpeed", &AI::runSpeed)
      .Field("walkSpeed", &AI::walkSpeed)
      .Field("pickNextDestDist", &AI::pickNextDestDist)
      .Field("shootRange", &AI::shootRange)
      .Field("attackRange", &AI::attackRange)
      .Field("listenRange", &AI::listenRange)
      .Field("sneakRangeMod", &AI::sneakRangeMod)
      .Field("shootAngle", &AI::shootAngle)
      .Field("delayShootTime", &AI::delayShootTime)
      .Field("shotDuration", &AI::shotDuration)
      .Field("eyeHeight", &AI::eyeHeight)
      .Field("randomSpawnChance", &AI::randomSpawnChance)
      .Field("tauntSnds", &AI::tauntSnds)
      .Field("alertSnds", &AI::alertSnds)
      .Field("tauntDelay", &AI::tauntDelay)
      .Field("tauntChance", &AI::tauntChance)
      .Field("vocalVol", &AI::vocalVol)
      .Field("tauntVol", &AI::tauntVol)
      .Field("alertVol", &AI::alertVol)
      .Field("cancelAttackTaunt", &AI::cancelAttackTaunt)
      .Field("footSteps", &AI::footSteps)
      .Field("footStepVol", &AI::footStepVol)
      .Field("walkStepTime", &AI::walkStepTime)
      .Field("runStepTime", &AI::runStepTime)
      .Field("objectWithAnims", &AI::objectWithAnims)
      .Field("idleYaw", &AI::idleYaw)
      .Field("movingYaw", &AI::movingYaw)
      .Field("spawned", &AI::spawned)
      .Field("ignoreFriendlyFire", &AI::ignoreFriendlyFire)
      .Field("vocalFx", &AI::vocalFx)
      .Field("footstepsFx", &AI::footstepsFx)
      .Field("NPCAttackComponent", &AI::NPCAttackComponent)
      .Field("CharacterDamageComponent", &AI::CharacterDamageComponent);
}

void AI::Awake() {
  // Links given in the data win; the lookup on the own object fills what was left empty. Links
  // repeats this for parts that arrive later.
  if (!CharacterDamageComponent) CharacterDamageComponent = GetComponent<CharacterDamage>();
  if (!NPCAttackComponent) NPCAttackComponent = GetComponent<NPCAttack>();
  // The sight ray in CanSeeTarget reuses this buffer every cycle; room for 16 hits up front spares
  // it growing in play.
  hits_.reserve(16);
}

// Can run again and again: it is called on enable, from Start while the player is unknown, and
// once more from SpawnNPC. References already found are kept, but the animator and the collider
// list are read anew each time, so parts added in between are picked up.
void AI::Links() {
  if (!objectWithAnims) objectWithAnims = gameObject();
  animator_ = objectWithAnims->GetComponent<eng::Animator>();
  if (!playerObj) {
    if (CameraControl* rig = CameraControl::Main()) playerObj = rig->playerObj;
  }
  if (playerObj) {
    if (!FPSWalker) FPSWalker = playerObj->GetComponent<FPSRigidBodyWalker>();
    // The player's own link comes first; the search through the world is the fallback when that
    // link is empty or there is no FPSPlayer.
    if (!PlayerWeaponsComponent) {
      if (FPSPlayer* p = playerObj->GetComponent<FPSPlayer>())
        PlayerWeaponsComponent = p->PlayerWeaponsComponent;
      if (!PlayerWeaponsComponent)
        PlayerWeaponsComponent = world().FindObjectOfType<PlayerWeapons>();
    }
  }
  if (!NPCAttackComponent) NPCAttackComponent = GetComponent<NPCAttack>();
  if (!CharacterDamageComponent) CharacterDamageComponent = GetComponent<CharacterDamage>();
  if (!agent) agent = GetComponent<eng::NavMeshAgent>();
  // OwnCollider uses this list to keep the sight ray from stopping at the NPC's own body, and
  // IgnorePlayerCollisionOnce walks it to let the player pass through.
  ownColliders_ = gameObject()->GetComponentsInChildren<eng::Collider>(true);
}

// Puts the brain back to a fresh start each time it is enabled: the current place becomes the post
// to guard, the fight flags are cleared, and the spawn coroutine begins again.
void AI::OnEnable() {
  Links();
  startPosition = transform().position();
  timeout = 0;
  // Lies before the clock's zero because CanSeeTarget compares attackedTime plus kTimeout with the
  // current time to tell a recent hit from none.
  attackedTime = -16;
  attackFinished = true;
  turning = false;
  attacking_ = false;
  // The flag outlives disabling. Without it each new enable would add two more audio sources to
  // the object.
  if (!audioAdded_) {
    audioAdded_ = true;
    auto make = [this](float volume) {
      auto* s = gameObject()->AddComponent<eng::AudioSource>();
      s->playOnAwake = false;
      s->spatialBlend = 1;
      s->pitch = 1;
      s->dopplerLevel = 0;
      s->bypassEffects = s->bypassListenerEffects = s->bypassReverbZones = true;
      s->minDistance = 1;
      s->maxDistance = 10;
      s->volume = volume;
      return s;
    };
    footstepsFx = make(footStepVol);
    vocalFx = make(vocalVol);
  }
  // Sight and bullets share this mask, so what hides a target also stops the shot. In FireOneShot
  // layers 11 and 20 lead to the player, 13 to NPC bodies and 0 to breakable things.
  searchMask = eng::LayerMask::FromLayers({0, 10, 11, 13, 20});
  attackRangeAmt = attackRange;
  // No caller passes -1, so the next call cannot be taken for a repeat and state 0 really reaches
  // the animator.
  animState_ = -1;
  SetAnimState(0);
  // With `spawned` set nothing starts here, and SpawnNPC has to be started from elsewhere.
  // Stopping the old coroutines first keeps two brains from running on one body.
  if (!spawned) {
    StopAllCoroutines();
    StartCoroutine(SpawnNPC(), "SpawnNPC");
  }
}

void AI::OnDisable() {
  // A disabled brain (a dead soldier) neither thinks nor walks.
  StopAllCoroutines();
  attacking_ = false;
  turning = false;
  // The stopped coroutines can no longer clear these flags themselves. An attackFinished left
  // false in the middle of a shot would make TravelToPoint and SearchTarget refuse every move
  // after the next start.
  attackFinished = true;
  if (agent && agent->enabled()) agent->SetEnabled(false);
}

// Joins the registry so that other NPCs can find this one. OnEnable has already started SpawnNPC
// by now, which is why a missing registry, or the random removal below, has to stop the coroutines
// again.
void AI::Start() {
  NPCRegistryComponent = NPCRegistry::Find();
  if (!NPCRegistryComponent) {
    eng::Debug::LogWarning("AI " + name() + ": no \"NPC Manager\" with an NPCRegistry; it idles");
    StopAllCoroutines();
    return;
  }
  NPCRegistryComponent->RegisterNPC(this);
  registered_ = true;
  if (!playerObj) Links();
  // A template may leave some soldiers out of a level at random.
  if (randomSpawnChance < 1 && eng::Random::value() > randomSpawnChance) {
    // With a chance of 0.7 a draw above 0.7, about three in ten, removes the NPC. It leaves the
    // list directly instead of through UnregisterNPC, which would also set isEnemyDead although
    // nobody died.
    NPCRegistryComponent->Npcs.erase(
        std::remove(NPCRegistryComponent->Npcs.begin(), NPCRegistryComponent->Npcs.end(),
                    eng::Ref<AI>(this)),
        NPCRegistryComponent->Npcs.end());
    StopAllCoroutines();
    world().Destroy(gameObject());
  }
}

eng::vec3 AI::Eye() const {
  return transform().position() + kUp * eyeHeight;
}

// A quarter of the capsule's height above the player's position, so it follows the capsule when
// that changes: height 2 gives 0.5. The same 2 is assumed while there is no walker or capsule.
float AI::PlayerEyeHeight() const {
  float h = 2;
  if (FPSWalker && FPSWalker->capsule) h = FPSWalker->capsule->height;
  return 0.25f * h;
}

bool AI::TargetIsLeanObject() const {
  return target && FPSWalker && FPSWalker->leanObj && target.get() == FPSWalker->leanObj.get();
}

// The lean object stands for the player too. Code that needs to know which of the two is aimed at
// compares `target` with playerObj or calls TargetIsLeanObject.
bool AI::TargetIsPlayer() const {
  return target && ((playerObj && target.get() == playerObj.get()) || TargetIsLeanObject());
}

bool AI::OwnCollider(const eng::Collider* c) const {
  return std::find(ownColliders_.begin(), ownColliders_.end(), c) != ownColliders_.end();
}

// Writes to the animator on a change and not on repeats, so callers may ask for the same state
// every cycle. With no animator the state is not remembered either, and an animator found later
// still gets it.
void AI::SetAnimState(int state) {
  if (state == animState_ || !animator_) return;
  animState_ = state;
  animator_->SetInteger("AnimState", state);
  // A taunt still pending from an earlier fight would play in the middle of this one.
  if (state == 3 && animator_->HasParameter("Taunt")) animator_->ResetTrigger("Taunt");
}

void AI::Update() {
  // Only a controller made for it (the soldier's) has the locomotion parameters.
  if (animator_ && animator_->isInitialized() && animator_->HasParameter("Speed"))
    UpdateAnimParams();
}

// Everything here only reads the brain and its agent: the animation never steers the rules
// and draws no random numbers, so a seeded match plays out the same with or without it.
void AI::UpdateAnimParams() {
  eng::Animator* a = animator_;
  eng::Transform& model = objectWithAnims ? objectWithAnims->transform() : transform();
  // Legs: how fast and how sideways the body moves over the ground.
  eng::vec3 v{0};
  if (agent && agent->isActiveAndEnabled()) v = agent->velocity();
  v.y = 0;
  const float speed = glm::length(v);
  float side = 0;
  if (speed > 0.05f) {
    eng::vec3 right = model.right();
    right.y = 0;
    // Ranges from -1 (moving straight to the left) to 1 (to the right), with 0 for straight ahead
    // or back. The length tests keep a body at rest, or a model lying on its side, from dividing
    // by a length near zero.
    if (glm::length(right) > 1e-4f) side = glm::dot(v / speed, glm::normalize(right));
  }
  a->SetFloat("Speed", speed);
  a->SetFloat("Strafe", side);
  // The clips' strides cover about 0.95 m/s (walk) and 3.3 m/s (run) at rate 1; play them at
  // the agent's speed so the feet keep to the ground.
  a->SetFloat("WalkRate", std::clamp(speed / kWalkClipSpeed, 0.6f, 1.9f));
  // Outside the limits the rate stays put and the feet may slide: at 6.6 m/s the quotient is about
  // 2, but the clip plays at 1.5.
  a->SetFloat("RunRate", std::clamp(speed / kRunClipSpeed, 0.6f, 1.5f));
  // Patrols walk, the attack cycle (chase, search, hunt) runs.
  a->SetBool("Alert", attacking_);

  // Arms: the burst's shots, and a reload once a magazine's worth has gone out.
  NPCAttack* gun = NPCAttackComponent;
  const bool firing = gun && !gun->doneShooting;
  // Every shot moves shootStartTime forward, so a stamp newer than the remembered one means one
  // more shot to count.
  if (gun && gun->shootStartTime > animShotTime_) {
    animShotTime_ = gun->shootStartTime;
    ++animShots_;
  }
  // Waits for the end of a burst, so the reload does not cut into the firing animation; the count
  // may run past kAnimMagazine until then. This reload is for show and does not hold back the gun.
  if (animFiring_ && !firing && animShots_ >= kAnimMagazine) {
    animShots_ = 0;
    a->SetTrigger("Reload");
  }
  animFiring_ = firing;
  a->SetBool("Firing", firing);
  const bool reloading = gun && gun->reloading;
  // Triggers when the gun's flag goes up, not for as long as it is up, or the reload would begin
  // anew every frame.
  if (reloading && !animReloadFlag_) a->SetTrigger("Reload");
  animReloadFlag_ = reloading;

  // A taunt once the one it was fighting is down.
  FPSPlayer* player = playerObj ? playerObj->GetComponent<FPSPlayer>() : nullptr;
  const bool playerDown = player && player->IsDead();
  // Looks at what the previous frame was watching, because the brain may already have dropped a
  // fallen target by now. Both marks are cleared, so one fall brings one taunt.
  if ((watchedBody_ && watchedBody_->isDead) || (watchingPlayer_ && playerDown)) {
    a->SetTrigger("Taunt");
    watchedBody_ = nullptr;
    watchingPlayer_ = false;
    return;
  }
  CharacterDamage* body =
      TargetAIComponent ? TargetAIComponent->CharacterDamageComponent.get() : nullptr;
  // An opponent already dead is not watched, otherwise the next frame would taunt over a body that
  // fell earlier.
  watchedBody_ = body && !body->isDead ? body : nullptr;
  watchingPlayer_ = TargetIsPlayer() && player && !playerDown;
}

void AI::PlayHitAnim() {
  if (animator_ && animator_->isInitialized()) animator_->SetTrigger("Hit");
}

// Returns false when the animator has no death to show, so the caller knows that nothing will
// play. hitDir is the way the shot travels: facing (0, 0, 1), a shot along (0, 0, 1) comes from
// behind and sets Death to 2, one along (0, 0, -1) sets 1. A vertical or zero direction also gives
// 1.
bool AI::PlayDeathAnim(eng::vec3 hitDir) {
  eng::Animator* a = animator_;
  if (!a || !a->isInitialized() || !a->HasParameter("Death")) return false;
  eng::vec3 fwd = (objectWithAnims ? objectWithAnims->transform() : transform()).forward();
  fwd.y = 0;
  hitDir.y = 0;
  // A shot from the front knocks him back; one from behind pitches him forwards.
  const bool forwards = glm::length(hitDir) > 1e-4f && glm::dot(hitDir, fwd) > 0;
  animState_ = 0;
  a->SetInteger("AnimState", 0);
  a->SetBool("Firing", false);
  a->SetFloat("Speed", 0);
  // Triggers still pending could pull the body out of its fall into a shot or a flinch, so they
  // are dropped before Death is set.
  for (const char* t : {"Attack", "Reload", "Hit", "Taunt"}) a->ResetTrigger(t);
  a->SetInteger("Death", forwards ? 2 : 1);
  return true;
}

// Plays one clip at random on the single voice source, so a new line replaces the one still being
// spoken. An empty list or an empty clip name stays silent.
void AI::PlayVocal(const std::vector<std::string>& clips, float volume) {
  if (clips.empty() || !vocalFx || !kit::SoundOn()) return;
  const std::string& clip = clips[static_cast<size_t>(eng::Random::Range(0, (int)clips.size()))];
  if (clip.empty()) return;
  vocalFx->clip = clip;
  vocalFx->volume = volume;
  vocalFx->pitch = eng::Random::Range(0.94f, 1.0f);
  vocalFx->spatialBlend = 1;
  vocalFx->Play();
}

// Patrol and StandWatch call this every cycle. The flag is set once the pairs have been ignored,
// so an NPC that had no walker or capsule yet tries again on the next cycle.
void AI::IgnorePlayerCollisionOnce() {
  if (collisionState || !FPSWalker || !FPSWalker->capsule) return;
  for (eng::Collider* c : ownColliders_) eng::Physics::IgnoreCollision(c, FPSWalker->capsule);
  collisionState = true;
}

// Prepares the agent and then stays inside one behaviour for as long as that lasts. Patrol and
// StandWatch start it again when huntPlayer is switched on later, which leads into the hunting
// branch.
eng::Routine AI::SpawnNPC() {
  co_await eng::WaitForSeconds(kSpawnWait);
  Links();  // parts added after the brain are in place by now
  if (!agent || !playerObj || !FPSWalker) {
    if (!missingLogged_) {
      missingLogged_ = true;
      eng::Debug::LogWarning("AI " + name() +
                             ": no navigation agent, camera rig or player walker; it idles");
    }
    co_return;
  }
  agent->speed = runSpeed;
  agent->acceleration = kAgentAcceleration;
  agent->SetEnabled(true);
  // An agent just enabled gets one more frame to find its place on the mesh. If it is still off,
  // offMesh_ makes TravelToPoint refuse and the brain ends here.
  if (!agent->isOnNavMesh()) {
    co_await eng::NextFrame{};
    if (!agent->isOnNavMesh()) {
      offMesh_ = true;
      if (!offMeshLogged_) {
        offMeshLogged_ = true;
        eng::Debug::Log(kNoNavMeshMessage);
      }
      co_return;
    }
  }
  offMesh_ = false;
  // CanSeeTarget stays blind for kBlindTime from this moment.
  spawnTime = eng::Time::time();
  StartCoroutine(PlayFootSteps(), "PlayFootSteps");
  // Only a separate model may be turned: UpdateModelYaw overwrites the local rotation, and on the
  // body itself it would undo what RotateTowards does.
  if (objectWithAnims && objectWithAnims.get() != gameObject())
    StartCoroutine(UpdateModelYaw(), "UpdateModelYaw");

  // NPCs made together start their cycles at different moments.
  if (NPCRegistryComponent) {
    int slot = NPCRegistryComponent->registrations() % 6;
    if (slot > 0) co_await eng::WaitForSeconds(kCycle * static_cast<float>(slot) / 6);
  }

  if (huntPlayer) {
    // Faction 2 is hostile to 1 and 3 and may take the player as a target. The target is set
    // before AttackTarget starts, since that loop leaves at once when it finds none.
    factionNum = 2;
    target = playerObj;
    TargetAIComponent = nullptr;
    targetEyeHeight = PlayerEyeHeight();
    lastVisibleTargetPosition = playerObj->transform().position() + kUp * targetEyeHeight;
    TravelToPoint(playerObj->transform().position());
    co_await AttackTarget();
    co_return;
  }
  WaypointGroup* route = waypointGroup;
  int count = route ? static_cast<int>(route->wayPoints.size()) : 0;
  // firstWaypoint counts from 1 and the list from 0, so 3 means wayPoints[2]. Zero, a number past
  // the end or an empty slot makes the route unusable, and the NPC guards its start instead.
  bool routeOk = route && firstWaypoint >= 1 && firstWaypoint <= count &&
                 route->wayPoints[static_cast<size_t>(firstWaypoint - 1)];
  if (route && !standWatch && !routeOk) {
    eng::Debug::LogWarning("AI " + name() + ": route point " + std::to_string(firstWaypoint) +
                           " is missing; it guards its start");
  }
  if (!standWatch && routeOk) {
    curWayPoint = firstWaypoint - 1;
    // startPosition is the post StandWatch walks back to, so from here on it is the route's first
    // point and no longer the place of spawning.
    startPosition = route->wayPoints[static_cast<size_t>(curWayPoint)]->transform().position();
    TravelToPoint(startPosition);
    co_await Patrol();
  } else {
    TravelToPoint(startPosition);
    co_await StandWatch();
  }
}

// One turn per kCycle: look, fight if there is reason to, ask the registry for a target, then walk
// on. AttackTarget is awaited, so the route rests during a fight and resumes at the same
// curWayPoint. A target the registry picks in this turn is first looked at in the next one.
eng::Routine AI::Patrol() {
  while (true) {
    if (huntPlayer) {
      StartCoroutine(SpawnNPC(), "SpawnNPC");
      co_return;
    }
    attackRangeAmt = attackRange;
    IgnorePlayerCollisionOnce();
    CanSeeTarget();
    if (CycleHeard()) co_await AttackTarget();
    if (NPCRegistryComponent)
      NPCRegistryComponent->FindClosestTarget(gameObject(), this, transform().position(),
                                              attackRangeAmt, factionNum);
    // Shoot sets attackTime a little into the future, which keeps the NPC from strolling off right
    // after its last shot.
    if (attackTime < eng::Time::time()) {
      WaypointGroup* route = waypointGroup;
      int count = route ? static_cast<int>(route->wayPoints.size()) : 0;
      eng::GameObject* point = curWayPoint >= 0 && curWayPoint < count
                                   ? route->wayPoints[(size_t)curWayPoint].get()
                                   : nullptr;
      if (!point) {
        // A route point went missing: guard where it stands.
        startPosition = transform().position();
        co_await StandWatch();
        co_return;
      }
      if (Flat(transform().position(), point->transform().position()) < pickNextDestDist) {
        // A route with a single point, or the last point of a one-way patrol, becomes a guard
        // post. StandWatch does not lead back to the route, so the patrol ends here.
        if (count == 1 || (patrolOnce && curWayPoint == count - 1)) {
          speedAmt = 0;
          startPosition = point->transform().position();
          co_await StandWatch();
          co_return;
        }
        PickNextWaypoint(curWayPoint);
        point = route->wayPoints[(size_t)curWayPoint].get();
        // The next slot is empty. Going back to the top without a wait lets the missing-point
        // branch above turn the patrol into a guard.
        if (!point) continue;
      }
      TravelToPoint(point->transform().position());
    }
    co_await eng::WaitForSeconds(kCycle);
  }
}

// Holds startPosition with the same look, fight and pick steps as Patrol. After a chase the NPC is
// far from its post, and the distance test below sends it back.
eng::Routine AI::StandWatch() {
  while (true) {
    if (huntPlayer) {
      StartCoroutine(SpawnNPC(), "SpawnNPC");
      co_return;
    }
    attackRangeAmt = attackRange;
    IgnorePlayerCollisionOnce();
    CanSeeTarget();
    if (CycleHeard()) co_await AttackTarget();
    if (NPCRegistryComponent)
      NPCRegistryComponent->FindClosestTarget(gameObject(), this, transform().position(),
                                              attackRangeAmt, factionNum);
    if (attackTime < eng::Time::time()) {
      // The tolerance is the one for route points, so a small nudge does not set the guard
      // walking.
      if (Flat(transform().position(), startPosition) > pickNextDestDist) {
        TravelToPoint(startPosition);
      } else {
        speedAmt = 0;
        if (agent && !agent->isStopped()) agent->Stop();
        stepInterval = -1;
        // While a shot is running its animation must not be cut short by the idle state.
        if (attackFinished) SetAnimState(0);
      }
    }
    co_await eng::WaitForSeconds(kCycle);
  }
}

// Walks the route to its end and back again: three points give 0, 1, 2, 1, 0, 1. Turning round
// skips the end point just reached, so it is not visited twice in a row. With fewer than two
// points the index is simply 0.
void AI::PickNextWaypoint(int number) {
  if (!waypointGroup) return;
  int count = static_cast<int>(waypointGroup->wayPoints.size());
  if (count < 2) {
    curWayPoint = 0;
    return;
  }
  if (!countBackwards) {
    if (number + 1 < count) {
      curWayPoint = number + 1;
    } else {
      countBackwards = true;
      curWayPoint = number - 1;
    }
  } else {
    if (number - 1 >= 0) {
      curWayPoint = number - 1;
    } else {
      countBackwards = false;
      curWayPoint = 1;
    }
  }
}

// The one place that gives the agent a destination. It refuses during a shot, without a working
// agent and off the mesh, so callers need not test for these.
void AI::TravelToPoint(eng::vec3 position) {
  if (!attackFinished || !agent || !agent->isActiveAndEnabled() || offMesh_) return;
  // A new path only when the goal moved: paths are the costly part of a cycle.
  if (glm::distance(position, travelTo_) > 0.5f || !(agent->hasPath() || agent->pathPending())) {
    // Remembered only when a path is really asked for, so small moves add up: a target drifting
    // 0.2 a cycle gets a new path on the third, at 0.6.
    travelTo_ = position;
    agent->SetDestination(position);
  }
  // StopMoving may have halted the agent while the goal stayed the same, so it has to be released
  // even when no new path was requested.
  if (agent->isStopped()) agent->Resume();
  speedAmt = runSpeed;
  agent->speed = runSpeed;
  // Comes after SetDestination because SetSpeed treats an agent with no path, ready or pending, as
  // standing still.
  SetSpeed(runSpeed);
}

// Sets the animation and the step rhythm, not the agent's speed. Walking and running share state 2
// and differ in stepInterval; -1 there silences PlayFootSteps and turns the model to its idle yaw.
void AI::SetSpeed(float speed) {
  bool path = agent && (agent->hasPath() || agent->pathPending());
  if (speed > walkSpeed && path) {
    SetAnimState(2);
    stepInterval = runStepTime;
  } else if (speed > 0 && path) {
    SetAnimState(2);
    stepInterval = walkStepTime;
  } else {
    if (attackFinished) SetAnimState(0);
    stepInterval = -1;
  }
}

// Leaves the animation alone, so the caller chooses what follows: Shoot goes to the firing state,
// a lost target to idle.
void AI::StopMoving() {
  speedAmt = 0;
  if (agent && agent->isActiveAndEnabled() && !agent->isStopped()) agent->Stop();
  stepInterval = -1;
}

// Moves towards a suspected place between shots. If the opponent's brain is off, the timeout is
// cleared instead, so AttackTarget has nothing left to wait for. Hunters are left out because
// AttackTarget sends them straight to the player.
void AI::SearchTarget(eng::vec3 position) {
  if (!attackFinished) return;
  if (TargetAIComponent && !TargetAIComponent->isActiveAndEnabled()) {
    timeout = 0;
    damaged = false;
    return;
  }
  if (huntPlayer) return;
  speedAmt = runSpeed;
  TravelToPoint(position);
}

// Turns the NPC on whoever shot it; FireOneShot calls this on its victim. Null and the current
// target are ignored, so more hits from the same shooter do not restart the timeout.
void AI::ChangeTarget(eng::Transform* newTarget) {
  if (!newTarget) return;
  eng::GameObject* go = newTarget->gameObject();
  if (target.get() == go) return;
  AI* other = go->GetComponent<AI>();
  bool wasPlayer = TargetIsPlayer();
  target = go;
  TargetAIComponent = other;
  targetEyeHeight = other ? other->eyeHeight : 0;
  // An NPC that was after the player is already in pursuit: the target is swapped, but no new
  // alarm, timeout or walk is started.
  if (wasPlayer) return;
  lastVisibleTargetPosition = newTarget->position() + kUp * targetEyeHeight;
  // The patrol or guard cycle starts the attack on its next turn.
  heardTarget = true;
  timeout = eng::Time::time() + kTimeout;
  TravelToPoint(newTarget->position());
}

// Refreshes what the brain knows in five steps and leaves the answer in targetVisible,
// sightBlocked, playerIsBehind and the heard flags. It may also drop or swap the target, so a
// caller has to test `target` again afterwards. During the blind time nothing is touched.
void AI::CanSeeTarget() {
  const float now = eng::Time::time();
  if (now - spawnTime < kBlindTime) return;
  // 1. A target that is gone is dropped.
  if ((TargetAIComponent && !TargetAIComponent->isActiveAndEnabled()) ||
      (target && !target->activeInHierarchy()) || (!target && TargetAIComponent)) {
    // Both references go together. A TargetAIComponent left without its target also counts as
    // gone, or later code would judge the sight of nobody.
    target = nullptr;
    TargetAIComponent = nullptr;
    targetVisible = false;
    heardTarget = false;
  }
  // 2. The player: hearing and leaning.
  eng::GameObject* player = playerObj;
  FPSRigidBodyWalker* walker = FPSWalker;
  // Faction 1 pays the player no heed until playerAttacked is set.
  if (player && walker && (factionNum != 1 || playerAttacked)) {
    const float chestUp = PlayerEyeHeight();
    eng::vec3 chest = player->transform().position() + kUp * chestUp;
    float d = glm::distance(Eye(), chest);
    WeaponBehavior* weapon = PlayerWeaponsComponent
                                 ? PlayerWeaponsComponent->CurrentWeaponBehaviorComponent.get()
                                 : nullptr;
    // A gunshot does not draw the NPC away from a fight with another NPC.
    bool targetFree = !target || TargetIsPlayer();
    // A shot is heard once, if it is loud, fresh and within listenRange, and not just after the
    // walker's dropTime. Hearing ends the check for this cycle before the sight ray, so
    // targetVisible keeps its last value.
    if (!heardPlayer && !huntPlayer && now - walker->dropTime > kDropDeafTime && d < listenRange &&
        targetFree && weapon && !weapon->silentShots &&
        now - weapon->shootStartTime < kHearShotTime) {
      if (TargetIsLeanObject()) {
        targetEyeHeight = 0;
        pursueTarget = true;
      } else {
        target = player;
        TargetAIComponent = nullptr;
        targetEyeHeight = chestUp;
      }
      timeout = now + kTimeout;
      heardPlayer = true;
      return;
    }
    // Once heard, or for a hunter, the player takes the place of any other target.
    if ((heardPlayer || huntPlayer) && !TargetIsPlayer()) {
      target = player;
      TargetAIComponent = nullptr;
      targetEyeHeight = chestUp;
    }
    if (d < attackRangeAmt) {
      // Aim moves from the body to the lean object when the player leans more than 0.1, is over 2
      // away and has been noticed: at distance 5 with a lean of 0.4 it moves, at 1.5 it returns to
      // the body. The lean object's own position is the point to aim at, hence the eye height of
      // 0.
      bool leaning = std::abs(walker->leanAmt) > 0.1f && walker->leanObj;
      if (d > 2 && leaning && target.get() == player) {
        if (now - attackedTime < kTimeout || heardPlayer) {
          target = walker->leanObj;
          targetEyeHeight = 0;
        }
      } else if ((d < 2 || !leaning) && TargetIsLeanObject()) {
        target = player;
        targetEyeHeight = chestUp;
        pursueTarget = false;
      }
    }
  }
  // 3. Sight.
  bool sightable = TargetIsPlayer() || (TargetAIComponent && TargetAIComponent->enabled());
  if (!target || !sightable) {
    targetVisible = false;
    return;
  }
  eng::Transform& tt = target->transform();
  targetPos = tt.position() + tt.up() * targetEyeHeight;
  eng::vec3 eye = Eye();
  targetDistance = glm::distance(eye, targetPos);
  // Out of range is settled before the ray is cast and counts as blocked.
  if (targetDistance > attackRangeAmt) {
    sightBlocked = true;
    targetVisible = false;
    return;
  }
  // When the eye sits on the target there is no direction to divide out, so the body's forward
  // stands in.
  targetDirection =
      targetDistance > 1e-4f ? (targetPos - eye) / targetDistance : transform().forward();
  bool playerTarget = TargetIsPlayer();
  // The blind spot at the back helps only a quiet player: unheard, not sprinting, no recent hit on
  // the NPC and no timeout still running. An NPC that is alerted, or fighting another NPC, sees
  // all round.
  if (!huntPlayer && timeout < now && attackedTime + kTimeout < now && playerTarget &&
      !heardPlayer && walker && !walker->sprintActive) {
    eng::vec3 fwd = transform().forward();
    if (glm::dot(targetDirection, fwd) < kBehindDot) {
      sightBlocked = true;
      playerIsBehind = true;
      targetVisible = false;
      return;
    }
  }
  playerIsBehind = false;
  // 4. Nearest hit first; triggers are no cover.
  eng::Physics::RaycastNonAlloc(eye, targetDirection, hits_, targetDistance + 0.01f, searchMask,
                                eng::Physics::QTI::Ignore);
  bool seen = false;
  bool blocked = false;
  eng::Collider* leanCol =
      walker && walker->leanCol ? walker->leanCol->GetComponent<eng::Collider>() : nullptr;
  // The first collider that is not the NPC's own decides and the loop stops. With its own arm, a
  // crate and then the player on the line, the arm is skipped and the crate blocks the view.
  for (const eng::RaycastHit& h : hits_) {
    if (!h.collider || OwnCollider(h.collider)) continue;
    const eng::Transform* ht = h.transform();
    bool onTarget =
        Under(ht, target.get()) ||
        (playerTarget && ((leanCol && h.collider == leanCol) || (player && Under(ht, player))));
    if (onTarget) {
      seen = true;
      // Tells AttackTarget and RotateTowards to follow the lean object and not the body.
      pursueTarget = TargetIsLeanObject();
    } else {
      blocked = true;
    }
    break;
  }
  // Nothing at all on the line: open sight.
  if (!blocked && !seen) seen = true;
  if (seen) {
    sightBlocked = false;
    targetVisible = true;
    return;
  }
  // 5. Blocked.
  sightBlocked = true;
  targetVisible = false;
  // A hidden opponent gives itself away by shooting: its attackTime lies in the future for
  // kAttackHold after a shot. Within listenRange this renews the search.
  if (TargetAIComponent && TargetAIComponent->attackTime > now && !huntPlayer &&
      targetDistance < listenRange) {
    heardTarget = true;
    timeout = now + kTimeout;
  }
}

// The fight itself, awaited by Patrol, StandWatch or a hunter's SpawnNPC. It runs until the target
// is gone, out of range or lost for too long, then clears attacking_ and lets the caller go on.
eng::Routine AI::AttackTarget() {
  if (eng::Time::timeSinceLevelLoad() < 1) co_await eng::WaitForSeconds(1);
  attacking_ = true;
  bool first = true;
  while (true) {
    const float now = eng::Time::time();
    // 1. Nothing to attack.
    if (!target || (TargetAIComponent && !TargetAIComponent->isActiveAndEnabled() && !huntPlayer)) {
      // A hunter skips the test for a disabled opponent, since the chase step below puts the
      // player back as its target anyway.
      damaged = false;
      heardPlayer = false;
      heardTarget = false;
      timeout = 0;
      target = nullptr;
      TargetAIComponent = nullptr;
      break;
    }
    // 2. Taunts and the first alert.
    if (first) {
      PlayVocal(alertSnds, alertVol);
      alertTaunt = true;
      lastTauntTime = now;
      first = false;
    } else if (now - lastTauntTime > tauntDelay) {
      // The time moves on whether or not the draw succeeds, so there is one draw per tauntDelay.
      // With a chance of 0.25 about one pause in four ends in a taunt.
      if (eng::Random::value() < tauntChance) PlayVocal(tauntSnds, tauntVol);
      lastTauntTime = now;
    }
    // 3. Chase.
    float d = glm::distance(transform().position(), target->transform().position());
    if (!huntPlayer) {
      if ((heardPlayer && TargetIsPlayer()) || heardTarget) SearchTarget(lastVisibleTargetPosition);
      // Leaving attackRangeAmt ends the fight at once, even if the target can still be heard or
      // the timeout has not run out.
      if (d > attackRangeAmt) {
        target = nullptr;
        TargetAIComponent = nullptr;
        heardPlayer = heardTarget = false;
        targetVisible = false;
        break;
      }
    } else if (playerObj) {
      // Set again every cycle, so a target taken from ChangeTarget does not keep a hunter off the
      // player for long.
      target = playerObj;
      TargetAIComponent = nullptr;
      TravelToPoint(playerObj->transform().position());
    }
    // 4. Where it is now, then look.
    if (pursueTarget && FPSWalker && FPSWalker->leanObj)
      lastVisibleTargetPosition = FPSWalker->leanObj->transform().position();
    else
      lastVisibleTargetPosition = target->transform().position() + kUp * targetEyeHeight;
    // The position above is taken whether or not the target can be seen, so a search heads for
    // where the target is now, not where it was last in view.
    CanSeeTarget();
    // CanSeeTarget has dropped the target. Going round without a wait ends in the first step,
    // which clears the flags and leaves the loop.
    if (!target) continue;
    if (!targetVisible) {
      // 5. Lost: search until the time-out, then give up.
      if (!huntPlayer && attackFinished) {
        // Every sighting moves the timeout to now plus kTimeout, so a target last seen at second
        // 10 is given up on the first cycle after 10 + kTimeout.
        if (timeout < now) {
          heardPlayer = false;
          heardTarget = false;
          alertTaunt = false;
          StopMoving();
          SetAnimState(0);
          target = nullptr;
          TargetAIComponent = nullptr;
          break;
        }
        SearchTarget(lastVisibleTargetPosition);
      }
    } else {
      // 6. Seen: turn and shoot within range, else close in.
      timeout = now + kTimeout;
      heardTarget = false;
      if (d < shootRange) {
        StopMoving();
        // RotateTowards runs beside this loop for up to two seconds, and the flag keeps a second
        // one from turning the same body.
        if (!turning)
          StartCoroutine(RotateTowards(lastVisibleTargetPosition, 20, 2, true), "RotateTowards");
      } else if (!huntPlayer) {
        SearchTarget(lastVisibleTargetPosition);
      }
      // The body turns only about its vertical axis: compare headings, not 3D angles.
      eng::vec3 to = lastVisibleTargetPosition - Eye();
      to.y = 0;
      eng::vec3 fwd = transform().forward();
      fwd.y = 0;
      // Stays at 180 when the target is straight above or below, where there is no heading to
      // compare.
      float angle = 180;
      if (glm::length(to) > 1e-4f && glm::length(fwd) > 1e-4f) {
        // Rounding can push the product of two unit vectors slightly past 1, for which the arc
        // cosine has no value.
        float c = std::clamp(glm::dot(glm::normalize(to), glm::normalize(fwd)), -1.0f, 1.0f);
        angle = glm::degrees(eng::math::Acos(c));
      }
      if (d < shootRange && angle < shootAngle) {
        // Awaiting the shot holds the whole loop, so the next look comes after attackFinished is
        // true again.
        if (attackFinished)
          co_await Shoot();
        else
          StopMoving();
      }
    }
    co_await eng::WaitForSeconds(kCycle);
  }
  attacking_ = false;
}

// Starts one burst and waits it out; the later shots come from NPCAttack::Update meanwhile. With
// delayShootTime 0.2 and shotDuration 1 the first shot falls at 0.2 s and the method ends between
// 1.4 and 2.15 s. The random part keeps a group from firing in step.
eng::Routine AI::Shoot() {
  if (MatchOver()) co_return;
  attackFinished = false;
  StopMoving();
  SetAnimState(3);
  if (animator_) animator_->SetTrigger("Attack");
  co_await eng::WaitForSeconds(delayShootTime);
  if (cancelAttackTaunt && vocalFx) vocalFx->Stop();
  // Asked again because the match may have ended during the wait.
  if (NPCAttackComponent && !MatchOver()) NPCAttackComponent->Fire();
  // Keeps Patrol and StandWatch from walking off, and lets NPCs that are after this one hear it in
  // CanSeeTarget.
  attackTime = eng::Time::time() + kAttackHold;
  co_await eng::WaitForSeconds(delayShootTime +
                               eng::Random::Range(shotDuration, shotDuration + 0.75f));
  attackFinished = true;
  SetAnimState(0);
}

// Turns the body for turnTimer seconds, or until cancelRotate is set, following the target every
// frame. `position` is what it faces when there is no live target to follow.
eng::Routine AI::RotateTowards(eng::vec3 position, float rotationSpeed, float turnTimer,
                               bool attackingTarget) {
  StopMoving();
  const float end = eng::Time::time() + turnTimer;
  cancelRotate = false;
  while (eng::Time::time() < end && !cancelRotate) {
    turning = true;
    eng::vec3 aim = position;
    if (pursueTarget && FPSWalker && FPSWalker->leanObj) {
      aim = FPSWalker->leanObj->transform().position();
    } else if (attackingTarget && target &&
               (TargetIsPlayer() || (TargetAIComponent && TargetAIComponent->enabled()))) {
      aim = target->transform().position() + kUp * targetEyeHeight;
    }
    // FireOneShot aims at this point, so refreshing it every frame lets the later shots of a burst
    // follow a moving target between two brain cycles.
    lastVisibleTargetPosition = aim;
    eng::vec3 to = aim - transform().position();
    to.y = 0;
    if (glm::length(to) > 1e-4f) {
      eng::quat want = eng::math::LookRotation(glm::normalize(to));
      // The share of the remaining angle turned in this frame: at 60 frames a second and speed 20
      // about a third. The slerp has no limit of its own, so without the clamp a long frame would
      // swing past the target.
      float k = std::clamp(eng::Time::deltaTime() * rotationSpeed, 0.0f, 1.0f);
      transform().setRotation(eng::math::SlerpUnclamped(transform().rotation(), want, k));
    }
    co_await eng::NextFrame{};
  }
  turning = false;
}

// Turns the model, not the body, between its idle and moving yaw at 180 degrees a second: from 0
// to 30 takes about 0.17 s. The loop ends when the model is gone.
eng::Routine AI::UpdateModelYaw() {
  while (objectWithAnims) {
    float want = stepInterval > 0 ? movingYaw : idleYaw;
    float step = 180 * eng::Time::deltaTime();
    // min and max stop exactly on the goal, which the equality test below relies on.
    yawAmt = yawAmt < want ? std::min(want, yawAmt + step) : std::max(want, yawAmt - step);
    objectWithAnims->transform().setLocalRotation(eng::math::Euler(0, yawAmt, 0));
    if (yawAmt == want) {
      co_await eng::WaitForSeconds(0.1f);  // settled: look again a little later
    } else {
      co_await eng::NextFrame{};
    }
  }
}

// Reads stepInterval before each step, so a change of pace takes effect after the wait already
// begun. While standing it looks again every quarter of a second.
eng::Routine AI::PlayFootSteps() {
  while (true) {
    if (stepInterval > 0 && !footSteps.empty() && footstepsFx) {
      const std::string& clip =
          footSteps[static_cast<size_t>(eng::Random::Range(0, (int)footSteps.size()))];
      if (!clip.empty() && kit::SoundOn()) {
        footstepsFx->pitch = 1;
        footstepsFx->PlayOneShot(clip, footStepVol);
      }
      co_await eng::WaitForSeconds(stepInterval);
    } else {
      co_await eng::WaitForSeconds(0.25f);
    }
  }
}

// ---- NPCAttack ----

void NPCAttack::Reflect(eng::Reflector<NPCAttack>& r) {
  r.Field("inaccuracy", &NPCAttack::inaccuracy)
      .Field("fireRate", &NPCAttack::fireRate)
      .Field("burstShots", &NPCAttack::burstShots)
      .Field("randomShots", &NPCAttack::randomShots)
      .Field("force", &NPCAttack::force)
      .Field("damage", &NPCAttack::damage)
      .Field("isMeleeAttack", &NPCAttack::isMeleeAttack)
      .Field("firesnd", &NPCAttack::firesnd)
      .Field("fireFxRandPitch", &NPCAttack::fireFxRandPitch)
      .Field("muzzleFlash", &NPCAttack::muzzleFlash)
      .Field("newMuzzleFlashParticle", &NPCAttack::newMuzzleFlashParticle)
      .Field("isNewMuzzleFlashParticle", &NPCAttack::isNewMuzzleFlashParticle)
      .Field("aSource", &NPCAttack::aSource);
}

void NPCAttack::Awake() {
  ai_ = GetComponent<AI>();
  if (!aSource) aSource = GetComponent<eng::AudioSource>();
  hits_.reserve(16);
  // The flash object may be active in the scene; it must not show before the first shot.
  ShowFlash(false);
}

// A player target counts whatever its hit points are. An NPC target counts while its brain is
// enabled.
bool NPCAttack::TargetAlive() const {
  AI* ai = ai_;
  if (!ai || !ai->target) return false;
  if (ai->TargetIsPlayer()) return true;
  return ai->TargetAIComponent && ai->TargetAIComponent->enabled();
}

// Fires if fireRate has passed since the last shot and no reload is on. Shoot calls it to open a
// burst and Update to continue it; clearing doneShooting is what makes Update go on.
void NPCAttack::Fire() {
  if (reloading) return;
  const float now = eng::Time::time();
  if (now - shootStartTime >= fireRate) {
    FireOneShot();
    shootStartTime = now;
    shooting = true;
    doneShooting = false;
  } else {
    shooting = false;
  }
}

void NPCAttack::Update() {
  // Idle between bursts: nothing to do.
  if (doneShooting && !shooting) return;
  const float now = eng::Time::time();
  if (shooting && now - shootStartTime >= fireRate) shooting = false;
  if (doneShooting) return;
  // A burst goes on while shots are left and there is someone to shoot at. If the target falls or
  // the match ends, the rest is dropped.
  if (shotsFired < burstShots + randShotsAmt && TargetAlive() && !MatchOver()) {
    // The extra shots are drawn once per burst: with burstShots 3 and a draw of 2 it ends after
    // the fifth. Without the flag the length would change every frame.
    if (!randBurstState) {
      randBurstState = true;
      randShotsAmt = eng::Random::Range(0, randomShots);
      if (shotsFired >= burstShots + randShotsAmt) {
        shotsFired = 0;
        doneShooting = true;
        randBurstState = false;
        return;
      }
    }
    if (now - shootStartTime >= fireRate) Fire();
  } else {
    // Counters go back to zero even after a burst cut short, so the next one has its full length.
    shotsFired = 0;
    doneShooting = true;
    randBurstState = false;
    randShotsAmt = 0;
  }
}

void NPCAttack::ShowFlash(bool on) {
  flashShown_ = on;
  eng::GameObject* flash =
      isNewMuzzleFlashParticle ? newMuzzleFlashParticle.get() : muzzleFlash.get();
  if (flash && flash->activeSelf() != on) flash->SetActive(on);
}

void NPCAttack::LateUpdate() {
  if (!mFlashState && !flashShown_) return;
  // The flash lasts for the first third of the shot interval: with a fireRate of 0.1 that is 0.033
  // s, so single shots stay apart to the eye. Fire has stamped the time before this runs.
  bool show = eng::Time::time() - shootStartTime < fireRate * 0.33f;
  if (show != flashShown_) ShowFlash(show);
  if (!show) mFlashState = false;
}

// An instant shot: scatter the aim, cast a ray, then deal damage by the layer of the first foreign
// collider. It does not check fireRate; Fire does that.
void NPCAttack::FireOneShot() {
  AI* ai = ai_;
  if (!ai) return;
  eng::Transform& me = transform();
  const eng::vec3 pos = me.position();
  eng::vec3 aim = ai->lastVisibleTargetPosition;
  float d = glm::distance(pos, aim);
  // At short range the shot goes exactly to the aim point. Scatter is added from kExactShotDist
  // on, up to inaccuracy either way on each axis.
  if (d > AI::kExactShotDist) {
    // One draw a statement: a call's arguments have no set order (z first keeps the x86-64
    // sequence every seeded outcome was taken from).
    const float z = eng::Random::Range(-inaccuracy, inaccuracy);
    const float y = eng::Random::Range(-inaccuracy, inaccuracy);
    const float x = eng::Random::Range(-inaccuracy, inaccuracy);
    aim += eng::vec3(x, y, z);
    FPSRigidBodyWalker* w = ai->FPSWalker;
    if (ai->playerObj && ai->target.get() == ai->playerObj.get() && w && !w->crouched && !w->prone)
      aim += ai->playerObj->transform().up() * ai->targetEyeHeight;
  }
  targetPos = aim;
  // The ray leaves from the eye, as in CanSeeTarget, so the gun can hit what the brain sees. The
  // tracer alone starts at the muzzle.
  rayOrigin = pos + kUp * ai->eyeHeight;
  eng::vec3 to = aim - rayOrigin;
  float len = glm::length(to);
  targetDir = len > 1e-4f ? to / len : me.forward();
  WeaponEffects* fx = world().FindObjectOfType<WeaponEffects>();
  eng::GameObject* flash = muzzleFlash.get();
  if (fx && flash) fx->BulletTracers(targetDir, flash->transform().position(), -3, 0, false);

  hitObject = nullptr;
  // The ray ends at the aim point, so a shot that passes the target does not harm anything behind
  // it.
  if (len > 1e-4f)
    eng::Physics::RaycastNonAlloc(rayOrigin, targetDir, hits_, len, ai->searchMask,
                                  eng::Physics::QTI::Ignore);
  else
    hits_.clear();
  const eng::RaycastHit* hit = nullptr;
  // The shooter's own parts lie on the way out of the eye and are skipped; the next collider takes
  // the shot.
  for (const eng::RaycastHit& h : hits_) {
    if (!h.collider || Under(h.transform(), gameObject())) continue;
    hit = &h;
    break;
  }
  if (hit) {
    eng::GameObject* go = hit->gameObject();
    hitObject = go;
    // With a fixed step of 0.02 s the divisor is 2, so the push is half of `force`. Kinematic
    // bodies do not react to forces and are left out.
    if (eng::Rigidbody* rb = hit->rigidbody(); rb && !rb->isKinematic)
      rb->AddForceAtPosition(targetDir * force / (eng::Time::fixedDeltaTime() * 100), hit->point);
    if (go->layer != 20 && go->layer != 11 && fx)
      fx->ImpactEffects(hit->collider, hit->point, true, isMeleeAttack, hit->normal);
    // Between one and two times `damage`: 10 gives 10 to 20.
    damageAmt = eng::Random::Range(damage, 2 * damage);
    // Shots from faction 1 do the player no harm, but the player's body still stops them.
    const bool friendly = ai->factionNum == 1;
    switch (go->layer) {
      case 0:
        // An AppleFall is hit on its own account. Of the three that follow, only the first one
        // found takes the damage.
        if (auto* apple = go->GetComponent<AppleFall>()) apple->ApplyDamage(damageAmt);
        if (auto* b = go->GetComponent<BreakableObject>())
          b->ApplyDamage(damageAmt);
        else if (auto* e = go->GetComponent<ExplosiveObject>())
          e->ApplyDamage(damageAmt);
        else if (auto* m = go->GetComponent<MineExplosion>())
          m->ApplyDamage(damageAmt);
        break;
      case 11:
        if (!friendly) {
          if (FPSPlayer* p = go->GetComponentInParent<FPSPlayer>()) {
            DamageIndicator::Point(me.position());
            // The tally takes what the player really lost, which may differ from damageAmt: from
            // 100 to 88 counts as 12.
            float before = p->hitPoints;
            p->ApplyDamage(damageAmt, &me, isMeleeAttack);
            CountPlayerHit(before - p->hitPoints);
          }
        }
        break;
      case 13: {
        // Through the zone when the collider has one (it passes the damage on to the body),
        // otherwise through the body: never both.
        eng::vec3 dir = targetDir;
        CharacterDamage* victimBody = nullptr;
        if (auto* zone = go->GetComponent<LocationDamage>()) {
          victimBody =
              zone->AIComponent ? zone->AIComponent->CharacterDamageComponent.get() : nullptr;
          zone->ApplyDamage(damageAmt, dir, pos, &me, false, false);
        } else if (auto* body = go->GetComponentInParent<CharacterDamage>()) {
          victimBody = body;
          body->ApplyDamage(damageAmt, dir, pos, &me, false, false, nullptr, 0, false);
        }
        // The body that was hit turns on the shooter, unless it belongs to faction 1 or is the
        // shooter itself. Its brain is tested after the damage, so one that this shot has switched
        // off is left alone.
        AI* victim = victimBody ? victimBody->AIComponent.get() : go->GetComponentInParent<AI>();
        if (victim && victim != ai && victim->factionNum != 1 && victim->agent &&
            victim->isActiveAndEnabled())
          victim->ChangeTarget(&me);
        break;
      }
      case 20:
        if (!friendly) {
          FPSPlayer* p = go->GetComponentInParent<FPSPlayer>();
          float before = p ? p->hitPoints : 0;
          if (auto* lean = go->GetComponent<LeanColliderDamage>()) {
            // The lean collider answers whether hit points really fell, so a blow already charged
            // in the same frame is not counted again.
            if (lean->ApplyDamage(damageAmt, &me, isMeleeAttack)) {
              ++hitsOnPlayer;
              if (p) damageOnPlayer += std::max(0.0f, before - p->hitPoints);
            }
          } else if (p) {
            p->ApplyDamage(damageAmt, &me, isMeleeAttack);
            CountPlayerHit(before - p->hitPoints);
          }
        }
        break;
      default:
        break;
    }
  }
  if (aSource && aSource->volume > 0 && !firesnd.empty() && kit::SoundOn()) {
    aSource->pitch = eng::Random::Range(fireFxRandPitch, 1.0f);
    aSource->PlayOneShot(firesnd, 0.8f);
  }
  // shotsFired belongs to this gun's current burst, totalShots to the whole level.
  ++shotsFired;
  ++totalShots;
  mFlashState = true;
  ShowFlash(true);
}

// ---- NPCRegistry ----

void NPCRegistry::Reflect(eng::Reflector<NPCRegistry>& r) {
  r.Field("playerDistMod", &NPCRegistry::playerDistMod);
}

void NPCRegistry::Awake() {
  // A new level counts its own shots.
  NPCAttack::totalShots = 0;
  NPCAttack::hitsOnPlayer = 0;
  NPCAttack::damageOnPlayer = 0;
}

void NPCRegistry::RegisterNPC(AI* npc) {
  if (!npc) return;
  // A brain already listed is not added twice, which would make every search visit it twice.
  // registrations_ only grows and does not fall when an NPC leaves.
  if (std::find(Npcs.begin(), Npcs.end(), eng::Ref<AI>(npc)) == Npcs.end()) {
    Npcs.push_back(eng::Ref<AI>(npc));
    ++registrations_;
  }
}

// Also clears out references whose object is gone. isEnemyDead is set even when the NPC was not in
// the list.
void NPCRegistry::UnregisterNPC(AI* npc) {
  auto it = std::remove_if(Npcs.begin(), Npcs.end(),
                           [npc](const eng::Ref<AI>& a) { return !a || a.get() == npc; });
  Npcs.erase(it, Npcs.end());
  isEnemyDead = true;
}

// Factions 1, 2 and 3 are each hostile to the other two and never to their own. Any other number
// neither attacks nor is attacked.
bool NPCRegistry::Hostile(int mine, int theirs) {
  switch (mine) {
    case 1:
      return theirs == 2 || theirs == 3;
    case 2:
      return theirs == 1 || theirs == 3;
    case 3:
      return theirs == 1 || theirs == 2;
    default:
      return false;
  }
}

// Picks the nearest hostile in range and writes it straight into npcAI; when nothing fits, the
// target it had stays. Walls are not considered here, since CanSeeTarget judges sight later. The
// distances kept in the registry belong to the latest call.
void NPCRegistry::FindClosestTarget(eng::GameObject* npc, AI* npcAI, eng::vec3 myPos,
                                    float distance, int myFaction) {
  if (!npcAI) return;
  // Starting at the range itself makes the strict comparison below reject everything farther away.
  nearestNpcDist = distance;
  eng::GameObject* player = npcAI->playerObj;
  FPSRigidBodyWalker* walker = npcAI->FPSWalker;
  playerDist = player ? glm::distance(myPos, player->transform().position())
                      : std::numeric_limits<float>::infinity();
  playerDistMod = distance;
  // Sneaking shortens the range at which the player is picked: for 40 and a sneakRangeMod of 0.5
  // it is 20 crouched and 15 prone. A player already heard gains nothing by it.
  if (walker && !npcAI->heardPlayer) {
    if (walker->prone)
      playerDistMod = 0.75f * npcAI->sneakRangeMod * distance;
    else if (walker->crouched)
      playerDistMod = npcAI->sneakRangeMod * distance;
  }
  AI* nearest = nullptr;
  for (const eng::Ref<AI>& ref : Npcs) {
    AI* other = ref.get();
    if (!other || other == npcAI || other->gameObject() == npc || !other->isActiveAndEnabled())
      continue;
    if (other->CharacterDamageComponent && other->CharacterDamageComponent->isDead) continue;
    if (!Hostile(myFaction, other->factionNum)) continue;
    NpcDist = glm::distance(myPos, other->transform().position());
    if (NpcDist < nearestNpcDist) {
      nearestNpcDist = NpcDist;
      nearest = other;
    }
  }
  bool mayTakePlayer = myFaction == 2 || myFaction == 3 || npcAI->playerAttacked;
  // The player must be nearer than the nearest hostile NPC; at equal distance the NPC is taken.
  // Faction 1 picks the player only after playerAttacked.
  if (player && mayTakePlayer && playerDist < playerDistMod && playerDist < nearestNpcDist) {
    npcAI->target = player;
    npcAI->targetEyeHeight = npcAI->PlayerEyeHeight();
    npcAI->TargetAIComponent = nullptr;
    return;
  }
  // A hunter keeps its mind on the player and is not given another NPC.
  if (nearest && !npcAI->huntPlayer) {
    npcAI->target = nearest->gameObject();
    npcAI->TargetAIComponent = nearest;
    npcAI->targetEyeHeight = nearest->eyeHeight;
    npcAI->lastVisibleTargetPosition = nearest->transform().position() + kUp * nearest->eyeHeight;
  }
}

// The object with the known name comes first, then any registry in the world. The result may be
// null, which AI::Start handles by idling.
NPCRegistry* NPCRegistry::Find() {
  eng::World& w = eng::World::get();
  if (eng::GameObject* go = w.Find("NPC Manager"))
    if (auto* r = go->GetComponent<NPCRegistry>()) return r;
  return w.FindObjectOfType<NPCRegistry>();
}

// ---- LeanColliderDamage ----

void LeanColliderDamage::Reflect(eng::Reflector<LeanColliderDamage>& r) {
  r.Field("player", &LeanColliderDamage::player);
}

// Returns true only if the player lost hit points. The guard compares frame and attacker together,
// so two different attackers in one frame both count.
bool LeanColliderDamage::ApplyDamage(float damage, eng::Transform* attacker, bool isMeleeAttack) {
  // One shot may reach both the body and the lean collider: the player pays once.
  const uint64_t frame = eng::Time::frameCount();
  if (frame == lastFrame_ && attacker == lastAttacker_) return false;
  lastFrame_ = frame;
  lastAttacker_ = attacker;
  // The link in the data comes first, then a parent, then a search; what is found is kept for
  // later hits. Without a player the hit is reported as having done nothing.
  if (!player) player = GetComponentInParent<FPSPlayer>();
  if (!player) player = FPSPlayer::Find();
  if (!player) return false;
  float before = player->hitPoints;
  player->ApplyDamage(damage, attacker, isMeleeAttack);
  return player->hitPoints < before;
}

}  // namespace game
