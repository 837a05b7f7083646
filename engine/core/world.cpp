/*
 * Runs a game world: it owns the objects, drives their components' callbacks frame by frame,
 * resumes coroutine sequences, fires delayed calls and swaps scenes. Frame sets the order: starts,
 * fixed steps, updates, sequences, delayed calls, late updates, rendering, then queued destruction
 * and a requested scene load. Destroy requests and stopped sequences are only marked or queued
 * when asked for and are carried out at the end of the frame, so running callbacks do not lose the
 * objects under them. Component look-ups go through per-class buckets whose change stamps tell a
 * cached query when to rebuild. The Time functions and the coroutine awaiters reach all this
 * through the newest living world.
 */
#include "engine/core/world.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/reflect.hpp"

namespace eng {

namespace {
// Newest last. A world leaves wherever it sits, so worlds may die in any order.
std::vector<World*>& CurrentWorlds() {
  // A function-local static is finished inside the first World constructor that uses it, so it
  // also outlives a World that has static storage itself.
  static std::vector<World*> worlds;
  return worlds;
}

// Lower execution order comes first and ties go to the earlier creation number. For example (order
// 0, seq 9) runs before (order 5, seq 2).
bool Before(const Component* a, const Component* b) {
  int oa = a->Type().executionOrder, ob = b->Type().executionOrder;
  if (oa != ob) return oa < ob;
  return a->creationSeq() < b->creationSeq();
}
}  // namespace

// One started sequence. It is held by unique_ptr so that raw Seq pointers in seqById_, runningSeq_
// and local snapshots stay valid while seqs_ grows. Setting dead only stops further resumes; the
// coroutine frame is freed later by SweepDeadSeqs.
struct World::Seq {
  uint64_t id = 0;
  Routine::Handle h{};
  Ref<Component> owner;
  // Used only for identity comparison, so a sequence can still be matched to its owner without
  // going through the weak reference.
  const Component* ownerRaw = nullptr;
  std::string name;
  bool dead = false;
  bool running = false;
};

// One delayed call. A rate above zero repeats it and any other value fires it once. Cancelling
// only sets the flag, because RunInvokes may be walking the list at that moment.
struct World::Invocation {
  Ref<Component> owner;
  const Component* ownerRaw = nullptr;
  std::string method;
  double due = 0;
  float rate = -1;
  bool cancelled = false;
};

World::World() {
  CurrentWorlds().push_back(this);
}

World::~World() {
  // Sequence frames first: their locals may refer to components.
  for (auto& s : seqs_) {
    if (s->h) s->h.destroy();
  }
  seqs_.clear();
  seqById_.clear();
  invokes_.clear();
  // Destroy callbacks still run so components can release engine resources.
  std::vector<GameObject*> all;
  // Only roots are collected, since DestroyNow takes the whole subtree. The separate list is
  // needed because DestroyNow erases from objects_, which would break this loop.
  for (auto& [id, go] : objects_) {
    if (!go->transform().parent()) all.push_back(go.get());
  }
  for (GameObject* go : all) DestroyNow(go);
  // Disable callbacks above may have started sequences of their own.
  for (auto& s : seqs_) {
    if (s->h) s->h.destroy();
  }
  seqs_.clear();
  seqById_.clear();
  systemsStamp_ = 0;
  systems_.clear();
  objects_.clear();
  std::erase(CurrentWorlds(), this);
}

World* World::current() {
  auto& worlds = CurrentWorlds();
  return worlds.empty() ? nullptr : worlds.back();
}
// Requires a living world; where there may be none, call current() and test for null.
World& World::get() {
  return *current();
}

// ---- objects -------------------------------------------------------------------

GameObject* World::NewDetachedObject(const std::string& name) {
  // The object is stored at once but not marked registered, so the look-ups pass over it until
  // CreateObject or RegisterBuilt marks it. That lets a tree be built or discarded unseen.
  auto go = std::make_unique<GameObject>(*this, name);
  GameObject* raw = go.get();
  raw->id_ = nextObjectId_++;
  objects_.emplace(raw->id_, std::move(go));
  return raw;
}

GameObject* World::CreateObject(const std::string& name, Transform* parent) {
  GameObject* go = NewDetachedObject(name);
  if (parent) go->transform().SetParent(parent, false);
  go->registered_ = true;
  // A child takes the scene id of its root: 0 goes away with the loaded scene, -1 survives loads,
  // and -2 marks a prefab hidden from look-ups.
  if (parent) go->sceneId_ = parent->root()->gameObject()->sceneId_;
  rootsDirty_ = true;
  return go;
}

// Gives the component its creation number and queues it for the live list and for Start even when
// its object is inactive. In that case Awake is left to Awaken, which runs once the object is
// activated.
void World::OnComponentAdded(Component* c) {
  if (!c) return;
  c->seq_ = nextSeq_++;
  newComponents_.push_back(c);
  pendingStart_.push_back(c);
  GameObject* go = c->gameObject_;
  if (!go->activeInHierarchy()) return;
  // Listed before Awake, so the component finds itself and its peers.
  const GameObject* root = go->transform().root()->gameObject();
  if (root->registered_ && root->sceneId_ != -2) List(c);
  // Set before the call, so that activating the object from inside Awake does not run Awake a
  // second time.
  c->awoken_ = true;
  c->Awake();
  // Everything is checked again because Awake may have disabled or destroyed the component,
  // deactivated its object, or already caused OnEnable to run.
  if (c->enabled_ && !c->destroyed_ && go->activeInHierarchy() && !c->enableCalled_) {
    c->enableCalled_ = true;
    c->OnEnable();
  }
}

// Writes a parent before its children. DestroyNow depends on this order when it frees objects back
// to front.
void World::CollectHierarchy(GameObject* go, std::vector<GameObject*>& out) const {
  out.push_back(go);
  for (Transform* ch : go->transform().children()) CollectHierarchy(ch->gameObject(), out);
}

// Makes a finished tree part of the world. Creation numbers are handed out parent first, so among
// equal execution orders a parent's components run before those of its children. No callbacks run
// here; the caller follows with Awaken.
void World::RegisterBuilt(GameObject* root, int sceneId) {
  std::vector<GameObject*> all;
  CollectHierarchy(root, all);
  for (GameObject* go : all) {
    go->registered_ = true;
    go->sceneId_ = sceneId;
    for (auto& c : go->components_) {
      c->seq_ = nextSeq_++;
      newComponents_.push_back(c.get());
      pendingStart_.push_back(c.get());
    }
  }
  rootsDirty_ = true;
  SyncListing(root);
}

void World::Awaken(const std::vector<GameObject*>& roots) {
  // Every active object's components: Awake then OnEnable, component by component, across
  // classes in execution order like every other callback (a whole loaded scene at once).
  std::vector<GameObject*> all;
  for (GameObject* root : roots) CollectHierarchy(root, all);
  std::vector<Component*> order;
  for (GameObject* go : all) {
    if (!go->activeInHierarchy()) continue;
    for (auto& c : go->components_)
      if (!c->destroyed_) order.push_back(c.get());
  }
  std::stable_sort(order.begin(), order.end(), Before);
  // Weak references, because an Awake or OnEnable earlier in the list may remove components that
  // come later.
  std::vector<Ref<Component>> comps(order.begin(), order.end());
  for (auto& r : comps) {
    Component* c = r.get();
    // The state is read again just before each call, since earlier callbacks may have deactivated
    // or destroyed this one. Components that are already awake skip Awake, so activating an object
    // again gives them only OnEnable.
    if (!c || c->destroyed_ || !c->gameObject_->activeInHierarchy()) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (r && c->enabled_ && !c->enableCalled_ && c->gameObject_->activeInHierarchy()) {
      c->enableCalled_ = true;
      c->OnEnable();
    }
  }
}

void World::ActivateHierarchy(GameObject* go) {
  // The whole subtree is listed before any callback runs, so the first Awake can already find
  // components that come later in the order.
  SyncListing(go);
  Awaken({go});
}

// Expects the active flag to be cleared already, since both the listing and the OnDisable test
// read activeInHierarchy.
void World::DeactivateHierarchy(GameObject* go) {
  SyncListing(go);
  std::vector<GameObject*> all;
  CollectHierarchy(go, all);
  for (GameObject* o : all) {
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components_) comps.emplace_back(c.get());
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      StopRoutinesOf(c);
      // An earlier OnDisable may have switched the object back on, so its activity is checked for
      // each component. enableCalled_ keeps OnEnable and OnDisable strictly paired.
      if (c->enableCalled_ && !o->activeInHierarchy()) {
        c->enableCalled_ = false;
        c->OnDisable();
      }
    }
  }
}

