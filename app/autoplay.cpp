#include "app/autoplay.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/time.hpp"
#include "engine/input/input_system.hpp"
#include "engine/input/script.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/controls.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/mission/objectives.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace app {

namespace {

constexpr int kFinger = 41;             // the autoplayer's finger among the touches
constexpr float kReadPanel = 0.5f;      // seconds a shown panel is looked at before OK
constexpr float kCornerReached = 0.6f;  // metres: the next path corner counts as reached
constexpr float kWalk = 0.8f;           // stick deflection: a walk, short of a sprint

float Degrees(float r) {
  return r * 57.29578f;
}

float WrapDegrees(float a) {
  a = std::fmod(a + 180.0f, 360.0f);
  if (a < 0) a += 360.0f;
  return a - 180.0f;
}

float Yaw(const eng::vec3& d) {
  return Degrees(std::atan2(d.x, d.z));
}
float Pitch(const eng::vec3& d) {
  float len = glm::length(d);
  return len > 0 ? Degrees(std::asin(std::clamp(d.y / len, -1.0f, 1.0f))) : 0;
}

bool Within(const eng::Transform* t, const eng::Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}

// The object's path as scene files write it, the way `click` finds a control.
std::string PathOf(const eng::GameObject& go) {
  std::string path = go.name;
  for (const eng::Transform* t = go.transform().parent(); t; t = t->parent()) {
    std::string up = t->gameObject()->name;
    up += '/';
    up += path;
    path = std::move(up);
  }
  return path;
}

}  // namespace

float Autoplayer::TurnInput(float errorDegrees, float sensitivity) {
  if (!(sensitivity > 0) || !std::isfinite(errorDegrees)) return 0;
  return std::clamp(errorDegrees * kTurnGain / sensitivity, -kMaxTurnPerFrame, kMaxTurnPerFrame);
}

void Autoplayer::LetGo() {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  if (in) in->ReleaseVirtual(owner_);
  sighted_ = 0;
}

void Autoplayer::TapObjectiveOk(float dt) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  if (fingerDown_) {
    in->QueueTouch(kFinger, eng::input::PointerEvent::Kind::Up, tapAt_);
    fingerDown_ = false;
    return;
  }
  const eng::GameObject* ok = nullptr;
  for (game::OnObjectives* o : world_.FindObjectsOfType<game::OnObjectives>()) {
    if (!o->ObjectivePanel || !o->ObjectivePanel->activeInHierarchy()) continue;
    for (eng::ui::Button* b : o->ObjectivePanel->GetComponentsInChildren<eng::ui::Button>()) {
      if (b->AcceptsPointers()) {
        ok = b->gameObject();
        break;
      }
    }
    if (ok) break;
  }
  if (!ok) {
    okWait_ = 0;
    return;
  }
  okWait_ += dt;
  if (okWait_ < kReadPanel || !eng::input::ScriptPlayer::locator) return;
  std::string why;
  if (!eng::input::ScriptPlayer::locator(PathOf(*ok), tapAt_, why)) return;
  // Through the touch feed, like a thumb: it lands at the next frame's start, where the UI
  // takes its pointers.
  in->QueueTouch(kFinger, eng::input::PointerEvent::Kind::Down, tapAt_);
  fingerDown_ = true;
  okWait_ = 0;
}

std::vector<Autoplayer::Target> Autoplayer::Enemies(const eng::vec3& eye) const {
  std::vector<Target> out;
  game::NPCRegistry* registry = game::NPCRegistry::Find();
  game::FPSPlayer* player = game::FPSPlayer::Find();
  eng::Camera* cam = eng::Camera::main();
  if (!registry || !player || !cam) return out;
  const eng::Transform* own = player->transform().root();
  for (const eng::Ref<game::AI>& ref : registry->Npcs) {
    game::AI* ai = ref;
    if (!ai || !ai->gameObject()->activeInHierarchy()) continue;
    if (!game::NPCRegistry::Hostile(1, ai->factionNum)) continue;
    auto* damage = ai->gameObject()->GetComponent<game::CharacterDamage>();
    if (!damage || damage->isDead) continue;
    Target t;
    t.aim = ai->transform().position() + eng::vec3(0, kAimHeight, 0);
    eng::vec3 to = t.aim - eye;
    t.distance = glm::length(to);
    eng::vec3 vp = cam->WorldToViewportPoint(t.aim);
    bool inView = vp.z > 0 && vp.x >= 0 && vp.x <= 1 && vp.y >= 0 && vp.y <= 1;
    if (inView && t.distance > 0) {
      // A clear line: the first thing hit, past the player's own body, is the soldier.
      std::vector<eng::RaycastHit> hits;
      eng::Physics::RaycastNonAlloc(eye, to / t.distance, hits, t.distance + 0.5f,
                                    eng::Physics::kDefaultRaycastLayers, eng::Physics::QTI::Ignore);
      const eng::RaycastHit* first = nullptr;
      for (const auto& h : hits) {
        if (!h.transform() || Within(h.transform(), own)) continue;
        if (!first || h.distance < first->distance) first = &h;
      }
      t.visible = !first || Within(first->transform(), &ai->transform());
    }
    out.push_back(t);
  }
  return out;
}

