/*
 * Tests weak handles, the copying of object trees, messages and look-ups in eng::World. Holder
 * carries references of several kinds together with an event, so a copy can be checked field by
 * field: what pointed inside the source must point inside the copy, and what pointed outside must
 * stay put. Components write their callbacks and received calls to the shared coretest log, and
 * the tests take that log after each step, which both compares and empties it. Each test gets its
 * own World, but the log is shared by the whole process and is cleared around every test.
 */
#include <gtest/gtest.h>

#include "core_test_support.hpp"

using namespace eng;
using coretest::Detached;
using coretest::Log;
using coretest::TakeLog;
using Lines = std::vector<std::string>;

namespace {

// The field names describe where the copy test points them, with one exception: on the inactive
// Pack, "outside" points at the template's own root.
class Holder : public Behaviour {
  SL_COMPONENT(Holder)
 public:
  int number = 0;
  std::string text;
  Ref<GameObject> self;
  Ref<GameObject> child;
  Ref<Holder> childHolder;
  Ref<GameObject> outside;
  Ref<Holder> outsideHolder;
  std::vector<Ref<GameObject>> list;
  Event onFire;
  Value constant;
  bool awakeSawCopy = false;

  void Awake() override {
    Log().push_back(PathOf(gameObject()) + ":Awake");
    // Fields are copied and remapped before any creation callback of the copy.
    awakeSawCopy = !child || child->transform().IsChildOf(&transform());
  }
  void OnEnable() override { Log().push_back(PathOf(gameObject()) + ":OnEnable"); }
  void Start() override { Log().push_back(PathOf(gameObject()) + ":Start"); }
  void Fire(int n) { Log().push_back(PathOf(gameObject()) + ":Fire " + std::to_string(n)); }
  static void Reflect(Reflector<Holder>& r) {
    r.Field("number", &Holder::number)
        .Field("text", &Holder::text)
        .Field("self", &Holder::self)
        .Field("child", &Holder::child)
        .Field("childHolder", &Holder::childHolder)
        .Field("outside", &Holder::outside)
        .Field("outsideHolder", &Holder::outsideHolder)
        .Field("list", &Holder::list)
        .Field("onFire", &Holder::onFire)
        .Field("constant", &Holder::constant)
        .Method("Fire", &Holder::Fire);
  }
};

// Game classes may put an interface before the engine base.
struct IDamageable {
  virtual ~IDamageable() = default;
  virtual void Damage(float) = 0;
};
// With IDamageable first, the Behaviour part does not start at the address of the Crate. Code that
// goes through an untyped pointer has to convert to the right base, and lid and hp show whether
// handles and field copies do so.
class Crate : public IDamageable, public Behaviour {
  SL_COMPONENT(Crate)
 public:
  float hp = 10;
  Ref<Crate> lid;
  void Damage(float d) override { hp -= d; }
  static void Reflect(Reflector<Crate>& r) { r.Field("hp", &Crate::hp).Field("lid", &Crate::lid); }
};

// Has one method for each argument type a message can carry. Each logs the value it received, so
// the log shows the result of the conversion as well as the delivery.
class Receiver : public Behaviour {
  SL_COMPONENT(Receiver)
 public:
  std::string tagName;
  // tagName tells apart two receivers on the same object: "Leaf.a:Hit 5" and "Leaf.b:Hit 5".
  void Rec(const std::string& s) { Log().push_back(name() + "." + tagName + ":" + s); }
  void Ping() { Rec("Ping"); }
  void Hit(int n) { Rec("Hit " + std::to_string(n)); }
  // std::to_string prints six decimals, which is why the expected text for 2 is "2.000000".
  void Scale(float f) { Rec("Scale " + std::to_string(f)); }
  void Flag(bool b) { Rec(std::string("Flag ") + (b ? "true" : "false")); }
  void Say(std::string s) { Rec("Say " + s); }
  void Point(GameObject* go) { Rec(std::string("Point ") + (go ? go->name : "null")); }
  static void Reflect(Reflector<Receiver>& r) {
    r.Method("Ping", &Receiver::Ping)
        .Method("Hit", &Receiver::Hit)
        .Method("Scale", &Receiver::Scale)
        .Method("Flag", &Receiver::Flag)
        .Method("Say", &Receiver::Say)
        .Method("Point", &Receiver::Point);
  }
};
// Binds no methods. It stands between two receivers on one object to show that delivery carries on
// past a component that does not know the message.
class Deaf : public Behaviour {
  SL_COMPONENT(Deaf)
 public:
  static void Reflect(Reflector<Deaf>&) {}
};

class HandlesTest : public ::testing::Test {
 protected:
  // Drops whatever an earlier test left behind. The World is a member of the fixture and is
  // destroyed after TearDown, so anything logged by that would land here.
  void SetUp() override { TakeLog(); }
  void TearDown() override { TakeLog(); }
  World w;
};

}  // namespace

