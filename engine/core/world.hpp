// The world: owns the objects, runs the frame, the sequences and the delayed calls.
//
// One frame, in order (World::Frame):
//   1. systems' BeginFrame (platform events, input sampling)
//   2. pending Start callbacks (components created since the last frame)
//   3. fixed steps, 0..n from the scaled frame time against the fixed step (capped at
//      TimeState::maxFixedStepsPerFrame; the rest of the backlog is dropped); each runs
//      every FixedUpdate, the systems' FixedStep (physics, then trigger and collision
//      callbacks), then sequences waiting for the fixed step
//   4. Update
//   5. sequences waiting for a frame or for time
//   6. delayed calls (Invoke)
//   7. LateUpdate
//   8. systems' Render, and the immediate-mode OnGUI pass
//   9. sequences waiting for the end of the frame
//  10. deferred destruction (and destroy-after-delay that fell due)
//  11. a requested scene change
//  12. systems' EndFrame
//
// Across classes, components run in execution order (Reflector::Order, default 0; lower
// first), and within one order in creation order. Creation order is deterministic.
//
// Delayed calls and sequences are suspended while their owner's object is inactive;
// deactivating the object kills its sequences (like destroying it) but keeps delayed
// calls pending; a repeating call then goes on at its rate from the reactivation.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/time.hpp"

namespace eng {

struct TypeInfo;

// An engine service with hooks into the frame (physics, renderer, audio, input...).
class System {
 public:
  virtual ~System() = default;
  virtual const char* name() const = 0;
  virtual void BeginFrame() {}
  virtual void FixedStep(float dt) {}
  virtual void Render() {}
  virtual void EndFrame() {}
  // After a scene's objects got their creation callbacks (before any Start).
  virtual void SceneLoaded(const std::string& sceneName) {}
  // Before the old scene's objects are destroyed.
  virtual void SceneUnloading() {}
};

// Loads scene data into the world; provided by engine/scene.
class SceneLoader {
 public:
  virtual ~SceneLoader() = default;
  // Builds the scene's objects (without callbacks); false and errors when refused.
  virtual bool Build(World& world, const std::string& sceneName, std::vector<GameObject*>& roots,
                     std::vector<std::string>& errors) = 0;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that game code's static helpers talk to: the newest one still alive (worlds
  // may be destroyed in any order), or null when there is none.
  static World* current();
  static World& get();

