// The weapons' animation hooks on a real animator: the injection's end and the hands
// pinned to the grips.
#include "game/weapons/anim_hooks.hpp"

#include <nlohmann/json.hpp>

#include "engine/anim/anim_system.hpp"
#include "tests/game/kit/kit_fixture.hpp"

namespace kit_test {
namespace {

constexpr float kFrame = 1.0f / 60;

// The behaviour is registered under a name in the constructor, because the controller JSON refers
// to it by that same string. Tests therefore add their controllers only after the fixture is
// built.
class HookWorld : public KitWorld {
 protected:
  eng::anim::AnimSystem* anims = nullptr;

  HookWorld() {
    eng::RegisterStateBehaviour<game::InjectionStateExit>("InjectionStateExit");
    anims = world.AddSystem(std::make_unique<eng::anim::AnimSystem>("no-content"));
  }
  void AddController(const std::string& name, const char* json) {
    auto problems = anims->AddController(name, nlohmann::json::parse(json));
    ASSERT_TRUE(problems.empty()) << problems.front();
  }
  // The object is inactive while the animator is added, so the controller name is already set when
  // the component first becomes active.
  eng::Animator* Animated(const std::string& name, const std::string& controller) {
    GameObject* go = world.CreateObject(name);
    go->SetActive(false);
    auto* a = go->AddComponent<eng::Animator>();
    a->controller = controller;
    go->SetActive(true);
    return a;
  }
};

TEST_F(HookWorld, EveryPassThroughTheInjectionStateEndsTheInjectionOnce) {
  // Inject lasts 0.5 s and then returns to Idle. The anyState transition also applies while Inject
  // itself is playing, which lets a second trigger restart it.
  AddController("Injector", R"({"format": "strikeline-controller", "version": 1,
    "parameters": [{"name": "Inject", "type": "trigger"}],
    "layers": [{"name": "Base", "defaultState": "Idle", "states": [
      {"name": "Idle", "loop": true, "length": 1},
      {"name": "Inject", "length": 0.5, "behaviours": ["InjectionStateExit"],
       "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]}],
      "anyState": [{"to": "Inject", "conditions": [{"parameter": "Inject", "mode": "if"}]}]}]})");
  BuildLevel();
  Begin();
  // The inventory would act on the flag at once; here only the hook's writes are watched.
  weapons->SetEnabled(false);
  eng::Animator* a = Animated("InjectorModel", "Injector");
  // The three passes leave the state in different ways: by running out, by being entered again and
  // by the animator being disabled. Each must raise the flag once.
  struct Pass {
    const char* what;
    std::function<void()> start, end;
  } passes[] = {
      {"played through", [&] { a->SetTrigger("Inject"); }, [&] { RunSeconds(0.6f); }},
      {"cut short by another pass", [&] { a->SetTrigger("Inject"); },
       [&] {
         // After 0.2 s of the 0.5 s state the flag must still be down, so the rise that follows
         // belongs to the interruption and not to the normal end.
         RunSeconds(0.2f);
         EXPECT_FALSE(weapons->injectionState);
         a->SetTrigger("Inject");  // a transition back into the state ends the first pass
         Run(1);
         EXPECT_TRUE(weapons->injectionState);
         // The first pass has reported its end. Clearing the flag makes the check after this
         // function see the end of the second pass.
         weapons->injectionState = false;
         RunSeconds(0.6f);
       }},
      {"animator switched off mid-way", [&] { a->SetTrigger("Inject"); },
       [&] {
         RunSeconds(0.2f);
         // A disabled animator no longer plays the state to its end, so the switch-off itself has
         // to count as leaving it.
         a->SetEnabled(false);
         Run(1);
         a->SetEnabled(true);
       }},
  };
  for (const Pass& p : passes) {
    SCOPED_TRACE(p.what);
    weapons->injectionState = false;
    p.start();
    // The trigger is taken up in these frames. Entering the state must not raise the flag, only
    // leaving it.
    Run(2);
    EXPECT_EQ(a->currentStateName(), "Inject");
    EXPECT_FALSE(weapons->injectionState);
    p.end();
    EXPECT_TRUE(weapons->injectionState);
    // Nothing more until the next pass.
    weapons->injectionState = false;
    // One second is longer than the whole state, so a late or repeated write would show.
    RunSeconds(1);
    EXPECT_FALSE(weapons->injectionState);
  }
}

TEST_F(HookWorld, HandsStayOnMovingGripsInEveryIKPassAndTheFeetStayPut) {
  AddController("Arms", R"({"format": "strikeline-controller", "version": 1,
    "layers": [{"name": "Base", "ikPass": true, "states": [{"name": "Hold", "loop": true}]}]})");
  eng::Animator* a = Animated("Arms", "Arms");
  GameObject* arms = a->gameObject();
  // The bones are plain children of the arms, and the animator is told their names further down.
  auto bone = [&](const char* name, vec3 at) {
    GameObject* b = world.CreateObject(name, &arms->transform());
    b->transform().setLocalPosition(at);
    return b;
  };
  GameObject* handL = bone("HandL", {-0.2f, 0, 0});
  GameObject* handR = bone("HandR", {0.2f, 0, 0});
  GameObject* foot = bone("FootL", {0, -1, 0});
  a->leftHandBone = "HandL";
  a->rightHandBone = "HandR";
  a->leftFootBone = "FootL";
  // The grips ride on a gun that moves and turns on its own.
  GameObject* gun = world.CreateObject("Gun");
  GameObject* gripL = world.CreateObject("GripLeft", &gun->transform());
  gripL->transform().setLocalPosition({0, -0.05f, 0.3f});
  GameObject* gripR = world.CreateObject("GripRight", &gun->transform());
  gripR->transform().setLocalPosition({0, -0.08f, -0.1f});
  auto* ik = arms->AddComponent<game::AnimatorIK>();
  ik->leftHandPos = gripL;
  ik->rightHandPos = gripR;
  // The foot's place is taken before the first frame, so a shift in that frame would be noticed
  // too.
  vec3 footAt = foot->transform().position();
  world.Frame(kFrame);
  ASSERT_EQ(ik->animator.get(), a);  // found on its own object
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // The gun jumps to a new place and angle on every step, reaching 33 degrees of pitch and 165
    // of yaw at the last. The hands are compared after that same frame, so they may not trail one
    // frame behind the grips.
    gun->transform().setPosition({0.1f * float(i), 1.5f + 0.02f * float(i), 0.4f});
    gun->transform().setEulerAngles({3.0f * float(i), 15.0f * float(i), 0});
    world.Frame(kFrame);
    for (auto [hand, grip] : {std::pair{handL, gripL}, std::pair{handR, gripR}}) {
      EXPECT_LT(glm::distance(hand->transform().position(), grip->transform().position()), 1e-4f);
      // A quaternion and its negative describe the same rotation, so the sign of the dot product
      // is dropped. The limit of 0.9999 allows about 1.6 degrees between hand and grip.
      EXPECT_GT(std::abs(glm::dot(hand->transform().rotation(), grip->transform().rotation())),
                0.9999f);
    }
    EXPECT_LT(glm::distance(foot->transform().position(), footAt), 1e-5f);
    // The feet have full weight as well, although they are given no target. That is why the foot
    // must keep its place: a goal nobody set may not drag it elsewhere.
    for (auto g : {eng::AvatarIKGoal::LeftFoot, eng::AvatarIKGoal::RightFoot,
                   eng::AvatarIKGoal::LeftHand, eng::AvatarIKGoal::RightHand}) {
      EXPECT_EQ(a->GetIKPositionWeight(g), 1);
      EXPECT_EQ(a->GetIKRotationWeight(g), 1);
    }
  }
}

TEST_F(HookWorld, EachDrawnWeaponTakesTheHandsToItsOwnGrips) {
  AddController("Arms", R"({"format": "strikeline-controller", "version": 1,
    "layers": [{"name": "Base", "ikPass": true, "states": [{"name": "Hold", "loop": true}]}]})");
  BuildLevel();
  // Both grips of a weapon hang below one "Model" child, so the first call creates it and the
  // second finds it again.
  auto grip = [&](GameObject* gun, const char* name, vec3 at) {
    GameObject* model = gun->transform().Find("Model")
                            ? gun->transform().Find("Model")->gameObject()
                            : world.CreateObject("Model", &gun->transform());
    GameObject* g = world.CreateObject(name, &model->transform());
    g->transform().setLocalPosition(at);
    return g;
  };
  GameObject* rifleRight = grip(rifle->gameObject(), "GripRight", {0, -0.06f, -0.04f});
  GameObject* rifleLeft = grip(rifle->gameObject(), "GripLeft", {0, -0.02f, 0.27f});
  GameObject* pistolObj = world.CreateObject("Pistol", &weapons->transform());
  auto* pistol = pistolObj->AddComponent<game::WeaponBehavior>();
  pistol->weaponNumber = 2;
  pistol->haveWeapon = true;
  // The pistol gets a right grip only, which makes it the one-handed case.
  GameObject* pistolRight = grip(pistolObj, "GripRight", {0, -0.05f, 0});
  // The slot is found by weapon number, so the list must reach index 2 before the pistol can be
  // put there.
  weapons->weaponOrder.resize(3);
  weapons->weaponOrder[2] = pistolObj;

