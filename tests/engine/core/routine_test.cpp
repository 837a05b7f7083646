/*
 * Drives coroutine sequences and delayed calls through worlds stepped by hand, and checks where
 * they resume, what stops them and when their memory is freed. RunFromUpdate starts a sequence
 * from inside an Update: PhaseMark writes the running phase to g_phase, and Stamp reads it back
 * into the lines compared. The RoutineTest fixture instead starts sequences on a Blinker before or
 * between frames and reads its counters or the log. Tests that check times step by 0.25 s, which
 * binary floats hold exactly, so waits end on predictable frames.
 */
#include <gtest/gtest.h>

#include "core_test_support.hpp"

using namespace eng;
using coretest::Log;
using coretest::TakeLog;
using Lines = std::vector<std::string>;

namespace {

// The last frame phase that ran, so a sequence can tell where it resumed.
std::string g_phase = "none";

// Gives "2:update" for frame 2 between PhaseMark's Update and its LateUpdate. A sequence resumed
// after the Update callbacks therefore still reads "update", as the phase is simply the last one
// marked.
std::string Stamp() {
  return std::to_string(World::get().frame()) + ":" + g_phase;
}

class PhaseMark : public Behaviour {
  SL_COMPONENT(PhaseMark)
 public:
  void FixedUpdate() override { g_phase = "fixed"; }
  void Update() override { g_phase = "update"; }
  void LateUpdate() override { g_phase = "late"; }
  void OnGUI() override { g_phase = "gui"; }
  // The order puts the mark ahead of Runner, so the phase is set before the job takes its first
  // stamp. Run later, it would leave a start on frame 1 stamped with the phase before, such as
  // "1:fixed".
  static void Reflect(Reflector<PhaseMark>& r) { r.Order(-100); }
};

// Runs `job` from its Update once, on the frame given.
class Runner : public Behaviour {
  SL_COMPONENT(Runner)
 public:
  uint64_t onFrame = 1;
  std::function<void(Runner&)> job;
  void Update() override {
    if (job && world().frame() == onFrame) job(*this);
  }
  static void Reflect(Reflector<Runner>&) {}
};

// Sets a flag when the sequence frame holding it is destroyed.
struct Guard {
  bool* flag;
  ~Guard() { *flag = true; }
};

class Blinker : public Behaviour {
  SL_COMPONENT(Blinker)
 public:
  int blinks = 0;
  int counted = 0;
  int pings = 0;
  Routine Blink() {
    while (true) {
      ++blinks;
      co_await NextFrame{};
    }
  }
  Routine Count(int n) {
    for (int i = 0; i < n; ++i) {
      ++counted;
      co_await NextFrame{};
    }
  }
  Routine Forever(bool* frameGone, int* ticks) {
    // g lives in the coroutine frame and the loop never ends by itself, so its destructor runs
    // only when the frame is destroyed from outside. The flag thus proves that the frame was
    // freed, not merely left suspended.
    Guard g{frameGone};
    while (true) {
      ++*ticks;
      co_await NextFrame{};
    }
  }
  void Ping() {
    ++pings;
    Log().push_back("Ping at " + std::to_string(Time::time()));
  }
  static void Reflect(Reflector<Blinker>& r) {
    r.Coroutine("Blink", &Blinker::Blink)
        .Coroutine("Count", &Blinker::Count)
        .Method("Ping", &Blinker::Ping);
  }
};

template <class Wait>
Routine WaitOnce(Wait wait, Lines* out) {
  out->push_back("begin " + Stamp());
  co_await wait;
  out->push_back("end " + Stamp());
}

// name is taken by value because the temporary string made from a caller's literal may be gone
// when the sequence resumes; the copy lives in the coroutine frame. With n = 0 the line is written
// without suspending.
Routine Frames(int n, Lines* out, std::string name) {
  for (int i = 0; i < n; ++i) co_await NextFrame{};
  out->push_back(name + " done " + Stamp());
}

Routine AwaitHandle(RoutineHandle other, Lines* out) {
  co_await other;
  out->push_back("after other " + Stamp());
}

Routine Parent(Lines* out) {
  out->push_back("parent before " + Stamp());
  co_await Frames(2, out, "child");
  out->push_back("parent after " + Stamp());
  co_await Frames(0, out, "instant child");  // ends inside the call: no wait at all
  out->push_back("parent end " + Stamp());
}

Routine Steps(Lines* out) {
  out->push_back("a");
  out->push_back("b");
  co_await NextFrame{};
  out->push_back("c");
}

Routine NoWait(Lines* out) {
  out->push_back("all at once");
  co_return;
}

using StartFn = std::function<void(Runner&, Lines*)>;

// A fresh world; `start` runs from an Update on frame 1; then `frames` frames of 0.25 s.
Lines RunFromUpdate(const StartFn& start, int frames, float timeScale = 1) {
  World w;
  g_phase = "none";
  w.time().fixedDeltaTime = 0.25f;  // one fixed step per frame
  w.time().timeScale = timeScale;
  w.CreateObject("Phases")->AddComponent<PhaseMark>();
  Lines out;
  auto* r = w.CreateObject("Runner")->AddComponent<Runner>();
  r->job = [&start, &out](Runner& self) { start(self, &out); };
  for (int i = 0; i < frames; ++i) w.Frame(0.25f);
  return out;
}

class RoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeLog();
    go = w.CreateObject("Owner");
    blinker = go->AddComponent<Blinker>();
  }
  void TearDown() override { TakeLog(); }
  World w;
  GameObject* go = nullptr;
  Blinker* blinker = nullptr;
  Lines out;
};

}  // namespace