  // ---- objects ----
  GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
  // Copies a hierarchy (a prefab root or a scene object) with every component field;
  // references inside the copy are remapped to the copy. Creation callbacks run before
  // this returns (when the copy is active).
  // [limit: copies made from a copy's own creation callbacks nest 32 deep, and a world holds
  // at most 1,000,000 objects; past either the copy is refused (null), logged once per
  // process, so a template that copies itself cannot eat the machine]
  GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject* original, const vec3& position, const quat& rotation,
                          Transform* parent = nullptr);
  // Done at the end of the frame, with what the OnDestroy callbacks destroy in turn:
  // [limit: 64 rounds of such chains a frame; what is left waits, logged once per process]
  void Destroy(GameObject* go, float delay = 0);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* go);

  // ---- look-ups (active objects of every loaded scene unless stated) ----
  GameObject* Find(const std::string& nameOrPath) const;
  GameObject* FindWithTag(const std::string& tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  // Components of class T or of any class derived from it (T may also be an interface a
  // component class inherits), on active objects, enabled or not: callers check enabled().
  // Hierarchy order: roots in creation order, each depth first (parent, then its children in
  // sibling order), and an object's components in the order they were added.
  // Without includeInactive the answer comes from a per-class registry kept up to date as
  // components come and go and objects are (de)activated or re-parented, so a query costs
  // about the number of matches, not the number of objects. After a change that concerns
  // the query's classes, or any re-parenting, the next query sorts its matches once more.
  // With includeInactive the whole tree is walked every time: keep it out of frame code.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  // Scene and survivor roots in creation order, prefabs excluded; cached between changes.
  std::vector<GameObject*> roots() const;
  size_t objectCount() const { return objects_.size(); }

  // ---- time ----
  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }

  // ---- the frame ----
  void Frame(float unscaledDt);
  uint64_t frame() const { return time_.frameCount; }

  // ---- systems ----
  template <class S>
  S* AddSystem(std::unique_ptr<S> s) {
    S* p = s.get();
    systems_.push_back(std::move(s));
    systemsStamp_ = NewSystemsStamp();
    return p;
  }
  // Every sound, camera and body asks for its system each frame: the answer is kept until
  // the systems of this world change (a stamp no other world or change ever had).
  template <class S>
  S* GetSystem() const {
    struct Kept {
      uint64_t stamp = 0;
      S* system = nullptr;
    };
    thread_local Kept kept;
    if (systemsStamp_ != 0 && kept.stamp == systemsStamp_) return kept.system;
    S* found = nullptr;
    for (auto& s : systems_)
      if (auto* p = dynamic_cast<S*>(s.get())) {
        found = p;
        break;
      }
    if (systemsStamp_ != 0) kept = Kept{systemsStamp_, found};
    return found;
  }
  void RemoveSystem(System* s);

  // ---- scenes ----
  void SetSceneLoader(SceneLoader* loader) { loader_ = loader; }
  // Builds `sceneName` now, replacing the current scene (survivors stay). Returns false
  // and keeps the current scene when the data is refused.
  bool LoadSceneNow(const std::string& sceneName, int buildIndex,
                    std::vector<std::string>* errors = nullptr);
  // Asks for a scene change at the end of this frame.
  void RequestScene(const std::string& sceneName, int buildIndex);
  bool sceneChangePending() const { return !pendingScene_.empty(); }
  const std::string& activeSceneName() const { return sceneName_; }
  int activeSceneIndex() const { return sceneIndex_; }
  // Called once the scene loaded and creation callbacks ran (survivors are informed too).
  std::function<void(const std::string&)> onSceneLoaded;
  // Prefab roots: built inactive, kept out of the scene, never destroyed by loads.
  void AdoptPrefab(GameObject* root);

  // ---- immediate-mode pass: a renderer calls RunGUI inside its UI frame ----
  void RunGUI();

  // ---- used by the object model ----
  void OnComponentAdded(Component* c);
  void ActivateHierarchy(GameObject* go);    // after an object became active
  void DeactivateHierarchy(GameObject* go);  // after an object became inactive
  void HierarchyChanged(GameObject* go);     // after re-parenting or a sibling-order change
  void RegisterBuilt(GameObject* root, int sceneId);       // give loader-built objects life
  GameObject* NewDetachedObject(const std::string& name);  // for loaders: no callbacks yet
  // Deletes an object that never got life (a loader's refused work); no callbacks.
  void DiscardDetached(GameObject* root);
  // Copies a hierarchy without giving it life (no callbacks, not in any scene yet).
  GameObject* CloneDetached(const GameObject* original);

  // sequences
  RoutineHandle StartRoutine(Component* owner, Routine r, const std::string& name);
  void StopRoutines(Component* owner, const std::string& name);
  void StopRoutine(uint64_t id);
  void StopRoutinesOf(Component* owner);
  bool RoutineAlive(uint64_t id) const;
  bool Suspend(Routine::Handle h, WaitKind kind, double seconds, uint64_t other);
  uint64_t StartChildRoutine(Routine::Handle parent, Routine child);

  // delayed calls
  void AddInvoke(Component* owner, const std::string& method, float delay, float rate);
  void CancelInvokes(Component* owner, const std::string& method);  // "" = all
  bool HasInvoke(const Component* owner, const std::string& method) const;

  size_t routineCount() const;

 private:
  struct Seq;
  struct Invocation;

  void RunStarts();
  void MergeNewComponents();
  void RunFixedSteps();
  template <class F>
  void ForEachLive(F&& f);
  template <class Due>
  void ResumeWhere(const Due& due);  // defined in world.cpp, its only user
  void RunInvokes();
  void RunDestroys();
  void DestroyNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void Awaken(const std::vector<GameObject*>& roots);
  void ResumeSeq(Seq& s);
  void SweepDeadSeqs();
  void UnloadScene();
  void FinishLoad(const std::vector<GameObject*>& roots);
  void CollectHierarchy(GameObject* go, std::vector<GameObject*>& out) const;
  bool MayInstantiate(const GameObject* original);
  GameObject* FinishInstantiate(GameObject* root, Transform* parent);

  // The registry behind FindObjectsOfType: one bucket per concrete class.
  struct Bucket {
    std::vector<Component*> items;  // unordered; Component::slot_ is the position
    uint64_t changed = 0;           // stamp of the last change
  };
  struct Query {
    std::vector<signed char> match;  // per bucket: 1 matches, 0 does not, -1 not known yet
    std::vector<Component*> result;  // in hierarchy order
    uint64_t stamp = 0;              // result is as of this stamp
    bool built = false;
  };
  using Matcher = bool (*)(const Component*);
  template <class T>
  static bool IsA(const Component* c) {
    return dynamic_cast<const T*>(c) != nullptr;
  }
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>)
      return static_cast<T*>(c);
    else
      return detail::ComponentAs<T>(c);
  }
  const std::vector<Component*>& Listed(std::type_index type, Matcher matches) const;
  // Brings the registry in line with the subtree's state (active, prefab, registered).
  void SyncListing(GameObject* go);
  void SyncListing(GameObject* go, bool rootListed);
  void List(Component* c);
  void Unlist(Component* c);
  TimeState time_;
  std::vector<std::unique_ptr<System>> systems_;
  static uint64_t NewSystemsStamp();
  uint64_t systemsStamp_ = NewSystemsStamp();                // 0 while systems are being destroyed
  std::map<uint64_t, std::unique_ptr<GameObject>> objects_;  // by id: creation order
  std::vector<Component*> live_;           // sorted by (order, seq); nulls are removed lazily
  std::vector<Component*> newComponents_;  // not yet merged into live_
  std::vector<Component*> pendingStart_;
  std::vector<std::unique_ptr<Seq>> seqs_;
  std::unordered_map<uint64_t, Seq*> seqById_;
  Seq* runningSeq_ = nullptr;
  std::vector<Invocation> invokes_;
  // Handles, not pointers: a queued target may be freed by another destroy first.
  std::vector<Ref<GameObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<std::pair<double, Ref<GameObject>>> delayedDestroys_;
  uint64_t nextObjectId_ = 1;
  uint64_t nextSeq_ = 1;
  uint64_t nextRoutineId_ = 1;
  double fixedAccumulator_ = 0;
  bool guiRan_ = false;
  SceneLoader* loader_ = nullptr;
  std::string sceneName_;
  int sceneIndex_ = -1;
  int instantiateDepth_ = 0;  // Instantiate calls under way, one inside another's callbacks
  std::string pendingScene_;
  int pendingIndex_ = -1;
  std::vector<Bucket> buckets_;
  std::unordered_map<std::type_index, uint32_t> bucketOf_;
  mutable std::unordered_map<std::type_index, Query> queries_;
  uint64_t stamp_ = 0;
  uint64_t orderStamp_ = 0;      // the last re-parenting or sibling change
  uint64_t newBucketStamp_ = 0;  // the last time a bucket went from empty to used
  mutable std::vector<GameObject*> roots_;
  mutable bool rootsDirty_ = true;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  if (!includeInactive) {
    const auto& found = Listed(typeid(T), &IsA<T>);
    return found.empty() ? nullptr : As<T>(found.front());
  }
  for (GameObject* r : roots()) {
    if (auto* c = r->GetComponentInChildren<T>(true)) return c;
  }
  return nullptr;
}
template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive) {
    const auto& found = Listed(typeid(T), &IsA<T>);
    out.reserve(found.size());
    for (Component* c : found) out.push_back(As<T>(c));
    return out;
  }
  for (GameObject* r : roots()) {
    for (T* c : r->GetComponentsInChildren<T>(true)) out.push_back(c);
  }
  return out;
}

}  // namespace eng
