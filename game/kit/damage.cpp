/*
 * Carries a hit on an NPC from the struck zone through to its death. A LocationDamage zone finds
 * the NPC's CharacterDamage through the AI, scales a player's damage and passes it on; an NPC's
 * hit goes through unscaled. CharacterDamage first lets the AI turn on the attacker, then takes
 * off health, updates the health bar and, at zero, scores the kill, fires onDie and runs Die. Die
 * drops the item before the body is replaced or falls. Scores and kill feed names live in the
 * shared GameStat instance, and names must be there before the feed is raised.
 */
#include "game/kit/damage.hpp"

#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/player/pickups.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

void CharacterDamage::Reflect(eng::Reflector<CharacterDamage>& r) {
  r.Field("hitPoints", &CharacterDamage::hitPoints)
      .Field("isDead", &CharacterDamage::isDead)
      .Field("onDie", &CharacterDamage::onDie)
      .Field("gunItem", &CharacterDamage::gunItem)
      .Field("gunStayTime", &CharacterDamage::gunStayTime)
      .Field("isHeliEnemy", &CharacterDamage::isHeliEnemy)
      .Field("sloMoBackstab", &CharacterDamage::sloMoBackstab)
      .Field("sloMoBackstabTime", &CharacterDamage::sloMoBackstabTime)
      .Field("sloMoDeathChance", &CharacterDamage::sloMoDeathChance)
      .Field("sloMoDeathTime", &CharacterDamage::sloMoDeathTime)
      .Field("deadReplacement", &CharacterDamage::deadReplacement)
      .Field("bodyParts", &CharacterDamage::bodyParts)
      .Field("healthBar", &CharacterDamage::healthBar)
      .Field("AIComponent", &CharacterDamage::AIComponent)
      .Method("AiDie", &CharacterDamage::AiDie)
      .Method("Die", &CharacterDamage::Die);
}

// The starting health is the divisor for the health bar and the reaction threshold, so a value of
// zero or less is replaced by 100 here; hitPoints itself is left alone.
void CharacterDamage::Awake() {
  fullHitPoints_ = hitPoints > 0 ? hitPoints : 100;
  if (!AIComponent) AIComponent = GetComponent<AI>();
  // The bar's width in the scene stands for full health. A bar 0.5 wide shows 0.25 at half health.
  if (healthBar) healthBarWidth_ = healthBar->transform().localScale().x;
}

void CharacterDamage::ApplyDamage(float damage, eng::vec3 attackDir, eng::vec3 attackerPos,
                                  eng::Transform* attacker, bool isPlayer, bool isExplosion,
                                  eng::Rigidbody* hitBody, float bodyForce, bool isMissile) {
  // A body takes no more hits once dead: no second kill, no second payout.
  if (isDead) return;
  (void)attackerPos;
  AI* ai = AIComponent;
  FPSPlayer* player = isPlayer ? FPSPlayer::Find() : nullptr;

  // A helicopter loses a flat 7 from anything but a missile, replacing even an amount already
  // scaled by a zone. At 100 hit points that takes 15 plain hits: 14 of them leave 2.
  if (!isMissile && isHeliEnemy) damage = 7;
  // Runs before the subtraction, so the reaction threshold is compared with the health left by
  // earlier hits.
  React(attacker, isPlayer, isExplosion);

  // The test uses the plain damage, so a hit that kills by itself skips the backstab branch and
  // its slow motion.
  if (hitPoints - damage > 0) {
    bool backstab = false;
    if (player && ai && ai->playerIsBehind && player->PlayerWeaponsComponent) {
      if (WeaponBehavior* w = player->PlayerWeaponsComponent->CurrentWeaponBehaviorComponent)
        backstab = w->meleeSwingDelay > 0 || w->meleeActive;
    }
    // A melee hit from behind counts 32 times. With 100 hit points and 5 damage, the plain hit
    // would leave 95, but the backstab takes 160; the clamp below turns -60 into 0 and the death
    // block runs in this same call.
    hitPoints -= backstab ? 32 * damage : damage;
    if (backstab && sloMoBackstab) player->ActivateBulletTime(sloMoBackstabTime);
  } else {
    hitPoints = 0;
  }
  if (hitPoints < 0) hitPoints = 0;
  if (ai) ai->attackedTime = eng::Time::time();
  // Only a survivor flinches; a killed soldier gets its death clip from Die instead.
  if (ai && hitPoints > 0 && damage > 0) ai->PlayHitAnim();
  if (healthBar) {
    eng::vec3 s = healthBar->transform().localScale();
    s.x = healthBarWidth_ * std::max(0.0f, hitPoints / fullHitPoints_);
    healthBar->transform().setLocalScale(s);
  }
  // The direction is normalised, so bodyForce alone sets the strength of the push. Kinematic
  // bodies don't respond to forces.
  if (hitBody && !hitBody->isKinematic && bodyForce != 0) {
    hitBody->AddForce(glm::normalize(attackDir) * bodyForce, eng::ForceMode::Impulse);
  }
  bool team = kit::TeamMode();
  // Only the player's hits fill in the names here; for an NPC's hit the zone has written them
  // before calling.
  if (isPlayer && team && GameStat::instance) {
    GameStat::instance->killer = "Player006";
    GameStat::instance->killed = kit::SoldierName(gameObject());
  }

  if (hitPoints <= 0) {
    // Set before any callback, so a further hit raised during the death returns at the top of this
    // method.
    isDead = true;
    if (team && GameStat::instance) GameStat::instance->KillBarPanel();
    if (isPlayer) {
      ++GameStat::playerPoints;
      if (GameStat::instance)
        kit::SetText(GameStat::instance->playerKills, std::to_string(GameStat::playerPoints));
    }
    // Listeners run before Die, while the AI has yet to be unregistered and disabled.
    onDie.Invoke();
    if (ai && ai->vocalFx) ai->vocalFx->Stop();
    // Only draw when slow motion can happen at all: a chance of 0 means never.
    if (player && sloMoDeathChance > 0 && eng::Random::value() <= sloMoDeathChance)
      player->ActivateBulletTime(sloMoDeathTime);
    // Die takes no arguments because it is also exposed by name, so the direction of the fall is
    // handed over in this member.
    away_ = attackDir;
    Die();
    // Every kind of death asks for the end of the mission, rag dolls too: otherwise a last
    // enemy falling as a rag doll would leave the mission running.
    if (MyNPCWaveManager::instance) MyNPCWaveManager::instance->Check_If_All_Enemies_Dead();
  }
}

