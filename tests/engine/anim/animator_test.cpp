/*
 * Drives an Animator through small controllers written as JSON and checks its states, its hooks
 * and the transforms it moves. A helper builds a fresh world per test or table row, adds the
 * controller to the animation system under a name, and activates an object whose Animator refers
 * to that name. The tests then set parameters or call Play, step the world in frames of 1/60 s,
 * and read the result back. Hook counters are static and outlive a world: the helper clears those
 * of the counting hook, while the bouncing hook's run on.
 */
#include "engine/anim/animator.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_system.hpp"
#include "tests/engine/audio/audio_test_support.hpp"

using namespace eng;
using Json = nlohmann::json;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Counts the passes through the state it is bound to.
struct CountingHook : StateMachineBehaviour {
  // Static because the controller names the hook class as text: the tests read the totals without
  // having to get hold of the instance bound to the state.
  static inline int enters = 0, exits = 0, updates = 0;
  static inline std::string lastExit;
  void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { ++enters; }
  void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { ++updates; }
  void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override {
    ++exits;
    lastExit = s.name;
  }
  // Leaves lastExit alone, so it is only meaningful after an exit has been counted.
  static void Reset() { enters = exits = updates = 0; }
};

// Kick lasts 0.2 s by its last key and Step 0.5 s by its stated length. Fire is reached through
// anyState alone, so its trigger works from whichever state is current, while Reload can only be
// entered from Idle.
const char* kRifle = R"({
  "format": "strikeline-controller", "version": 1,
  "parameters": [
    {"name": "Fire", "type": "trigger"}, {"name": "Reload", "type": "trigger"},
    {"name": "AnimState", "type": "int"}, {"name": "Sprinting", "type": "bool"},
    {"name": "Speed", "type": "float", "default": 1}, {"name": "Aim", "type": "float"}],
  "clips": {
    "Kick": {"curves": [
        {"path": "Model", "property": "position", "keys": [[0, [0, 0, 0]], [0.1, [0, 0, -1]], [0.2, [0, 0, 0]]]},
        {"path": "Model", "property": "rotation", "keys": [[0, [0, 0, 0]], [0.1, [-10, 0, 0]], [0.2, [0, 0, 0]]]}],
      "events": [{"time": 0.1, "function": "OnKick", "arg": 7}]},
    "Step": {"length": 0.5, "events": [{"time": 0.25, "function": "OnStep"}]}},
  "layers": [{
    "name": "Base", "defaultState": "Idle",
    "states": [
      {"name": "Idle", "length": 1, "loop": true, "transitions": [
        {"to": "Reload", "conditions": [{"parameter": "Reload", "mode": "if"}]},
        {"to": "Run", "conditions": [{"parameter": "AnimState", "mode": "equals", "threshold": 2}]},
        {"to": "Sprint", "conditions": [{"parameter": "Sprinting", "mode": "if"}]},
        {"to": "Aimed", "conditions": [{"parameter": "Aim", "mode": "greater", "threshold": 0.5}]}]},
      {"name": "Fire", "clip": "Kick", "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]},
      {"name": "Reload", "length": 1, "speedParameter": "Speed", "behaviours": ["CountingHook"],
       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]},
      {"name": "Run", "clip": "Step", "loop": true, "transitions": [
        {"to": "Idle", "conditions": [{"parameter": "AnimState", "mode": "notEqual", "threshold": 2}]}]},
      {"name": "Sprint", "length": 0.5, "loop": true, "transitions": [
        {"to": "Idle", "conditions": [{"parameter": "Sprinting", "mode": "ifNot"}]}]},
      {"name": "Aimed", "length": 1, "loop": true, "transitions": [
        {"to": "Idle", "hasExitTime": true, "exitTime": 0.5,
         "conditions": [{"parameter": "Aim", "mode": "less", "threshold": 0.5}]}]}],
    "anyState": [{"to": "Fire", "conditions": [{"parameter": "Fire", "mode": "if"}]}]
  }]
})";

// Receives the animation events of the clips above.
class EventProbe : public Behaviour {
  SL_COMPONENT(EventProbe)
 public:
  int kicks = 0, lastArg = 0, steps = 0;
  void OnKick(int a) {
    ++kicks;
    lastArg = a;
  }
  void OnStep() { ++steps; }
  static void Reflect(Reflector<EventProbe>& r) {
    r.Method("OnKick", &EventProbe::OnKick).Method("OnStep", &EventProbe::OnStep);
  }
};

