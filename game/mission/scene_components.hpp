// Small components scenes attach for timed removal, simple motion, panel switching and a
// frame-rate read-out. Waits in game time stop while the game is frozen.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/value.hpp"
#include "engine/ui/gui.hpp"

namespace eng::ui {
class Image;
}

namespace game {

// Destroys its object TimeToDestroy seconds of game time after it starts.
class DestroyAfterSomeTime : public eng::Behaviour {
  SL_COMPONENT(DestroyAfterSomeTime)
 public:
  float TimeToDestroy = 0;
  void Start() override;
  void MyFun();
  static void Reflect(eng::Reflector<DestroyAfterSomeTime>& r);
};

// Switches its object off once its own image has faded out.
class DestroyFadeImage : public eng::Behaviour {
  SL_COMPONENT(DestroyFadeImage)
 public:
  bool flag = false;
  void Start() override;
  void Update() override;
  static void Reflect(eng::Reflector<DestroyFadeImage>& r);
};

class DestrySceneObject : public eng::Behaviour {
  SL_COMPONENT(DestrySceneObject)
 public:
  float destroyTime = 0;
  void Start() override;
  static void Reflect(eng::Reflector<DestrySceneObject>& r);
};

// Destroys (not hides) its object `delay` seconds after each switch-on.
class DisableObject : public eng::Behaviour {
  SL_COMPONENT(DisableObject)
 public:
  float delay = 0;
  void OnEnable() override;
  static void Reflect(eng::Reflector<DisableObject>& r);
};

class EnableDisable : public eng::Behaviour {
  SL_COMPONENT(EnableDisable)
 public:
  eng::Event onEnable;
  eng::Event onDisable;
  void OnEnable() override;
  void OnDisable() override;
  static void Reflect(eng::Reflector<EnableDisable>& r);
};

// Turns 100 degrees of yaw per second of game time, keeping pitch and roll.
class Rotate : public eng::Behaviour {
  SL_COMPONENT(Rotate)
 public:
  static constexpr float kDegreesPerSecond = 100;
  void Start() override;
  void Update() override;
  static void Reflect(eng::Reflector<Rotate>& r);

 private:
  eng::vec3 angle_{0, 0, 0};
};

// A preview the player spins by dragging; it keeps turning by itself (degrees per frame)
// and a drag to the right reverses that. Switched off, it returns to its first pose.
class SelfRotate : public eng::Behaviour {
  SL_COMPONENT(SelfRotate)
 public:
  float rotationSpeed = 0.2f;
  float autoRotateSpeed = 2;

  // A drag on the object by `mouseX` (the "Mouse X" axis); Drag() reads the axis itself.
  void DragBy(float mouseX);
  void Drag();
  void Release();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  static void Reflect(eng::Reflector<SelfRotate>& r);

 private:
  float XaxisRotation_ = 0;
  eng::quat initialRot_{1, 0, 0, 0};
};

// Spins about the world's up axis in physics steps, in real time.
class ItemRotationScript : public eng::Behaviour {
  SL_COMPONENT(ItemRotationScript)
 public:
  int speed = 0;
  void FixedUpdate() override;
  static void Reflect(eng::Reflector<ItemRotationScript>& r);
};

class OnAnimationOnStart : public eng::Behaviour {
  SL_COMPONENT(OnAnimationOnStart)
 public:
  std::string AnimationName;
  void Start() override;
  static void Reflect(eng::Reflector<OnAnimationOnStart>& r);
};

class OpenVictoryPanel : public eng::Behaviour {
  SL_COMPONENT(OpenVictoryPanel)
 public:
  eng::Ref<eng::GameObject> VictoryEffect;
  eng::Ref<eng::GameObject> VictoryPanel;
  void OpenPanel();
  static void Reflect(eng::Reflector<OpenVictoryPanel>& r);
};

class onEnableScorePanel : public eng::Behaviour {
  SL_COMPONENT(onEnableScorePanel)
 public:
  eng::Ref<eng::GameObject> killspanel;
  void OnEnable() override;
  static void Reflect(eng::Reflector<onEnableScorePanel>& r);
};

// After `time` seconds of game time either hides `panel` (offpanel) or hands over from its
// parent to the parent's second child.
class ScriptToClose : public eng::Behaviour {
  SL_COMPONENT(ScriptToClose)
 public:
  eng::Ref<eng::GameObject> panel;
  float time = 3;
  bool offpanel = false;
  void Start() override;
  static void Reflect(eng::Reflector<ScriptToClose>& r);

 private:
  eng::Routine Close();
};

// Shown for timeMax seconds of frame time, then hides itself; showing it unfreezes the game.
class scriptToClose : public eng::Behaviour {
  SL_COMPONENT(scriptToClose)
 public:
  float timeMax = 2.49f;
  float currentTime = 1;
  bool USeEnable = false;
  void OnEnable() override;
  void Update() override;
  void closeFunction();
  static void Reflect(eng::Reflector<scriptToClose>& r);
};

// A frame-rate read-out in the corner, "Pause" while the game is frozen.
class fps3 : public eng::Behaviour {
  SL_COMPONENT(fps3)
 public:
  std::string label;
  float count = 0;
  eng::Rect recc{5, 40, 100, 25};
  eng::GUIStyle gui1;
  void Start() override;
  void OnGUI() override;
  static void Reflect(eng::Reflector<fps3>& r);

 private:
  eng::Routine Loop();
};

// Raises onStep every physics step while switched on: a level's clock is bound to it.
class OnFixedStep : public eng::Behaviour {
  SL_COMPONENT(OnFixedStep)
 public:
  eng::Event onStep;
  void FixedUpdate() override;
  static void Reflect(eng::Reflector<OnFixedStep>& r);
};

// Fills an image from empty to FillValue at 1.12 per second each time it is shown.
class FillBar : public eng::Behaviour {
  SL_COMPONENT(FillBar)
 public:
  static constexpr float kSpeed = 1.12f;
  float FillValue = 0;
  eng::Ref<eng::ui::Image> FillImage;
  float currentFill() const { return currentFill_; }
  void OnEnable() override;
  void Update() override;
  static void Reflect(eng::Reflector<FillBar>& r);

 private:
  float currentFill_ = 0;
};

}  // namespace game