// Picks the AI's new target. Once damaged is set, later calls return at once, so the first hit
// that qualifies decides the target.
void CharacterDamage::React(eng::Transform* attacker, bool isPlayer, bool isExplosion) {
  AI* ai = AIComponent;
  // A soldier shrugs off the first hits; once hurt past the threshold it turns on whoever
  // hits it next, unless that was an explosion or a friend.
  if (!ai || ai->damaged || ai->huntPlayer || !attacker || isExplosion) return;
  if (hitPoints >= AI::kReactFraction * fullHitPoints_) return;
  FPSPlayer* player = FPSPlayer::Find();
  // A shared root transform also identifies the player, which covers a hit that arrives without
  // the isPlayer flag.
  bool byPlayer = isPlayer || (player && attacker->root() == player->transform().root());
  if (byPlayer) {
    if (ai->ignoreFriendlyFire || !player) return;
    ai->target = player->gameObject();
    // The player is not an AI, so a reference left from an earlier NPC target has to go.
    ai->TargetAIComponent = nullptr;
    ai->targetEyeHeight = ai->PlayerEyeHeight();
    ai->playerAttacked = true;
    ai->damaged = true;
    return;
  }
  // The attacker's transform may be a child of the soldier, hence the search upwards. Attackers
  // without an AI, the soldier itself and its own faction are ignored.
  AI* other = attacker->gameObject()->GetComponentInParent<AI>();
  if (!other || other == ai || other->factionNum == ai->factionNum) return;
  ai->target = other->gameObject();
  ai->TargetAIComponent = other;
  ai->targetEyeHeight = other->eyeHeight;
  ai->damaged = true;
}

void CharacterDamage::AiDie(int factionNo) {
  if (MyNPCWaveManager::instance) MyNPCWaveManager::instance->OnAIDie(factionNo);
}

// Takes the NPC out of the registry and stops its AI and attack before the body is dealt with. It
// has no guard of its own against a second call; ApplyDamage reaches it once because of isDead.
void CharacterDamage::Die() {
  AI* ai = AIComponent;
  if (ai) {
    NPCRegistry* reg =
        ai->NPCRegistryComponent ? ai->NPCRegistryComponent.get() : NPCRegistry::Find();
    if (reg) reg->UnregisterNPC(ai);
    ai->SetEnabled(false);
  }
  if (auto* attack = GetComponent<NPCAttack>()) attack->SetEnabled(false);
  // Must come before the replacement branch, which destroys this object and returns.
  DropItem();
  if (deadReplacement) {
    eng::Transform& t = transform();
    world().Instantiate(deadReplacement.get(), t.position(), t.rotation());
    world().Destroy(gameObject());
    return;
  }
  // Rag doll: the body stops catching shots at once and falls away from the hit; a
  // skinned soldier plays its death clip where it stands, anything else tips over whole.
  for (eng::Collider* c : gameObject()->GetComponentsInChildren<eng::Collider>()) {
    if (!c->isTrigger) c->SetEnabled(false);
  }
  // The tipping fall covers an NPC without an AI and one whose PlayDeathAnim reports false.
  if (!ai || !ai->PlayDeathAnim(away_)) StartCoroutine(FallOver(away_), "FallOver");
}

