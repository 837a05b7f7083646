/*
 * Pins down when eng::World calls component callbacks: on scene load, on activation, through the
 * phases of a frame, and at destruction, which waits for the frame's end. Probe logs each callback
 * and can run a hook inside some of them, so a test can create or destroy things mid-frame. Scenes
 * are built from code as detached objects, which get their first callbacks once loading has
 * finished building the tree. Most checks take the log after one action and compare it whole, so a
 * missing, extra or misplaced callback fails alike. Taking the log also empties it, so each check
 * covers what happened since the last.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core_test_support.hpp"

using namespace eng;
using coretest::Detached;
using coretest::Log;
using coretest::TakeLog;
using Lines = std::vector<std::string>;

namespace {

class Probe : public Behaviour {
  SL_COMPONENT(Probe)
 public:
  std::string label;
  int updates = 0;
  // Optional hooks so a test can act from inside a callback.
  std::function<void(Probe&)> onAwake, onStart, onUpdate, onDestroy;

  // Writes "A.1:Awake" with a label and "A:Awake" without one.
  void Rec(const char* cb) {
    Log().push_back(name() + (label.empty() ? "" : "." + label) + ":" + cb);
  }
  void Awake() override {
    Rec("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Rec("OnEnable"); }
  void Start() override {
    Rec("Start");
    if (onStart) onStart(*this);
  }
  void FixedUpdate() override { Rec("FixedUpdate"); }
  void Update() override {
    // Counted before the hook runs, so the hook sees the current update included.
    ++updates;
    Rec("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Rec("LateUpdate"); }
  void OnDisable() override { Rec("OnDisable"); }
  void OnDestroy() override {
    Rec("OnDestroy");
    if (onDestroy) onDestroy(*this);
  }
  static void Reflect(Reflector<Probe>& r) {
    r.Field("label", &Probe::label).Field("updates", &Probe::updates);
  }
};

class EarlyProbe : public Probe {
  SL_COMPONENT(EarlyProbe)
 public:
  // Lower numbers run first, and a Probe without an order falls between -10 and 10. Base<Probe>
  // brings in the fields of the parent class.
  static void Reflect(Reflector<EarlyProbe>& r) { r.Base<Probe>().Order(-10); }
};
class LateProbe : public Probe {
  SL_COMPONENT(LateProbe)
 public:
  static void Reflect(Reflector<LateProbe>& r) { r.Base<Probe>().Order(10); }
};

// Logs the frame phases that systems see.
class PhaseSystem : public System {
 public:
  const char* name() const override { return "phases"; }
  void BeginFrame() override { Log().push_back("sys:BeginFrame"); }
  void FixedStep(float) override { Log().push_back("sys:FixedStep"); }
  void Render() override { Log().push_back("sys:Render"); }
  void EndFrame() override { Log().push_back("sys:EndFrame"); }
  void SceneLoaded(const std::string& s) override { Log().push_back("sys:SceneLoaded " + s); }
  void SceneUnloading() override { Log().push_back("sys:SceneUnloading"); }
};

// Keeps the lines that end in the callback's name with a colon right before it. The colon matters:
// "P:LateUpdate" ends in "Update" too, but the character before it is "e", so it is left out. The
// length test comes first so that the index cannot fall below zero.
Lines Only(const Lines& log, const std::string& callback) {
  Lines out;
  for (auto& l : log)
    if (l.size() > callback.size() &&
        l.compare(l.size() - callback.size(), callback.size(), callback) == 0 &&
        l[l.size() - callback.size() - 1] == ':')
      out.push_back(l);
  return out;
}

// The label is set after AddComponent returns. On an active scene object Awake and OnEnable have
// already been logged by then, without the label; on a detached object they come later and include
// it.
Probe* AddProbe(GameObject* go, const std::string& label = "") {
  auto* p = go->AddComponent<Probe>();
  p->label = label;
  return p;
}

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TakeLog();
    // Scenes are looked up by name when a load happens, so a test can add them to the loader after
    // this call.
    w.SetSceneLoader(&loader);
  }
  void TearDown() override { TakeLog(); }
  World w;
  coretest::CodeLoader loader;
};

}  // namespace

TEST_F(LifecycleTest, LoadedSceneAwakesAndEnablesEverythingBeforeAnyStart) {
  loader.scenes["Level"] = [](World& w, std::vector<GameObject*>& roots) {
    GameObject* a = Detached(w, "A");
    AddProbe(a, "1");
    AddProbe(a, "2");
    AddProbe(Detached(w, "B", a));
    GameObject* off = Detached(w, "Off");
    off->SetActive(false);
    AddProbe(off);
    GameObject* c = Detached(w, "C");
    auto* disabled = AddProbe(c);
    // Disabled but on an active object, so it is expected to get Awake without OnEnable, and no
    // Start.
    disabled->SetEnabled(false);
    // A creation callback that looks around must already see the whole scene.
    AddProbe(c, "seer")->onAwake = [](Probe& self) {
      Log().push_back(std::string("seer finds A: ") + (self.world().Find("A/B") ? "yes" : "no"));
    };
    // The order of the roots decides the order of the callbacks, and it puts "Off" at index 1,
    // where the test looks for it later.
    roots = {a, off, c};
  };
  w.AddSystem(std::make_unique<PhaseSystem>());
  ASSERT_TRUE(w.LoadSceneNow("Level", 0));
  // Each component gets Awake and then OnEnable before the next one is touched; there is no
  // separate pass for each callback. "Off" does not appear, and SceneUnloading is sent even though
  // no scene was loaded before.
  EXPECT_EQ(TakeLog(), (Lines{"sys:SceneUnloading", "A.1:Awake", "A.1:OnEnable", "A.2:Awake",
                              "A.2:OnEnable", "B:Awake", "B:OnEnable", "C:Awake", "C.seer:Awake",
                              "seer finds A: yes", "C.seer:OnEnable", "sys:SceneLoaded Level"}));

  w.Frame(0.01f);
  EXPECT_EQ(Only(TakeLog(), "Start"), (Lines{"A.1:Start", "A.2:Start", "B:Start", "C.seer:Start"}));

  // An object inactive at load gets its creation callbacks on first activation, inside the
  // call, and its start on the next frame.
  GameObject* off = w.roots()[1];
  ASSERT_EQ(off->name, "Off");
  off->SetActive(true);
  EXPECT_EQ(TakeLog(), (Lines{"Off:Awake", "Off:OnEnable"}));
  w.Frame(0.01f);
  EXPECT_EQ(Only(TakeLog(), "Start"), (Lines{"Off:Start"}));
}

TEST_F(LifecycleTest, FrameRunsThePhasesInOrder) {
  w.AddSystem(std::make_unique<PhaseSystem>());
  AddProbe(w.CreateObject("P"));
  TakeLog();
  w.Frame(0.02f);  // exactly one fixed step
  // Start comes before the first FixedUpdate, and systems take their fixed step after the
  // components.
  EXPECT_EQ(TakeLog(), (Lines{"sys:BeginFrame", "P:Start", "P:FixedUpdate", "sys:FixedStep",
                              "P:Update", "P:LateUpdate", "sys:Render", "sys:EndFrame"}));
}

TEST_F(LifecycleTest, EnableAndDisableCallbacksRunInsideTheCall) {
  GameObject* root = w.CreateObject("Root");
  GameObject* kid = w.CreateObject("Kid", &root->transform());
  Probe* rp = AddProbe(root);
  AddProbe(kid);
  EXPECT_EQ(TakeLog(), (Lines{"Root:Awake", "Root:OnEnable", "Kid:Awake", "Kid:OnEnable"}));

  struct Case {
    const char* what;
    std::function<void()> act;
    Lines expected;
  };
  // The rows build on each other: each starts from the state the previous one left, so they cannot
  // be reordered or run alone. Deactivating the root logs only Kid, because the root's own probe
  // is disabled by then. Enabling that probe while its object is inactive logs nothing; its
  // OnEnable arrives when the root is activated.
  std::vector<Case> cases = {
      {"disable component", [&] { rp->SetEnabled(false); }, {"Root:OnDisable"}},
      {"disable again is a no-op", [&] { rp->SetEnabled(false); }, {}},
      {"deactivate root: children follow", [&] { root->SetActive(false); }, {"Kid:OnDisable"}},
      {"enable component of inactive object", [&] { rp->SetEnabled(true); }, {}},
      {"activate root", [&] { root->SetActive(true); }, {"Root:OnEnable", "Kid:OnEnable"}},
      {"deactivate kid", [&] { kid->SetActive(false); }, {"Kid:OnDisable"}},
      {"reparent kid under nothing keeps it inactive",
       [&] { kid->transform().SetParent(nullptr); },
       {}},
      {"reparent inactive-parent child",
       [&] {
         kid->SetActive(true);
         root->SetActive(false);
         // Kid is active itself, but moving it under an inactive parent switches it off in the
         // hierarchy, hence the last OnDisable.
         kid->transform().SetParent(&root->transform());
       },
       {"Kid:OnEnable", "Root:OnDisable", "Kid:OnDisable"}},
  };
  for (auto& c : cases) {
    c.act();
    EXPECT_EQ(TakeLog(), c.expected) << c.what;
  }
  // None of that re-ran a creation callback.
  root->SetActive(true);
  TakeLog();
  for (int i = 0; i < 3; ++i) w.Frame(0.01f);
  // No frame has run before this point, so both Starts were still due. Three frames must yield
  // just one for each.
  EXPECT_EQ(Only(TakeLog(), "Start"), (Lines{"Root:Start", "Kid:Start"}));
}

TEST_F(LifecycleTest, ActivatedAndDeactivatedInOneFrameNeverStarts) {
  GameObject* go = w.CreateObject("Blink");
  go->SetActive(false);
  AddProbe(go);
  EXPECT_TRUE(TakeLog().empty());  // no creation callbacks while inactive

  go->SetActive(true);
  go->SetActive(false);
  EXPECT_EQ(TakeLog(), (Lines{"Blink:Awake", "Blink:OnEnable", "Blink:OnDisable"}));
  // Start had been pending since the activation, but the component is no longer active when the
  // frame comes, so neither Start nor any update runs.
  w.Frame(0.02f);
  w.Frame(0.02f);
  EXPECT_TRUE(TakeLog().empty());

  // Active across a frame boundary: start once, then the first update.
  go->SetActive(true);
  w.Frame(0.02f);
  // No second Awake: that ran during the brief activation above.
  EXPECT_EQ(TakeLog(), (Lines{"Blink:OnEnable", "Blink:Start", "Blink:FixedUpdate", "Blink:Update",
                              "Blink:LateUpdate"}));
}

TEST_F(LifecycleTest, StartRunsOnceOnlyWhenEnabledAndActive) {
  GameObject* go = w.CreateObject("S");
  Probe* p = AddProbe(go);
  p->SetEnabled(false);
  TakeLog();
  w.Frame(0.02f);
  w.Frame(0.02f);
  EXPECT_TRUE(TakeLog().empty()) << "a disabled component neither starts nor updates";

  p->SetEnabled(true);
  w.Frame(0.02f);
  EXPECT_EQ(TakeLog(),
            (Lines{"S:OnEnable", "S:Start", "S:FixedUpdate", "S:Update", "S:LateUpdate"}));

  // Re-enabling and re-activating never re-run start.
  for (int i = 0; i < 3; ++i) {
    p->SetEnabled(false);
    w.Frame(0.02f);
    p->SetEnabled(true);
    go->SetActive(false);
    w.Frame(0.02f);
    go->SetActive(true);
    w.Frame(0.02f);
  }
  EXPECT_TRUE(Only(TakeLog(), "Start").empty());
  // One update from the frame after enabling, plus one from the last frame of each of the three
  // rounds: 1 + 3 = 4.
  EXPECT_EQ(p->updates, 4);
}

TEST_F(LifecycleTest, ComponentsAddedDuringStartStartInTheSameFrame) {
  GameObject* go = w.CreateObject("Spawner");
  // The new object is created while Start callbacks are being run, so the world has to pick up
  // additions to that pass before it moves on to updates.
  AddProbe(go)->onStart = [](Probe& self) {
    GameObject* child = self.world().CreateObject("Spawned");
    AddProbe(child);
  };
  TakeLog();
  w.Frame(0.01f);
  Lines log = TakeLog();
  EXPECT_EQ(Only(log, "Start"), (Lines{"Spawner:Start", "Spawned:Start"}));
  EXPECT_EQ(Only(log, "Update"), (Lines{"Spawner:Update", "Spawned:Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndTakesChildren) {
  GameObject* root = w.CreateObject("Root");
  GameObject* kid = w.CreateObject("Kid", &root->transform());
  GameObject* sleeper = w.CreateObject("Sleeper", &kid->transform());
  sleeper->SetActive(false);
  AddProbe(root);
  AddProbe(kid);
  AddProbe(sleeper);  // never awoken: no disable or destroy callbacks for it
  GameObject* other = w.CreateObject("Other");
  Probe* op = AddProbe(other);
  Ref<GameObject> rRoot = root, rKid = kid, rSleeper = sleeper;
  Ref<Probe> rOp = op;

  // Runs in the middle of the update phase, so a destruction that took effect at once would remove
  // objects that the frame still has to visit.
  op->onUpdate = [&](Probe&) {
    w.Destroy(root);
    w.Destroy(root);  // twice is harmless
    w.Destroy(op);    // a component alone
  };
  w.Frame(0.01f);
  EXPECT_FALSE(rRoot);
  EXPECT_FALSE(rKid);
  EXPECT_FALSE(rSleeper);
  EXPECT_FALSE(rOp);
  EXPECT_TRUE(Ref<GameObject>(other)) << "only the component went";
  EXPECT_EQ(other->GetComponent<Probe>(), nullptr);
  Lines log = TakeLog();
  // Everything ran this frame, destruction came last, disables before destroys.
  auto end = std::find(log.begin(), log.end(), "Other:LateUpdate");
  ASSERT_NE(end, log.end());
  // The lone component goes before the object tree, although its destruction was requested last.
  // Within the tree, all OnDisable calls precede the first OnDestroy, parents before children. The
  // sleeper adds nothing because it never woke.
  EXPECT_EQ(Lines(end + 1, log.end()),
            (Lines{"Other:OnDisable", "Other:OnDestroy", "Root:OnDisable", "Kid:OnDisable",
                   "Root:OnDestroy", "Kid:OnDestroy"}));
  // Only "Other" is left, now without its probe.
  EXPECT_EQ(w.objectCount(), 1u);
}

TEST_F(LifecycleTest, ObjectStaysLiveUntilFrameEndAfterDestroy) {
  GameObject* go = w.CreateObject("Doomed");
  Ref<GameObject> r = go;
  AddProbe(go);
  w.Destroy(go);
  EXPECT_TRUE(r);
  // The flag is how a caller can tell that the object is on its way out, since the handle and Find
  // still return it.
  EXPECT_TRUE(go->destroyPending());
  EXPECT_EQ(w.Find("Doomed"), go);
  w.Frame(0.01f);
  EXPECT_FALSE(r);
  EXPECT_EQ(w.Find("Doomed"), nullptr);
}

TEST_F(LifecycleTest, DestroyAfterDelayCountsScaledTime) {
  GameObject* go = w.CreateObject("Shell");
  Ref<GameObject> r = go;
  w.Destroy(go, 1.0f);
  w.time().timeScale = 0;
  // Twenty frames of 0.25 s make 5 s of unscaled time, well beyond the 1 s delay.
  for (int i = 0; i < 20; ++i) w.Frame(0.25f);
  EXPECT_TRUE(r) << "frozen time never reaches the deadline";
  w.time().timeScale = 1;
  w.Frame(0.25f);
  w.Frame(0.25f);
  w.Frame(0.25f);
  EXPECT_TRUE(r);
  // Four steps of 0.25 add up to exactly 1.0 in binary, so the deadline is met on this frame
  // without rounding trouble. Reaching it is enough; it need not be passed.
  w.Frame(0.25f);  // 1.0 s of scaled time
  EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, DestroyCallbacksMayDestroyWhatIsGoingAwayAnyway) {
  // A destroy callback asking to destroy a component (or object) that the same pass frees.
  GameObject* a = w.CreateObject("A");
  GameObject* b = w.CreateObject("B");
  GameObject* c = w.CreateObject("C");
  Probe* bp = AddProbe(b);
  // b and c are already queued when A's OnDestroy asks for them again, so the same targets are
  // requested twice within a single pass.
  AddProbe(a)->onDestroy = [&](Probe&) {
    w.Destroy(bp);
    w.Destroy(c);
  };
  w.Destroy(a);
  w.Destroy(b);
  w.Destroy(c);
  w.Frame(0.01f);
  EXPECT_EQ(w.objectCount(), 0u);
  // A pointer queued during the last pass and not dropped would be used here, after its target has
  // been freed.
  w.Frame(0.01f);  // nothing stale left in the queues
}

TEST_F(LifecycleTest, SurvivorsKeepTheirStateAcrossASceneLoad) {
  loader.scenes["One"] = [](World& w, std::vector<GameObject*>& roots) {
    GameObject* l = Detached(w, "Level1");
    AddProbe(l);
    roots = {l};
  };
  loader.scenes["Two"] = [](World& w, std::vector<GameObject*>& roots) {
    GameObject* l = Detached(w, "Level2");
    AddProbe(l);
    roots = {l};
  };
  ASSERT_TRUE(w.LoadSceneNow("One", 0));
  GameObject* keeper = w.CreateObject("Keeper");
  GameObject* keeperKid = w.CreateObject("KeeperKid", &keeper->transform());
  Probe* kp = AddProbe(keeper);
  AddProbe(keeperKid);
  // Naming the parent is enough; KeeperKid survives the load along with it.
  w.DontDestroyOnLoad(keeper);
  Ref<GameObject> level1 = w.Find("Level1");
  Ref<Probe> rkp = kp;
  for (int i = 0; i < 5; ++i) w.Frame(0.01f);
  TakeLog();

  // A refused scene keeps everything as it is.
  EXPECT_FALSE(w.LoadSceneNow("Missing", 9));
  EXPECT_TRUE(level1);
  EXPECT_EQ(w.activeSceneName(), "One");

  ASSERT_TRUE(w.LoadSceneNow("Two", 1));
  Lines log = TakeLog();
  // The old scene is fully torn down before the new one wakes. Keeper and its child log nothing,
  // as surviving a load is neither a disable nor an enable.
  EXPECT_EQ(log,
            (Lines{"Level1:OnDisable", "Level1:OnDestroy", "Level2:Awake", "Level2:OnEnable"}));
  EXPECT_FALSE(level1);
  ASSERT_TRUE(rkp);
  // The five updates from before the load are still counted, so this is the same component and not
  // a rebuilt one.
  EXPECT_EQ(rkp->updates, 5);
  EXPECT_EQ(w.Find("Keeper/KeeperKid"), keeperKid);
  EXPECT_EQ(w.activeSceneName(), "Two");
  EXPECT_EQ(w.activeSceneIndex(), 1);
  w.Frame(0.01f);
  log = TakeLog();
  EXPECT_EQ(Only(log, "Start"), (Lines{"Level2:Start"})) << "survivors do not start again";
  EXPECT_EQ(rkp->updates, 6);

  // A scene change requested during a frame happens at its end.
  kp->onUpdate = [](Probe& self) { self.world().RequestScene("One", 0); };
  w.Frame(0.01f);
  EXPECT_EQ(w.activeSceneName(), "One");
  EXPECT_NE(w.Find("Level1"), nullptr);
  EXPECT_EQ(w.Find("Level2"), nullptr);
}

TEST_F(LifecycleTest, ClassesRunInExecutionOrderThenCreationOrder) {
  // Interleaved creation; expected: early ones, default ones, late ones, each by creation.
  auto make = [&](const std::string& n, int kind) {
    GameObject* go = Detached(w, n);
    Probe* p = kind < 0 ? go->AddComponent<EarlyProbe>()
                        : (kind > 0 ? go->AddComponent<LateProbe>() : go->AddComponent<Probe>());
    (void)p;
    return go;
  };
  loader.scenes["Order"] = [&](World&, std::vector<GameObject*>& roots) {
    // Elements of a braced list are evaluated from left to right, so this is also the order of
    // creation. It mixes the classes on purpose: if order were ignored, "late1" would come first.
    roots = {make("late1", 1), make("mid1", 0),    make("early1", -1),
             make("mid2", 0),  make("early2", -1), make("late2", 1)};
  };
  ASSERT_TRUE(w.LoadSceneNow("Order", 0));
  const Lines expected = {"early1", "early2", "mid1", "mid2", "late1", "late2"};
  auto names = [](const Lines& l) {
    Lines out;
    for (auto& s : l) out.push_back(s.substr(0, s.find(':')));
    return out;
  };
  Lines log = TakeLog();
  // Execution order applies to Awake as well, across the whole scene and not just within one
  // object.
  EXPECT_EQ(names(Only(log, "Awake")), expected);
  // The step of 0.02 is long enough for one FixedUpdate, which the loop below expects to find.
  w.Frame(0.02f);
  log = TakeLog();
  for (const char* cb : {"Start", "FixedUpdate", "Update", "LateUpdate"})
    EXPECT_EQ(names(Only(log, cb)), expected) << cb;

  // Objects created later still slot in by class.
  GameObject* e3 = w.CreateObject("early3");
  e3->AddComponent<EarlyProbe>();
  w.Frame(0.01f);
  // The newcomer runs after the other early probes, because it was created later, but still ahead
  // of the default and late ones.
  EXPECT_EQ(names(Only(TakeLog(), "Update")),
            (Lines{"early1", "early2", "early3", "mid1", "mid2", "late1", "late2"}));
}