TEST_F(HandlesTest, HandlesTestFalseOnceTheTargetIsGone) {
  Ref<GameObject> never;
  Ref<Holder> neverComponent;
  EXPECT_FALSE(never);
  // wasSet separates a handle that was never assigned from one whose target has gone; both test
  // false.
  EXPECT_FALSE(never.wasSet());
  EXPECT_FALSE(neverComponent);
  EXPECT_EQ(never.get(), nullptr);

  GameObject* go = w.CreateObject("Target");
  Holder* h = go->AddComponent<Holder>();
  Crate* crate = go->AddComponent<Crate>();
  Ref<GameObject> rGo = go;
  Ref<Holder> rH = h;
  Ref<Component> rBase = rH;  // a handle to the base class follows the same target
  Ref<Crate> rCrate = crate;
  EXPECT_EQ(rBase.get(), h);
  EXPECT_EQ(rCrate.get(), crate);
  EXPECT_EQ(rCrate->hp, 10.0f);

  w.Destroy(h);
  // Destroy only queues the component; it goes at the end of a frame.
  w.Frame(0.01f);
  EXPECT_TRUE(rGo);
  EXPECT_FALSE(rH);
  EXPECT_FALSE(rBase);
  EXPECT_TRUE(rH.wasSet());
  // The other component on the same object is not affected by the loss of its neighbour.
  EXPECT_TRUE(rCrate);

  w.Destroy(go);
  w.Frame(0.01f);
  EXPECT_FALSE(rGo);
  // Destroying the object takes its components along, so the handle to the crate fails too.
  EXPECT_FALSE(rCrate);
}

TEST_F(HandlesTest, ObjectsOfAnUnloadedSceneAreNotLive) {
  coretest::CodeLoader loader;
  loader.scenes["S"] = [](World& w, std::vector<GameObject*>& roots) {
    GameObject* r = Detached(w, "Thing");
    r->AddComponent<Holder>();
    Detached(w, "Leaf", r);
    roots = {r};
  };
  w.SetSceneLoader(&loader);
  ASSERT_TRUE(w.LoadSceneNow("S", 0));
  Ref<GameObject> thing = w.Find("Thing");
  Ref<GameObject> leaf = w.Find("Thing/Leaf");
  Ref<Holder> holder = thing->GetComponent<Holder>();
  ASSERT_TRUE(thing && leaf && holder);
  // Loading the same scene again builds new objects with the same names. The old handles must not
  // pick up those replacements, though a search by path does find them.
  ASSERT_TRUE(w.LoadSceneNow("S", 0));
  EXPECT_FALSE(thing);
  EXPECT_FALSE(leaf);
  EXPECT_FALSE(holder);
  EXPECT_NE(w.Find("Thing"), nullptr) << "the new copy of the scene";
}