namespace {
GameObject* CloneInto(World& w, const GameObject* src, CopyContext& ctx,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
  GameObject* dst = w.NewDetachedObject(src->name);
  dst->tag = src->tag;
  dst->layer = src->layer;
  dst->SetActive(src->activeSelf());
  const Transform& st = src->transform();
  dst->transform().setLocalPosition(st.localPosition());
  dst->transform().setLocalRotation(st.localRotation());
  dst->transform().setLocalScale(st.localScale());
  ctx.map[src] = dst;
  for (auto& c : src->components()) {
    Component* nc = dst->AddComponent(c->Type());
    // A component that could not be added gets no map entry and no pair, so its fields are skipped
    // later.
    if (!nc) continue;
    nc->SetEnabled(c->enabled());
    ctx.map[c.get()] = nc;
    pairs.emplace_back(c.get(), nc);
  }
  for (Transform* ch : st.children()) {
    GameObject* nch = CloneInto(w, ch->gameObject(), ctx, pairs);
    nch->transform().SetParent(&dst->transform(), false);
  }
  return dst;
}
}  // namespace

GameObject* World::CloneDetached(const GameObject* original) {
  CopyContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* root = CloneInto(*this, original, ctx, pairs);
  // Second pass: the map is now complete, so a field copier can look up the copy of any object or
  // component in the tree, whatever order they were made in.
  for (auto& [src, dst] : pairs) {
    for (const FieldInfo& f : src->Type().fields) f.copy(dst, src, ctx);
  }
  return root;
}

namespace {
constexpr int kMaxInstantiateDepth = 32;
constexpr size_t kMaxObjects = 1000000;

// Counts the object itself plus all its descendants: a leaf gives 1, a parent with two leaves
// gives 3.
size_t HierarchySize(const Transform& t) {
  size_t n = 1;
  for (const Transform* c : t.children()) n += HierarchySize(*c);
  return n;
}
}  // namespace

// Checked before anything is built, so a refusal leaves no partial copy. With 999,998 objects in
// the world, a two-object original just fits, while a three-object one would make 1,000,001 and is
// refused. A null original is refused without a log line.
bool World::MayInstantiate(const GameObject* original) {
  if (!original) return false;
  const char* why = nullptr;
  if (instantiateDepth_ >= kMaxInstantiateDepth)
    why = "copies made from a copy's creation callbacks nest too deep";
  else if (objects_.size() + HierarchySize(original->transform()) > kMaxObjects)
    why = "the world would hold more objects than it allows";
  if (!why) return true;
  // One flag serves both reasons and every world in the process.
  static bool logged = false;  // a runaway copier asks every frame: once names it
  if (!logged) {
    logged = true;
    spdlog::error("world: copy of \"{}\" refused: {} (further refusals are not logged)",
                  original->name, why);
  }
  return false;
}

GameObject* World::FinishInstantiate(GameObject* root, Transform* parent) {
  int scene = parent ? parent->root()->gameObject()->sceneId_ : 0;
  if (scene == -2) scene = 0;
  RegisterBuilt(root, scene);
  if (root->activeInHierarchy()) {
    // Awake and OnEnable of the copy may instantiate again, and this counter is what lets
    // MayInstantiate stop a copy that keeps copying itself. An inactive copy runs no callbacks
    // here and needs no counting.
    ++instantiateDepth_;
    Awaken({root});
    --instantiateDepth_;
  }
  return root;
}

