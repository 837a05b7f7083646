// A squad's captain and the setter that hands him his followers, and the two level
// triggers: Respawn (puts whatever falls into it back at a node) and
// EdgeClimbTriggerActivate (opens a climbing trigger once touched); and the overhead label
// that follows a soldier.
#pragma once

#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class Collider;
}

namespace game {

// A squad's leader: who follows him.
class SquadCaptain : public eng::Behaviour {
  SL_COMPONENT(SquadCaptain)
 public:
  std::vector<eng::Ref<eng::GameObject>> followers;

  static void Reflect(eng::Reflector<SquadCaptain>& r);
};

class SquadMemberSetter : public eng::Behaviour {
  SL_COMPONENT(SquadMemberSetter)
 public:
  eng::Ref<SquadCaptain> captain;
  std::vector<eng::Ref<eng::GameObject>> squadMembers;

  void Awake() override;

  static void Reflect(eng::Reflector<SquadMemberSetter>& r);
};

// On the trigger's object: a body that enters is put at RespawnNode and stops there (its
// velocity is cleared, a navigation agent is warped so it does not walk back).
class Respawn : public eng::Behaviour {
  SL_COMPONENT(Respawn)
 public:
  eng::Ref<eng::GameObject> RespawnNode;

  void MoveBack(eng::GameObject& who);
  void OnTriggerEnter(eng::Collider& other) override;

  static void Reflect(eng::Reflector<Respawn>& r);
};

// Keeps a soldier's overhead label (a small screen-space canvas under him) over his head:
// `panel` follows the point `height` above the soldier and hides behind the camera.
class OverheadLabel : public eng::Behaviour {
  SL_COMPONENT(OverheadLabel)
 public:
  eng::Ref<eng::GameObject> panel;
  float height = 2.3f;

  void LateUpdate() override;

  static void Reflect(eng::Reflector<OverheadLabel>& r);
};

class EdgeClimbTriggerActivate : public eng::Behaviour {
  SL_COMPONENT(EdgeClimbTriggerActivate)
 public:
  eng::Ref<eng::Collider> triggerToActivate;

  void OnTriggerEnter(eng::Collider& other) override;

  static void Reflect(eng::Reflector<EdgeClimbTriggerActivate>& r);
};

}  // namespace game