// A world with one animated object, "Rifle", and its child "Model", which the Kick curves address
// by path. The hook is registered before the controller that names it is added.
struct AnimWorld {
  World world;
  anim::AnimSystem* sys;
  GameObject* go;
  Animator* a;
  explicit AnimWorld(const char* json = kRifle, const std::string& name = "Rifle") {
    RegisterStateBehaviour<CountingHook>("CountingHook");
    sys = world.AddSystem(std::make_unique<anim::AnimSystem>("no-content"));
    auto problems = sys->AddController(name, Json::parse(json));
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    go = world.CreateObject("Rifle");
    // Kept inactive while it is put together, so the animator starts with its controller name set
    // and the Model child already at the pose it has to return to.
    go->SetActive(false);
    world.CreateObject("Model", &go->transform())->transform().setLocalPosition({1, 2, 3});
    a = go->AddComponent<Animator>();
    a->controller = name;
    go->SetActive(true);
    // Last, so that counts left by earlier tests or by the start-up above do not leak into this
    // one.
    CountingHook::Reset();
  }
  void Run(float seconds) {
    // Rounds to whole frames: 0.25 s is 15 frames. Plain truncation could lose a frame when the
    // float quotient lands just under the whole number.
    for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) world.Frame(kFrame);
  }
};

TEST(Animator, TransitionsByTriggerBoolIntFloatAndExitTime) {
  struct Case {
    const char* what;
    std::function<void(Animator&)> set;
    float seconds;
    const char* state;
  } cases[] = {
      {"nothing", [](Animator&) {}, 0.5f, "Idle"},
      {"trigger", [](Animator& a) { a.SetTrigger("Fire"); }, kFrame, "Fire"},
      {"exit time", [](Animator& a) { a.SetTrigger("Fire"); }, 0.25f, "Idle"},
      {"bool", [](Animator& a) { a.SetBool("Sprinting", true); }, 0.1f, "Sprint"},
      {"int", [](Animator& a) { a.SetInteger("AnimState", 2); }, 0.1f, "Run"},
      {"int other", [](Animator& a) { a.SetInteger("AnimState", 3); }, 0.1f, "Idle"},
      {"float", [](Animator& a) { a.SetFloat("Aim", 0.75f); }, 0.1f, "Aimed"},
      {"any state wins", [](Animator& a) { a.SetTrigger("Fire"), a.SetBool("Sprinting", true); },
       kFrame, "Fire"},
  };
  for (const Case& c : cases) {
    AnimWorld w;
    // One frame in Idle first, so that each change is made to an animator already running.
    w.world.Frame(kFrame);
    c.set(*w.a);
    // The "exit time" row: 15 frames, the first of which enters Fire. The 0.2 s kick needs 12
    // more, so Idle is back before the end.
    w.Run(c.seconds);
    EXPECT_EQ(w.a->currentStateName(), c.state) << c.what;
  }
  // Back out on the opposite values.
  AnimWorld w;
  w.a->SetBool("Sprinting", true);
  w.Run(0.1f);
  w.a->SetBool("Sprinting", false);
  w.world.Frame(kFrame);
  EXPECT_EQ(w.a->currentStateName(), "Idle");
  w.a->SetFloat("Aim", 1);
  w.world.Frame(kFrame);
  w.a->SetFloat("Aim", 0);
  // About 16 frames, or 0.27 s, into a state 1 s long: the condition already holds, but normalised
  // time is short of 0.5. The 18 frames that follow carry it past.
  w.Run(0.25f);
  EXPECT_EQ(w.a->currentStateName(), "Aimed");  // waits for its exit time of 0.5
  w.Run(0.3f);
  EXPECT_EQ(w.a->currentStateName(), "Idle");
}