GameObject* World::Instantiate(const GameObject* original, Transform* parent) {
  if (!MayInstantiate(original)) return nullptr;
  GameObject* root = CloneDetached(original);
  if (parent) root->transform().SetParent(parent, false);
  return FinishInstantiate(root, parent);
}

GameObject* World::Instantiate(const GameObject* original, const vec3& position,
                               const quat& rotation, Transform* parent) {
  if (!MayInstantiate(original)) return nullptr;
  GameObject* root = CloneDetached(original);
  if (parent) root->transform().SetParent(parent, false);
  // The pose is set before FinishInstantiate, so Awake and OnEnable already see the final
  // placement.
  root->transform().SetPositionAndRotation(position, rotation);
  return FinishInstantiate(root, parent);
}

// Touches only trees that were not registered; a registered tree is left as it is and must go
// through Destroy.
void World::DiscardDetached(GameObject* root) {
  if (root && !root->registered_) DestroyNow(root);
}

// Marks the whole tree with -2 and takes its components out of the buckets. Since UnloadScene
// removes only roots with id 0, a prefab also survives scene loads.
void World::AdoptPrefab(GameObject* root) {
  std::vector<GameObject*> all;
  CollectHierarchy(root, all);
  for (GameObject* go : all) go->sceneId_ = -2;
  rootsDirty_ = true;
  SyncListing(root);
}

void World::Destroy(GameObject* go, float delay) {
  if (!go) return;
  if (delay > 0) {
    // The delay runs on scaled time: a delay of 2 asked for at time 5 comes due in the first frame
    // whose time reaches 7. The object is not marked pending meanwhile, so an immediate Destroy
    // can still overtake it.
    delayedDestroys_.emplace_back(time_.time + delay, go->ref());
    return;
  }
  if (go->destroyPending_) return;
  std::vector<GameObject*> all;
  CollectHierarchy(go, all);
  // The whole subtree is marked, so destroying a child of an object already on its way out adds
  // nothing to the queue.
  for (GameObject* o : all) o->destroyPending_ = true;
  destroyQueue_.push_back(go->ref());
}

void World::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  componentDestroyQueue_.emplace_back(c);
}

// Applies to the whole tree even when given a child, because UnloadScene judges a tree by the id
// of its root.
void World::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  GameObject* root = go->transform().root()->gameObject();
  std::vector<GameObject*> all;
  CollectHierarchy(root, all);
  for (GameObject* o : all) o->sceneId_ = -1;
}

// Works in passes over the subtree: every OnDisable, then every OnDestroy, then raw pointers are
// dropped, the tree is unlinked from its parent, and the objects are freed. Finishing one pass
// before the next lets each callback still reach the other objects of the subtree in memory.
void World::DestroyNow(GameObject* go) {
  Ref<GameObject> alive = go->ref();
  if (!alive) return;
  std::vector<GameObject*> all;
  CollectHierarchy(go, all);
  std::vector<Ref<GameObject>> refs;
  for (GameObject* o : all) {
    o->destroyPending_ = true;
    refs.push_back(o->ref());
  }
  // Disable callbacks, then destroy callbacks, for the whole subtree.
  for (auto& r : refs) {
    GameObject* o = r.get();
    if (!o) continue;
    for (auto& c : o->components_) {
      StopRoutinesOf(c.get());
      CancelInvokes(c.get(), "");
      if (c->enableCalled_) {
        c->enableCalled_ = false;
        // Trees that were not registered are discarded without OnDisable.
        if (o->registered_) c->OnDisable();
      }
    }
  }
  for (auto& r : refs) {
    GameObject* o = r.get();
    if (!o) continue;
    for (auto& c : o->components_) {
      if (c->awoken_ && !c->destroyed_) {
        // Marked and unlisted before OnDestroy runs, so queries made inside the callback no longer
        // return this component.
        c->destroyed_ = true;
        Unlist(c.get());
        c->OnDestroy();
      }
      // Covers components that were not awake: they get no OnDestroy but must still leave the
      // buckets, and references to them must read null.
      c->destroyed_ = true;
      Unlist(c.get());
      if (c->anchor_) c->anchor_->ptr = nullptr;
    }
  }
  auto gone = [](Component* c) { return c == nullptr || c->destroyed_; };
  // These lists hold raw pointers, so they must be purged while the components still exist; the
  // test itself reads destroyed_.
  std::erase_if(live_, gone);
  std::erase_if(newComponents_, gone);
  std::erase_if(pendingStart_, gone);
  if (GameObject* g = alive.get()) {
    if (Transform* p = g->transform().parent()) {
      auto& v = p->children_;
      v.erase(std::find(v.begin(), v.end(), &g->transform()));
      g->transform().parent_ = nullptr;
    }
  }
  // Back to front means children are freed before their parents. The anchor is cleared first, so
  // weak references read null before the memory goes.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
    GameObject* o = it->get();
    if (!o) continue;
    uint64_t id = o->id_;
    o->anchor_->ptr = nullptr;
    objects_.erase(id);
  }
  rootsDirty_ = true;
}

// The single-component counterpart of DestroyNow. The last statement frees the component, so c
// must not be used after this returns; its object lives on.
void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject_;
  StopRoutinesOf(c);
  CancelInvokes(c, "");
  if (c->enableCalled_) {
    c->enableCalled_ = false;
    c->OnDisable();
  }
  if (c->awoken_ && !c->destroyed_) {
    c->destroyed_ = true;
    Unlist(c);
    c->OnDestroy();
  }
  c->destroyed_ = true;
  Unlist(c);
  auto gone = [c](Component* x) { return x == c; };
  std::erase_if(live_, gone);
  std::erase_if(newComponents_, gone);
  std::erase_if(pendingStart_, gone);
  auto& v = go->components_;
  v.erase(std::remove_if(v.begin(), v.end(), [c](auto& p) { return p.get() == c; }), v.end());
}

