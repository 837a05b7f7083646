#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/world.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

// Destroying one link destroys the next from its OnDestroy: one round a link.
class Link : public Behaviour {
  SL_COMPONENT(Link)
 public:
  Ref<GameObject> next;
  static void Reflect(Reflector<Link>&) {}
  void OnDestroy() override {
    if (GameObject* n = next.get()) world().Destroy(n);
  }
};

std::vector<Ref<GameObject>> Chain(World& w, int links) {
  std::vector<Ref<GameObject>> objs;
  for (int i = 0; i < links; ++i) objs.push_back(w.CreateObject("Link")->ref());
  for (int i = 0; i + 1 < links; ++i) objs[i]->AddComponent<Link>()->next = objs[i + 1];
  return objs;
}

// Copies its own object as it wakes: without a bound, copies without end.
class SelfCopier : public Behaviour {
  SL_COMPONENT(SelfCopier)
 public:
  static inline int made = 0;
  static void Reflect(Reflector<SelfCopier>&) {}
  void Awake() override {
    ++made;
    world().Instantiate(gameObject());
  }
};

int Alive(const std::vector<Ref<GameObject>>& objs) {
  int n = 0;
  for (auto& r : objs) n += r.get() != nullptr;
  return n;
}

// The warning is once per process, so the cases run in this order.
TEST(WorldLimits, DestroyChainsPastSixtyFourRoundsFinishNextFrameAndWarnOnce) {
  const struct {
    int links;
    int aliveAfterOneFrame;
    int warnings;
  } cases[] = {{64, 0, 0}, {70, 6, 1}, {70, 6, 0}};
  for (const auto& c : cases) {
    World w;
    auto objs = Chain(w, c.links);
    test::LogCapture log;
    w.Destroy(objs[0].get());
    w.Frame(1.0f / 60);
    EXPECT_EQ(Alive(objs), c.aliveAfterOneFrame) << c.links;
    w.Frame(1.0f / 60);
    EXPECT_EQ(Alive(objs), 0) << c.links;
    EXPECT_EQ(log.LinesAt("warning").size(), static_cast<size_t>(c.warnings)) << log.Joined();
  }
}

// Once per process too: the first slow frame says it, later ones do not.
TEST(WorldLimits, FixedStepsPastTheFrameCapAreDroppedAndLoggedOnce) {
  const struct {
    float frame;
    uint64_t steps;  // fixed steps run by that frame
    int lines;
  } cases[] = {{0.2f, 10, 0}, {0.3f, 10, 1}, {0.3f, 10, 0}};
  for (const auto& c : cases) {
    World w;
    w.time().fixedDeltaTime = 0.02f;
    test::LogCapture log;
    w.Frame(c.frame);
    EXPECT_EQ(w.time().fixedStepCount, c.steps) << c.frame;
    EXPECT_EQ(log.LinesAt("info").size(), static_cast<size_t>(c.lines)) << log.Joined();
  }
}

TEST(WorldLimits, ATemplateThatCopiesItselfStopsAtTheNestingLimitAndSaysSoOnce) {
  World w;
  test::LogCapture log;
  GameObject* seed = w.CreateObject("Copier");
  seed->AddComponent<SelfCopier>();  // wakes at once: the first copy
  w.Frame(1.0f / 60);
  // The seed plus 32 nested copies; the 33rd is refused.
  EXPECT_EQ(SelfCopier::made, 33);
  EXPECT_EQ(w.objectCount(), 33u);
  EXPECT_EQ(log.LinesAt("error").size(), 1u) << log.Joined();
  // Later copies of a plain object still work.
  EXPECT_NE(w.Instantiate(w.CreateObject("Plain")), nullptr);
}

}  // namespace
}  // namespace eng
