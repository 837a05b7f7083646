#include "app/autoplay.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/math.hpp"
#include "engine/core/time.hpp"
#include "engine/input/input_system.hpp"
#include "engine/input/script.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/camera.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/graphic.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/objectives.hpp"
#include "game/player/pickups.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace app {

namespace {

constexpr int kFinger = 41;             // the autoplayer's finger among the touches
constexpr float kReadPanel = 0.5f;      // seconds a shown panel is looked at before OK
constexpr float kReadResults = 2.0f;    // ... and an end screen before NEXT or RETRY
constexpr float kCornerReached = 0.6f;  // metres: the next path corner counts as reached
constexpr float kWalk = 0.8f;           // stick deflection: a walk, short of a sprint
constexpr float kForgetTarget = 0.6f;   // seconds out of sight before a soldier is new again
constexpr float kHurt = 0.35f;          // health share that sends it into cover
constexpr float kKitAt = 0.5f;          // health share at which a kit is used
constexpr float kPickupRange = 40;      // metres it walks for a pickup it has seen
constexpr float kGroupRadius = 4;       // metres between soldiers that make a group
constexpr float kGrenadeMin = 6, kGrenadeMax = 22;  // throwing range, metres
constexpr float kGrenadeHold = 0.5f;                // seconds the button is held for a throw
constexpr float kPi = 3.14159265f;

float Degrees(float r) {
  return r * 57.29578f;
}

float WrapDegrees(float a) {
  a = std::fmod(a + 180.0f, 360.0f);
  if (a < 0) a += 360.0f;
  return a - 180.0f;
}

float Yaw(const eng::vec3& d) {
  return Degrees(eng::math::Atan2(d.x, d.z));
}
float Pitch(const eng::vec3& d) {
  float len = glm::length(d);
  return len > 0 ? Degrees(eng::math::Asin(std::clamp(d.y / len, -1.0f, 1.0f))) : 0;
}
eng::vec3 Flat(eng::vec3 v) {
  return eng::vec3(v.x, 0, v.z);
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

// A shown, pressable button named `name` under `panel`.
const eng::GameObject* ButtonIn(const eng::GameObject* panel, const std::string& name) {
  if (!panel || !panel->activeInHierarchy()) return nullptr;
  for (eng::ui::Button* b : panel->GetComponentsInChildren<eng::ui::Button>())
    if (b->gameObject()->name == name && b->AcceptsPointers()) return b->gameObject();
  return nullptr;
}

const eng::GameObject* Child(eng::Transform& root, const std::string& path) {
  eng::Transform* t = root.Find(path);
  return t && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
}

// The whole numbers in a HUD text ("30 / 150"), in order.
std::vector<int> Numbers(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] < '0' || s[i] > '9') {
      ++i;
      continue;
    }
    int v = 0;
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (ec == std::errc()) out.push_back(v);
    i = static_cast<size_t>(p - s.data()) + (ec == std::errc() ? 0 : 1);
  }
  return out;
}

std::vector<int> TextNumbers(const eng::GameObject* go) {
  const eng::ui::Text* t = go ? go->GetComponent<eng::ui::Text>() : nullptr;
  return t ? Numbers(t->text) : std::vector<int>{};
}

}  // namespace

// ---- the pure rules ----

AutoplaySkill Autoplayer::SkillFor(int skill) {
  AutoplaySkill s;
  switch (std::clamp(skill, 0, kMaxSkill)) {
    case 0:  // slow, far off, settles late; stands its ground and never throws
      s = {0.30f, 0.35f, 10.0f, 3.0f, 1.2f, 0.08f, 4.0f, false, false, false};
      break;
    case 1:
      s = {0.27f, 0.32f, 7.0f, 1.6f, 0.7f, 0.12f, 3.5f, true, false, true};
      break;
    case 2:
      s = {0.23f, 0.29f, 4.5f, 0.8f, 0.4f, 0.17f, 3.0f, true, true, true};
      break;
    default:
      s = {0.20f, 0.25f, 2.5f, 0.3f, 0.25f, kTurnGain, 2.5f, true, true, true};
      break;
  }
  return s;
}

float Autoplayer::TurnInput(float errorDegrees, float sensitivity, float gain) {
  if (!(sensitivity > 0) || !std::isfinite(errorDegrees) || !std::isfinite(gain)) return 0;
  return std::clamp(errorDegrees * gain / sensitivity, -kMaxTurnPerFrame, kMaxTurnPerFrame);
}