TEST(Animator, TriggersAreConsumedByTheirTransitionOrWaitUntilReset) {
  AnimWorld w;
  w.a->SetTrigger("Fire");
  w.world.Frame(kFrame);
  EXPECT_EQ(w.a->currentStateName(), "Fire");
  EXPECT_FALSE(w.a->GetBool("Fire"));  // consumed
  // Longer than the 0.2 s kick. Had the trigger stayed set, the any-state transition would have
  // led into Fire again.
  w.Run(0.3f);
  EXPECT_EQ(w.a->currentStateName(), "Idle");  // and not fired again

  // A trigger no transition of the current state tests stays set...
  w.a->SetBool("Sprinting", true);
  w.world.Frame(kFrame);
  w.a->SetTrigger("Reload");
  w.Run(0.2f);
  EXPECT_EQ(w.a->currentStateName(), "Sprint");
  // GetBool also reads triggers, which shows the pending one without using it up.
  EXPECT_TRUE(w.a->GetBool("Reload"));
  w.a->SetBool("Sprinting", false);
  // Two frames for two steps: Sprint to Idle on the cleared bool, then Idle to Reload on the
  // waiting trigger.
  w.world.Frame(kFrame);
  w.world.Frame(kFrame);
  EXPECT_EQ(w.a->currentStateName(), "Reload");  // ...and fires once it can

  // ...unless it is reset first.
  w.Run(1.2f);
  // The 1.2 s above outlast the 1 s reload, so this starts from Idle again.
  w.a->SetBool("Sprinting", true);
  w.world.Frame(kFrame);
  w.a->SetTrigger("Reload");
  w.a->ResetTrigger("Reload");
  w.a->SetBool("Sprinting", false);
  w.Run(0.2f);
  EXPECT_EQ(w.a->currentStateName(), "Idle");
}

TEST(Animator, StateExitHookRunsExactlyOncePerPass) {
  AnimWorld w;
  // Three full passes, each left by its exit time.
  for (int i = 0; i < 3; ++i) {
    w.a->SetTrigger("Reload");
    // 90 frames: the 1 s reload ends by itself and Idle is reached before the next trigger is set.
    w.Run(1.5f);
  }
  EXPECT_EQ(CountingHook::enters, 3);
  EXPECT_EQ(CountingHook::exits, 3);
  EXPECT_EQ(CountingHook::lastExit, "Reload");
  // Three passes of about 60 frames make roughly 180 updates; the loose bound leaves the handling
  // of the first and last frame of a pass open.
  EXPECT_GT(CountingHook::updates, 100);

  // A pass cut short by an any-state transition, and one ended by disabling.
  w.a->SetTrigger("Reload");
  w.Run(0.2f);
  w.a->SetTrigger("Fire");
  // Fire has no hook, and its 0.2 s kick is over within this run, so the next Reload trigger finds
  // the animator in Idle.
  w.Run(0.5f);
  EXPECT_EQ(CountingHook::exits, 4);
  w.a->SetTrigger("Reload");
  w.Run(0.2f);
  // Disabling in the middle of a pass has to run the exit hook too, or whatever a hook began on
  // enter would never be ended.
  w.a->SetEnabled(false);
  w.Run(0.5f);
  EXPECT_EQ(CountingHook::exits, 5);
  EXPECT_FALSE(w.a->isInitialized());
  w.a->SetEnabled(true);
  EXPECT_EQ(w.a->currentStateName(), "Idle");  // a fresh start...
  EXPECT_EQ(w.a->GetFloat("Speed"), 1.0f);     // ...with default parameters
  // Five each: starting again enters Idle, which carries no hook.
  EXPECT_EQ(CountingHook::enters, CountingHook::exits);
  EXPECT_EQ(w.a->GetBehaviours(0, "Reload").size(), 1u);
}

// A hook that moves the animator on by itself, from its enter and its exit.
struct BouncingHook : StateMachineBehaviour {
  static inline int exits = 0;
  void OnStateEnter(Animator& a, const AnimatorStateInfo&, int) override { a.Play("B"); }
  void OnStateExit(Animator& a, const AnimatorStateInfo&, int) override {
    // Counted before Play, which may change state again from inside this call.
    ++exits;
    a.Play("C");
  }
};

