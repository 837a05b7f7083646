// The system's life, step order, registration of colliders and bodies, and settings.
#include "engine/physics/physics_system.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_internal.hpp"

namespace eng {

using physics_detail::CombineMaterials;

namespace {

PhysicsSystem* g_cachedSystem = nullptr;
World* g_cachedWorld = nullptr;

// Angular speed limits apply between the solver and the integration of poses.
class SimWorld : public btDiscreteDynamicsWorld {
 public:
  SimWorld(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
           btCollisionConfiguration* c, PhysicsSystem::Impl* impl)
      : btDiscreteDynamicsWorld(d, b, s, c), impl_(impl) {}

 protected:
  void integrateTransforms(btScalar timeStep) override {
    impl_->ClampSpins();
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
  }

 private:
  PhysicsSystem::Impl* impl_;
};

struct PairFilter : btOverlapFilterCallback {
  PhysicsSystem::Impl* impl;
  explicit PairFilter(PhysicsSystem::Impl* i) : impl(i) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    Entry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Entry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return false;
    // Triggers are found by the exact overlap pass, not by contact generation.
    if (a->trigger || b->trigger) return false;
    if (!a->dynamic && !b->dynamic) return false;
    if (impl->SameBody(*a, *b)) return false;
    if (!impl->LayersCollide(a->layer, b->layer)) return false;
    return !impl->Ignored(*a, *b);
  }
};

}  // namespace

PhysicsSystem::Impl::Impl(PhysicsSystem* s, World& w) : self(s), world(w) {
  dyn = std::make_unique<SimWorld>(&dispatcher, &broadphase, &solver, &config, this);
  dyn->setGravity(B(gravity));
  dyn->setForceUpdateAllAabbs(false);
  filter = std::make_unique<PairFilter>(this);
  dyn->getPairCache()->setOverlapFilterCallback(filter.get());
  for (auto& row : layerMatrix) row = 0xFFFFFFFFu;
  gContactAddedCallback = &CombineMaterials;
}

PhysicsSystem::Impl::~Impl() {
  for (auto& e : entries) {
    if (!e) continue;
    RemoveFromWorld(*e);
    if (e->collider) {
      e->collider->entry_ = nullptr;
      e->collider->system_ = nullptr;
    }
  }
  for (Rigidbody* rb : bodies) {
    if (!rb) continue;
    rb->entry_ = nullptr;
    rb->system_ = nullptr;
  }
  entries.clear();
  dyn.reset();
}

Rigidbody* PhysicsSystem::Impl::FindBodyFor(Collider* c) const {
  for (Transform* t = &c->transform(); t; t = t->parent()) {
    if (auto* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->system_ == self) return rb;
  }
  return nullptr;
}

void PhysicsSystem::Impl::Compact() {
  std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return e == nullptr; });
  std::erase_if(bodies, [](Rigidbody* r) { return r == nullptr; });
}

PhysicsSystem::PhysicsSystem(World& world)
    : world_(world), impl_(std::make_unique<Impl>(this, world)) {}

PhysicsSystem::~PhysicsSystem() {
  if (g_cachedSystem == this) {
    g_cachedSystem = nullptr;
    g_cachedWorld = nullptr;
  }
  impl_.reset();
}

PhysicsSystem* PhysicsSystem::Current() {
  World* w = World::current();
  if (!w) return nullptr;
  if (w == g_cachedWorld && g_cachedSystem) return g_cachedSystem;
  PhysicsSystem* s = w->GetSystem<PhysicsSystem>();
  if (s) {
    g_cachedWorld = w;
    g_cachedSystem = s;
  }
  return s;
}

size_t PhysicsSystem::colliderCount() const {
  size_t n = 0;
  for (auto& e : impl_->entries)
    if (e && e->inWorld) ++n;
  return n;
}