float Autoplayer::ReactionTime(const AutoplaySkill& s, float uniform) {
  uniform = std::clamp(std::isfinite(uniform) ? uniform : 0.0f, 0.0f, 1.0f);
  return s.reactionMin + (s.reactionMax - s.reactionMin) * uniform;
}

float Autoplayer::AimError(const AutoplaySkill& s, float initial, float tracked) {
  float floor = s.aimFloor;
  initial = std::max(initial, floor);
  if (!(tracked > 0)) return initial;
  if (!(s.settle > 0)) return floor;
  return floor + (initial - floor) * std::exp(-tracked / s.settle);
}

float Autoplayer::NextUniform(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
}

Autoplayer::Autoplayer(eng::World& world, AutoplayMode mode, int skill, uint64_t seed)
    : world_(world), mode_(mode), skill_(SkillFor(skill)), random_(seed ^ 0x6175746f706c6179ull) {}

// ---- hands ----

void Autoplayer::LetGo() {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  if (in) in->ReleaseVirtual(owner_);
  target_.reset();
  sighted_ = 0;
  grenadeHeld_ = -1;
  pressed_.clear();
}

void Autoplayer::Press(const char* button) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  in->SetVirtualButton(button, owner_, true);
  pressed_ = button;
}

bool Autoplayer::Tap(const eng::GameObject* button) {
  if (fingerDown_ || !button || !eng::input::ScriptPlayer::locator) return false;
  std::string why;
  if (!eng::input::ScriptPlayer::locator(PathOf(*button), tapAt_, why)) return false;
  // Through the touch feed, like a thumb: it lands at the next frame's start, where the UI
  // takes its pointers.
  world_.GetSystem<eng::input::InputSystem>()->QueueTouch(
      kFinger, eng::input::PointerEvent::Kind::Down, tapAt_);
  fingerDown_ = true;
  return true;
}

// The panel in front of the match, and the button a player presses on it: OK on the
// objective, NEXT after a win, RETRY after a loss, RESTART after an infinite run. True
// while one is shown: the match behind it is not played.
bool Autoplayer::TapPanels(float dt, bool endScreens) {
  const eng::GameObject* button = nullptr;
  float read = kReadPanel;
  for (game::OnObjectives* o : world_.FindObjectsOfType<game::OnObjectives>()) {
    if (!o->ObjectivePanel || !o->ObjectivePanel->activeInHierarchy()) continue;
    for (eng::ui::Button* b : o->ObjectivePanel->GetComponentsInChildren<eng::ui::Button>())
      if (b->AcceptsPointers()) {
        button = b->gameObject();
        break;
      }
    if (button) break;
  }
  bool shown = button != nullptr;
  if (game::GameStat* g = game::GameStat::instance.get(); g && !button && endScreens) {
    struct {
      const eng::GameObject* panel;
      const char* button;
    } const ends[] = {{g->VictoryEffect, "NextButton"},
                      {g->StatsPanel, "NextButton"},
                      {g->StatsPanel, "RetryButton"},
                      {g->infiniteResultPanel, "RestartButton"},
                      {g->PausePanel, "ResumeButton"}};
    for (const auto& e : ends) {
      if (e.panel && e.panel->activeInHierarchy()) shown = true;
      if ((button = ButtonIn(e.panel, e.button))) break;
    }
    read = kReadResults;
    if (const eng::GameObject* gift = g->weaponGiftPanel; gift && gift->activeInHierarchy()) {
      shown = true;
      for (eng::ui::Button* b : gift->GetComponentsInChildren<eng::ui::Button>())
        if (b->AcceptsPointers()) {
          button = b->gameObject();
          read = kReadPanel;
          break;
        }
    }
  }
  if (button != panelButton_) panelWait_ = 0;
  panelButton_ = button;
  if (!button) return shown;
  panelWait_ += dt;
  if (panelWait_ >= read && Tap(button)) {
    // Once: a panel still up while its scene loads is not pressed again at once.
    panelWait_ = -3 * read;
    spdlog::debug("autoplay: taps {}", button->name);
  }
  return true;
}

// ---- eyes ----

