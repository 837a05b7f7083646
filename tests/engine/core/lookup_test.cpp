// The current-world stack, and component look-ups against a plain walk of the tree.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core_test_support.hpp"

using namespace eng;
using coretest::CodeLoader;
using coretest::Detached;

namespace {

struct IMarked {
  virtual ~IMarked() = default;
};

class Part : public Behaviour {
  SL_COMPONENT(Part)
 public:
  static void Reflect(Reflector<Part>&) {}
};
class Wheel : public Part {
  SL_COMPONENT(Wheel)
 public:
  static void Reflect(Reflector<Wheel>& r) { r.Base<Part>(); }
};
// With IMarked as the first base, the Part inside a Badge normally sits past the start of the
// object, so its Part pointer and its Badge pointer differ. A look-up that reused one address for
// both queries would return a wrong pointer here.
class Badge : public IMarked, public Part {
  SL_COMPONENT(Badge)
 public:
  static void Reflect(Reflector<Badge>& r) { r.Base<Part>(); }
};

// What a query must answer: every component of a class on an active object whose root is a
// scene or survivor root, in hierarchy order; worked out from activeSelf alone.
template <class T>
void Walk(GameObject* go, bool active, std::vector<T*>& out) {
  // The flag is passed by value, so an inactive object cuts off its own subtree and leaves its
  // siblings alone. With D inactive, E is skipped although E's own activeSelf is still true.
  active = active && go->activeSelf();
  if (!active) return;
  // An object's own components go in before its children are visited, which gives A's Wheel, A's
  // Part, then B's Part. A component's enabled flag is not consulted, so a disabled Part stays in
  // the expected answer.
  for (auto& c : go->components())
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  for (Transform* ch : go->transform().children()) Walk(ch->gameObject(), active, out);
}

// A world kept next to an independent record of what was put in it. Expected() and Roots() work
// from that record, so a root created without being added to made is missing from them and the
// comparison fails. A reference tests false once its object is destroyed, so dead entries can stay
// in the list.
struct Model {
  World w;
  CodeLoader loader;
  std::vector<Ref<GameObject>> made;  // every object, in creation order
  std::vector<Ref<GameObject>> prefabs;
  Model() { w.SetSceneLoader(&loader); }

  GameObject* Make(const char* name, GameObject* parent = nullptr) {
    GameObject* go = w.CreateObject(name, parent ? &parent->transform() : nullptr);
    made.emplace_back(go);
    return go;
  }
  bool InPrefab(GameObject* go) {
    GameObject* root = go->transform().root()->gameObject();
    for (auto& p : prefabs)
      if (p.get() == root) return true;
    return false;
  }
  // Roots come out in creation order, not in the order they became roots: when B is detached from
  // A it is listed between A and D, though D was a root long before.
  std::vector<GameObject*> Roots() {
    std::vector<GameObject*> out;
    for (auto& r : made)
      if (r && !r->transform().parent() && !InPrefab(r.get())) out.push_back(r.get());
    return out;
  }
  template <class T>
  std::vector<T*> Expected() {
    std::vector<T*> out;
    for (GameObject* r : Roots()) Walk<T>(r, true, out);
    return out;
  }
  static bool ActiveByWalk(const GameObject* go) {
    for (const Transform* t = &go->transform(); t; t = t->parent())
      if (!t->gameObject()->activeSelf()) return false;
    return true;
  }
};

}  // namespace