TEST(Animator, HooksThatChangeStateStillEndEachPassOnce) {
  RegisterStateBehaviour<BouncingHook>("BouncingHook");
  const char* json = R"({"format": "strikeline-controller", "version": 1,
    "layers": [{"name": "Base", "defaultState": "A", "states": [
      {"name": "A", "behaviours": ["BouncingHook"]}, {"name": "B"}, {"name": "C"}]}]})";
  AnimWorld w(json, "Bounce");
  // A's enter asked for B, A's exit (on the way to B) asked for C.
  EXPECT_EQ(w.a->currentStateName(), "C");
  // No frame has run yet: both bounces happen while the object is activated in the helper. The
  // counter is never reset, so the later check expects the running total of 2.
  EXPECT_EQ(BouncingHook::exits, 1);
  w.a->Play("A");
  w.world.Frame(kFrame);
  EXPECT_EQ(w.a->currentStateName(), "C");
  EXPECT_EQ(BouncingHook::exits, 2);
}

TEST(Animator, NormalisedTimeFollowsLengthAndSpeeds) {
  struct Case {
    float animatorSpeed, speedParam, seconds;
    bool reload;
    // Expected is seconds times both speeds, divided by the state's length of 1 s. The last row:
    // 1.0 * 0.5 * 0.5 = 0.25. Idle has no speed parameter, so its rows depend on the animator's
    // speed alone.
    float expected;
  } cases[] = {
      {1, 1, 0.5f, false, 0.5f},     // Idle, 1 s long
      {1, 1, 1.5f, false, 1.5f},     // keeps counting through loops
      {2, 1, 0.5f, false, 1.0f},     // animator speed
      {1, 0.5f, 0.5f, true, 0.25f},  // the state's speed parameter
      {0.5f, 0.5f, 1.0f, true, 0.25f},
  };
  for (const Case& c : cases) {
    AnimWorld w;
    w.a->speed = c.animatorSpeed;
    w.a->SetFloat("Speed", c.speedParam);
    if (c.reload) {
      w.a->SetTrigger("Reload");
      w.world.Frame(0);  // takes the transition without moving time
    }
    w.Run(c.seconds);
    AnimatorStateInfo info = w.a->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName(c.reload ? "Reload" : "Idle"));
    EXPECT_NEAR(info.normalizedTime, c.expected, 1e-4f)
        << "speed " << c.animatorSpeed << " param " << c.speedParam;
  }
}

TEST(Animator, ClipsMoveChildrenAndCallEventsAtTheirTime) {
  AnimWorld w;
  auto* probe = w.go->AddComponent<EventProbe>();
  Transform* model = w.go->transform().Find("Model");
  w.a->SetTrigger("Fire");
  w.Run(3 * kFrame);  // entered on the first frame; 2 frames = 0.0333 s into the kick
  // A third of the way to the key at 0.1 s, where z is -1. The curve replaces the start position's
  // z of 3 rather than adding to it.
  EXPECT_NEAR(model->localPosition().z, -1.0f / 3.0f, 1e-3f);
  EXPECT_EQ(probe->kicks, 0);
  // Seven frames in all, six of them in the kick: 6/60 = 0.1 s, just the time of the event.
  w.Run(4 * kFrame);
  EXPECT_EQ(probe->kicks, 1);
  EXPECT_EQ(probe->lastArg, 7);
  w.Run(0.5f);
  EXPECT_EQ(probe->kicks, 1);
  // Back in Idle, which does not animate the model: its pose at start returns.
  EXPECT_EQ(model->localPosition(), vec3(1, 2, 3));
  // q and -q are the same rotation, so only the size of w tells that the model is unturned.
  EXPECT_NEAR(std::fabs(model->localRotation().w), 1.0f, 1e-6f);

  // A looping clip calls its event on every loop: Run's 0.5 s clip, 2 s = 4 steps.
  w.a->SetInteger("AnimState", 2);
  w.world.Frame(kFrame);
  // The entering frame was taken separately, so these 2 s cover the events at 0.25, 0.75, 1.25 and
  // 1.75 s of the run.
  w.Run(2.0f);
  EXPECT_EQ(probe->steps, 4);
}