Autoplayer::Hud Autoplayer::ReadHud() const {
  Hud hud;
  game::FPSPlayer* player = game::FPSPlayer::Find();
  if (!player) return hud;
  eng::Transform& rig = *player->transform().root();
  std::vector<int> ammo = TextNumbers(Child(rig, "HUD/Ammo"));
  if (ammo.size() >= 2) hud.magazine = ammo[0], hud.reserve = ammo[1];
  if (ammo.size() == 1) hud.magazine = hud.reserve = ammo[0];
  if (eng::ui::Image* bar = player->newHealthBarFillImage)
    hud.health = bar->fillAmount;
  else if (player->maximumHitPoints > 0)
    hud.health = player->hitPoints / player->maximumHitPoints;
  std::vector<int> kits = TextNumbers(Child(rig, "HUD/MedKit/Count"));
  hud.kits = kits.empty() ? 0 : kits[0];
  std::vector<int> grenades = TextNumbers(Child(rig, "HUD/Grenades/Count"));
  hud.grenades = grenades.empty() ? 0 : grenades[0];
  return hud;
}

bool Autoplayer::Visible(const eng::vec3& eye, const eng::vec3& at,
                         const eng::Transform* what) const {
  eng::Camera* cam = eng::Camera::main();
  game::FPSPlayer* player = game::FPSPlayer::Find();
  if (!cam || !player) return false;
  eng::vec3 vp = cam->WorldToViewportPoint(at);
  if (!(vp.z > 0 && vp.x >= 0 && vp.x <= 1 && vp.y >= 0 && vp.y <= 1)) return false;
  eng::vec3 to = at - eye;
  float distance = glm::length(to);
  if (distance <= 0) return true;
  // A clear line: the first thing hit, past the player's own body, is the thing itself.
  const eng::Transform* own = player->transform().root();
  std::vector<eng::RaycastHit> hits;
  eng::Physics::RaycastNonAlloc(eye, to / distance, hits, distance + 0.5f,
                                eng::Physics::kDefaultRaycastLayers, eng::Physics::QTI::Ignore);
  const eng::RaycastHit* first = nullptr;
  for (const auto& h : hits) {
    if (!h.transform() || Within(h.transform(), own)) continue;
    if (!first || h.distance < first->distance) first = &h;
  }
  return !first || Within(first->transform(), what) || first->distance > distance - 0.3f;
}

std::vector<Autoplayer::Target> Autoplayer::Enemies(const eng::vec3& eye) const {
  std::vector<Target> out;
  game::NPCRegistry* registry = game::NPCRegistry::Find();
  if (!registry) return out;
  for (const eng::Ref<game::AI>& ref : registry->Npcs) {
    game::AI* ai = ref;
    if (!ai || !ai->gameObject()->activeInHierarchy()) continue;
    if (!game::NPCRegistry::Hostile(1, ai->factionNum)) continue;
    auto* damage = ai->gameObject()->GetComponent<game::CharacterDamage>();
    if (!damage || damage->isDead) continue;
    Target t;
    t.ai = ai;
    t.aim = ai->transform().position() + eng::vec3(0, kAimHeight, 0);
    t.distance = glm::length(t.aim - eye);
    t.visible = Visible(eye, t.aim, &ai->transform());
    out.push_back(t);
  }
  return out;
}

// Pickups and flags are remembered once seen, as a player remembers where the crate was.
void Autoplayer::SeePickups(const eng::vec3& eye) {
  std::erase_if(known_, [](const Pickup& p) {
    return !p.object || !p.object->activeInHierarchy() || p.object->destroyPending();
  });
  auto see = [&](eng::GameObject* go, PickupKind kind) {
    if (!go->activeInHierarchy() || go->destroyPending()) return;
    for (const Pickup& p : known_)
      if (p.object.get() == go) return;
    eng::vec3 at = go->transform().position();
    if (!Visible(eye, at + eng::vec3(0, 0.3f, 0), &go->transform())) return;
    known_.push_back({go, at, kind});
  };
  for (auto* p : world_.FindObjectsOfType<game::HealthPickup>())
    see(p->gameObject(), PickupKind::Health);
  for (auto* p : world_.FindObjectsOfType<game::AmmoPickup>())
    see(p->gameObject(), PickupKind::Ammo);
  for (auto* p : world_.FindObjectsOfType<game::BulletsAllpickup>())
    see(p->gameObject(), PickupKind::Ammo);
  for (auto* p : world_.FindObjectsOfType<game::CoinPickup>())
    see(p->gameObject(), PickupKind::Coins);
  for (auto* p : world_.FindObjectsOfType<game::PickupCoins>())
    see(p->gameObject(), PickupKind::Coins);
  for (eng::GameObject* go : world_.FindGameObjectsWithTag("Flag")) see(go, PickupKind::Flag);
}