TEST_F(HandlesTest, CopyRemapsReferencesInsideAndKeepsOutsideOnes) {
  GameObject* outside = w.CreateObject("Outside");
  Holder* outsideHolder = outside->AddComponent<Holder>();

  // A detached template, as a prefab is: no callbacks, not in the scene.
  GameObject* tRoot = w.NewDetachedObject("Soldier");
  tRoot->tag = "Flesh";
  tRoot->layer = 13;
  tRoot->transform().setLocalPosition({1, 2, 3});
  GameObject* tHead = Detached(w, "Head", tRoot);
  tHead->transform().setLocalPosition({0, 1.5f, 0});
  GameObject* tPack = Detached(w, "Pack", tRoot);
  // An inactive object and a disabled component (on Head, below) behave differently in a copy: the
  // first gets no callbacks at all, the second gets Awake but no OnEnable.
  tPack->SetActive(false);
  auto* rootH = tRoot->AddComponent<Holder>();
  auto* headH = tHead->AddComponent<Holder>();
  auto* packH = tPack->AddComponent<Holder>();
  headH->SetEnabled(false);
  rootH->number = 42;
  rootH->text = "sgt";
  rootH->self = tRoot;
  rootH->child = tHead;
  rootH->childHolder = headH;
  rootH->outside = outside;
  rootH->outsideHolder = outsideHolder;
  // Mixes targets inside and outside the template, so the elements of a list must be remapped one
  // by one.
  rootH->list = {tHead, outside, tPack};
  // A reference wrapped in a Value has to be remapped as well, not just fields declared as Ref.
  rootH->constant = Ref<GameObject>(tPack);
  rootH->onFire.bindings.push_back(Binding{tHead, "Holder", "Fire", Value{3}, true});
  rootH->onFire.bindings.push_back(Binding{outside, "Holder", "Fire", Value{4}, true});
  // Points back into the template from an inactive part, which shows that remapping does not
  // depend on the part being active.
  packH->outside = tRoot;
  auto* crate = tRoot->AddComponent<Crate>();
  auto* lid = tHead->AddComponent<Crate>();
  crate->lid = lid;
  crate->hp = 7;
  // Clears the callbacks of "Outside", a live scene object, so that the next check sees only those
  // of the copy.
  TakeLog();

  // The pose passed in replaces the root's own (1, 2, 3); children keep their local positions.
  GameObject* copy = w.Instantiate(tRoot, vec3(10, 0, 0), math::Euler(0, 90, 0));
  // Creation callbacks ran before Instantiate returned: active parts only.
  EXPECT_EQ(TakeLog(),
            (Lines{"Soldier:Awake", "Soldier:OnEnable", "Soldier/Head:Awake"}));  // Head disabled
  ASSERT_NE(copy, tRoot);
  GameObject* head = copy->transform().Find("Head")->gameObject();
  GameObject* pack = copy->transform().Find("Pack")->gameObject();
  auto* h = copy->GetComponent<Holder>();
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->awakeSawCopy);

  struct Case {
    const char* field;
    const GameObject* got;
    const GameObject* want;
  };
  // Comparing objects by address matters here, since the template and the copy use the same names.
  for (const Case& c : {
           Case{"self", h->self.get(), copy},
           Case{"child", h->child.get(), head},
           Case{"childHolder", h->childHolder ? h->childHolder->gameObject() : nullptr, head},
           Case{"outside", h->outside.get(), outside},
           Case{"outsideHolder", h->outsideHolder ? h->outsideHolder->gameObject() : nullptr,
                outside},
           Case{"list[0]", h->list.at(0).get(), head},
           Case{"list[1]", h->list.at(1).get(), outside},
           Case{"list[2]", h->list.at(2).get(), pack},
           Case{"constant", std::get<Ref<GameObject>>(h->constant).get(), pack},
           Case{"onFire[0]", h->onFire.bindings.at(0).target.get(), head},
           Case{"onFire[1]", h->onFire.bindings.at(1).target.get(), outside},
           Case{"pack.outside (inactive part)", pack->GetComponent<Holder>()->outside.get(), copy},
       })
    EXPECT_EQ(c.got, c.want) << c.field;
  EXPECT_EQ(h->childHolder.get(), head->GetComponent<Holder>());
  EXPECT_EQ(h->outsideHolder.get(), outsideHolder);

  // Plain values, names, tags, layers, flags and the pose.
  EXPECT_EQ(h->number, 42);
  EXPECT_EQ(h->text, "sgt");
  EXPECT_EQ(copy->name, "Soldier");
  EXPECT_EQ(copy->tag, "Flesh");
  EXPECT_EQ(copy->layer, 13);
  EXPECT_FALSE(head->GetComponent<Holder>()->enabled());
  EXPECT_FALSE(pack->activeSelf());
  EXPECT_NEAR(glm::distance(copy->transform().position(), vec3(10, 0, 0)), 0, 1e-5f);
  // Turning about the y axis leaves Head's offset (0, 1.5, 0) unchanged, so it ends at (10, 0, 0)
  // + (0, 1.5, 0).
  EXPECT_NEAR(glm::distance(head->transform().position(), vec3(10, 1.5f, 0)), 0, 1e-5f);

  // A component whose engine base is not its first base still remaps.
  auto* cc = copy->GetComponent<Crate>();
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->hp, 7);
  EXPECT_EQ(cc->lid.get(), head->GetComponent<Crate>());

  // The copied event calls into the copy.
  h->onFire.Invoke();
  // The first binding was remapped to the copy's Head and the second still calls "Outside". Head's
  // Holder is disabled, yet the event reaches it.
  EXPECT_EQ(TakeLog(), (Lines{"Soldier/Head:Fire 3", "Outside:Fire 4"}));

  // The template is untouched and still outside the scene.
  EXPECT_EQ(rootH->child.get(), tHead);
  EXPECT_EQ(w.Find("Outside"), outside);
  // The two roots are "Outside" and the copy. The template does not count.
  EXPECT_EQ(w.roots().size(), 2u);

  w.Frame(0.01f);
  // The disabled Holder on Head and the inactive Pack get no Start.
  EXPECT_EQ(TakeLog(), (Lines{"Outside:Start", "Soldier:Start"}));
}

