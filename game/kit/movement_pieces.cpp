/*
 * Turns trigger contacts, ground tags and elapsed time into walker flags, stride sounds and
 * platform positions. Water zones and ladders share one pattern: enter and stay add a walker to
 * inside_, each physics step drops the references that have gone null and writes the flags of the
 * rest, and exit removes the walker and clears what was set. Platforms and lifts add up fixed time
 * and map it through PingPongFraction. The Start methods replace unusable scene values first, and
 * the divisions in the update methods rely on that.
 */
#include "game/kit/movement_pieces.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "engine/core/time.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/walker.hpp"

namespace game {

namespace {

// A scene value that cannot work gets one log line and the default.
void KeepPositive(const eng::Component& c, const char* field, float& v, float fallback,
                  bool allowZero) {
  // The finite test is needed because infinity is greater than 0 and would pass. Zero passes only
  // with allowZero: a pauseTime of 0 is kept, while a speed of 0 becomes the fallback.
  if (std::isfinite(v) && (v > 0 || (allowZero && v == 0))) return;
  std::ostringstream msg;
  msg << c.name() << ": " << field << " " << v << " is unusable; using " << fallback;
  eng::Debug::LogWarning(msg.str());
  v = fallback;
}

// The walker a trigger's visitor belongs to, counting only its own capsule: the lean
// collider and other parts riding on the body must not end a swim or a climb.
FPSRigidBodyWalker* WalkerOf(eng::Collider& other) {
  eng::GameObject* owner = other.gameObject();
  // A collider on a child object leads to the body's object here, so the walker is found for any
  // part of him; the capsule test below then turns the other parts away.
  if (eng::Rigidbody* rb = other.attachedRigidbody()) owner = rb->gameObject();
  FPSRigidBodyWalker* w = owner ? owner->GetComponent<FPSRigidBodyWalker>() : nullptr;
  if (!w) return nullptr;
  // Without a capsule link, the CapsuleCollider on the owner stands in. With neither, own is null
  // and no visitor matches.
  eng::Collider* own = w->capsule ? static_cast<eng::Collider*>(w->capsule.get())
                                  : owner->GetComponent<eng::CapsuleCollider>();
  return own == &other ? w : nullptr;
}

// Enter and stay both call this, so the same walker arrives again and again. The scan keeps him to
// one entry, which is why Untrack needs to erase only one.
void Track(std::vector<eng::Ref<FPSRigidBodyWalker>>& list, FPSRigidBodyWalker* w) {
  if (!w) return;
  for (const auto& r : list)
    if (r.get() == w) return;
  list.emplace_back(w);
}

// The result tells an exit handler whether this zone had listed the walker, so it clears the
// fields only for one it had been setting.
bool Untrack(std::vector<eng::Ref<FPSRigidBodyWalker>>& list, FPSRigidBodyWalker* w) {
  auto it = std::find_if(list.begin(), list.end(), [w](const auto& r) { return r.get() == w; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

// Must run before the loops in FixedUpdate, which dereference each entry without a null test.
void Prune(std::vector<eng::Ref<FPSRigidBodyWalker>>& list) {
  std::erase_if(list, [](const auto& r) { return !r; });
}

}  // namespace

// ---- Footsteps ----

void Footsteps::Reflect(eng::Reflector<Footsteps>& r) {
  r.Field("materialType", &Footsteps::materialType)
      .Field("onTerrain", &Footsteps::onTerrain)
      .Field("dirtLand", &Footsteps::dirtLand)
      .Field("woodLand", &Footsteps::woodLand)
      .Field("metalLand", &Footsteps::metalLand)
      .Field("stoneLand", &Footsteps::stoneLand)
      .Field("waterLand", &Footsteps::waterLand)
      .Field("walkInterval", &Footsteps::walkInterval)
      .Field("sprintInterval", &Footsteps::sprintInterval)
      .Field("crouchInterval", &Footsteps::crouchInterval)
      .Field("proneInterval", &Footsteps::proneInterval)
      .Field("volume", &Footsteps::volume)
      .Field("walker", &Footsteps::walker);
}

// The match is exact and case-sensitive: "Metal" stays, while "metal" and an empty tag become
// "Dirt".
std::string Footsteps::Surface(const std::string& tag) {
  for (const char* s : {"Dirt", "Wood", "Metal", "Stone", "Water"})
    if (tag == s) return tag;
  return "Dirt";
}

// The tag goes through Surface first, so an unknown one still names a dirt clip. "Metal" with foot
// 2 gives "footstep_metal_2"; a foot other than 2 counts as 1.
std::string Footsteps::StepClip(const std::string& tag, int foot) {
  std::string s = Surface(tag);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return "footstep_" + s + "_" + (foot == 2 ? "2" : "1");
}

// Returns a reference to a member, so it must not outlive this component.
const std::string& Footsteps::LandClip(const std::string& tag) const {
  std::string s = Surface(tag);
  if (s == "Wood") return woodLand;
  if (s == "Metal") return metalLand;
  if (s == "Stone") return stoneLand;
  if (s == "Water") return waterLand;
  return dirtLand;
}

std::string Footsteps::CurrentSurface() const {
  // Wading sounds like water whatever the pool floor is made of.
  if (walker && walker->inWater) return "Water";
  if (onTerrain) return "Dirt";
  return Surface(materialType);
}

// The order settles overlapping flags: prone beats crouched, and canRun counts only when neither
// is set.
float Footsteps::StrideInterval() const {
  FPSRigidBodyWalker* w = walker;
  if (!w) return walkInterval;
  if (w->prone) return proneInterval;
  if (w->crouched) return crouchInterval;
  if (w->canRun) return sprintInterval;
  return walkInterval;
}

void Footsteps::Start() {
  if (!walker) {
    // A walker linked in the scene is kept. Otherwise the camera rig on this same object leads to
    // the player.
    if (CameraControl* rig = GetComponent<CameraControl>(); rig && rig->playerObj)
      walker = rig->playerObj->GetComponent<FPSRigidBodyWalker>();
  }
  // The intervals must stay above zero because Update uses them as the divisor of fmod, where zero
  // would give NaN.
  KeepPositive(*this, "walkInterval", walkInterval, 0.5f, false);
  KeepPositive(*this, "sprintInterval", sprintInterval, 0.32f, false);
  KeepPositive(*this, "crouchInterval", crouchInterval, 0.7f, false);
  KeepPositive(*this, "proneInterval", proneInterval, 1.0f, false);
  if (!std::isfinite(volume) || volume < 0 || volume > 1) {
    eng::Debug::LogWarning(name() + ": volume is outside [0, 1]; using 0.5");
    volume = 0.5f;
  }
}

void Footsteps::Update() {
  FPSRigidBodyWalker* w = walker;
  // The walker counts swimmers and climbers as grounded; neither takes strides.
  bool striding = w && w->grounded && w->moving && !w->swimming && !w->climbing;
  if (!striding) {
    // The first stride of a walk comes half an interval in, not at once.
    strideTime_ = StrideInterval() * 0.5f;
    return;
  }
  strideTime_ += eng::Time::deltaTime();
  float interval = StrideInterval();
  if (strideTime_ < interval) return;
  // Carries the overshoot into the next stride, yet plays at most one stride a frame. With an
  // interval of 0.5 and 1.3 seconds gathered, 0.8 remains after the subtraction and fmod keeps
  // 0.3.
  strideTime_ = std::fmod(strideTime_ - interval, interval);
  std::string surface = CurrentSurface();
  // Counted ahead of the sound test, so the tally grows, and the feet alternate, with the sound
  // off too.
  ++stepsByTag[surface];
  if (kit::SoundOn())
    PlayAudioAtPos::PlayClipAt(StepClip(surface, foot_), transform().position(), volume, 0, 1, 1,
                               500);
  foot_ = foot_ == 1 ? 2 : 1;
}

// ---- moving platforms ----

float PingPongFraction(float t, float travel, float pause) {
  // Written as a negated comparison so that a NaN travel is caught as well. Two equal end points
  // give a travel of 0 and rest at the first end.
  if (!(travel > 0) || !std::isfinite(t)) return 0;
  pause = std::max(pause, 0.0f);
  // With travel 4 and pause 1 the cycle is 10 seconds. At t = 8 the three subtractions (1, 4, 1)
  // leave p = 2 on the way back, giving 1 - 2/4 = 0.5.
  float cycle = 2 * (travel + pause);
  float p = std::fmod(std::max(t, 0.0f), cycle);
  if (p < pause) return 0;
  p -= pause;
  if (p < travel) return p / travel;
  p -= travel;
  if (p < pause) return 1;
  p -= pause;
  return 1 - p / travel;
}

void MovingPlatform::Reflect(eng::Reflector<MovingPlatform>& r) {
  r.Field("pointA", &MovingPlatform::pointA)
      .Field("pointB", &MovingPlatform::pointB)
      .Field("speed", &MovingPlatform::speed)
      .Field("pauseTime", &MovingPlatform::pauseTime)
      .Order(-8);
}

void MovingPlatform::Start() {
  KeepPositive(*this, "speed", speed, 2, false);
  KeepPositive(*this, "pauseTime", pauseTime, 1, true);
  // The dot product of a vector with itself is not finite if any component is not, so one test
  // covers all three.
  if (!std::isfinite(glm::dot(pointA, pointA)) || !std::isfinite(glm::dot(pointB, pointB))) {
    eng::Debug::LogWarning(name() + ": pointA or pointB is not finite; the platform stays");
    // Equal ends make the travel time 0, for which PingPongFraction returns 0, so the platform
    // holds this position.
    pointA = pointB = transform().position();
  }
  transform().setPosition(pointA);
}

void MovingPlatform::FixedUpdate() {
  time_ += eng::Time::fixedDeltaTime();
  // The position is worked out from the total time, not added to step by step. Points 8 apart at
  // speed 2 give a travel of 4 seconds.
  float travel = glm::length(pointB - pointA) / speed;
  transform().setPosition(glm::mix(pointA, pointB, PingPongFraction(time_, travel, pauseTime)));
}

void MovingElevator::Reflect(eng::Reflector<MovingElevator>& r) {
  r.Field("lowHeight", &MovingElevator::lowHeight)
      .Field("highHeight", &MovingElevator::highHeight)
      .Field("speed", &MovingElevator::speed)
      .Field("pauseTime", &MovingElevator::pauseTime)
      .Order(-8);
}

void MovingElevator::Start() {
  KeepPositive(*this, "speed", speed, 1.5f, false);
  KeepPositive(*this, "pauseTime", pauseTime, 2, true);
  if (!std::isfinite(lowHeight) || !std::isfinite(highHeight)) {
    eng::Debug::LogWarning(name() + ": lowHeight or highHeight is not finite; the lift stays");
    lowHeight = highHeight = transform().position().y;
  }
  eng::vec3 p = transform().position();
  transform().setPosition({p.x, lowHeight, p.z});
}

void MovingElevator::FixedUpdate() {
  time_ += eng::Time::fixedDeltaTime();
  // The absolute value keeps travel positive when lowHeight is above highHeight; the signed
  // difference below then moves the lift down first.
  float travel = std::abs(highHeight - lowHeight) / speed;
  float f = PingPongFraction(time_, travel, pauseTime);
  // x and z are read back on each step, so this method drives the height alone.
  eng::vec3 p = transform().position();
  transform().setPosition({p.x, lowHeight + (highHeight - lowHeight) * f, p.z});
}

// ---- water ----

void WaterZone::Reflect(eng::Reflector<WaterZone>& r) {
  // Before the walker, so each of its steps sees this step's water.
  r.Field("swimDepth", &WaterZone::swimDepth).Order(-8);
}

float WaterZone::SurfaceHeight() const {
  // TransformPoint brings the object's scale and the box's offset into the result. An unscaled,
  // upright box of height 4, centred on an object at height 1, has its surface at 3. Without a
  // box, the object's own height is the surface.
  if (auto* box = GetComponent<eng::BoxCollider>())
    return transform().TransformPoint(box->center + eng::vec3(0, box->size.y * 0.5f, 0)).y;
  return transform().position().y;
}

void WaterZone::Start() {
  KeepPositive(*this, "swimDepth", swimDepth, 1.2f, false);
}

void WaterZone::Apply(FPSRigidBodyWalker& w) {
  float surface = SurfaceHeight();
  float y = w.transform().position().y;
  float height = w.capsule ? w.capsule->height : w.standingCapsuleheight;
  // Takes the walker's position as the middle of his capsule. At y = 1 with height 2 the feet are
  // at 0, so a surface at 1.5 is deeper than a swimDepth of 1.2 and he swims.
  float feet = y - height * 0.5f;
  float now = eng::Time::time();
  w.inWater = true;
  w.swimming = surface - feet > swimDepth;
  // Above water diveStartTime is renewed on each step. Once he is under it stands still, so the
  // time since then is the length of the dive.
  bool under = y + w.midPos < surface;
  // Breath is held from the moment the eyes go under.
  if (!under) w.diveStartTime = now;
  w.belowWater = under;
  w.holdingBreath = under;
}

void WaterZone::FixedUpdate() {
  Prune(inside_);
  for (const auto& w : inside_) Apply(*w);
}

void WaterZone::OnTriggerEnter(eng::Collider& other) {
  Track(inside_, WalkerOf(other));
}

// Repeats the add, so a walker who was not accepted on entry is still picked up on a later step.
void WaterZone::OnTriggerStay(eng::Collider& other) {
  Track(inside_, WalkerOf(other));
}

void WaterZone::OnTriggerExit(eng::Collider& other) {
  FPSRigidBodyWalker* w = WalkerOf(other);
  // Zones do not know of each other. If another zone still lists this walker, it sets his fields
  // again on its next physics step.
  if (!w || !Untrack(inside_, w)) return;
  w->inWater = w->swimming = w->belowWater = w->holdingBreath = false;
}

// ---- ladders ----

void Ladder::Reflect(eng::Reflector<Ladder>& r) {
  // The same order as the water zone, so the walker's step sees the climbing flag already set.
  r.Order(-8);
}

void Ladder::FixedUpdate() {
  Prune(inside_);
  // Written on each step and not just on entry, so the flag comes back if something else clears it
  // while he is still inside.
  for (const auto& w : inside_) w->climbing = true;
}

void Ladder::OnTriggerEnter(eng::Collider& other) {
  Track(inside_, WalkerOf(other));
}

void Ladder::OnTriggerStay(eng::Collider& other) {
  Track(inside_, WalkerOf(other));
}

void Ladder::OnTriggerExit(eng::Collider& other) {
  FPSRigidBodyWalker* w = WalkerOf(other);
  if (w && Untrack(inside_, w)) w->climbing = false;
}

}  // namespace game
