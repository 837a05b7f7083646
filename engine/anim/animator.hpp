// The Animator: runs a controller's state machine on an object.
//
//   auto* a = go->AddComponent<eng::Animator>();
//   a->controller = "Rifle";           // content/anim/Rifle.controller.json
//   a->SetTrigger("Fire");
//   if (a->GetCurrentAnimatorStateInfo(0).normalizedTime > 0.65f) ...
//
// Each frame, after every ordinary Update (the class runs at execution order
// kAnimatorOrder), each layer advances its state by the frame time × speed × the state's
// speed, fires the animation events the clip passed, takes at most one transition
// (any-state transitions first, then the state's own, in file order), poses the child
// transforms its clips animate (transforms a clip animates but the current one does not
// go back to their pose at start), and then runs the inverse-kinematics pass of the
// layers that ask for it. Triggers stay set until a transition that tests them fires,
// or ResetTrigger. A transition with a duration cross-fades: the state left keeps its clip
// playing (no hooks, no events) while its weight falls from 1 to 0 and the new state's rises,
// the two always summing to 1; a transition taken during a fade starts a new fade from the
// state being left (the older one drops out). Layers pose in order, each over the ones below
// by its weight, a masked layer only on its joints' subtrees.
//
// Enabling the animator (or activating its object) starts the default states; disabling
// it ends every state's pass (the state hooks get their exit) and, on the next enable,
// parameters return to their defaults - unless keepStateOnDisable is set, in which case
// it resumes where it was. An unknown controller, state or parameter is logged once and
// otherwise ignored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/controller.hpp"
#include "engine/anim/state_behaviour.hpp"
#include "engine/core/component.hpp"

namespace eng {

inline constexpr int kAnimatorOrder = 10000;

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

struct AnimatorStateInfo {
  std::string name;
  float normalizedTime = 0;  // 0 at entry, 1 after one length; keeps counting past 1
  float length = 0;          // seconds at speed 1
  float speed = 1;
  bool loop = false;
  bool IsName(const std::string& n) const { return name == n; }
};

// Components on the animator's object that implement this get the IK pass.
class AnimatorIKReceiver {
 public:
  virtual ~AnimatorIKReceiver() = default;
  virtual void OnAnimatorIK(int layer) = 0;
};

class Animator : public Behaviour {
  SL_COMPONENT(Animator)
 public:
  std::string controller;  // name of a controller in <content>/anim
  float speed = 1;
  bool unscaledTime = false;  // advance with unscaled time (runs while the game is paused)
  bool keepStateOnDisable = false;
  // Child paths the IK goals move (position, then rotation, blended by weight); "" = none.
  std::string leftHandBone, rightHandBone, leftFootBone, rightFootBone;

  // ---- parameters ----
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value);
  void SetFloat(const std::string& name, float value);
  void SetInteger(const std::string& name, int value);
  bool GetBool(const std::string& name);  // also reads a trigger
  float GetFloat(const std::string& name);
  int GetInteger(const std::string& name);
  bool HasParameter(const std::string& name);