void PhysicsSystem::FixedStep(float dt) {
  Impl& m = *impl_;
  stats_.steps++;
  if (!(dt > 0) || !std::isfinite(dt)) return;
  m.Compact();
  // Bodies without a shape move first so the parts riding on them sync to the new pose.
  for (Rigidbody* rb : m.bodies)
    if (rb && !rb->entry_) m.IntegrateShapeless(*rb, dt);
  m.SyncAll(dt);
  m.ApplyBodyInputs(dt);
  if (m.materialsChanged) {
    // Existing contact points keep their old friction otherwise.
    m.materialsChanged = false;
    for (int i = 0; i < m.dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* man = m.dispatcher.getManifoldByIndexInternal(i);
      for (int k = 0; k < man->getNumContacts(); ++k) {
        btCollisionObjectWrapper w0(nullptr, man->getBody0()->getCollisionShape(), man->getBody0(),
                                    man->getBody0()->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, man->getBody1()->getCollisionShape(), man->getBody1(),
                                    man->getBody1()->getWorldTransform(), -1, -1);
        CombineMaterials(man->getContactPoint(k), &w0, 0, 0, &w1, 0, 0);
      }
    }
  }
  m.dyn->stepSimulation(dt, 0, dt);
  m.WriteBack(dt);
  std::map<PairKey, PairState> now;
  m.FindPairs(now);
  m.Deliver(now);
}

void PhysicsSystem::SceneUnloading() {
  impl_->suppressEvents = true;
}

void PhysicsSystem::SceneLoaded(const std::string&) {
  impl_->suppressEvents = false;
}

void PhysicsSystem::SyncTransforms() {
  impl_->Compact();
  impl_->SyncAll(0);
}

// ---- registration -------------------------------------------------------------------

void PhysicsSystem::AddCollider(Collider* c) {
  Impl& m = *impl_;
  if (c->entry_) return;
  auto up = std::make_unique<Entry>();
  Entry* e = up.get();
  e->collider = c;
  e->go = c->gameObject();
  e->key = c->creationSeq();
  c->entry_ = e;
  c->system_ = this;
  m.entries.push_back(std::move(up));
  m.byKey[e->key] = e;
  e->rb = m.FindBodyFor(c);
  m.BuildBody(*e);
  if (e->trigger && e->inWorld) m.triggerCount++;
  if (e->rb) m.ResolvePrimary(e->rb);
}

void PhysicsSystem::RemoveCollider(Collider* c) {
  Impl& m = *impl_;
  Entry* e = c->entry_;
  if (!e) return;
  m.DropPairsOf(c);
  e = c->entry_;  // callbacks may have removed it already
  if (!e) return;
  Rigidbody* rb = e->rb;
  if (rb && rb->entry_ == e) {
    if (e->body && e->dynamic) {
      rb->linVel_ = G(e->body->getLinearVelocity());
      rb->angVel_ = G(e->body->getAngularVelocity());
    }
    rb->entry_ = nullptr;
  }
  m.RemoveFromWorld(*e);
  c->entry_ = nullptr;
  c->system_ = nullptr;
  m.byKey.erase(e->key);
  for (auto it = m.ignored.begin(); it != m.ignored.end();) {
    if (it->first == e->key || it->second == e->key)
      it = m.ignored.erase(it);
    else
      ++it;
  }
  for (auto& up : m.entries) {
    if (up.get() == e) {
      up.reset();
      break;
    }
  }
  if (rb && rb->system_ == this) m.ResolvePrimary(rb);
}

void PhysicsSystem::AddBody(Rigidbody* rb) {
  Impl& m = *impl_;
  if (rb->system_ == this) return;
  rb->system_ = this;
  rb->entry_ = nullptr;
  m.bodies.push_back(rb);
  std::vector<Rigidbody*> losers;
  for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>()) {
    Entry* e = c->entry_;
    if (!e || e->rb == rb || m.FindBodyFor(c) != rb) continue;
    if (e->rb && e->rb->entry_ == e) {
      if (std::find(losers.begin(), losers.end(), e->rb) == losers.end()) losers.push_back(e->rb);
      e->rb->entry_ = nullptr;
    }
    e->rb = rb;
    e->primary = false;
    e->dynamic = false;
    e->moved = false;
    e->dirty = true;
  }
  m.ResolvePrimary(rb);
  for (Rigidbody* l : losers) m.ResolvePrimary(l);
}