  eng::Animator* a = Animated("Arms", "Arms");
  GameObject* handL = world.CreateObject("HandL", &a->transform());
  GameObject* handR = world.CreateObject("HandR", &a->transform());
  a->leftHandBone = "HandL";
  a->rightHandBone = "HandR";
  // The inventory receives the IK component before play begins, so that drawing the first weapon
  // can already set its targets.
  weapons->handsIK = a->gameObject()->AddComponent<game::AnimatorIK>();
  Begin();
  // The starting rifle needs this time to be in hand. The grips are checked only once the draw is
  // over.
  RunSeconds(2.5f);
  auto near = [](GameObject* hand, GameObject* target) {
    return glm::distance(hand->transform().position(), target->transform().position()) < 1e-4f;
  };
  EXPECT_EQ(weapons->currentWeapon, 1);
  EXPECT_TRUE(near(handR, rifleRight));
  EXPECT_TRUE(near(handL, rifleLeft));

  weapons->SelectWeaponByDov(2);
  RunSeconds(0.5f);
  ASSERT_EQ(weapons->currentWeapon, 2);
  EXPECT_TRUE(near(handR, pistolRight));
  // One-handed: the left hand is no longer held to the rifle it put away.
  EXPECT_EQ(weapons->handsIK->leftHandPos.get(), nullptr);
}

}  // namespace
}  // namespace kit_test
