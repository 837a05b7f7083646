#include "game/mission/companions.hpp"

#include "engine/core/world.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"

namespace game {

void SquadCaptain::Reflect(eng::Reflector<SquadCaptain>& r) {
  r.Field("followers", &SquadCaptain::followers);
}

void SquadMemberSetter::Reflect(eng::Reflector<SquadMemberSetter>& r) {
  r.Field("captain", &SquadMemberSetter::captain)
      .Field("squadMembers", &SquadMemberSetter::squadMembers);
}

void SquadMemberSetter::Awake() {
  if (SquadCaptain* c = captain) c->followers = squadMembers;
}

void Respawn::Reflect(eng::Reflector<Respawn>& r) {
  r.Field("RespawnNode", &Respawn::RespawnNode);
}

void Respawn::MoveBack(eng::GameObject& who) {
  if (!RespawnNode) return;
  eng::vec3 p = RespawnNode->transform().position();
  if (auto* agent = who.GetComponent<eng::NavMeshAgent>(); agent && agent->isActiveAndEnabled()) {
    // Moving an agent's transform alone snaps it back to where the agent thinks it is.
    agent->Warp(p);
  }
  who.transform().setPosition(p);
  if (auto* body = who.GetComponent<eng::Rigidbody>()) {
    body->MovePosition(p);
    body->setVelocity({0, 0, 0});
    body->setAngularVelocity({0, 0, 0});
  }
}

void Respawn::OnTriggerEnter(eng::Collider& other) {
  eng::Rigidbody* body = other.attachedRigidbody();
  MoveBack(body ? *body->gameObject() : *other.gameObject());
}

void OverheadLabel::Reflect(eng::Reflector<OverheadLabel>& r) {
  r.Field("panel", &OverheadLabel::panel).Field("height", &OverheadLabel::height);
}

void OverheadLabel::LateUpdate() {
  eng::GameObject* p = panel;
  eng::Camera* cam = eng::Camera::main();
  eng::Transform* soldier = transform().parent();
  if (!p || !cam || !soldier) return;
  eng::vec3 s = cam->WorldToScreenPoint(soldier->position() + eng::vec3(0, height, 0));
  bool inFront = s.z > 0.1f;
  if (p->activeSelf() != inFront) p->SetActive(inFront);
  auto* canvas = gameObject()->GetComponent<eng::ui::Canvas>();
  auto* rt = p->GetComponent<eng::ui::RectTransform>();
  if (!inFront || !canvas || !rt || canvas->scaleFactor() <= 0) return;
  rt->anchoredPosition = eng::vec2(s.x, s.y) / canvas->scaleFactor();
}

void EdgeClimbTriggerActivate::Reflect(eng::Reflector<EdgeClimbTriggerActivate>& r) {
  r.Field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

void EdgeClimbTriggerActivate::OnTriggerEnter(eng::Collider&) {
  if (eng::Collider* t = triggerToActivate) t->SetEnabled(true);
}

}  // namespace game