void World::RunDestroys() {
  // Moves delayed requests that are due into the ordinary queue and drops those whose object is
  // already gone. The index advances only when nothing was erased, as erasing shifts the next
  // entry into the same place.
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (!delayedDestroys_[i].second) {
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
    } else if (time_.time >= delayedDestroys_[i].first) {
      GameObject* go = delayedDestroys_[i].second.get();
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
      Destroy(go);
    } else {
      ++i;
    }
  }
  // Destroy callbacks may ask for more destruction; finish it all this frame.
  constexpr int kDestroyRounds = 64;
  for (int guard = 0;
       guard < kDestroyRounds && (!destroyQueue_.empty() || !componentDestroyQueue_.empty());
       ++guard) {
    // The queues are swapped out before being walked, so requests made by callbacks land in fresh
    // vectors and are handled in the next round.
    std::vector<Ref<Component>> comps;
    comps.swap(componentDestroyQueue_);
    for (auto& r : comps)
      if (Component* c = r.get(); c && !c->destroyed_) DestroyComponentNow(c);
    std::vector<Ref<GameObject>> objs;
    objs.swap(destroyQueue_);
    for (auto& r : objs)
      if (GameObject* g = r.get()) DestroyNow(g);
  }
  static bool chainLogged = false;  // a chain this long is a content bug: once is enough
  if ((!destroyQueue_.empty() || !componentDestroyQueue_.empty()) && !chainLogged) {
    chainLogged = true;
    spdlog::warn("world: destroy callbacks chained past {} rounds; the rest wait a frame",
                 kDestroyRounds);
  }
}

// ---- look-ups ------------------------------------------------------------------

std::vector<GameObject*> World::roots() const {
  // The list is rebuilt only after something marked it dirty. Callers receive a copy, so they may
  // change the hierarchy while walking it.
  if (rootsDirty_) {
    roots_.clear();
    for (auto& [id, go] : objects_) {
      if (go->registered_ && go->sceneId_ != -2 && !go->transform().parent())
        roots_.push_back(go.get());
    }
    rootsDirty_ = false;
  }
  return roots_;
}

// ---- the component registry ----------------------------------------------------

void World::List(Component* c) {
  // A slot of zero or more means already listed, which makes repeated calls harmless.
  if (c->slot_ >= 0) return;
  // Buckets are keyed by the dynamic class, so all members of one bucket give the same answer to a
  // type test. They are not removed when empty, which keeps the indices held by components and
  // queries valid.
  auto [it, fresh] = bucketOf_.try_emplace(typeid(*c), static_cast<uint32_t>(buckets_.size()));
  if (fresh) buckets_.emplace_back();
  Bucket& b = buckets_[it->second];
  b.changed = ++stamp_;
  // Queries have not seen a member of this class yet: they must check whether it matches.
  if (b.items.empty()) newBucketStamp_ = stamp_;
  c->bucket_ = it->second;
  c->slot_ = static_cast<int32_t>(b.items.size());
  b.items.push_back(c);
}

// Removes in constant time by moving the last member into the gap: taking A out of A, B, C leaves
// C, B. Order within a bucket therefore means nothing, and Listed does the sorting.
void World::Unlist(Component* c) {
  if (c->slot_ < 0) return;
  Bucket& b = buckets_[c->bucket_];
  Component* last = b.items.back();
  b.items[static_cast<size_t>(c->slot_)] = last;
  last->slot_ = c->slot_;
  b.items.pop_back();
  // Must come after last->slot_ is written, because last may be c itself.
  c->slot_ = -1;
  b.changed = ++stamp_;
}

void World::SyncListing(GameObject* go) {
  const GameObject* root = go->transform().root()->gameObject();
  SyncListing(go, root->registered_ && root->sceneId_ != -2);
}

// Brings the buckets in line with the current state of each object in the subtree. Whether the
// root counts is worked out once by the caller, as it is the same for every descendant.
void World::SyncListing(GameObject* go, bool rootListed) {
  bool listed = rootListed && go->registered_ && go->activeInHierarchy();
  for (auto& c : go->components_) {
    if (listed && !c->destroyed_)
      List(c.get());
    else
      Unlist(c.get());
  }
  for (Transform* ch : go->transform().children()) SyncListing(ch->gameObject(), rootListed);
}

void World::HierarchyChanged(GameObject* go) {
  // Sort keys depend on parents and sibling positions, so raising this stamp makes every cached
  // query sort again, even if no bucket changed.
  orderStamp_ = ++stamp_;
  rootsDirty_ = true;
  SyncListing(go);
}

namespace {
// Sorts into hierarchy order: the root's id, then per level the sibling index plus one, then
// 0 and the component's index (so an object's own components come before its children's).
std::vector<uint64_t> HierarchyKey(const Component* c) {
  std::vector<uint64_t> key;
  const GameObject* go = c->gameObject();
  const auto& own = go->components();
  auto at = std::find_if(own.begin(), own.end(), [c](auto& p) { return p.get() == c; });
  // Built from the component upwards and then reversed. The component at index 1 of the child at
  // sibling index 2 under root 7 gives 7, 3, 0, 1; the root's own first component gives 7, 0, 0
  // and sorts ahead of it.
  key.push_back(static_cast<uint64_t>(at - own.begin()));
  key.push_back(0);
  const Transform* t = &go->transform();
  for (; t->parent(); t = t->parent())
    key.push_back(static_cast<uint64_t>(t->GetSiblingIndex()) + 1);
  key.push_back(t->gameObject()->id());
  std::reverse(key.begin(), key.end());
  return key;
}
}  // namespace