TEST_F(HandlesTest, CopyOfASceneObjectUnderAParent) {
  GameObject* parent = w.CreateObject("Rack");
  GameObject* original = w.CreateObject("Gun");
  original->AddComponent<Holder>()->self = original;
  TakeLog();
  GameObject* copy = w.Instantiate(original, &parent->transform());
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  EXPECT_EQ(copy->GetComponent<Holder>()->self.get(), copy);
  // The paths already include "Rack", so the parent is set before the first callback runs.
  EXPECT_EQ(TakeLog(), (Lines{"Rack/Gun:Awake", "Rack/Gun:OnEnable"}));

  // Under an inactive parent: no callbacks until it activates.
  parent->SetActive(false);
  GameObject* sleeping = w.Instantiate(original, &parent->transform());
  EXPECT_TRUE(TakeLog().empty());
  EXPECT_FALSE(sleeping->activeInHierarchy());
  parent->SetActive(true);
  // The first line belongs to the earlier copy, which was awake and only needs enabling again. The
  // other two belong to the copy made while Rack was inactive, whose Awake had been held back
  // until now. Both objects have the same path.
  EXPECT_EQ(TakeLog(), (Lines{"Rack/Gun:OnEnable", "Rack/Gun:Awake", "Rack/Gun:OnEnable"}));
}

TEST_F(HandlesTest, MessagesReachEveryReceiverWithTheArgument) {
  GameObject* root = w.CreateObject("Root");
  GameObject* mid = w.CreateObject("Mid", &root->transform());
  GameObject* leaf = w.CreateObject("Leaf", &mid->transform());
  // On the leaf the components are added in the order a, Deaf, b, and the expected lines follow
  // that order.
  for (GameObject* go : {root, mid, leaf}) go->AddComponent<Receiver>()->tagName = "a";
  leaf->AddComponent<Deaf>();
  leaf->AddComponent<Receiver>()->tagName = "b";

  struct Case {
    const char* method;
    Value arg;
    Lines leafGets;
  };
  // The argument is converted to the type of the method's parameter: 2.9f reaches Hit as 2, the
  // integer 2 reaches Scale as 2.000000, and an absent argument gives 0.
  const std::vector<Case> cases = {
      {"Ping", {}, {"Leaf.a:Ping", "Leaf.b:Ping"}},
      {"Hit", Value{5}, {"Leaf.a:Hit 5", "Leaf.b:Hit 5"}},
      {"Hit", Value{2.9f}, {"Leaf.a:Hit 2", "Leaf.b:Hit 2"}},  // float to int
      {"Scale", Value{2}, {"Leaf.a:Scale 2.000000", "Leaf.b:Scale 2.000000"}},
      {"Flag", Value{true}, {"Leaf.a:Flag true", "Leaf.b:Flag true"}},
      {"Say", Value{std::string("hi")}, {"Leaf.a:Say hi", "Leaf.b:Say hi"}},
      {"Point", Value{Ref<GameObject>(root)}, {"Leaf.a:Point Root", "Leaf.b:Point Root"}},
      {"Hit", {}, {"Leaf.a:Hit 0", "Leaf.b:Hit 0"}},  // missing argument: the type's zero
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(leaf->SendMessage(c.method, c.arg)) << c.method;
    EXPECT_EQ(TakeLog(), c.leafGets) << c.method;
  }
  // False means that no component took the message; it is not treated as an error.
  EXPECT_FALSE(leaf->SendMessage("Nope"));
  EXPECT_TRUE(TakeLog().empty());

  EXPECT_TRUE(leaf->SendMessageUpwards("Hit", Value{1}));
  // All receivers on the starting object come first, then each ancestor in turn up to the root.
  EXPECT_EQ(TakeLog(), (Lines{"Leaf.a:Hit 1", "Leaf.b:Hit 1", "Mid.a:Hit 1", "Root.a:Hit 1"}));
  EXPECT_TRUE(mid->SendMessageUpwards("Ping"));
  EXPECT_EQ(TakeLog(), (Lines{"Mid.a:Ping", "Root.a:Ping"}));
  EXPECT_FALSE(leaf->SendMessageUpwards("Nope"));
}