// The start is on frame 1, at 0.25 s, so a 0.5 s wait is due at 0.75 s, on frame 3, while a zero
// wait still gives up the frame and ends on frame 2. The fixed step wait goes to frame 2 because
// frame 1's fixed step ran before the Update that started it.
TEST(Routines, EveryWaitKindResumesWhereItShould) {
  struct Case {
    const char* kind;
    StartFn start;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"next frame",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(NextFrame{}, o)); },
       {"begin 1:update", "end 2:update"}},
      {"scaled seconds",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForSeconds(0.5f), o)); },
       {"begin 1:update", "end 3:update"}},
      {"zero seconds",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForSeconds(0), o)); },
       {"begin 1:update", "end 2:update"}},
      {"real seconds",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForSecondsRealtime(0.5f), o)); },
       {"begin 1:update", "end 3:update"}},
      {"end of frame",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForEndOfFrame{}, o)); },
       {"begin 1:update", "end 1:gui"}},
      {"fixed step",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForFixedUpdate{}, o)); },
       {"begin 1:update", "end 2:fixed"}},
      {"another sequence",
       [](Runner& r, Lines* o) {
         RoutineHandle h = r.StartCoroutine(Frames(2, o, "other"));
         r.StartCoroutine(AwaitHandle(h, o));
       },
       {"other done 3:update", "after other 3:update"}},
      {"another sequence that already ended",
       [](Runner& r, Lines* o) {
         // With no frames to wait, the other sequence has ended before its handle is returned. The
         // awaiter must go on at once, or it would wait for an end that has already passed.
         RoutineHandle h = r.StartCoroutine(Frames(0, o, "other"));
         r.StartCoroutine(AwaitHandle(h, o));
       },
       {"other done 1:update", "after other 1:update"}},
      {"a child sequence",
       [](Runner& r, Lines* o) { r.StartCoroutine(Parent(o)); },
       {"parent before 1:update", "child done 3:update", "parent after 3:update",
        "instant child done 3:update", "parent end 3:update"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RunFromUpdate(c.start, 5), c.expected) << c.kind;
}

TEST(Routines, ScaledWaitsFreezeAtTimeScaleZeroWhileOthersRun) {
  struct Case {
    const char* kind;
    StartFn start;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"scaled seconds",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForSeconds(0.5f), o)); },
       {"begin 1:update"}},
      {"fixed step",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForFixedUpdate{}, o)); },
       {"begin 1:update"}},
      {"real seconds",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForSecondsRealtime(0.5f), o)); },
       {"begin 1:update", "end 3:update"}},
      {"next frame",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(NextFrame{}, o)); },
       {"begin 1:update", "end 2:update"}},
      {"end of frame",
       [](Runner& r, Lines* o) { r.StartCoroutine(WaitOnce(WaitForEndOfFrame{}, o)); },
       {"begin 1:update", "end 1:gui"}},
  };
  // Twenty frames are 5 s of real time, ten times the 0.5 s waits, yet none of it reaches the
  // scaled clock. Without scaled time no fixed step comes due either, so both of those cases keep
  // just their begin line.
  for (const auto& c : cases) EXPECT_EQ(RunFromUpdate(c.start, 20, 0), c.expected) << c.kind;
}