// Returns the listed components matching a type in hierarchy order, rebuilding only when needed.
// The result is the query's own cache, so a later call for the same type may rewrite it.
const std::vector<Component*>& World::Listed(std::type_index type, Matcher matches) const {
  Query& q = queries_[type];
  bool stale = !q.built || q.stamp < orderStamp_;
  if (!q.built || q.stamp < newBucketStamp_) {
    // Match values are -1 for not yet known, 0 for no and 1 for yes. Testing one member settles
    // the whole bucket. An empty bucket stays unknown until List puts something in it and raises
    // newBucketStamp_.
    q.match.resize(buckets_.size(), -1);
    for (size_t i = 0; i < buckets_.size(); ++i) {
      if (q.match[i] >= 0 || buckets_[i].items.empty()) continue;
      q.match[i] = matches(buckets_[i].items.front()) ? 1 : 0;
      if (q.match[i]) stale = true;
    }
  }
  // A matching bucket touched since the last answer makes the result stale: with the query at
  // stamp 10, listing a component moves its bucket to 11. Changes in buckets that do not match
  // cost no rebuild.
  for (size_t i = 0; i < q.match.size() && !stale; ++i)
    if (q.match[i] == 1 && buckets_[i].changed > q.stamp) stale = true;
  if (stale) {
    std::vector<std::pair<std::vector<uint64_t>, Component*>> keyed;
    for (size_t i = 0; i < q.match.size(); ++i) {
      if (q.match[i] != 1) continue;
      for (Component* c : buckets_[i].items) keyed.emplace_back(HierarchyKey(c), c);
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    q.result.clear();
    for (auto& [key, c] : keyed) q.result.push_back(c);
  }
  q.built = true;
  q.stamp = stamp_;
  return q.result;
}

GameObject* World::Find(const std::string& nameOrPath) const {
  // A name with a slash is a path starting at a root, and one leading slash is ignored.
  // "/Root/Arm/Hand" looks in each root called Root for "Arm/Hand", and "/Root" means the root
  // itself. If the match under one root is missing or inactive, the next root of that name is
  // tried.
  if (nameOrPath.find('/') != std::string::npos) {
    std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    for (GameObject* r : roots()) {
      if (r->name != rootName) continue;
      Transform* t = slash == std::string::npos ? &r->transform()
                                                : r->transform().Find(path.substr(slash + 1));
      if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
    return nullptr;
  }
  // A plain name is matched against objects at any depth, not just roots, and inactive objects are
  // passed over.
  for (auto& [id, go] : objects_) {
    if (go->registered_ && go->sceneId_ != -2 && go->name == nameOrPath && go->activeInHierarchy())
      return go.get();
  }
  return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
  for (auto& [id, go] : objects_) {
    if (go->registered_ && go->sceneId_ != -2 && go->tag == tag && go->activeInHierarchy())
      return go.get();
  }
  return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (auto& [id, go] : objects_) {
    if (go->registered_ && go->sceneId_ != -2 && go->tag == tag && go->activeInHierarchy())
      out.push_back(go.get());
  }
  return out;
}

// The counter is shared by all worlds, so two worlds do not get the same stamp. It starts at 1,
// leaving 0 free for the time when systems are being torn down. Relaxed order is enough because
// only uniqueness matters.
uint64_t World::NewSystemsStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void World::RemoveSystem(System* s) {
  systemsStamp_ = 0;  // what the going system's destructor asks for is not kept
  std::erase_if(systems_, [s](auto& p) { return p.get() == s; });
  systemsStamp_ = NewSystemsStamp();
}

// ---- the frame -----------------------------------------------------------------

void World::MergeNewComponents() {
  if (newComponents_.empty()) return;
  // Marks where the sorted part ends and the newcomers begin.
  const auto old = static_cast<std::ptrdiff_t>(live_.size());
  for (Component* c : newComponents_)
    if (!c->destroyed_) live_.push_back(c);
  newComponents_.clear();
  // live_ is already in order and (order, seq) is unique: sorting only the newcomers and
  // merging gives the full sort's order without re-sorting thousands every spawn.
  std::sort(live_.begin() + old, live_.end(), Before);
  std::inplace_merge(live_.begin(), live_.begin() + old, live_.end(), Before);
}

// Runs Start for components that are awake, active and enabled, each once. A Start may create more
// components, so it repeats for up to 16 rounds; what is left after that waits for the next frame.
void World::RunStarts() {
  for (int round = 0; round < 16; ++round) {
    MergeNewComponents();
    if (pendingStart_.empty()) return;
    std::vector<Component*> batch;
    std::vector<Component*> keep;
    for (Component* c : pendingStart_) {
      if (c->destroyed_ || c->started_) continue;
      if (c->awoken_ && c->isActiveAndEnabled())
        batch.push_back(c);
      else
        keep.push_back(c);
    }
    // Replaced before any Start runs, so components that a Start adds are appended to the new list
    // and not overwritten.
    pendingStart_ = std::move(keep);
    if (batch.empty()) return;
    std::stable_sort(batch.begin(), batch.end(), Before);
    std::vector<Ref<Component>> refs(batch.begin(), batch.end());
    for (auto& r : refs) {
      Component* c = r.get();
      if (!c || c->destroyed_ || c->started_) continue;
      // An earlier Start in this batch may have disabled it, so it goes back to waiting.
      if (!c->isActiveAndEnabled()) {
        pendingStart_.push_back(c);
        continue;
      }
      c->started_ = true;
      c->Start();
    }
  }
}

template <class F>
void World::ForEachLive(F&& f) {
  // Index loop: callbacks may add components (merged next frame) or destroy (deferred).
  for (size_t i = 0; i < live_.size(); ++i) {
    Component* c = live_[i];
    // The started_ test guarantees that Update and its relatives do not reach a component before
    // its Start.
    if (c->destroyed_ || !c->started_ || !c->enabled_) continue;
    if (!c->gameObject_->activeInHierarchy()) continue;
    f(c);
  }
}

template <class Due>
void World::ResumeWhere(const Due& due) {
  // Resuming a sequence can start others and grow seqs_, so the pass works on a snapshot.
  // Sequences started during the pass are not visited by it, and each one in the snapshot is
  // looked at once.
  std::vector<Seq*> snapshot;
  snapshot.reserve(seqs_.size());
  for (auto& s : seqs_)
    if (!s->dead) snapshot.push_back(s.get());
  for (Seq* s : snapshot) {
    if (s->dead || s->running) continue;
    // The wait first: it is cheap, and most sequences are not due in most passes. A dead
    // owner is noticed here when due, or by the sweep at the end of the frame.
    const WaitState& w = s->h.promise().wait;
    bool isSeq = w.kind == WaitKind::Sequence;
    // A wait on another sequence ends when that one is no longer alive. ResumeSeq already wakes
    // waiters when a sequence finishes, so this catches those whose target was stopped instead.
    if (isSeq ? RoutineAlive(w.other) : !due(w)) continue;
    Component* owner = s->owner.get();
    if (!owner || owner->destroyed_) {
      s->dead = true;
      continue;
    }
    if (!owner->gameObject()->activeInHierarchy()) continue;
    ResumeSeq(*s);
  }
}

void World::RunFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  float step = time_.fixedDeltaTime > 0 ? time_.fixedDeltaTime : 0.02f;
  // With a step of 0.02 and 0.05 seconds gathered, two steps run and 0.01 carries over. The tiny
  // addition counts a value that rounding left just below a whole step; the remainder may then dip
  // below zero, which is why it is clamped further down.
  int n = static_cast<int>(std::floor(fixedAccumulator_ / step + 1e-9));
  if (n > time_.maxFixedStepsPerFrame) {
    static bool dropLogged = false;  // slow frames repeat it; once says enough
    if (!dropLogged) {
      dropLogged = true;
      spdlog::info("world: a frame needed {} fixed steps; ran {}, the rest are dropped", n,
                   time_.maxFixedStepsPerFrame);
    }
    n = time_.maxFixedStepsPerFrame;
    fixedAccumulator_ = 0;  // drop the backlog rather than spiral
  } else {
    fixedAccumulator_ -= n * static_cast<double>(step);
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  }
  for (int i = 0; i < n; ++i) {
    // While this is set, Time::deltaTime reports the fixed step, so the same code works in Update
    // and FixedUpdate.
    time_.inFixedStep = true;
    time_.fixedStepCount++;
    time_.fixedTime += step;
    ForEachLive([](Component* c) { c->FixedUpdate(); });
    for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->FixedStep(step);
    uint64_t stepNo = time_.fixedStepCount;
    // A sequence that began waiting during this step carries the current step number, so the
    // strict comparison holds it until the next step.
    ResumeWhere(
        [stepNo](const WaitState& w) { return w.kind == WaitKind::FixedStep && w.frame < stepNo; });
    time_.inFixedStep = false;
  }
}

void World::Frame(float dt) {
  // A NaN, infinite or negative time step counts as zero, so it cannot spoil the clocks, which
  // only add up.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  float clamped = std::min(dt, time_.maximumDeltaTime);
  time_.frameCount++;
  // Game time uses the clamped step and real time the raw one. With dt 0.5, a maximum of 0.1 and a
  // scale of 2, unscaled time grows by 0.1, scaled time by 0.2 and real time by 0.5.
  time_.unscaledDeltaTime = clamped;
  time_.deltaTime = clamped * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += clamped;
  time_.realtimeSinceStartup += dt;
  time_.timeSinceLevelLoad += time_.deltaTime;
  // The first frame seeds the average. After that 80 percent of the old value is kept: 0.010
  // followed by a frame of 0.020 gives 0.012.
  time_.smoothDeltaTime = time_.frameCount == 1
                              ? time_.deltaTime
                              : time_.smoothDeltaTime * 0.8f + time_.deltaTime * 0.2f;

  for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->BeginFrame();
  RunStarts();
  RunFixedSteps();
  ForEachLive([](Component* c) { c->Update(); });
  uint64_t frame = time_.frameCount;
  double now = time_.time, real = time_.realtimeSinceStartup;
  ResumeWhere([frame, now, real](const WaitState& w) {
    // A sequence that suspended this frame waits for a later one, even if it asked for zero
    // seconds.
    if (w.frame >= frame) return false;
    switch (w.kind) {
      case WaitKind::NextFrame:
        return true;
      case WaitKind::ScaledSeconds:
        return now >= w.until;
      case WaitKind::RealSeconds:
        return real >= w.until;
      // Fixed-step and end-of-frame waits have passes of their own, and ResumeWhere handles waits
      // on sequences itself.
      default:
        return false;
    }
  });
  RunInvokes();
  ForEachLive([](Component* c) { c->LateUpdate(); });
  // A RunGUI call made during Render sets this flag; otherwise the GUI callbacks run right after,
  // so they run in every frame.
  guiRan_ = false;
  for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->Render();
  if (!guiRan_) RunGUI();
  ResumeWhere([](const WaitState& w) { return w.kind == WaitKind::EndOfFrame; });
  RunDestroys();
  SweepDeadSeqs();
  if (!pendingScene_.empty()) {
    // The request is copied and cleared before loading, so a scene asked for by a callback of the
    // new scene is kept for the next frame.
    std::string name = pendingScene_;
    int index = pendingIndex_;
    pendingScene_.clear();
    pendingIndex_ = -1;
    std::vector<std::string> errors;
    if (!LoadSceneNow(name, index, &errors)) {
      for (auto& e : errors) spdlog::error("{}", e);
      spdlog::error("scene \"{}\" was refused; staying in \"{}\"", name, sceneName_);
    }
  }
  for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->EndFrame();
}

void World::RunGUI() {
  guiRan_ = true;
  ForEachLive([](Component* c) { c->OnGUI(); });
}

// ---- scenes --------------------------------------------------------------------

void World::RequestScene(const std::string& sceneName, int buildIndex) {
  pendingScene_ = sceneName;
  pendingIndex_ = buildIndex;
}

void World::UnloadScene() {
  // Collects first, because DestroyNow changes the hierarchy. Only trees whose root has id 0 go;
  // kept objects and prefabs stay.
  std::vector<GameObject*> doomed;
  for (GameObject* r : roots())
    if (r->sceneId_ == 0) doomed.push_back(r);
  for (GameObject* r : doomed) DestroyNow(r);
  std::erase_if(delayedDestroys_, [](auto& p) { return !p.second; });
  SweepDeadSeqs();
}

// The new scene is built while the old one still stands, so a failed build returns false with
// nothing unloaded. Only after success are systems told, old objects destroyed and the time scale
// put back to 1; total time keeps running.
bool World::LoadSceneNow(const std::string& sceneName, int buildIndex,
                         std::vector<std::string>* errors) {
  std::vector<std::string> local;
  std::vector<std::string>& errs = errors ? *errors : local;
  if (!loader_) {
    errs.push_back("no scene loader is installed");
    return false;
  }
  std::vector<GameObject*> built;
  if (!loader_->Build(*this, sceneName, built, errs)) return false;
  for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->SceneUnloading();
  UnloadScene();
  sceneName_ = sceneName;
  sceneIndex_ = buildIndex;
  time_.timeScale = 1;
  time_.timeSinceLevelLoad = 0;
  FinishLoad(built);
  return true;
}

void World::FinishLoad(const std::vector<GameObject*>& built) {
  // Every root is registered before the first Awake, so scripts can find objects in any part of
  // the new scene. Systems hear of the load before the onSceneLoaded hook does.
  for (GameObject* r : built) RegisterBuilt(r, 0);
  Awaken(built);
  for (size_t s = 0; s < systems_.size(); ++s) systems_[s]->SceneLoaded(sceneName_);
  if (onSceneLoaded) onSceneLoaded(sceneName_);
}

// ---- sequences -----------------------------------------------------------------

size_t World::routineCount() const {
  size_t n = 0;
  for (auto& s : seqs_)
    if (!s->dead) ++n;
  return n;
}

// Takes over the coroutine and runs it at once up to its first suspension. The returned handle may
// therefore name a sequence that has already finished. An inactive or destroyed owner yields an
// empty handle and a warning.
RoutineHandle World::StartRoutine(Component* owner, Routine r, const std::string& name) {
  if (!owner || !r.valid()) return {};
  if (!owner->gameObject()->activeInHierarchy() || owner->destroyed_) {
    spdlog::warn("sequence \"{}\" not started: object \"{}\" is inactive", name, owner->name());
    return {};
  }
  auto s = std::make_unique<Seq>();
  s->id = nextRoutineId_++;
  s->h = r.release();
  // The id in the promise is how StartChildRoutine finds the parent's entry from a bare coroutine
  // handle.
  s->h.promise().id = s->id;
  s->owner = Ref<Component>(owner);
  s->ownerRaw = owner;
  s->name = name;
  Seq* raw = s.get();
  // Entered in both containers before the first resume, since code running inside the sequence may
  // look up its own id.
  seqById_[raw->id] = raw;
  seqs_.push_back(std::move(s));
  ResumeSeq(*raw);
  return RoutineHandle{raw->id};
}

uint64_t World::StartChildRoutine(Routine::Handle parent, Routine child) {
  auto it = seqById_.find(parent.promise().id);
  if (it == seqById_.end() || !child.valid()) return 0;
  Seq& p = *it->second;
  Component* owner = p.owner.get();
  if (!owner) return 0;
  // The child shares its parent's owner and name, so stopping by name reaches both. Zero is
  // returned if it could not start or finished straight away, and the parent then has nothing to
  // wait for.
  RoutineHandle h = StartRoutine(owner, std::move(child), p.name);
  return RoutineAlive(h.id) ? h.id : 0;
}

void World::ResumeSeq(Seq& s) {
  if (s.dead || s.running || !s.h || s.h.done()) return;
  // Resumes can nest, for example when a sequence starts a child, so the outer one is remembered
  // and restored.
  Seq* prev = runningSeq_;
  runningSeq_ = &s;
  s.running = true;
  // The old wait is cleared first; the sequence records a new one through Suspend before it yields
  // again.
  s.h.promise().wait = WaitState{};
  s.h.resume();
  s.running = false;
  runningSeq_ = prev;
  if (s.h.done() && !s.dead) {
    s.dead = true;
    uint64_t id = s.id;
    // Whoever waits for this sequence goes on at once.
    std::vector<Seq*> waiting;
    // The waiters are gathered before any is resumed, because resuming may add to seqs_. A parent
    // that is still running is left out: its child ended during the start, so it simply carries
    // on.
    for (auto& o : seqs_)
      if (!o->dead && o->h && !o->running && o->h.promise().wait.kind == WaitKind::Sequence &&
          o->h.promise().wait.other == id)
        waiting.push_back(o.get());
    for (Seq* w : waiting) ResumeSeq(*w);
  }
}

// Records what the coroutine waits for. Waiting 1.5 scaled seconds at time 10 sets 11.5, and the
// first frame at or past that resumes it. False means the awaited sequence is already over, which
// makes await_suspend continue without pausing.
bool World::Suspend(Routine::Handle h, WaitKind kind, double seconds, uint64_t other) {
  WaitState w;
  w.kind = kind;
  w.frame = kind == WaitKind::FixedStep ? time_.fixedStepCount : time_.frameCount;
  if (kind == WaitKind::ScaledSeconds) w.until = time_.time + seconds;
  if (kind == WaitKind::RealSeconds) w.until = time_.realtimeSinceStartup + seconds;
  if (kind == WaitKind::Sequence) {
    if (!RoutineAlive(other)) return false;
    w.other = other;
  }
  h.promise().wait = w;
  return true;
}

// Only marks them, since a sequence may stop itself and its frame must last until it next
// suspends.
void World::StopRoutines(Component* owner, const std::string& name) {
  for (auto& s : seqs_)
    if (!s->dead && s->ownerRaw == owner && s->name == name) s->dead = true;
}
void World::StopRoutine(uint64_t id) {
  auto it = seqById_.find(id);
  if (it != seqById_.end()) it->second->dead = true;
}
void World::StopRoutinesOf(Component* owner) {
  for (auto& s : seqs_)
    if (!s->dead && s->ownerRaw == owner) s->dead = true;
}
// An id that is unknown or already swept counts as not alive, so old handles can be asked at any
// time.
bool World::RoutineAlive(uint64_t id) const {
  auto it = seqById_.find(id);
  return it != seqById_.end() && !it->second->dead;
}

void World::SweepDeadSeqs() {
  // A scene load started from inside a sequence gets here while that sequence is on the stack, so
  // freeing waits for a later sweep.
  if (runningSeq_) return;
  // Entries are moved out before any frame is destroyed, because destroying a frame runs the
  // destructors of its locals, which may call back into the world.
  std::vector<std::unique_ptr<Seq>> dead;
  for (auto& s : seqs_) {
    if (!s->dead && !s->owner) s->dead = true;  // e.g. started by a callback of a dying owner
    if (s->dead && !s->running) dead.push_back(std::move(s));
  }
  std::erase_if(seqs_, [](auto& p) { return p == nullptr; });
  for (auto& s : dead) {
    seqById_.erase(s->id);
    if (s->h) s->h.destroy();
  }
}

bool detail::SuspendOn(Routine::Handle h, WaitKind kind, double seconds, uint64_t other) {
  World* w = World::current();
  return w ? w->Suspend(h, kind, seconds, other) : false;
}

// The child runs first, up to its own first pause. Returning false lets the parent continue at
// once, which happens when the child is already done or could not start.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
  World* w = World::current();
  if (!w) return false;
  childId = w->StartChildRoutine(parent, std::move(child));
  if (childId == 0) return false;
  return w->Suspend(parent, WaitKind::Sequence, 0, childId);
}