// Pins the hands on moving targets, as the weapon rig does.
class HandPinner : public Behaviour, public AnimatorIKReceiver {
  SL_COMPONENT(HandPinner)
 public:
  Ref<GameObject> target;
  float weight = 1;
  int passes = 0;
  // Sets the goals afresh in each pass, from where the target is at that moment. The right foot
  // gets a weight but no position, and the test names no bone for it.
  void OnAnimatorIK(int layer) override {
    ++passes;
    auto* a = GetComponent<Animator>();
    a->SetIKPositionWeight(AvatarIKGoal::LeftHand, weight);
    a->SetIKRotationWeight(AvatarIKGoal::LeftHand, weight);
    a->SetIKPosition(AvatarIKGoal::LeftHand, target->transform().position());
    a->SetIKRotation(AvatarIKGoal::LeftHand, target->transform().rotation());
    a->SetIKPositionWeight(AvatarIKGoal::RightFoot, 1);
  }
  static void Reflect(Reflector<HandPinner>&) {}
};

TEST(Animator, IKPassPutsTheHandOnItsTargetEveryFrame) {
  const char* rig = R"({"format": "strikeline-controller", "version": 1,
    "layers": [{"name": "Base", "ikPass": true, "states": [{"name": "Hold", "loop": true}]}]})";
  AnimWorld w(rig, "Rig");
  GameObject* arm = w.world.CreateObject("Arm", &w.go->transform());
  GameObject* hand = w.world.CreateObject("Hand", &arm->transform());
  hand->transform().setLocalPosition({0.3f, 0, 0});
  // A path from the animator's own object, here through a parent joint, so the goal in world space
  // has to be turned into the hand's local space.
  w.a->leftHandBone = "Arm/Hand";
  GameObject* grip = w.world.CreateObject("Grip");
  auto* pin = w.go->AddComponent<HandPinner>();
  pin->target = grip->ref();
  for (int i = 0; i < 10; ++i) {
    grip->transform().setPosition({float(i), 1, 2});
    grip->transform().setEulerAngles({0, 10.0f * float(i), 0});
    w.world.Frame(kFrame);
    EXPECT_LT(glm::length(hand->transform().position() - vec3(float(i), 1, 2)), 1e-5f);
    EXPECT_GT(std::fabs(glm::dot(hand->transform().rotation(), grip->transform().rotation())),
              0.99999f);
  }
  // One IK pass per frame, for the single layer that asks for it.
  EXPECT_EQ(pin->passes, 10);
  EXPECT_EQ(w.a->GetIKPositionWeight(AvatarIKGoal::RightFoot), 1.0f);
  // Half weight: half way between the animated pose and the goal.
  pin->weight = 0.5f;
  // The state has no clip, so nothing else brings the hand back from its last target. With it at
  // 0.3 and the goal at 2.3, half weight gives 0.3 + 0.5 * 2 = 1.3.
  hand->transform().setLocalPosition({0.3f, 0, 0});
  grip->transform().setPosition({2.3f, 0, 0});
  w.world.Frame(kFrame);
  EXPECT_LT(glm::length(hand->transform().position() - vec3(1.3f, 0, 0)), 1e-5f);
}

TEST(Animator, UnknownNamesAreLoggedOnceAndIgnored) {
  AnimWorld w;
  // 64 entries are more than the loop could log if it repeated itself each time, so repeats would
  // show in the count instead of pushing older lines out.
  auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
  auto old = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", ring));
  for (int i = 0; i < 5; ++i) {
    w.a->SetBool("NoSuchBool", true);
    w.a->SetFloat("Fire", 1);  // a trigger, not a float
    w.a->Play("NoSuchState");
    w.world.Frame(kFrame);
  }
  GameObject* other = w.world.CreateObject("Other");
  auto* missing = other->AddComponent<Animator>();
  missing->controller = "NoSuchController";
  missing->SetTrigger("Fire");
  missing->Play("Idle");
  w.world.Frame(kFrame);
  // Put back before the checks, so that later tests log as usual.
  spdlog::set_default_logger(old);
  // One line each for the bool, the float, the state and the missing controller. The calls on the
  // animator without a controller add none.
  EXPECT_EQ(ring->last_formatted().size(), 4u);
  EXPECT_FALSE(missing->isInitialized());
  EXPECT_EQ(missing->currentStateName(), "");
  EXPECT_EQ(w.a->currentStateName(), "Idle");
  // Play takes effect at once, without a frame, and the ignored calls have not harmed the
  // animator.
  w.a->Play("Sprint");
  EXPECT_EQ(w.a->currentStateName(), "Sprint");
}

}  // namespace