// Tips the body through 90 degrees in half a second, in the horizontal direction of the hit.
eng::Routine CharacterDamage::FallOver(eng::vec3 away) {
  away.y = 0;
  // A hit from straight above, or no recorded direction, leaves nothing to normalise; the body
  // then falls backwards.
  if (glm::length(away) < 1e-4f) away = -transform().forward();
  away = glm::normalize(away);
  // Turning about this axis carries up towards away: for away (0, 0, 1) it is (1, 0, 0).
  eng::vec3 axis = glm::cross(eng::math::kUp, away);
  eng::quat start = transform().rotation();
  const float duration = 0.5f;
  for (float t = 0; t < duration;) {
    co_await eng::NextFrame{};
    t += eng::Time::deltaTime();
    float k = std::min(1.0f, t / duration);
    // Squaring k makes the fall speed up: halfway through the time the body has tipped only 22.5
    // degrees. Each frame turns from the starting rotation, so errors don't add up.
    transform().setRotation(eng::math::AngleAxis(90 * k * k, axis) * start);
  }
}

void CharacterDamage::DropItem() {
  if (!gunItem) return;
  eng::vec3 at = transform().position() + eng::vec3(0, 0.3f, 0);
  eng::GameObject* item = world().Instantiate(gunItem.get(), at, eng::math::Identity());
  gunInst = item;
  if (!item || gunStayTime <= 0) return;
  if (auto* w = item->GetComponent<WeaponPickup>()) {
    // The countdown runs on the item's own component, because Die may destroy this NPC right after
    // the drop. Only the first pickup type found gets one.
    w->StartCoroutine(w->DestroyWeapon(gunStayTime), "DestroyWeapon");
  } else if (auto* h = item->GetComponent<HealthPickup>()) {
    h->StartCoroutine(h->DestroyWeapon(gunStayTime), "DestroyWeapon");
  } else if (auto* a = item->GetComponent<AmmoPickup>()) {
    a->StartCoroutine(a->DestroyWeapon(gunStayTime), "DestroyWeapon");
  } else if (auto* c = item->GetComponent<CoinPickup>()) {
    c->StartCoroutine(c->DestroyWeapon(gunStayTime), "DestroyWeapon");
  }
}

void LocationDamage::Reflect(eng::Reflector<LocationDamage>& r) {
  r.Field("AIComponent", &LocationDamage::AIComponent)
      .Field("damageMultiplier", &LocationDamage::damageMultiplier)
      .Field("damageForce", &LocationDamage::damageForce)
      .Field("headShot", &LocationDamage::headShot)
      .Field("headShotState", &LocationDamage::headShotState);
}

void LocationDamage::Awake() {
  myTransform = &transform();
  // A rigid body assigned in the scene takes precedence over the one on this object.
  if (!thisRigidBody) thisRigidBody = GetComponent<eng::Rigidbody>();
}

void LocationDamage::ApplyDamage(float damage, eng::vec3 attackDir, eng::vec3 attackerPos,
                                 eng::Transform* attacker, bool isPlayer, bool isExplosion) {
  AI* ai = AIComponent;
  CharacterDamage* body = ai ? ai->CharacterDamageComponent.get() : nullptr;
  if (!ai || !body) {
    eng::Debug::Log(
        "<color=red>LocationDamage:</color> NPC body part hit without reference to its main AI "
        "script component, please set reference in inspector.");
    return;
  }
  // An NPC's hit gets no zone multiplier, no push and no head shot.
  if (!isPlayer) {
    // Names first, so a kill feed entry raised by this hit shows them.
    if (kit::TeamMode() && GameStat::instance) {
      GameStat::instance->killer = kit::SoldierName(attacker ? attacker->gameObject() : nullptr);
      GameStat::instance->killed = kit::SoldierName(gameObject());
    }
    body->ApplyDamage(damage, attackDir, attackerPos, attacker, false, isExplosion, nullptr, 0,
                      false);
    return;
  }

  // Read before the call, which may set isDead; otherwise a shot into a corpse would look like a
  // fresh kill.
  bool wasAlive = !body->isDead;
  body->ApplyDamage(damage * damageMultiplier, attackDir, attackerPos, attacker, true, isExplosion,
                    thisRigidBody.get(), damageForce, false);
  eng::vec3 here = myTransform ? myTransform->position() : transform().position();
  // The bonus needs this very hit to be the kill, a zone with a clip, an attacker closer than
  // kHeadShotRange and no explosion.
  bool headShotNow = wasAlive && !headShot.empty() && !headShotState && body->hitPoints <= 0 &&
                     glm::distance(here, attackerPos) < kHeadShotRange && !isExplosion;
  if (!headShotNow) return;

  if (kit::SoundOn()) PlayAudioAtPos::PlayClipAt(headShot, here, 0.6f, 0, 1, 1, 500);
  kit::AddCash(kHeadShotCoins);
  if (EnemyCounter::instance) ++EnemyCounter::instance->HeadSHotCOunter;
  if (GameStat::instance) {
    if (GameStat::instance->headShotImage) GameStat::instance->headShotImage->SetActive(true);
    GameStat::instance->DeactiveObject();
  }
  // Latched so that this zone pays out once.
  headShotState = true;
  if (UIController::instance) UIController::instance->ShowHeadshotTxt();
}

}  // namespace game
