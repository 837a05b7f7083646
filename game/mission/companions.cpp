/*
 * Handles small scene chores: handing a captain his followers, returning whatever falls into a
 * trigger to a node, switching on a climbing trigger, and keeping labels over soldiers' heads. The
 * labels share one file-level projector. Each label's LateUpdate must call For before ToScreen,
 * because For finds the camera and refreshes the matrices that ToScreen reads. The other
 * behaviours act when they wake or are entered and hold nothing beyond their scene references.
 */
#include "game/mission/companions.hpp"

#include <cmath>
#include <cstdint>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/rect_transform.hpp"

namespace game {

namespace {
// Every soldier's label projects through the same camera: find it and build its matrices once
// a frame rather than once a label (the same sums as Camera::WorldToScreenPoint).
struct LabelProjector {
  const eng::World* world = nullptr;
  uint64_t frame = ~uint64_t(0);
  eng::Ref<eng::Camera> camera;
  glm::mat4 view{1}, projection{1};
  eng::vec4 pixels{0};

  eng::Camera* For(const eng::World& w) {
    const uint64_t now = eng::Time::frameCount();
    // With no camera found the reference stays empty, so the next label in the same frame searches
    // again instead of reusing a stale result.
    if (world != &w || frame != now || !camera) {
      world = &w;
      frame = now;
      camera = eng::Ref<eng::Camera>(eng::Camera::main());
      if (eng::Camera* cam = camera) {
        view = cam->worldToCameraMatrix();
        projection = cam->projectionMatrix();
        pixels = cam->pixelRect();
      }
    }
    return camera;
  }

  eng::vec3 ToScreen(eng::vec3 p) const {
    eng::vec4 eye = view * eng::vec4(p, 1);
    eng::vec4 clip = projection * eye;
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    eng::vec3 v(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z);
    // Screen y runs down from the top, so the viewport's upward y is flipped. With a 1920 by 1080
    // rectangle at the origin, viewport (0.5, 0.75) becomes (960, 270).
    return eng::vec3(pixels.x + v.x * pixels.z, pixels.y + (1 - v.y) * pixels.w, v.z);
  }
};
LabelProjector labelProjector;
}  // namespace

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

// A collider on a child part moves the whole body it belongs to; without a rigidbody only the
// collider's own object is moved.
void Respawn::OnTriggerEnter(eng::Collider& other) {
  eng::Rigidbody* body = other.attachedRigidbody();
  MoveBack(body ? *body->gameObject() : *other.gameObject());
}

void OverheadLabel::Reflect(eng::Reflector<OverheadLabel>& r) {
  r.Field("panel", &OverheadLabel::panel).Field("height", &OverheadLabel::height);
}

void OverheadLabel::LateUpdate() {
  eng::GameObject* p = panel;
  eng::Transform* soldier = transform().parent();
  if (!p || !soldier || !labelProjector.For(world())) return;
  eng::vec3 s = labelProjector.ToScreen(soldier->position() + eng::vec3(0, height, 0));
  // A point behind the camera still divides to plausible screen coordinates, so only the depth can
  // tell that the label must hide.
  bool inFront = s.z > 0.1f;
  if (p->activeSelf() != inFront) p->SetActive(inFront);
  auto* canvas = gameObject()->GetComponent<eng::ui::Canvas>();
  auto* rt = p->GetComponent<eng::ui::RectTransform>();
  if (!inFront || !canvas || !rt || canvas->scaleFactor() <= 0) return;
  // Screen pixels become canvas units: pixel 960 at a scale factor of 2 lands at 480.
  rt->anchoredPosition = eng::vec2(s.x, s.y) / canvas->scaleFactor();
}

void EdgeClimbTriggerActivate::Reflect(eng::Reflector<EdgeClimbTriggerActivate>& r) {
  r.Field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
}

void EdgeClimbTriggerActivate::OnTriggerEnter(eng::Collider&) {
  if (eng::Collider* t = triggerToActivate) t->SetEnabled(true);
}

}  // namespace game