bool RoutineHandle::await_ready() const noexcept {
  World* w = World::current();
  // With no world, or a sequence that is already over, there is nothing to wait for and the caller
  // does not suspend.
  return !w || !w->RoutineAlive(id);
}
bool RoutineHandle::await_suspend(Routine::Handle h) const noexcept {
  World* w = World::current();
  return w && w->Suspend(h, WaitKind::Sequence, 0, id);
}

// ---- delayed calls -------------------------------------------------------------

void World::AddInvoke(Component* owner, const std::string& method, float delay, float rate) {
  if (!owner) return;
  // A misspelt name is reported here, when the call is set up, and not when it would fall due.
  if (!owner->Type().FindMethod(method)) {
    spdlog::warn("delayed call \"{}\" on \"{}\": {} has no such method", method, owner->name(),
                 owner->Type().name);
    return;
  }
  Invocation inv;
  inv.owner = Ref<Component>(owner);
  inv.ownerRaw = owner;
  inv.method = method;
  // Delays count in scaled time, so a time scale of 0 holds them back, and a negative delay counts
  // as zero.
  inv.due = time_.time + std::max(0.0f, delay);
  inv.rate = rate;
  invokes_.push_back(std::move(inv));
}

void World::CancelInvokes(Component* owner, const std::string& method) {
  // An empty method name matches every delayed call of this owner.
  for (auto& i : invokes_)
    if (i.ownerRaw == owner && (method.empty() || i.method == method)) i.cancelled = true;
}