TEST_F(HandlesTest, LookUps) {
  GameObject* root = w.CreateObject("Root");
  GameObject* arm = w.CreateObject("Arm", &root->transform());
  GameObject* hand = w.CreateObject("Hand", &arm->transform());
  GameObject* hidden = w.CreateObject("Hidden", &root->transform());
  hidden->SetActive(false);
  hidden->tag = "Flag";
  arm->tag = "Flag";
  hand->tag = "Flag";
  Receiver* handR = hand->AddComponent<Receiver>();
  Receiver* hiddenR = hidden->AddComponent<Receiver>();
  Holder* armH = arm->AddComponent<Holder>();
  Holder* rootH = root->AddComponent<Holder>();
  // Given the same tag and a component of its own, so that a search which strayed outside the
  // scene would return it.
  GameObject* templ = w.NewDetachedObject("Template");  // never found: not in the scene
  templ->AddComponent<Deaf>();
  templ->tag = "Flag";

  EXPECT_EQ(hand->GetComponent<Receiver>(), handR);
  EXPECT_EQ(hand->GetComponent<Holder>(), nullptr);
  EXPECT_EQ(hand->GetComponent("Receiver"), handR);
  // The search skips the inactive "Hidden" unless true is passed.
  EXPECT_EQ(root->GetComponentInChildren<Receiver>(), handR);
  EXPECT_EQ(root->GetComponentsInChildren<Receiver>().size(), 1u);
  EXPECT_EQ(root->GetComponentsInChildren<Receiver>(true).size(), 2u);
  EXPECT_EQ(hidden->GetComponentInChildren<Receiver>(), nullptr);
  EXPECT_EQ(hidden->GetComponentInChildren<Receiver>(true), hiddenR);
  EXPECT_EQ(hand->GetComponentInParent<Holder>(), armH);
  // The search upwards begins with the object itself, so a root can find its own component.
  EXPECT_EQ(root->GetComponentInParent<Holder>(), rootH);
  // The Holder on Arm was added first, yet the one on Root is returned: the result does not follow
  // the order in which components were added.
  EXPECT_EQ(w.FindObjectOfType<Holder>(), rootH);
  EXPECT_EQ(w.FindObjectsOfType<Receiver>().size(), 1u);
  EXPECT_EQ(w.FindObjectsOfType<Receiver>(true).size(), 2u);
  EXPECT_EQ(w.FindObjectOfType<Deaf>(), nullptr);

  // A bare name matches at any depth, whereas a path with a slash has to start at a root.
  EXPECT_EQ(w.Find("Hand"), hand);
  EXPECT_EQ(w.Find("Root/Arm/Hand"), hand);
  EXPECT_EQ(w.Find("/Root/Arm"), arm);
  EXPECT_EQ(w.Find("Arm/Hand"), nullptr) << "a path starts at a root";
  EXPECT_EQ(w.Find("Hidden"), nullptr);
  EXPECT_EQ(w.Find("Template"), nullptr);
  EXPECT_EQ(w.FindWithTag("Flag"), arm);
  // "Hidden" and the template carry the tag too, but the first is inactive and the second is not
  // in the scene.
  EXPECT_EQ(w.FindGameObjectsWithTag("Flag"), (std::vector<GameObject*>{arm, hand}));
  EXPECT_EQ(w.FindWithTag("Nobody"), nullptr);
  EXPECT_EQ(root->transform().Find("Arm/Hand"), &hand->transform());
  EXPECT_EQ(root->transform().Find("Hidden"), &hidden->transform()) << "inactive too";
}