TEST_F(RoutineTest, FrozenScaledWaitGoesOnWhenTimeRunsAgain) {
  blinker->StartCoroutine(WaitOnce(WaitForSeconds(0.5f), &out));
  w.Frame(0.25f);  // 0.25 s of the 0.5 s
  w.time().timeScale = 0;
  for (int i = 0; i < 10; ++i) w.Frame(0.25f);
  EXPECT_EQ(out.size(), 1u);
  w.time().timeScale = 1;
  w.Frame(0.25f);
  EXPECT_EQ(out.size(), 2u);
}

TEST_F(RoutineTest, AWaitObjectCanBeReused) {
  auto loop = [](Lines* o) -> Routine {
    // One object serves three waits, and each must count from its own co_await: to 0.5, then 1.0,
    // then 1.5. A deadline fixed at construction would let the later two pass early.
    WaitForSeconds wait(0.5f);
    for (int i = 0; i < 3; ++i) {
      co_await wait;
      o->push_back(std::to_string(Time::time()));
    }
  };
  blinker->StartCoroutine(loop(&out));
  for (int i = 0; i < 8; ++i) w.Frame(0.25f);
  EXPECT_EQ(out, (Lines{"0.500000", "1.000000", "1.500000"}));
}

TEST_F(RoutineTest, RunsSynchronouslyUpToTheFirstWait) {
  RoutineHandle h = blinker->StartCoroutine(Steps(&out), "Steps");
  EXPECT_EQ(out, (Lines{"a", "b"}));
  EXPECT_TRUE(blinker->IsRunning(h));
  w.Frame(0.01f);
  EXPECT_EQ(out, (Lines{"a", "b", "c"}));
  EXPECT_FALSE(blinker->IsRunning(h));

  out.clear();
  // A sequence that never suspends is finished when StartCoroutine returns, and the world keeps no
  // entry for it to clear on a later frame.
  RoutineHandle done = blinker->StartCoroutine(NoWait(&out));
  EXPECT_EQ(out, (Lines{"all at once"}));
  EXPECT_FALSE(blinker->IsRunning(done));
  EXPECT_EQ(w.routineCount(), 0u);
}

TEST_F(RoutineTest, StartAndStopByName) {
  blinker->StartCoroutine("Blink");
  blinker->StartCoroutine("Blink");
  blinker->StartCoroutine("Count", Value{3});
  EXPECT_FALSE(blinker->StartCoroutine("NoSuchSequence"));
  EXPECT_EQ(blinker->blinks, 2);
  EXPECT_EQ(blinker->counted, 1);
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks, 4);

  blinker->StopCoroutine("Blink");  // both of that name, the other one goes on
  // Count had reached 2 by now. The first of these frames takes it to 3 and the second lets it run
  // off its end, which the routine count further down relies on.
  w.Frame(0.01f);
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks, 4);
  EXPECT_EQ(blinker->counted, 3);

  // Stopping by name takes the named sequence's children with it.
  auto parent = [](Lines* o) -> Routine {
    co_await Frames(3, o, "child");
    o->push_back("parent after");
  };
  blinker->StartCoroutine(parent(&out), "Parent");
  w.Frame(0.01f);
  blinker->StopCoroutine("Parent");
  // Left alone, the child would have finished within these frames, so an empty list shows that it
  // stopped too, not just its parent.
  for (int i = 0; i < 5; ++i) w.Frame(0.01f);
  EXPECT_TRUE(out.empty());

  // Stopping by handle, and stopping all.
  RoutineHandle h = blinker->StartCoroutine(blinker->Blink());
  blinker->StartCoroutine("Count", Value{100});
  blinker->StopCoroutine(h);
  EXPECT_FALSE(blinker->IsRunning(h));
  EXPECT_EQ(w.routineCount(), 1u);
  blinker->StopAllCoroutines();
  EXPECT_EQ(w.routineCount(), 0u);
  int before = blinker->blinks + blinker->counted;
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks + blinker->counted, before);
}