TEST(CurrentWorld, IsTheNewestLiveWorldWhateverOrderTheyDie) {
  World* outer = World::current();
  const std::vector<std::vector<int>> orders = {
      {0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}};
  for (const auto& order : orders) {
    std::vector<std::unique_ptr<World>> worlds;
    for (int i = 0; i < 3; ++i) {
      worlds.push_back(std::make_unique<World>());
      for (int k = 0; k <= i; ++k) worlds.back()->CreateObject("o");
    }
    for (int i : order) {
      worlds[static_cast<size_t>(i)].reset();
      World* newest = outer;
      size_t objects = 0;
      // There is no break, so the last live slot wins, and slots are in creation order. For the
      // order 0, 2, 1 the expected current world is 2, then 1, then outer.
      for (size_t k = 0; k < worlds.size(); ++k)
        if (worlds[k]) newest = worlds[k].get(), objects = k + 1;
      ASSERT_EQ(World::current(), newest) << "after destroying world " << i;
      if (newest != outer) {
        EXPECT_EQ(World::current()->objectCount(), objects);
      }
    }
  }
  EXPECT_EQ(World::current(), outer);
}

TEST(LookUps, RegistryAnswersLikeAWalkThroughEveryChange) {
  Model m;
  GameObject* a = m.Make("A");
  GameObject* b = m.Make("B", a);
  GameObject* c = m.Make("C");
  GameObject* d = m.Make("D");
  GameObject* e = m.Make("E", d);
  a->AddComponent<Wheel>();
  b->AddComponent<Part>();
  c->AddComponent<Badge>();
  e->AddComponent<Wheel>();
  a->AddComponent<Part>();  // after B's: still listed before B's, being A's own
  d->SetActive(false);
  // The prefab is recorded in prefabs and not in made, so its Badge and Bolt's Wheel are never
  // expected, even after the prefab root is activated.
  GameObject* prefab = Detached(m.w, "Prefab");
  Detached(m.w, "Bolt", prefab)->AddComponent<Wheel>();
  prefab->AddComponent<Badge>();
  m.w.AdoptPrefab(prefab);
  m.prefabs.emplace_back(prefab);
  GameObject* loose = nullptr;
  GameObject* copy = nullptr;

  using Step = std::pair<const char*, std::function<void()>>;
  // The steps are cumulative: each works on the tree left by those before it, and some hand over
  // pointers, as when the copy made under D is destroyed later. Reordering or removing a step
  // changes what the later ones test. The lambdas capture by reference because copy and loose are
  // filled in while the steps run.
  const std::vector<Step> steps = {
      {"built", [] {}},
      {"component disabled", [&] { b->GetComponent<Part>()->SetEnabled(false); }},
      {"parent deactivated", [&] { a->SetActive(false); }},
      {"moved under an inactive parent", [&] { c->transform().SetParent(&a->transform()); }},
      {"parent reactivated", [&] { a->SetActive(true); }},
      {"sibling order changed", [&] { c->transform().SetSiblingIndex(0); }},
      {"inactive child's parent activated", [&] { d->SetActive(true); }},
      {"child made a root", [&] { b->transform().SetParent(nullptr); }},
      {"moved into a prefab", [&] { e->transform().SetParent(&prefab->transform()); }},
      {"prefab root activated", [&] { prefab->SetActive(true); }},
      {"child deactivated", [&] { c->SetActive(false); }},
      {"copied under a parent",
       [&] {
         copy = m.w.Instantiate(a, &d->transform());
         m.made.emplace_back(copy);
         // Recording one level of children is enough: by now B has been detached, so A's copy has
         // a single child, the copy of C.
         for (Transform* t : copy->transform().children()) m.made.emplace_back(t->gameObject());
       }},
      {"copied from the prefab",
       [&] {
         GameObject* p = m.w.Instantiate(prefab);
         m.made.emplace_back(p);
         for (Transform* t : p->transform().children()) m.made.emplace_back(t->gameObject());
       }},
      {"component added to an inactive object", [&] { c->AddComponent<Wheel>(); }},
      {"child reactivated", [&] { c->SetActive(true); }},
      {"component destroyed",
       [&] {
         m.w.Destroy(a->GetComponent<Wheel>());
         m.w.Frame(0.02f);
       }},
      {"objects destroyed",
       [&] {
         m.w.Destroy(copy);
         m.w.Destroy(b);
         m.w.Frame(0.02f);
       }},
      {"survivor kept over a load",
       [&] {
         loose = m.Make("Loose");
         loose->AddComponent<Badge>();
         m.w.DontDestroyOnLoad(loose);
         m.loader.scenes["Next"] = [&](World& w, std::vector<GameObject*>& roots) {
           GameObject* r = Detached(w, "Loaded");
           Detached(w, "Spoke", r)->AddComponent<Wheel>();
           r->AddComponent<Part>();
           roots.push_back(r);
         };
         ASSERT_TRUE(m.w.LoadSceneNow("Next", 1));
         // Loaded objects did not pass through Make, so they are picked out by name and recorded
         // here; otherwise Roots() would lack the new scene root.
         for (GameObject* r : m.w.roots())
           if (r->name == "Loaded") {
             m.made.emplace_back(r);
             m.made.emplace_back(r->transform().GetChild(0)->gameObject());
           }
       }},
  };
  for (const auto& [what, change] : steps) {
    SCOPED_TRACE(what);
    change();
    EXPECT_EQ(m.w.FindObjectsOfType<Part>(), m.Expected<Part>());
    EXPECT_EQ(m.w.FindObjectsOfType<Wheel>(), m.Expected<Wheel>());
    EXPECT_EQ(m.w.FindObjectsOfType<IMarked>(), m.Expected<IMarked>());
    auto parts = m.Expected<Part>();
    // The single look-up must agree with the front of the list. The null case does occur: once C
    // has moved under the inactive A, with D inactive as well, no Part is on an active object.
    EXPECT_EQ(m.w.FindObjectOfType<Part>(), parts.empty() ? nullptr : parts.front());
    EXPECT_EQ(m.w.roots(), m.Roots());
    for (auto& r : m.made) {
      if (r) {
        EXPECT_EQ(r->activeInHierarchy(), Model::ActiveByWalk(r.get())) << r->name;
      }
    }
  }
  EXPECT_EQ(m.w.FindObjectsOfType<Part>().size(), 3u) << "the survivor and the loaded two";
}