const Autoplayer::Pickup* Autoplayer::WantedPickup(const eng::vec3& feet, const Hud& hud) const {
  const Pickup* best = nullptr;
  float bestScore = 0;
  for (const Pickup& p : known_) {
    float d = glm::length(Flat(p.position - feet));
    if (d > kPickupRange) continue;
    bool wanted = p.kind == PickupKind::Coins || p.kind == PickupKind::Flag ||
                  (p.kind == PickupKind::Health && hud.health < 0.8f) ||
                  (p.kind == PickupKind::Ammo && (hud.reserve < 60 || hud.grenades == 0));
    if (!wanted) continue;
    // Hurt, health comes first; otherwise the nearest.
    float score = d - (p.kind == PickupKind::Health && hud.health < kKitAt ? 30.0f : 0.0f);
    if (!best || score < bestScore) best = &p, bestScore = score;
  }
  return best;
}

// A place on the mesh, a few steps off, from which none of the soldiers in sight can see
// the player's head.
bool Autoplayer::FindCover(const eng::vec3& feet, const std::vector<Target>& enemies,
                           eng::vec3& out) const {
  eng::Camera* cam = eng::Camera::main();
  if (!cam) return false;
  const float eyeHeight = cam->transform().position().y - feet.y;
  eng::vec3 away(0);
  for (const Target& t : enemies)
    if (t.visible) away += Flat(feet - t.aim);
  if (glm::length(away) > 1e-3f) away = glm::normalize(away);
  float bestScore = 1e9f;
  bool found = false;
  for (float radius : {4.0f, 7.0f, 10.0f}) {
    for (int i = 0; i < 12; ++i) {
      float a = kPi * 2 * static_cast<float>(i) / 12;
      eng::vec3 dir(std::sin(a), 0, std::cos(a));
      eng::NavMeshHit hit;
      if (!eng::NavMesh::SamplePosition(feet + dir * radius, hit, 1.5f)) continue;
      eng::vec3 head = hit.position + eng::vec3(0, eyeHeight, 0);
      bool hidden = true;
      for (const Target& t : enemies)
        if (t.visible && !eng::Physics::Linecast(head, t.aim)) hidden = false;
      if (!hidden) continue;
      // Near, and away from the fight rather than across it.
      float score = glm::length(hit.position - feet) - 4 * glm::dot(dir, away);
      if (score < bestScore) bestScore = score, out = hit.position, found = true;
    }
    if (found) return true;
  }
  return false;
}

// ---- moving and looking ----

void Autoplayer::Look(float yawError, float pitchError) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  eng::Camera* cam = eng::Camera::main();
  float sens = game::SmoothMouseLook::kDefaultSensitivity;
  if (auto* look = cam ? cam->gameObject()->GetComponent<game::SmoothMouseLook>() : nullptr)
    sens = look->sensitivity;
  in->SetVirtualAxis("Mouse X", owner_, TurnInput(yawError, sens, skill_.turnGain));
  in->SetVirtualAxis("Mouse Y", owner_, TurnInput(pitchError, sens, skill_.turnGain));
}

void Autoplayer::Stand() {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  in->SetVirtualAxis("Joystick Move X", owner_, 0);
  in->SetVirtualAxis("Joystick Move Y", owner_, 0);
  path_.clear();
}

