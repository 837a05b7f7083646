// The frame cost of many scripted objects, the cost of copying a prefab, and finding
// components among many objects that have nothing to do with the query.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/component.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/input/input_system.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/light.hpp"
#include "engine/render/renderers.hpp"

using namespace eng;

namespace {

// Three behaviour classes, as a scene mixes several; each updates and runs one sequence.
template <int Tag>
class Busy : public Behaviour {
 public:
  float acc = 0;
  int ticks = 0;
  // The sequence is started once; from then on it resumes from its own loop and needs no further
  // call.
  void Start() override { StartCoroutine(Tick(), "Tick"); }
  void Update() override { acc += Time::deltaTime(); }
  // Never ends: it counts, then waits for the next frame, so each component keeps exactly one
  // sequence alive for the whole benchmark.
  Routine Tick() {
    while (true) {
      ++ticks;
      co_await NextFrame{};
    }
  }
};
// The three classes differ in the order they register (-5, none and 5) and in their base, since
// each Tag makes a separate Busy type.
class BusyA : public Busy<0> {
  SL_COMPONENT(BusyA)
 public:
  static void Reflect(Reflector<BusyA>& r) { r.Order(-5); }
};
class BusyB : public Busy<1> {
  SL_COMPONENT(BusyB)
 public:
  static void Reflect(Reflector<BusyB>&) {}
};
class BusyC : public Busy<2> {
  SL_COMPONENT(BusyC)
 public:
  static void Reflect(Reflector<BusyC>& r) { r.Order(5); }
};

void BM_FramePerObject(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  World w;
  for (int i = 0; i < objects; ++i) {
    GameObject* go = w.CreateObject("Obj" + std::to_string(i));
    go->AddComponent<BusyA>();
    go->AddComponent<BusyB>();
    go->AddComponent<BusyC>();
  }
  w.Frame(1 / 60.0f);  // starts, and every sequence at its first wait
  // With 2000 objects there must be 6000 sequences, three for each. Any other number means the
  // benchmark would measure the wrong load, so it is skipped.
  if (w.routineCount() != static_cast<size_t>(objects) * 3) state.SkipWithError("sequences");
  double ns = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    w.Frame(1 / 60.0f);
    ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  // The cost covers all three components of an object: a frame of 1,000,000 ns over 2000 objects
  // gives 500 ns.
  state.counters["ns_per_object_per_frame"] =
      ns / (static_cast<double>(state.iterations()) * objects);
  state.counters["objects"] = objects;
}
BENCHMARK(BM_FramePerObject)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Mixes the kinds of field a copy has to deal with: a number, a string, a list, references to an
// object and to a component, and an event.
class Part : public Behaviour {
  SL_COMPONENT(Part)
 public:
  float health = 100;
  std::string label = "part";
  std::vector<int> slots{1, 2, 3};
  Ref<GameObject> target;
  Ref<Part> buddy;
  Event onHit;
  // Called by name through the onHit bindings, so it must stay registered as "Hit" below.
  void Hit() { health -= 1; }
  static void Reflect(Reflector<Part>& r) {
    r.Field("health", &Part::health)
        .Field("label", &Part::label)
        .Field("slots", &Part::slots)
        .Field("target", &Part::target)
        .Field("buddy", &Part::buddy)
        .Field("onHit", &Part::onHit)
        .Method("Hit", &Part::Hit);
  }
};

// A 20-object template: a root, 4 limbs with 3 children each, 3 loose children; every
// object has a Part referring into the hierarchy, a few refer outside it.
GameObject* BuildTemplate(World& w, GameObject* outside) {
  GameObject* root = w.NewDetachedObject("Soldier");
  // Kept in creation order: the root is 0, the first limb 1, its bones 2 to 4, the second limb 5,
  // up to 19.
  std::vector<GameObject*> all{root};
  for (int limb = 0; limb < 4; ++limb) {
    GameObject* l = w.NewDetachedObject("Limb" + std::to_string(limb));
    l->transform().SetParent(&root->transform(), false);
    all.push_back(l);
    for (int k = 0; k < 3; ++k) {
      GameObject* c = w.NewDetachedObject("Bone" + std::to_string(k));
      c->transform().SetParent(&l->transform(), false);
      all.push_back(c);
    }
  }
  for (int k = 0; k < 3; ++k) {
    GameObject* c = w.NewDetachedObject("Extra" + std::to_string(k));
    c->transform().SetParent(&root->transform(), false);
    all.push_back(c);
  }
  std::vector<Part*> parts;
  // Parts are added once all the objects exist, so parts[i] belongs to all[i] and the references
  // below can point forward.
  for (GameObject* go : all) parts.push_back(go->AddComponent<Part>());
  for (size_t i = 0; i < parts.size(); ++i) {
    // Objects 4, 9, 14 and 19 refer outside the template; each of the others refers to the next
    // object in the list.
    parts[i]->target = (i % 5 == 4) ? outside : all[(i + 1) % all.size()];
    // Wraps round the end: part 15 has part 2 as its buddy.
    parts[i]->buddy = parts[(i + 7) % parts.size()];
    // Each event is bound to the root's Part, so all the bindings meet in one object of the
    // hierarchy.
    parts[i]->onHit.bindings.push_back(Binding{all[0], "Part", "Hit", Value{}, false});
  }
  return root;
}

void BM_InstantiatePrefab(benchmark::State& state) {
  World w;
  GameObject* outside = w.CreateObject("Outside");
  GameObject* templ = BuildTemplate(w, outside);
  std::vector<GameObject*> copies;
  // Room for a full batch, so the vector does not reallocate while the clock runs.
  copies.reserve(256);
  for (auto _ : state) {
    copies.push_back(w.Instantiate(templ, vec3(1, 0, 0), math::Identity()));
    // Copies are cleared in batches of 256 with the clock paused, so the world stays bounded at
    // 5120 copied objects and neither the destruction nor the frame after it counts as copying.
    if (copies.size() == 256) {
      state.PauseTiming();
      for (GameObject* c : copies) w.Destroy(c);
      copies.clear();
      w.Frame(1 / 60.0f);
      state.ResumeTiming();
    }
  }
  // Has to match what BuildTemplate makes: 1 root, 4 limbs, 12 bones and 3 extras.
  state.counters["objects_per_copy"] = 20;
  // kIsRate divides the count by the measured time, so this reads as copies per second.
  state.counters["copies"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InstantiatePrefab)->Unit(benchmark::kMicrosecond);

class Marker : public Behaviour {
  SL_COMPONENT(Marker)
 public:
  static void Reflect(Reflector<Marker>&) {}
};

// 2,000 objects, most in small hierarchies, one in ten with the component looked for.
void BM_FindObjectsOfType(benchmark::State& state) {
  World w;
  // 450 roots with 3 children each make 1800 objects without a Marker.
  for (int i = 0; i < 450; ++i) {
    GameObject* root = w.CreateObject("Root");
    for (int k = 0; k < 3; ++k) w.CreateObject("Child", &root->transform());
  }
  int n = 0;
  // Steps of ten give 200 holders, which bring the total to 2000.
  for (int i = 0; i < 2000; i += 10) {
    GameObject* go = w.CreateObject("Holder");
    go->AddComponent<Marker>();
    ++n;
  }
  w.Frame(1 / 60.0f);
  for (auto _ : state) {
    auto found = w.FindObjectsOfType<Marker>();
    // A search that misses a holder or finds too many would make the timing meaningless, so the
    // count is checked on each pass.
    if (static_cast<int>(found.size()) != n) state.SkipWithError("count");
    benchmark::DoNotOptimize(found.data());
  }
  state.counters["objects"] = static_cast<double>(w.objectCount());
}
BENCHMARK(BM_FindObjectsOfType)->Unit(benchmark::kMicrosecond);

// Planning a frame of 50 mesh renderers, a camera and a light, next to idle objects (a
// transform and nothing to draw, a quarter of them children): the idle ones should cost
// next to nothing.
void BM_PlanFrame(benchmark::State& state) {
  const int idle = static_cast<int>(state.range(0));
  World w;
  w.AddSystem(std::make_unique<input::InputSystem>(w))->SetScreenSize(1280, 720);
  GameObject* cam = w.CreateObject("Camera");
  cam->tag = "MainCamera";
  cam->AddComponent<Camera>();
  cam->transform().setPosition(vec3(0, 0, -10));
  w.CreateObject("Sun")->AddComponent<Light>();
  for (int i = 0; i < 50; ++i) {
    GameObject* go = w.CreateObject("Crate");
    // The crates form a wall 10 wide and 5 high at z 20: crate 37 stands at x 2, y 1.
    go->transform().setPosition(vec3(i % 10 - 5, i / 10 - 2, 20));
    go->AddComponent<MeshFilter>()->mesh = i % 2 ? "Box" : "Sphere";
    go->AddComponent<MeshRenderer>();
  }
  GameObject* parent = nullptr;
  for (int i = 0; i < idle; ++i) {
    // Every fourth object is a child of the last one that was not: object 3 goes under object 2,
    // object 7 under object 6.
    bool child = parent && i % 4 == 3;
    GameObject* go = w.CreateObject("Idle", child ? &parent->transform() : nullptr);
    if (!child) parent = go;
  }
  w.Frame(1 / 60.0f);
  for (auto _ : state) {
    // Only the planning is repeated. The world does not advance between passes, so each one plans
    // the same scene.
    render::FrameView f = render::PlanFrame(w, 1280, 720);
    if (f.cameras.empty()) state.SkipWithError("no camera");
    benchmark::DoNotOptimize(f.plannedDrawCalls);
  }
  state.counters["idle_objects"] = idle;
}
// The run without idle objects is the baseline; what the other two take beyond it is the cost of
// the idle ones.
BENCHMARK(BM_PlanFrame)->Arg(0)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
