/*
 * Steers an animator's hands and feet during its inverse-kinematics pass, passes the end of the
 * injection state on to the inventory, and binds component fields to their data names. The pinning
 * relies on `Start` having found the animator; until then a pass does nothing. The injection hook
 * holds no reference of its own and reaches the inventory through the current `GameStat`.
 */
#include "game/weapons/anim_hooks.hpp"

#include "game/kit/player_weapons.hpp"
#include "game/match/game_stat.hpp"

namespace game {

void AnimatorIK::Reflect(eng::Reflector<AnimatorIK>& r) {
  r.Field("leftHandPos", &AnimatorIK::leftHandPos)
      .Field("rightHandPos", &AnimatorIK::rightHandPos)
      .Field("animator", &AnimatorIK::animator);
}

void AnimatorIK::Start() {
  // Replaces any animator bound through the data with the one on this object, or with null if it
  // has none.
  animator = GetComponent<eng::Animator>();
}

void AnimatorIK::OnAnimatorIK(int) {
  eng::Animator* a = animator;
  if (!a) return;
  using Goal = eng::AvatarIKGoal;
  for (Goal g : {Goal::LeftHand, Goal::RightHand, Goal::LeftFoot, Goal::RightFoot}) {
    a->SetIKPositionWeight(g, 1);
    a->SetIKRotationWeight(g, 1);
  }
  // A null target leaves that goal's position and rotation untouched, so one hand can be pinned
  // without the other.
  auto pin = [a](Goal g, const eng::Transform* target) {
    if (!target) return;
    a->SetIKPosition(g, target->position());
    a->SetIKRotation(g, target->rotation());
  };
  pin(Goal::LeftHand, leftHandPos ? &leftHandPos->transform() : nullptr);
  pin(Goal::RightHand, rightHandPos ? &rightHandPos->transform() : nullptr);
  // The feet have no target of their own: their goal is where the pose put them, so the
  // full weight leaves them standing.
  pin(Goal::LeftFoot, a->leftFootBone.empty() ? nullptr : a->transform().Find(a->leftFootBone));
  pin(Goal::RightFoot, a->rightFootBone.empty() ? nullptr : a->transform().Find(a->rightFootBone));
}

void InjectionStateExit::OnStateExit(eng::Animator&, const eng::AnimatorStateInfo&, int) {
  // Both references are checked at the moment of exit, so the animation can also play where no
  // match state or inventory exists.
  if (GameStat* stat = GameStat::instance) {
    if (PlayerWeapons* inv = stat->playerWeapons) inv->SetInjectedValue();
  }
}

void FPSParticleSystemScaler::Reflect(eng::Reflector<FPSParticleSystemScaler>& r) {
  r.Field("particlesScale", &FPSParticleSystemScaler::particlesScale)
      .Field("oldScale", &FPSParticleSystemScaler::oldScale);
}

void MaterialType::Reflect(eng::Reflector<MaterialType>& r) {
  r.Field("TypeOfMaterial", &MaterialType::TypeOfMaterial);
}

void CamAndWeapAnims::Reflect(eng::Reflector<CamAndWeapAnims>& r) {
  r.Field("camPosAnim", &CamAndWeapAnims::camPosAnim)
      .Field("camAngleAnim", &CamAndWeapAnims::camAngleAnim)
      .Field("weapPosAnim", &CamAndWeapAnims::weapPosAnim)
      .Field("weapAngleAnim", &CamAndWeapAnims::weapAngleAnim);
}

}  // namespace game