TEST_F(RoutineTest, SequencesDieWithTheirObject) {
  struct Case {
    const char* what;
    std::function<void(World&, GameObject* root, GameObject* owner, Blinker*)> kill;
    bool dies;
    int ticksAfter;  // a destroy is deferred: the sequence still runs in that frame
  };
  const std::vector<Case> cases = {
      {"deactivate the object",
       [](World&, GameObject*, GameObject* o, Blinker*) { o->SetActive(false); }, true, 2},
      {"deactivate a parent",
       [](World&, GameObject* r, GameObject*, Blinker*) { r->SetActive(false); }, true, 2},
      {"destroy the object", [](World& w, GameObject*, GameObject* o, Blinker*) { w.Destroy(o); },
       true, 3},
      {"destroy the component",
       [](World& w, GameObject*, GameObject*, Blinker* b) { w.Destroy(b); }, true, 3},
      {"disable the component",
       [](World&, GameObject*, GameObject*, Blinker* b) { b->SetEnabled(false); }, false, 4},
  };
  // The start makes ticks 1 and the first frame makes it 2. Deactivating stops the sequence at
  // once, so it stays 2; a deferred destroy lets one more resume through, giving 3; disabling the
  // component stops nothing, and both later frames count, giving 4.
  for (const auto& c : cases) {
    World world;
    GameObject* root = world.CreateObject("Root");
    GameObject* owner = world.CreateObject("Owner", &root->transform());
    Ref<GameObject> ownerRef = owner;
    auto* b = owner->AddComponent<Blinker>();
    bool frameGone = false;
    int ticks = 0;
    b->StartCoroutine(b->Forever(&frameGone, &ticks));
    world.Frame(0.01f);
    EXPECT_EQ(ticks, 2) << c.what;
    c.kill(world, root, owner, b);
    world.Frame(0.01f);
    EXPECT_EQ(frameGone, c.dies) << c.what << ": the sequence frame and its locals";
    root->SetActive(true);
    if (ownerRef) ownerRef->SetActive(true);
    world.Frame(0.01f);
    EXPECT_EQ(ticks, c.ticksAfter) << c.what << ": reactivating does not revive it";
  }
}

TEST_F(RoutineTest, ASequenceRunsOnTheComponentItIsStartedOn) {
  GameObject* other = w.CreateObject("Other");
  auto* host = other->AddComponent<Blinker>();
  // Blinker's sequence, hosted by another object's component.
  host->StartCoroutine(blinker->Blink(), "Borrowed");
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks, 2);
  go->SetActive(false);  // the defining component's object does not matter
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks, 3);
  go->SetActive(true);
  blinker->StopCoroutine("Borrowed");  // not its sequence
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks, 4);
  other->SetActive(false);  // the host's object does
  w.Frame(0.01f);
  EXPECT_EQ(blinker->blinks, 4);
}

TEST_F(RoutineTest, InactiveObjectsRefuseNewSequences) {
  go->SetActive(false);
  auto hold = [](std::shared_ptr<int> p) -> Routine {
    ++*p;
    co_await NextFrame{};
  };
  auto token = std::make_shared<int>(0);
  // hold(token) already creates the coroutine frame, with its own copy of the pointer, but the
  // body waits for StartCoroutine. A refused start has to destroy that frame, or the copy would
  // keep the count at 2.
  RoutineHandle h = blinker->StartCoroutine(hold(token));
  EXPECT_FALSE(h);
  EXPECT_EQ(*token, 0) << "the body never ran";
  EXPECT_EQ(token.use_count(), 1) << "and its frame is gone";
}

