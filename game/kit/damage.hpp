// NPC health and hit zones.
//
// One NPC has one CharacterDamage (its health, death and dropped item) and one
// LocationDamage per hit zone (head, body ...), each zone scaling the damage it passes on.
// A player's shot goes through the zone it hit; a zone carries the head-shot rule.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class Rigidbody;
}

namespace game {

class AI;

class CharacterDamage : public eng::Behaviour {
  SL_COMPONENT(CharacterDamage)
 public:
  float hitPoints = 100;
  bool isDead = false;
  eng::Event onDie;                   // bound in the scene to AiDie with the soldier's faction
  eng::Ref<eng::GameObject> gunItem;  // template of the dropped item
  eng::Ref<eng::GameObject> gunInst;  // the dropped copy
  float gunStayTime = 0;              // <= 0: the dropped item stays until collected
  bool isHeliEnemy = false;
  bool sloMoBackstab = true;
  float sloMoBackstabTime = 0.9f;
  float sloMoDeathChance = 0;
  float sloMoDeathTime = 0.9f;
  // Replaces the body on death; without one the body falls as a rag doll.
  eng::Ref<eng::GameObject> deadReplacement;
  // Rag-doll parts of the body.
  std::vector<eng::Ref<eng::GameObject>> bodyParts;
  // Scaled along X by the remaining health fraction.
  eng::Ref<eng::GameObject> healthBar;
  eng::Ref<AI> AIComponent;

  void ApplyDamage(float damage, eng::vec3 attackDir, eng::vec3 attackerPos,
                   eng::Transform* attacker, bool isPlayer, bool isExplosion,
                   eng::Rigidbody* hitBody, float bodyForce, bool isMissile);
  // The scene binds the death event here, with the soldier's faction as the argument.
  void AiDie(int factionNo);
  void Die();
  // Hit points it started with.
  float initialHitPoints() const { return fullHitPoints_; }

  void Awake() override;

  static void Reflect(eng::Reflector<CharacterDamage>& r);

 private:
  // Turning on the attacker, before the hit counts.
  void React(eng::Transform* attacker, bool isPlayer, bool isExplosion);
  eng::Routine FallOver(eng::vec3 away);
  void DropItem();
  float fullHitPoints_ = 100;
  eng::vec3 away_{0};  // direction of the killing hit
  float healthBarWidth_ = 1;
};

class LocationDamage : public eng::Behaviour {
  SL_COMPONENT(LocationDamage)
 public:
  static constexpr float kHeadShotRange = 15;
  static constexpr int kHeadShotCoins = 50;

  eng::Ref<AI> AIComponent;
  float damageMultiplier = 1;
  float damageForce = 0;
  std::string headShot;  // clip; only head zones have one
  bool headShotState = false;
  eng::Transform* myTransform = nullptr;
  eng::Ref<eng::Rigidbody> thisRigidBody;

  void ApplyDamage(float damage, eng::vec3 attackDir, eng::vec3 attackerPos,
                   eng::Transform* attacker, bool isPlayer, bool isExplosion);

  void Awake() override;

  static void Reflect(eng::Reflector<LocationDamage>& r);
};

}  // namespace game