bool Autoplayer::Walk(const eng::vec3& from, const eng::vec3& to, float dt, float arrive,
                      bool face) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  eng::Camera* cam = eng::Camera::main();
  if (arrive > 0 && glm::length(Flat(to - from)) < arrive) {
    Stand();
    return false;
  }
  repathIn_ -= dt;
  if (repathIn_ <= 0 || path_.empty() || glm::length(to - pathGoal_) > 1.0f) {
    repathIn_ = kRepath;
    pathGoal_ = to;
    path_.clear();
    eng::NavMeshHit a, b;
    eng::NavMeshPath p;
    if (eng::NavMesh::SamplePosition(from, a, 2.5f) && eng::NavMesh::SamplePosition(to, b, 2.5f) &&
        eng::NavMesh::CalculatePath(a.position, b.position, p) &&
        p.status != eng::NavMeshPathStatus::PathInvalid)
      path_ = p.corners;
    if (path_.empty()) path_ = {to};  // no mesh: straight at it
  }
  while (path_.size() > 1 && glm::length(Flat(path_.front() - from)) < kCornerReached)
    path_.erase(path_.begin());
  eng::vec3 dir = Flat(path_.front() - from);
  float len = glm::length(dir);
  if (len < 1e-3f) {
    in->SetVirtualAxis("Joystick Move X", owner_, 0);
    in->SetVirtualAxis("Joystick Move Y", owner_, 0);
    return true;
  }
  dir /= len;
  eng::vec3 fwd = Flat(cam->transform().forward());
  // Faces where it walks, level, so soldiers on the way come into view.
  if (face) Look(WrapDegrees(Yaw(dir) - Yaw(fwd)), -Pitch(cam->transform().forward()));
  if (glm::length(fwd) < 1e-3f) return true;
  fwd = glm::normalize(fwd);
  eng::vec3 right(fwd.z, 0, -fwd.x);
  in->SetVirtualAxis("Joystick Move X", owner_, kWalk * glm::dot(dir, right));
  in->SetVirtualAxis("Joystick Move Y", owner_, kWalk * glm::dot(dir, fwd));

  // Caught on an edge: a jump, now and then.
  stuck_ = glm::length(Flat(from - lastPos_)) < 0.02f ? stuck_ + dt : 0;
  if (stuck_ > 1.0f) {
    Press("Jump");
    stuck_ = 0;
    path_.clear();
  }
  return true;
}

// ---- fighting ----

bool Autoplayer::ThrowAtGroup(const Target& t, const std::vector<Target>& enemies,
                              const eng::vec3& eye, const Hud& hud, float dt) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  grenadeWait_ -= dt;
  eng::vec3 centre(0);
  int group = 0;
  for (const Target& e : enemies)
    if (e.visible && glm::length(e.aim - t.aim) < kGroupRadius) centre += e.aim, ++group;
  bool throwing = grenadeHeld_ >= 0;
  if (!throwing) {
    if (!skill_.throwsGrenades || hud.grenades <= 0 || grenadeWait_ > 0 || group < 2 ||
        t.distance < kGrenadeMin || t.distance > kGrenadeMax)
      return false;
    grenadeHeld_ = 0;
    spdlog::debug("autoplay: a grenade at {} soldiers {:.0f} m off", group, t.distance);
  }
  if (group > 0) centre /= static_cast<float>(group);
  // A lob: higher the farther the group stands.
  eng::Camera* cam = eng::Camera::main();
  eng::vec3 to = (group > 0 ? centre : t.aim) - eye;
  float lob = 8 + 0.8f * glm::length(Flat(to));
  eng::vec3 fwd = cam->transform().forward();
  Look(WrapDegrees(Yaw(to) - Yaw(fwd)), std::min(Pitch(to) + lob, 60.0f) - Pitch(fwd));
  in->SetVirtualButton("Fire", owner_, false);
  grenadeHeld_ += dt;
  bool hold = grenadeHeld_ < kGrenadeHold;
  in->SetVirtualButton("Throw Grenade", owner_, hold);
  if (!hold) {
    grenadeHeld_ = -1;
    grenadeWait_ = 4;
  }
  return true;
}