namespace {
// Records what a look-up of its own class sees from inside its callbacks.
class Seer : public Behaviour {
  SL_COMPONENT(Seer)
 public:
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }
  // Runs a query from inside the callback, while the world is in the middle of the change that
  // caused it, and notes whether the calling component is in the answer.
  void Note(const char* when) {
    bool found = false;
    for (Seer* s : world().FindObjectsOfType<Seer>()) found = found || s == this;
    Seen().push_back(std::string(when) + (found ? ":found" : ":missing"));
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  static void Reflect(Reflector<Seer>&) {}
};
}  // namespace

TEST(LookUps, CallbacksSeeTheObjectAsActiveOrGone) {
  World w;
  Seer::Seen().clear();
  GameObject* go = w.CreateObject("Seer");
  go->AddComponent<Seer>();
  go->SetActive(false);
  go->SetActive(true);
  w.Destroy(go);
  w.Frame(0.02f);
  // The two OnDisable entries differ: SetActive(false) has already made the object inactive when
  // it runs, whereas Destroy disables an object that still counts as active. By OnDestroy it is
  // out of the answers. Reactivation brings OnEnable but no second Awake.
  EXPECT_EQ(Seer::Seen(),
            (std::vector<std::string>{"Awake:found", "OnEnable:found", "OnDisable:missing",
                                      "OnEnable:found", "OnDisable:found", "OnDestroy:missing"}));
}

