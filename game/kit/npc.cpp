#include "game/kit/npc.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/random.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"

namespace game {

void WaypointGroup::Reflect(eng::Reflector<WaypointGroup>& r) {
  r.Field("wayPoints", &WaypointGroup::wayPoints);
}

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
  if (!CharacterDamageComponent) CharacterDamageComponent = GetComponent<CharacterDamage>();
  if (!NPCAttackComponent) NPCAttackComponent = GetComponent<NPCAttack>();
}

void AI::OnEnable() {
  startPosition = transform().position();
  timeout = 0;
  attackedTime = -16;
  attackRangeAmt = attackRange;
}

void AI::Start() {
  NPCRegistryComponent = NPCRegistry::Find();
  if (NPCRegistryComponent) NPCRegistryComponent->RegisterNPC(this);
  if (CameraControl* rig = CameraControl::Main()) playerObj = rig->playerObj;
  spawnTime = eng::Time::time();
  // A template may leave some soldiers out of a level at random.
  if (randomSpawnChance < 1 && eng::Random::value() > randomSpawnChance) {
    if (NPCRegistryComponent)
      NPCRegistryComponent->Npcs.erase(
          std::remove(NPCRegistryComponent->Npcs.begin(), NPCRegistryComponent->Npcs.end(),
                      eng::Ref<AI>(this)),
          NPCRegistryComponent->Npcs.end());
    world().Destroy(gameObject());
    return;
  }
  if (!standWatch && walkOnPatrol && waypointGroup && !waypointGroup->wayPoints.empty()) {
    curWayPoint =
        std::clamp(firstWaypoint - 1, 0, static_cast<int>(waypointGroup->wayPoints.size()) - 1);
    if (auto& p = waypointGroup->wayPoints[static_cast<size_t>(curWayPoint)])
      TravelToPoint(p->transform().position());
  }
}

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

void AI::TravelToPoint(eng::vec3 position) {
  if (!attackFinished) return;
  destination_ = position;
  travelling_ = true;
  SetSpeed(walkSpeed);
}

void AI::SetSpeed(float s) {
  speedAmt = s;
  stepInterval = s > walkSpeed ? runStepTime : (s > 0 ? walkStepTime : -1);
}

void AI::Update() {
  if (CharacterDamageComponent && CharacterDamageComponent->isDead) return;
  if (!travelling_ || speedAmt <= 0) return;
  eng::Transform& t = transform();
  eng::vec3 pos = t.position();
  eng::vec3 to = destination_ - pos;
  to.y = 0;
  float dist = glm::length(to);
  if (dist > 1e-3f) {
    eng::vec3 dir = to / dist;
    float step = std::min(dist, speedAmt * eng::Time::deltaTime());
    t.setPosition(pos + dir * step);
    t.setRotation(eng::math::LookRotation(dir));
  }
  if (dist < pickNextDestDist && waypointGroup && waypointGroup->wayPoints.size() >= 2) {
    int last = static_cast<int>(waypointGroup->wayPoints.size()) - 1;
    if (patrolOnce && curWayPoint == last) {
      speedAmt = 0;
      travelling_ = false;
      return;
    }
    PickNextWaypoint(curWayPoint);
    if (auto& p = waypointGroup->wayPoints[static_cast<size_t>(curWayPoint)])
      destination_ = p->transform().position();
  } else if (dist <= 1e-3f) {
    travelling_ = false;
    SetSpeed(0);
  }
}

void NPCAttack::Reflect(eng::Reflector<NPCAttack>& r) {
  r.Field("inaccuracy", &NPCAttack::inaccuracy)
      .Field("fireRate", &NPCAttack::fireRate)
      .Field("burstShots", &NPCAttack::burstShots)
      .Field("randomShots", &NPCAttack::randomShots)
      .Field("force", &NPCAttack::force)
      .Field("damage", &NPCAttack::damage)
      .Field("isMeleeAttack", &NPCAttack::isMeleeAttack)
      .Field("firesnd", &NPCAttack::firesnd)
      .Field("fireFxRandPitch", &NPCAttack::fireFxRandPitch);
}

void NPCRegistry::Reflect(eng::Reflector<NPCRegistry>& r) {
  r.Field("playerDistMod", &NPCRegistry::playerDistMod);
}

void NPCRegistry::RegisterNPC(AI* npc) {
  if (!npc) return;
  if (std::find(Npcs.begin(), Npcs.end(), eng::Ref<AI>(npc)) == Npcs.end())
    Npcs.push_back(eng::Ref<AI>(npc));
}

void NPCRegistry::UnregisterNPC(AI* npc) {
  auto it = std::remove_if(Npcs.begin(), Npcs.end(),
                           [npc](const eng::Ref<AI>& a) { return !a || a.get() == npc; });
  Npcs.erase(it, Npcs.end());
  isEnemyDead = true;
}

void NPCRegistry::FindClosestTarget(eng::GameObject*, AI*, eng::vec3, float, int) {}

NPCRegistry* NPCRegistry::Find() {
  eng::World& w = eng::World::get();
  if (eng::GameObject* go = w.Find("NPC Manager"))
    if (auto* r = go->GetComponent<NPCRegistry>()) return r;
  return w.FindObjectOfType<NPCRegistry>();
}

}  // namespace game