TEST_F(RoutineTest, DelayedCallsByName) {
  blinker->Invoke("Ping", 0.5f);
  EXPECT_TRUE(blinker->IsInvoking("Ping"));
  blinker->Invoke("NoSuchMethod", 0.1f);
  EXPECT_FALSE(blinker->IsInvoking("NoSuchMethod"));
  w.Frame(0.25f);
  EXPECT_EQ(blinker->pings, 0);
  w.Frame(0.25f);
  EXPECT_EQ(TakeLog(), (Lines{"Ping at 0.500000"}));
  EXPECT_FALSE(blinker->IsInvoking("Ping"));

  // Repeating: first after the delay, then every rate, frozen at time scale 0.
  blinker->InvokeRepeating("Ping", 0.25f, 0.5f);  // now = 0.5
  for (int i = 0; i < 4; ++i) w.Frame(0.25f);     // up to 1.5
  w.time().timeScale = 0;
  for (int i = 0; i < 10; ++i) w.Frame(0.25f);
  w.time().timeScale = 1;
  w.Frame(0.25f);  // 1.75
  EXPECT_EQ(TakeLog(), (Lines{"Ping at 0.750000", "Ping at 1.250000", "Ping at 1.750000"}));
  EXPECT_TRUE(blinker->IsInvoking("Ping"));
  blinker->CancelInvoke("Ping");
  EXPECT_FALSE(blinker->IsInvoking("Ping"));
  for (int i = 0; i < 4; ++i) w.Frame(0.25f);
  EXPECT_TRUE(TakeLog().empty());

  // Cancel all; a destroyed owner's calls are dropped.
  blinker->Invoke("Ping", 0.25f);
  blinker->InvokeRepeating("Ping", 0, 1);
  blinker->CancelInvoke();
  EXPECT_FALSE(blinker->IsInvoking("Ping"));
  blinker->Invoke("Ping", 0.5f);
  w.Destroy(go);
  // The destroy is deferred, so blinker still points to a live component and the Ref can be taken
  // here. The two frames then reach the moment the call would have been due.
  Ref<Blinker> gone = blinker;
  w.Frame(0.25f);
  w.Frame(0.25f);
  EXPECT_FALSE(gone);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(RoutineTest, DelayedCallsWaitWhileTheirObjectIsInactive) {
  blinker->Invoke("Ping", 0.25f);
  go->SetActive(false);
  for (int i = 0; i < 4; ++i) w.Frame(0.25f);
  EXPECT_EQ(blinker->pings, 0);
  EXPECT_TRUE(blinker->IsInvoking("Ping"));
  go->SetActive(true);
  w.Frame(0.25f);
  EXPECT_EQ(blinker->pings, 1);

  // A repeating call that missed many periods goes on at its rate, without a burst.
  TakeLog();
  blinker->InvokeRepeating("Ping", 0.25f, 0.5f);  // now = 1.25
  go->SetActive(false);
  for (int i = 0; i < 12; ++i) w.Frame(0.25f);  // 4.25
  go->SetActive(true);
  for (int i = 0; i < 4; ++i) w.Frame(0.25f);  // 5.25
  // Six calls, from 1.5 to 4.0 in half seconds, fell due while the object was inactive and are not
  // made up. The next two keep to the original grid.
  EXPECT_EQ(TakeLog(), (Lines{"Ping at 4.500000", "Ping at 5.000000"}));
}

namespace {
// Starts a sequence from its disable callback, as fade-outs do.
class FadeOnDisable : public Behaviour {
  SL_COMPONENT(FadeOnDisable)
 public:
  std::shared_ptr<int> token;
  void OnDisable() override {
    // The lambda captures nothing because captures live in the lambda object, which is gone once
    // OnDisable returns. A parameter, even an unnamed one, is copied into the coroutine frame, so
    // the token's use count shows whether that frame was freed.
    auto fade = [](std::shared_ptr<int>) -> Routine { co_await WaitForSeconds(1); };
    StartCoroutine(fade(token));
  }
  static void Reflect(Reflector<FadeOnDisable>&) {}
};
}  // namespace

TEST(Routines, SequencesStartedWhileObjectsGoAwayAreFreed) {
  auto token = std::make_shared<int>(0);
  {
    World w;
    w.CreateObject("A")->AddComponent<FadeOnDisable>()->token = token;
    GameObject* b = w.CreateObject("B");
    b->AddComponent<FadeOnDisable>()->token = token;
    // This disables B, which starts a sequence on an object already on its way out. A leaked frame
    // would hold its copy of token and keep the count above 2 here, and above 1 after the
    // teardown.
    w.Destroy(b);
    w.Frame(0.01f);
    w.Frame(0.01f);
    EXPECT_EQ(token.use_count(), 2) << "B's fade died with B; A holds one";
  }  // the world's teardown disables A
  EXPECT_EQ(token.use_count(), 1);
}