void Autoplayer::Engage(const Target& t, const std::vector<Target>& enemies, const eng::vec3& eye,
                        const Hud& hud, float dt, bool standStill) {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  if (standStill) Stand();
  if (target_.get() != t.ai.get()) {
    // A new soldier: a new reaction, and the first aim is off by a new amount.
    bool fresh = !target_ || lostFor_ > kForgetTarget;
    target_ = t.ai;
    sighted_ = 0;
    float r = ReactionTime(skill_, NextUniform(random_));
    reaction_ = fresh ? r : r * 0.5f;  // the next soldier of a fight is expected
    errorStart_ = skill_.aimError * (0.5f + NextUniform(random_));
    errorAngle_ = 2 * kPi * NextUniform(random_);
    errorSpin_ = (NextUniform(random_) - 0.5f) * 6;
  }
  lostFor_ = 0;
  sighted_ += dt;
  errorAngle_ += errorSpin_ * dt;
  if (sighted_ < reaction_) {
    in->SetVirtualAxis("Mouse X", owner_, 0);
    in->SetVirtualAxis("Mouse Y", owner_, 0);
    in->SetVirtualButton("Fire", owner_, false);
    return;
  }
  if (standStill && ThrowAtGroup(t, enemies, eye, hud, dt)) return;

  eng::Camera* cam = eng::Camera::main();
  const eng::vec3 fwd = cam->transform().forward();
  const eng::vec3 to = t.aim - eye;
  float error = AimError(skill_, errorStart_, sighted_ - reaction_);
  float yawAim = Yaw(to) + error * std::cos(errorAngle_);
  float pitchAim = Pitch(to) + error * std::sin(errorAngle_);
  if (auto* look = cam->gameObject()->GetComponent<game::SmoothMouseLook>())
    pitchAim = std::clamp(pitchAim, look->minimumY + 1, look->maximumY - 1);
  float yawErr = WrapDegrees(yawAim - Yaw(fwd)), pitchErr = pitchAim - Pitch(fwd);
  Look(yawErr, pitchErr);
  bool onTarget = std::hypot(yawErr, pitchErr) < skill_.fireCone;
  in->SetVirtualButton("Fire", owner_, onTarget && hud.magazine != 0);
  // An empty magazine in a fight: the thumb goes to Reload.
  if (hud.magazine == 0 && hud.reserve > 0 && reloadWait_ <= 0) {
    Press("Reload");
    reloadWait_ = 2;
    spdlog::debug("autoplay: reloads an empty magazine");
  }
}

// ---- the frame ----