  // ---- states ----
  // True while the controller is loaded and its states run (enabled and active).
  bool isInitialized() const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  std::string currentStateName(int layer = 0) const;
  float normalizedTime(int layer = 0) const;
  // True while the layer cross-fades from the state it left to its current state.
  bool IsInTransition(int layer) const;
  // The current state's share of the layer's pose: 0 to 1 through a fade, the state left
  // having the rest; 1 outside one.
  float GetTransitionWeight(int layer) const;
  // The state a fade is leaving ("" outside one).
  std::string previousStateName(int layer = 0) const;
  // How much of the layer's pose shows over the layers below (the controller's weight at
  // start); 0 to 1.
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);
  int layerCount() const;
  // Jumps to a state (its pass starts at `normalizedTime`); unknown names are logged.
  void Play(const std::string& stateName, int layer = 0, float normalizedTime = 0);
  // Advances by `deltaTime` seconds (× speed) now; Update calls it with the frame time.
  void Evaluate(float deltaTime);

  // ---- state hooks ----
  std::vector<StateMachineBehaviour*> GetBehaviours(int layer, const std::string& stateName);
  template <class T>
  T* GetBehaviour() {
    for (auto& l : layers_)
      for (auto& s : l.behaviours)
        for (auto& b : s)
          if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }

  // ---- inverse kinematics (set them inside OnAnimatorIK; weights reset every pass) ----
  void SetIKPosition(AvatarIKGoal goal, const vec3& position);
  void SetIKRotation(AvatarIKGoal goal, const quat& rotation);
  void SetIKPositionWeight(AvatarIKGoal goal, float weight);
  void SetIKRotationWeight(AvatarIKGoal goal, float weight);
  vec3 GetIKPosition(AvatarIKGoal goal) const;
  quat GetIKRotation(AvatarIKGoal goal) const;
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  float GetIKRotationWeight(AvatarIKGoal goal) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  Animator();
  ~Animator() override;

  static void Reflect(Reflector<Animator>& r) {
    r.Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("unscaledTime", &Animator::unscaledTime)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable)
        .Field("leftHandBone", &Animator::leftHandBone)
        .Field("rightHandBone", &Animator::rightHandBone)
        .Field("leftFootBone", &Animator::leftFootBone)
        .Field("rightFootBone", &Animator::rightFootBone)
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("PlayState", &Animator::PlayState)
        .Order(kAnimatorOrder);
  }

 private:
  struct ParamValue {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct LayerState {
    int state = 0;
    float norm = 0;
    int from = -1;  // the state a cross-fade leaves; -1 outside one
    float fromNorm = 0;
    float fade = 0, fadeDuration = 0;  // seconds
    float weight = 1;
    bool fresh = true;  // entered since the last evaluation: its start counts as passed
    std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;  // per state
  };
  struct Bound {
    Ref<GameObject> target;
    vec3 restPosition{0};
    quat restRotation{1, 0, 0, 0};
    vec3 restScale{1};
    bool position = false, rotation = false, scale = false;  // animated properties
    std::vector<char> inLayer;                               // per layer: inside its mask
  };
  struct Sampled {
    vec3 position{0};
    quat rotation{1, 0, 0, 0};
    vec3 scale{1};
    uint8_t has = 0;  // 1 position, 2 rotation, 4 scale
  };
  struct IKGoal {
    vec3 position{0};
    quat rotation{1, 0, 0, 0};
    float positionWeight = 0, rotationWeight = 0;
  };

  void PlayState(std::string stateName) { Play(stateName, 0, 0); }
  bool EnsureController();
  void ResetParams();
  void Begin();
  void RunQueuedPlays();
  int Param(const std::string& name, anim::ParamType want, bool anyBool = false);
  bool Holds(const anim::TransitionDef& t, const anim::StateDef& s, float prev, float cur,
             bool fresh) const;
  void Switch(int layer, int to, float offset, const anim::TransitionDef* by);
  void CallHooks(int layer, int which);  // 0 enter, 1 update, 2 exit
  void FireEvents(int layer, float prev, float cur, bool inclusive);
  void BindCurves();
  void Pose();
  void SampleClip(int clip, float norm, bool loop, std::vector<Sampled>& out) const;
  Transform* BindTarget(const anim::Curve& curve);
  void RunIK();
  AnimatorStateInfo Info(int layer) const;

  std::shared_ptr<const anim::ControllerDef> def_;
  bool triedLoad_ = false;
  std::vector<ParamValue> params_;
  bool paramsStale_ = false;  // reset to defaults on the next enable
  std::vector<LayerState> layers_;
  bool initialized_ = false;
  std::vector<Bound> bound_;
  std::vector<std::vector<int>> curveBinding_;  // per clip, per curve: index into bound_
  std::vector<Sampled> fromPose_, toPose_;      // scratch of Pose
  std::array<IKGoal, 4> ik_{};
  std::vector<std::pair<int, std::pair<int, float>>> pendingPlays_;  // layer, state, time
  bool evaluating_ = false;
};

}  // namespace eng