bool World::HasInvoke(const Component* owner, const std::string& method) const {
  for (auto& i : invokes_)
    if (!i.cancelled && i.ownerRaw == owner && i.owner && (method.empty() || i.method == method))
      return true;
  return false;
}

void World::RunInvokes() {
  size_t n = invokes_.size();  // calls added while running wait for the next frame
  for (size_t k = 0; k < n && k < invokes_.size(); ++k) {
    Invocation& inv = invokes_[k];
    if (inv.cancelled) continue;
    Component* c = inv.owner.get();
    if (!c || c->destroyed_) {
      inv.cancelled = true;
      continue;
    }
    // A call whose object is inactive is kept, and goes off once the object is active again and
    // the time has come.
    if (!c->gameObject()->activeInHierarchy() || time_.time < inv.due) continue;
    // The called method may add delayed calls and reallocate invokes_, which would invalidate inv.
    // The name is copied and the entry updated before the call for that reason.
    std::string method = inv.method;
    if (inv.rate > 0) {
      // With a rate of 0.5, a call due at 1.0 that fires at 1.2 is next due at 1.5. Had it fired
      // at 5.0, then 1.5 would already be past and 5.5 is used.
      inv.due += inv.rate;
      // A whole period behind (its object was inactive): keep the rhythm from now instead
      // of firing on every frame to catch up.
      if (inv.due <= time_.time) inv.due = time_.time + inv.rate;
    } else {
      inv.cancelled = true;
    }
    if (const MethodInfo* m = c->Type().FindMethod(method)) m->call(*c, Value{});
  }
  std::erase_if(invokes_, [](const Invocation& i) { return i.cancelled; });
}