// GetComponent remembers what each class answers to each query: the answer and the pointer
// (a class whose component part is not at its start, a cross cast to an interface) must be
// the cast's for every class, in whatever order the classes are first asked.
TEST(LookUps, GetComponentAnswersLikeTheCastForEveryClass) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}};
  for (const auto& order : orders) {
    World w;
    std::vector<GameObject*> objects = {w.CreateObject("part"), w.CreateObject("wheel"),
                                        w.CreateObject("badge"), w.CreateObject("all")};
    objects[0]->AddComponent<Part>();
    objects[1]->AddComponent<Wheel>();
    objects[2]->AddComponent<Badge>();
    // Badge goes first on this object, so it answers for Part, IMarked and Badge, while Wheel is
    // answered by the second component. GetComponents<Part> must list all three in the order
    // added.
    objects[3]->AddComponent<Badge>();
    objects[3]->AddComponent<Wheel>();
    objects[3]->AddComponent<Part>();
    auto check = [](GameObject* go) {
      SCOPED_TRACE(go->name);
      auto first = [go]<class T>(T*) -> T* {
        for (auto& c : go->components())
          if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
      };
      auto all = [go]<class T>(T*) {
        std::vector<T*> out;
        for (auto& c : go->components())
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
      };
      EXPECT_EQ(go->GetComponent<Part>(), first(static_cast<Part*>(nullptr)));
      EXPECT_EQ(go->GetComponent<Wheel>(), first(static_cast<Wheel*>(nullptr)));
      EXPECT_EQ(go->GetComponent<Badge>(), first(static_cast<Badge*>(nullptr)));
      EXPECT_EQ(go->GetComponent<IMarked>(), first(static_cast<IMarked*>(nullptr)));
      EXPECT_EQ(go->GetComponents<Part>(), all(static_cast<Part*>(nullptr)));
      EXPECT_EQ(go->GetComponents<IMarked>(), all(static_cast<IMarked*>(nullptr)));
    };
    for (int round = 0; round < 2; ++round)  // the second round answers from the cache
      for (int i : order) check(objects[size_t(i)]);
    EXPECT_EQ(w.FindObjectsOfType<IMarked>().size(), 2u);
  }
}

namespace {
struct Clock : System {
  const char* name() const override { return "clock"; }
};
struct Radio : System {
  const char* name() const override { return "radio"; }
  World* w = nullptr;
  Clock** seenAtExit = nullptr;
  // Asks its world for a Clock while being destroyed itself. w is read only if seenAtExit is set,
  // so a Radio without it can be destroyed with w null.
  ~Radio() override {
    if (seenAtExit) *seenAtExit = w->GetSystem<Clock>();
  }
};
}  // namespace

// GetSystem keeps its answer per world until that world's systems change: worlds asked in
// turn, systems added and removed, a system asking for another as it goes.
TEST(LookUps, GetSystemFollowsEachWorldsSystems) {
  auto a = std::make_unique<World>();
  auto b = std::make_unique<World>();
  EXPECT_EQ(a->GetSystem<Clock>(), nullptr);
  Clock* ca = a->AddSystem(std::make_unique<Clock>());
  EXPECT_EQ(a->GetSystem<Clock>(), ca);
  EXPECT_EQ(b->GetSystem<Clock>(), nullptr);
  Clock* cb = b->AddSystem(std::make_unique<Clock>());
  EXPECT_EQ(a->GetSystem<Clock>(), ca);
  EXPECT_EQ(b->GetSystem<Clock>(), cb);
  a->RemoveSystem(ca);
  EXPECT_EQ(a->GetSystem<Clock>(), nullptr);
  EXPECT_EQ(a->GetSystem<System>(), nullptr);
  // Starts non-null, so the null found at the end shows that Radio's destructor ran and wrote it.
  Clock* seen = cb;
  Radio* r = b->AddSystem(std::make_unique<Radio>());
  r->w = b.get();
  r->seenAtExit = &seen;
  EXPECT_EQ(b->GetSystem<System>(), cb);  // the first in the list
  b->RemoveSystem(cb);
  // Removing the first system moves the answer for the base type on to the Radio; a kept pointer
  // to the removed Clock would show here.
  EXPECT_EQ(b->GetSystem<System>(), r);
  EXPECT_EQ(b->GetSystem<Clock>(), nullptr);
  b.reset();
  EXPECT_EQ(seen, nullptr);
  b = std::make_unique<World>();  // perhaps at the old one's address
  EXPECT_EQ(b->GetSystem<System>(), nullptr);
}
