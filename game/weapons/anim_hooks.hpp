// Small pieces the weapons' animations use: the hand pinning of the first-person arms, the
// state hooks at the end of the grenade throw and of the medical-kit injection, and a few
// plain records of the kit (particle scale, surface kind, animated offsets, waves and
// third-person weapon sets).
#pragma once

#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/anim/state_behaviour.hpp"
#include "engine/core/component.hpp"
#include "engine/render/renderers.hpp"

namespace game {

// Pins the hands of a model to two target points on every inverse-kinematics pass of the
// animator on the same object (its controller needs a layer with "ikPass"). The feet get
// full weight without a target of their own, so they stay where the pose put them.
class AnimatorIK : public eng::Behaviour, public eng::AnimatorIKReceiver {
  SL_COMPONENT(AnimatorIK)
 public:
  eng::Ref<eng::GameObject> leftHandPos;
  eng::Ref<eng::GameObject> rightHandPos;
  eng::Ref<eng::Animator> animator;

  void Start() override;
  void OnAnimatorIK(int layer) override;

  static void Reflect(eng::Reflector<AnimatorIK>& r);
};

// Present for the animator set-up; leaving the throw state does nothing.
class GrenadeStateExit : public eng::StateMachineBehaviour {};

// Leaving the injection state tells the inventory the injection is done.
class InjectionStateExit : public eng::StateMachineBehaviour {
 public:
  void OnStateExit(eng::Animator& animator, const eng::AnimatorStateInfo& state,
                   int layer) override;
};

// The scale a particle effect was authored at, kept for effects that resize it.
class FPSParticleSystemScaler : public eng::Behaviour {
  SL_COMPONENT(FPSParticleSystemScaler)
 public:
  float particlesScale = 1;
  float oldScale = 0;

  void Start() override { oldScale = particlesScale; }

  static void Reflect(eng::Reflector<FPSParticleSystemScaler>& r);
};

// The surface kind of an object; impact effects and footsteps pick their look and sound by
// it. The names are saved in scene data as they are spelled here.
class MaterialType : public eng::Behaviour {
  SL_COMPONENT(MaterialType)
 public:
  enum class MaterialTypeEnum {
    Plaster = 0,
    Metall = 1,
    Folliage = 2,
    Rock = 3,
    Wood = 4,
    Brick = 5,
    Concrete = 6,
    Dirt = 7,
    Glass = 8,
    Water = 9,
  };
  MaterialTypeEnum TypeOfMaterial = MaterialTypeEnum::Plaster;

  static void Reflect(eng::Reflector<MaterialType>& r);
};

// The camera and weapon offsets the camera-and-weapon animator moves; the sights and the
// weapon roll read them.
class CamAndWeapAnims : public eng::Behaviour {
  SL_COMPONENT(CamAndWeapAnims)
 public:
  eng::vec3 camPosAnim{0};
  eng::vec3 camAngleAnim{0};
  eng::vec3 weapPosAnim{0};
  eng::vec3 weapAngleAnim{0};

  static void Reflect(eng::Reflector<CamAndWeapAnims>& r);
};

// One wave of the wave spawner: per NPC type how many, how many at once, and the delay
// between them.
struct MultiDimensionalInt {
  std::vector<int> NpcCounts;
  std::vector<int> NpcLoads;
  std::vector<float> NpcDelay;
  std::vector<eng::Ref<eng::GameObject>> NpcTypes;

  static void Reflect(eng::Reflector<MultiDimensionalInt>& r) {
    r.Field("NpcCounts", &MultiDimensionalInt::NpcCounts)
        .Field("NpcLoads", &MultiDimensionalInt::NpcLoads)
        .Field("NpcDelay", &MultiDimensionalInt::NpcDelay)
        .Field("NpcTypes", &MultiDimensionalInt::NpcTypes);
  }
};

// One weapon of the third-person weapon set: the models in hand, in the second hand and on
// the back, and its effect points.
struct MultiDimensionalWeapons {
  eng::Ref<eng::GameObject> weaponObject;
  eng::Ref<eng::GameObject> weaponObject2;
  eng::Ref<eng::GameObject> weaponObjectBack;
  eng::Ref<eng::Renderer> muzzleFlashRenderer;
  eng::Ref<eng::GameObject> muzzleSmokePos;
  eng::Ref<eng::GameObject> shellEjectPos;

  static void Reflect(eng::Reflector<MultiDimensionalWeapons>& r) {
    r.Field("weaponObject", &MultiDimensionalWeapons::weaponObject)
        .Field("weaponObject2", &MultiDimensionalWeapons::weaponObject2)
        .Field("weaponObjectBack", &MultiDimensionalWeapons::weaponObjectBack)
        .Field("muzzleFlashRenderer", &MultiDimensionalWeapons::muzzleFlashRenderer)
        .Field("muzzleSmokePos", &MultiDimensionalWeapons::muzzleSmokePos)
        .Field("shellEjectPos", &MultiDimensionalWeapons::shellEjectPos);
  }
};

}  // namespace game