void PhysicsSystem::RemoveBody(Rigidbody* rb) {
  Impl& m = *impl_;
  if (rb->system_ != this) return;
  if (rb->entry_ && rb->entry_->body && rb->entry_->dynamic) {
    rb->linVel_ = G(rb->entry_->body->getLinearVelocity());
    rb->angVel_ = G(rb->entry_->body->getAngularVelocity());
  }
  rb->system_ = nullptr;
  rb->entry_ = nullptr;
  for (auto& r : m.bodies)
    if (r == rb) r = nullptr;
  bool goingAway = !rb->gameObject()->activeInHierarchy() || rb->gameObject()->destroyPending();
  std::vector<Rigidbody*> gainers;
  for (auto& up : m.entries) {
    Entry* e = up.get();
    if (!e || e->rb != rb) continue;
    e->rb = goingAway ? nullptr : m.FindBodyFor(e->collider);
    e->primary = false;
    e->dynamic = false;
    if (goingAway) {
      // Its collider's own disable follows; keep it out of the way until then.
      e->dirty = true;
      m.RemoveFromWorld(*e);
      continue;
    }
    m.BuildBody(*e);
    if (e->rb && std::find(gainers.begin(), gainers.end(), e->rb) == gainers.end())
      gainers.push_back(e->rb);
  }
  for (Rigidbody* g : gainers) m.ResolvePrimary(g);
}

// ---- settings -----------------------------------------------------------------------

void PhysicsSystem::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  Impl& m = *impl_;
  if (!a || !b || a == b) return;
  PairKey key = MakeKey(a->creationSeq(), b->creationSeq());
  if (ignore) {
    if (!m.ignored.insert(key).second) return;
    Entry* ea = a->entry_;
    Entry* eb = b->entry_;
    if (ea && eb && ea->inWorld && eb->inWorld && ea->body->getBroadphaseHandle() &&
        eb->body->getBroadphaseHandle()) {
      m.dyn->getPairCache()->removeOverlappingPair(ea->body->getBroadphaseHandle(),
                                                   eb->body->getBroadphaseHandle(), &m.dispatcher);
    }
    // A pair that was touching ends now, like a disabled collider.
    auto it = m.pairs.find(key);
    if (it != m.pairs.end()) {
      PairState p = it->second;
      m.pairs.erase(it);
      if (p.entered) m.DeliverPair(p, Phase::Exit);
    }
  } else {
    if (m.ignored.erase(key) == 0) return;
    if (a->entry_) m.Refilter(*a->entry_);
  }
}

bool PhysicsSystem::GetIgnoreCollision(Collider* a, Collider* b) const {
  if (!a || !b) return false;
  return impl_->ignored.count(MakeKey(a->creationSeq(), b->creationSeq())) != 0;
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  Impl& m = *impl_;
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    if (physics_detail::FirstTime(m.logged, physics_detail::kLayers))
      spdlog::warn("physics: IgnoreLayerCollision({}, {}) refused: layers are 0-31 (logged once)",
                   a, b);
    return;
  }
  bool was = !m.LayersCollide(a, b);
  if (was == ignore) return;
  if (ignore) {
    m.layerMatrix[a] &= ~(1u << b);
    m.layerMatrix[b] &= ~(1u << a);
  } else {
    m.layerMatrix[a] |= 1u << b;
    m.layerMatrix[b] |= 1u << a;
  }
  for (auto& up : m.entries)
    if (up && (up->layer == a || up->layer == b)) m.Refilter(*up);
}

bool PhysicsSystem::GetIgnoreLayerCollision(int a, int b) const {
  return !impl_->LayersCollide(a, b);
}

vec3 PhysicsSystem::gravity() const {
  return impl_->gravity;
}

void PhysicsSystem::setGravity(const vec3& g) {
  if (!physics_detail::Sane(g)) {
    if (physics_detail::FirstTime(impl_->logged, physics_detail::kGravity))
      spdlog::warn(
          "physics: gravity ({}, {}, {}) refused: must be finite and below 1e6 (logged "
          "once)",
          g.x, g.y, g.z);
    return;
  }
  impl_->gravity = g;
  impl_->dyn->setGravity(B(g));
  for (auto& up : impl_->entries)
    if (up && up->dynamic && up->body) up->body->activate(true);
}

}  // namespace eng
