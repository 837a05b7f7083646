// The small scene components' edge cases, one table: each case builds its object, runs
// some frames of 0.05 s and checks what a player would see.
#include "game/mission/scene_components.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/time.hpp"
#include "engine/ui/ui.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

namespace {

// Runs a table of small component cases, giving each one a new Bench: a little world stepped at
// 0.05 s with the time scale at 1. Make adds the component to an object that is switched off,
// fills in the fields and only then switches it on, so whatever the component does on being shown
// already sees the case's values. Frames then moves time on, and the case reads the result from
// the objects. The time scale belongs to the process and not to the world, so Bench sets it on the
// way in and again on the way out.
struct Bench : frontend_test::Game {
  Bench() {
    dt = 0.05f;
    eng::Time::setTimeScale(1);
  }
  ~Bench() { eng::Time::setTimeScale(1); }
  // Adds T to a new object that is switched on after `setup` fills in its fields.
  template <class T>
  T* Make(const std::function<void(T&)>& setup = {}) {
    eng::GameObject* go = world.CreateObject("Thing");
    go->SetActive(false);
    T* c = go->AddComponent<T>();
    if (setup) setup(*c);
    go->SetActive(true);
    return c;
  }
  float Yaw(eng::Component* c) { return c->gameObject()->transform().eulerAngles().y; }
};

// Brings an angle to between -180 and 180, so a small turn backwards reads as a small number: 340
// becomes -20.
float Wrap(float degrees) {
  return std::remainder(degrees, 360.0f);
}

TEST(SceneComponents, EdgeCases) {
  struct Case {
    const char* what;
    std::function<void(Bench&)> run;
  };
  const Case cases[] = {
      {"DestroyFadeImage on a transparent image goes off in its first frame",
       [](Bench& b) {
         eng::GameObject* go = b.world.CreateObject("Fade");
         go->AddComponent<eng::Image>()->color = {1, 1, 1, 0};
         go->AddComponent<game::DestroyFadeImage>();
         // The raw pointer can't tell whether the object still exists. The Ref can, so it is
         // asserted before go is read again.
         eng::Ref<eng::GameObject> alive = go;
         b.Frames(1);
         ASSERT_TRUE(alive) << "switched off, not destroyed";
         EXPECT_FALSE(go->activeSelf());
       }},
      {"SelfRotate: a drag to the left keeps the spin, to the right reverses it; off restores",
       [](Bench& b) {
         auto* r = b.Make<game::SelfRotate>();
         eng::quat start = r->transform().localRotation();
         r->DragBy(-10);
         r->Release();
         EXPECT_EQ(r->autoRotateSpeed, 2);
         r->DragBy(10);
         r->Release();
         EXPECT_EQ(r->autoRotateSpeed, -2);
         // Spins the object off its start pose, so the comparison below can't pass merely because
         // nothing moved.
         b.Frames(5);
         r->gameObject()->SetActive(false);
         // Compares the four quaternion components directly. This is stricter than comparing
         // rotations, since q and -q turn an object alike but would differ here.
         EXPECT_LT(glm::length(glm::vec4(r->transform().localRotation().w - start.w,
                                         r->transform().localRotation().x - start.x,
                                         r->transform().localRotation().y - start.y,
                                         r->transform().localRotation().z - start.z)),
                   1e-4f);
       }},
      {"SelfRotate spins per frame, not per second",
       [](Bench& b) {
         auto* r = b.Make<game::SelfRotate>();
         b.Frames(10);
         // 10 frames at 2 degrees each give 20; at 2 degrees a second, the same 0.5 s would give
         // only 1.
         EXPECT_NEAR(std::abs(Wrap(b.Yaw(r))), 20, 0.01f);
       }},
      {"scriptToClose with USeEnable keeps the scene's timeMax",
       [](Bench& b) {
         auto* keep = b.Make<game::scriptToClose>([](auto& s) {
           s.USeEnable = true;
           s.timeMax = 1;
         });
         auto* reset = b.Make<game::scriptToClose>([](auto& s) { s.timeMax = 1; });
         EXPECT_EQ(keep->timeMax, 1);
         // Both objects asked for 1, but without USeEnable the value is replaced while the object
         // is being switched on, before a frame has run.
         EXPECT_FLOAT_EQ(reset->timeMax, 2.49f);
         b.Frames(22);  // 1.1 s
         EXPECT_FALSE(keep->gameObject()->activeSelf());
         EXPECT_TRUE(reset->gameObject()->activeSelf());
       }},
      {"scriptToClose unfreezes the game when shown",
       [](Bench& b) {
         eng::Time::setTimeScale(0);
         b.Make<game::scriptToClose>();
         EXPECT_EQ(eng::Time::timeScale(), 1);
       }},
      {"FillBar with FillValue 1 is full after about 0.9 s, starting empty each showing",
       [](Bench& b) {
         eng::GameObject* bar = b.world.CreateObject("Bar");
         auto* img = bar->AddComponent<eng::Image>();
         auto* f = b.Make<game::FillBar>([&](auto& c) {
           c.FillValue = 1;
           c.FillImage = img;
         });
         b.Frames(17);  // 0.85 s
         EXPECT_LT(img->fillAmount, 1);
         b.Frames(2);  // 0.95 s
         EXPECT_GE(img->fillAmount, 1);
         // The last step may carry the fill past 1, but by no more than one frame's worth, 0.05 *
         // kSpeed; the 1e-4 allows for rounding.
         EXPECT_LT(img->fillAmount, 1 + 0.05f * game::FillBar::kSpeed + 1e-4f);
         f->gameObject()->SetActive(false);
         f->gameObject()->SetActive(true);
         EXPECT_EQ(img->fillAmount, 0);
       }},
      {"fps3 shows Pause while frozen and the rate again after",
       [](Bench& b) {
         auto* f = b.Make<game::fps3>();
         b.Frames(20);
         EXPECT_EQ(f->label, "FPS :20");
         eng::Time::setTimeScale(0);
         // 14 frames are 0.7 s of unscaled time, so the read-out must keep its own clock going
         // while the game is frozen.
         b.Frames(14);  // the read-out looks again within 0.6 s
         EXPECT_EQ(f->label, "Pause");
         eng::Time::setTimeScale(1);
         b.Frames(30);
         EXPECT_EQ(f->label, "FPS :20");
       }},
      {"DestroyAfterSomeTime waits in game time",
       [](Bench& b) {
         b.Make<game::DestroyAfterSomeTime>([](auto& d) { d.TimeToDestroy = 0.5f; });
         eng::Time::setTimeScale(0);
         // 1 s passes here, twice the delay, and none of it may count.
         b.Frames(20);
         EXPECT_NE(b.world.Find("Thing"), nullptr) << "frozen: still there";
         eng::Time::setTimeScale(1);
         b.Frames(12);
         EXPECT_EQ(b.world.Find("Thing"), nullptr);
       }},
      {"DisableObject destroys, it does not hide",
       [](Bench& b) {
         b.Make<game::DisableObject>([](auto& d) { d.delay = 0.2f; });
         b.Frames(6);
         EXPECT_EQ(b.world.Find("Thing"), nullptr);
       }},
      {"Rotate turns 100 degrees a second of game time, keeping its pitch",
       [](Bench& b) {
         auto* r = b.Make<game::Rotate>();
         // Set after Make has switched the object on, which works because the pose is taken in the
         // first frame and not on enabling.
         r->transform().setEulerAngles({20, 0, 0});
         b.Frames(4);  // the first frame remembers the pose, then turns
         EXPECT_NEAR(Wrap(b.Yaw(r)), 20, 0.5f);
         EXPECT_NEAR(r->transform().eulerAngles().x, 20, 0.5f);
       }},
      {"ItemRotationScript keeps its pace in slow motion",
       [](Bench& b) {
         auto* r = b.Make<game::ItemRotationScript>([](auto& s) { s.speed = 90; });
         eng::Time::setTimeScale(0.5f);
         b.Frames(20);  // 1 s of real time
         // 1 s at 90 degrees a second; scaled time would give 45. The tolerance of 5 covers about
         // one frame's turn, 4.5 degrees.
         EXPECT_NEAR(std::abs(Wrap(b.Yaw(r))), 90, 5);
       }},
      {"onEnableScorePanel hides the kills panel at each showing",
       [](Bench& b) {
         eng::GameObject* kills = b.world.CreateObject("Kills");
         auto* s = b.Make<game::onEnableScorePanel>([&](auto& c) { c.killspanel = kills; });
         EXPECT_FALSE(kills->activeSelf());
         // Shown again by hand, so that the second check proves a new hiding and not the effect of
         // the first.
         kills->SetActive(true);
         s->gameObject()->SetActive(false);
         s->gameObject()->SetActive(true);
         EXPECT_FALSE(kills->activeSelf());
       }},
      {"ScriptToClose hands over from its parent to the parent's second child",
       [](Bench& b) {
         eng::GameObject* parent = b.world.CreateObject("Parent");
         // Creation order makes Self child 0 and Next child 1, the second child that the hand-over
         // looks for.
         eng::GameObject* self = b.world.CreateObject("Self", &parent->transform());
         eng::GameObject* next = b.world.CreateObject("Next", &parent->transform());
         next->SetActive(false);
         self->AddComponent<game::ScriptToClose>()->time = 0.5f;
         b.Frames(12);
         EXPECT_FALSE(parent->activeSelf());
         // activeSelf reads the object's own flag, so Next counts as on although its parent is now
         // off.
         EXPECT_TRUE(next->activeSelf());
         EXPECT_FALSE(self->activeSelf());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    // A failed ASSERT leaves only the case's lambda, so the remaining cases still run.
    c.run(b);
  }
}

}  // namespace