void Autoplayer::BeginFrame() {
  auto* in = world_.GetSystem<eng::input::InputSystem>();
  if (!in || eng::World::current() != &world_) return;
  const float dt = world_.time().unscaledDeltaTime;
  if (fingerDown_) {
    in->QueueTouch(kFinger, eng::input::PointerEvent::Kind::Up, tapAt_);
    fingerDown_ = false;
  }
  if (!pressed_.empty()) {
    in->SetVirtualButton(pressed_, owner_, false);
    pressed_.clear();
  }
  // Idle only lets the match start: the end screens stay up.
  bool panel = TapPanels(dt, mode_ != AutoplayMode::Idle);
  game::FPSPlayer* player = game::FPSPlayer::Find();
  eng::Camera* cam = eng::Camera::main();
  if (!player || !cam) return LetGo();
  if (mode_ == AutoplayMode::Idle) {
    player->invulnerable = true;
    return LetGo();
  }
  // Behind a panel, dead or paused: hands off.
  if (panel || player->IsDead() || world_.time().timeScale <= 0) return LetGo();

  reloadWait_ -= dt;
  kitWait_ -= dt;
  coverWait_ -= dt;
  switchWait_ -= dt;
  const eng::vec3 eye = cam->transform().position();
  const eng::vec3 feet = player->transform().position();
  const Hud hud = ReadHud();
  eng::Transform& rig = *player->transform().root();
  if (hud.magazine > magFull_) magFull_ = hud.magazine;

  std::vector<Target> enemies = Enemies(eye);
  const Target* seen = nullptr;
  const Target* nearest = nullptr;
  int inSight = 0;
  for (const Target& t : enemies) {
    if (t.visible) ++inSight;
    if (t.visible && (!seen || t.distance < seen->distance)) seen = &t;
    if (!nearest || t.distance < nearest->distance) nearest = &t;
  }
  SeePickups(eye);
  if (!seen) {
    lostFor_ += dt;
    if (lostFor_ > kForgetTarget) target_.reset();
  }
  if (grenadeHeld_ >= 0 && !seen) {
    // The group went out of sight mid-throw: let it go anyway.
    in->SetVirtualButton("Throw Grenade", owner_, false);
    grenadeHeld_ = -1;
    grenadeWait_ = 4;
  }

  // Offers under its feet: the medical crate's and grenade crate's buttons.
  if (const eng::GameObject* offer = Child(rig, "HUD/PickupHealth"))
    Tap(offer);
  else if (const eng::GameObject* grenades = Child(rig, "HUD/PickupGrenade"))
    Tap(grenades);

  // Hurt: a kit when it has one and nobody is shooting, or in cover.
  if (skill_.usesKits && hud.health < kKitAt && hud.kits > 0 && kitWait_ <= 0 &&
      (!seen || inCover_)) {
    if (Tap(Child(rig, "HUD/MedKit"))) {
      kitWait_ = 4;
      spdlog::debug("autoplay: a medical kit at {:.0f} % health", hud.health * 100);
    }
  }

  // Out of every round of this gun: the weapon list, then the next gun on it.
  // (A moment of 0 / 0 is a gun being drawn.)
  emptyFor_ = hud.magazine == 0 && hud.reserve == 0 ? emptyFor_ + dt : 0;
  if (emptyFor_ > 0.5f && switchWait_ <= 0) {
    game::GameStat* g = game::GameStat::instance.get();
    const eng::GameObject* list = g ? g->weaponSelectionPanel.get() : nullptr;
    if (list && list->activeInHierarchy()) {
      std::vector<const eng::GameObject*> guns;
      for (eng::ui::Button* b : list->GetComponentsInChildren<eng::ui::Button>())
        if (b->gameObject()->name.rfind("Gun", 0) == 0 && b->AcceptsPointers())
          guns.push_back(b->gameObject());
      if (!guns.empty()) {
        lastGun_ = (lastGun_ + 1) % static_cast<int>(guns.size());
        if (Tap(guns[static_cast<size_t>(lastGun_)])) {
          magFull_ = 0;
          spdlog::debug("autoplay: out of ammunition, takes {}", guns[size_t(lastGun_)]->name);
        }
      }
    } else if (g) {
      Tap(Child(g->transform(), "HUD/WeaponButton"));
    }
    switchWait_ = 1;
  }

  // Cover: hurt under fire, it backs off to where the soldiers in sight cannot see it.
  if (!inCover_ && seen && skill_.takesCover && hud.health < kHurt && coverWait_ <= 0 &&
      FindCover(feet, enemies, cover_)) {
    inCover_ = true;
    coverFor_ = 0;
    spdlog::debug("autoplay: takes cover {:.0f} m off at {:.0f} % health",
                  glm::length(cover_ - feet), hud.health * 100);
  }
  if (inCover_) {
    coverFor_ += dt;
    // Backing off, not turning its back: it keeps the soldier in its sights on the way.
    bool arrived = !Walk(feet, cover_, dt, 0.7f, !seen);
    if (seen)
      Engage(*seen, enemies, eye, hud, dt, false);
    else
      in->SetVirtualButton("Fire", owner_, false);
    bool done = coverFor_ > 6 || hud.health >= 0.6f || (arrived && !seen && coverFor_ > 4);
    // Cornered: it fights from where it stands.
    if (arrived && seen) done = true;
    if (done) {
      inCover_ = false;
      coverWait_ = 10;
    }
    lastPos_ = feet;
    return;
  }

  if (seen) {
    Engage(*seen, enemies, eye, hud, dt);
  } else {
    in->SetVirtualButton("Fire", owner_, false);
    in->SetVirtualButton("Throw Grenade", owner_, false);
    // A quiet moment: a low magazine is topped up.
    if (hud.magazine >= 0 && hud.reserve > 0 && hud.magazine * 3 < magFull_ && reloadWait_ <= 0) {
      Press("Reload");
      reloadWait_ = 2;
      spdlog::debug("autoplay: tops up {} of {}", hud.magazine, magFull_);
    }
    const Pickup* pickup = WantedPickup(feet, hud);
    if (pickup) {
      if (Walk(feet, pickup->position, dt, pickup->kind == PickupKind::Flag ? 0.8f : 0.3f)) {
        dwell_ = 0;
      } else if ((dwell_ += dt) > (pickup->kind == PickupKind::Flag ? 20.0f : 2.0f)) {
        // On it and it stays: full already, or a flag that will not fill. Flags get time.
        dwell_ = 0;
        std::erase_if(known_, [&](const Pickup& p) { return &p == pickup; });
      }
    } else if (nearest) {
      Walk(feet, nearest->aim - eng::vec3(0, kAimHeight, 0), dt);
    } else {
      // Nothing known: it turns slowly on the spot to look around.
      Stand();
      in->SetVirtualAxis("Mouse X", owner_, 0.3f);
      in->SetVirtualAxis("Mouse Y", owner_, 0);
    }
  }
  lastPos_ = feet;
}

}  // namespace app