void Autoplayer::Look(float yawError, float pitchError) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  const float sens = game::SmoothMouseLook::kDefaultSensitivity;
  in->SetVirtualAxis("Mouse X", owner_, TurnInput(yawError, sens));
  in->SetVirtualAxis("Mouse Y", owner_, TurnInput(pitchError, sens));
}

void Autoplayer::Walk(const eng::vec3& from, const eng::vec3& to, float dt) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  eng::Camera* cam = eng::Camera::main();
  repathIn_ -= dt;
  if (repathIn_ <= 0 || path_.empty()) {
    repathIn_ = kRepath;
    path_.clear();
    eng::NavMeshHit a, b;
    eng::NavMeshPath p;
    if (eng::NavMesh::SamplePosition(from, a, 2.5f) && eng::NavMesh::SamplePosition(to, b, 2.5f) &&
        eng::NavMesh::CalculatePath(a.position, b.position, p) &&
        p.status != eng::NavMeshPathStatus::PathInvalid)
      path_ = p.corners;
    if (path_.empty()) path_ = {to};  // no mesh: straight at it
  }
  auto flat = [](eng::vec3 v) { return eng::vec3(v.x, 0, v.z); };
  while (path_.size() > 1 && glm::length(flat(path_.front() - from)) < kCornerReached)
    path_.erase(path_.begin());
  eng::vec3 dir = flat(path_.front() - from);
  float len = glm::length(dir);
  if (len < 1e-3f) {
    in->SetVirtualAxis("Joystick Move X", owner_, 0);
    in->SetVirtualAxis("Joystick Move Y", owner_, 0);
    return;
  }
  dir /= len;
  eng::vec3 fwd = flat(cam->transform().forward());
  // Faces where it walks, level, so soldiers on the way come into view.
  Look(WrapDegrees(Yaw(dir) - Yaw(fwd)), -Pitch(cam->transform().forward()));
  if (glm::length(fwd) < 1e-3f) return;
  fwd = glm::normalize(fwd);
  eng::vec3 right(fwd.z, 0, -fwd.x);
  in->SetVirtualAxis("Joystick Move X", owner_, kWalk * glm::dot(dir, right));
  in->SetVirtualAxis("Joystick Move Y", owner_, kWalk * glm::dot(dir, fwd));

  // Caught on an edge: a jump, now and then.
  stuck_ = glm::length(flat(from - lastPos_)) < 0.02f ? stuck_ + dt : 0;
  in->SetVirtualButton("Jump", owner_, stuck_ > 1.0f);
  if (stuck_ > 1.0f) stuck_ = 0, path_.clear();
}

void Autoplayer::BeginFrame() {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  if (!in || eng::World::current() != &world_) return;
  const float dt = world_.time().unscaledDeltaTime;
  TapObjectiveOk(dt);
  game::FPSPlayer* player = game::FPSPlayer::Find();
  eng::Camera* cam = eng::Camera::main();
  if (!player || !cam) return LetGo();
  if (mode_ == AutoplayMode::Idle) {
    player->invulnerable = true;
    return LetGo();
  }
  // Frozen behind a panel, dead or paused: hands off.
  if (player->IsDead() || world_.time().timeScale <= 0) return LetGo();

  const eng::vec3 eye = cam->transform().position();
  const eng::vec3 feet = player->transform().position();
  std::vector<Target> enemies = Enemies(eye);
  const Target* seen = nullptr;
  const Target* nearest = nullptr;
  for (const Target& t : enemies) {
    if (t.visible && (!seen || t.distance < seen->distance)) seen = &t;
    if (!nearest || t.distance < nearest->distance) nearest = &t;
  }
  in->SetVirtualButton("Jump", owner_, false);
  if (seen) {
    in->SetVirtualAxis("Joystick Move X", owner_, 0);
    in->SetVirtualAxis("Joystick Move Y", owner_, 0);
    const eng::vec3 fwd = cam->transform().forward();
    const eng::vec3 to = seen->aim - eye;
    float yawErr = WrapDegrees(Yaw(to) - Yaw(fwd)), pitchErr = Pitch(to) - Pitch(fwd);
    Look(yawErr, pitchErr);
    sighted_ += dt;
    bool onTarget = std::hypot(yawErr, pitchErr) < kFireCone;
    in->SetVirtualButton("Fire", owner_, sighted_ >= kReaction && onTarget);
    path_.clear();
  } else {
    sighted_ = 0;
    in->SetVirtualButton("Fire", owner_, false);
    if (nearest) {
      Walk(feet, nearest->aim - eng::vec3(0, kAimHeight, 0), dt);
    } else {
      in->ReleaseVirtual(owner_);
    }
  }
  lastPos_ = feet;
}

}  // namespace app