// ---- Time ----------------------------------------------------------------------

float Time::deltaTime() {
  auto& t = World::get().time();
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
  return World::get().time().unscaledDeltaTime;
}
float Time::smoothDeltaTime() {
  return World::get().time().smoothDeltaTime;
}
float Time::fixedDeltaTime() {
  return World::get().time().fixedDeltaTime;
}
void Time::setFixedDeltaTime(float s) {
  // Zero, negative and non-finite values are ignored and the old step stays, as the step is a
  // divisor in RunFixedSteps.
  if (s > 0 && std::isfinite(s)) World::get().time().fixedDeltaTime = s;
}
float Time::time() {
  // A float loses precision as time grows: past 65,536 seconds its steps are about 0.008. Use
  // timeAsDouble for long sessions.
  return static_cast<float>(World::get().time().time);
}
double Time::timeAsDouble() {
  return World::get().time().time;
}
float Time::unscaledTime() {
  return static_cast<float>(World::get().time().unscaledTime);
}
float Time::realtimeSinceStartup() {
  return static_cast<float>(World::get().time().realtimeSinceStartup);
}
float Time::timeSinceLevelLoad() {
  return static_cast<float>(World::get().time().timeSinceLevelLoad);
}
float Time::timeScale() {
  return World::get().time().timeScale;
}
void Time::setTimeScale(float s) {
  // Zero is allowed and pauses scaled time: deltaTime becomes 0 and no new fixed steps build up,
  // while waits on real seconds go on.
  if (s >= 0 && std::isfinite(s)) World::get().time().timeScale = s;
}
float Time::maximumDeltaTime() {
  return World::get().time().maximumDeltaTime;
}
void Time::setMaximumDeltaTime(float s) {
  // Zero is refused here, because a maximum of zero would clamp every frame to no time at all.
  if (s > 0 && std::isfinite(s)) World::get().time().maximumDeltaTime = s;
}
uint64_t Time::frameCount() {
  return World::get().time().frameCount;
}
bool Time::inFixedTimeStep() {
  return World::get().time().inFixedStep;
}

}  // namespace eng
