// Contact and trigger pairs of a step, compared with the last step's, and the enter, stay
// and exit callbacks they send.
#include "engine/physics/physics_internal.hpp"

namespace eng {

namespace {

// Turns one physics step's results into enter, stay and exit callbacks. FindPairs fills a fresh
// table, keyed by the two colliders' creation numbers, with solid contacts first and trigger
// overlaps second. Deliver merges it with the stored table, swaps it in, and passes the events
// through DeliverPair to Send, which calls the components. Callbacks can change the stored table
// while events are still going out, so the senders work on copies and look keys up again.
struct AabbCollect : btBroadphaseAabbCallback {
  std::vector<Entry*>& out;
  explicit AabbCollect(std::vector<Entry*>& o) : out(o) {}
  bool process(const btBroadphaseProxy* p) override {
    if (Entry* e = EntryOf(static_cast<const btCollisionObject*>(p->m_clientObject)))
      out.push_back(e);
    return true;
  }
};

struct OverlapProbe : btCollisionWorld::ContactResultCallback {
  bool hit = false;
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Touching at exactly zero distance is not an overlap; the shapes must penetrate.
    if (cp.getDistance() < 0) hit = true;
    return 0;
  }
};

}  // namespace

void PhysicsSystem::Impl::FindPairs(std::map<PairKey, PairState>& now) {
  float offset = self->contactOffset;
  // Solid contacts, from this step's manifolds.
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    Entry* e0 = EntryOf(m->getBody0());
    Entry* e1 = EntryOf(m->getBody1());
    if (!e0 || !e1 || !e0->inWorld || !e1->inWorld) continue;
    if (e0->trigger || e1->trigger || (!e0->dynamic && !e1->dynamic)) continue;
    if (SameBody(*e0, *e1) || Ignored(*e0, *e1) || !LayersCollide(e0->layer, e1->layer)) continue;
    // The manifold's body order need not follow the keys, so the sides are sorted here to keep a
    // and b the same from step to step.
    bool swap = e1->key < e0->key;  // a = lower key
    // Stays null until a point is near enough, so a manifold with only distant points makes no
    // pair.
    PairState* ps = nullptr;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& cp = m->getContactPoint(k);
      // Points still slightly apart count: with an offset of 0.01, a gap of 0.005 is a contact and
      // one of 0.02 is not.
      if (cp.getDistance() > offset) continue;
      if (!ps) {
        ps = &now[MakeKey(e0->key, e1->key)];
        ps->a = (swap ? e1 : e0)->collider;
        ps->b = (swap ? e0 : e1)->collider;
        ps->rbA = (swap ? e1 : e0)->rb;
        ps->rbB = (swap ? e0 : e1)->rb;
        // A dynamic side reports its stored preVel; any other side reports the velocity its Bullet
        // body holds now.
        ps->velA =
            (swap ? e1 : e0)->dynamic ? (swap ? e1 : e0)->preVel : VelocityOf(swap ? e1 : e0);
        ps->velB =
            (swap ? e0 : e1)->dynamic ? (swap ? e0 : e1)->preVel : VelocityOf(swap ? e0 : e1);
      }
      vec3 nB = G(cp.m_normalWorldOnB);  // from body1 towards body0
      vec3 pt = 0.5f * (G(cp.m_positionWorldOnA) + G(cp.m_positionWorldOnB));
      // The stored normal points from b to a. With keys 7 and 3, body1 becomes a, so the normal
      // towards body0 has to be flipped.
      ps->contacts.push_back({pt, swap ? -nB : nB, cp.getDistance()});
    }
  }
  // Trigger overlaps: candidates from the boxes, then the shapes' overlap. A pair needs a
  // side that moves, so a static trigger is found from the bodies that move: levels hold
  // many more static zones and pickups than moving bodies. Static triggers are few, so a
  // moving collider checks their list rather than the whole broadphase.
  if (triggerCount <= 0) return;
  PhysicsStats& st = self->stats_;
  // Expects t to be a trigger; o may be solid or a trigger. The cheap rejections come first
  // because the exact shape test costs the most.
  auto test = [&](Entry* t, Entry* o) {
    if (o == t || !o->inWorld) return;
    if (!t->NonStatic() && !o->NonStatic()) return;
    if (SameBody(*t, *o) || !LayersCollide(t->layer, o->layer) || Ignored(*t, *o)) return;
    PairKey key = MakeKey(t->key, o->key);
    // Two moving triggers find each other from both sides; the second find stops here.
    if (now.count(key)) return;
    // With exactTriggerTests on, Unsure is forced so that Bullet decides each candidate.
    physics_detail::QuickOverlap quick = self->exactTriggerTests
                                             ? physics_detail::QuickOverlap::Unsure
                                             : physics_detail::QuickOverlapTest(*t->body, *o->body);
    if (quick == physics_detail::QuickOverlap::Unsure) {
      ++st.triggerTestsExact;
      OverlapProbe probe;
      dyn->contactPairTest(t->body.get(), o->body.get(), probe);
      if (!probe.hit) return;
    } else {
      ++st.triggerTestsQuick;
      if (quick == physics_detail::QuickOverlap::No) return;
    }
    // Reached only on an overlap. Contacts and velocities stay empty, as Send does not read them
    // for triggers.
    PairState& ps = now[key];
    bool tFirst = t->key < o->key;
    ps.a = (tFirst ? t : o)->collider;
    ps.b = (tFirst ? o : t)->collider;
    ps.rbA = (tFirst ? t : o)->rb;
    ps.rbB = (tFirst ? o : t)->rb;
    ps.trigger = true;
  };
  // The boxes are computed once per step here, then compared with each moving solid below.
  staticTriggers.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    if (!e || !e->inWorld || !e->trigger || e->NonStatic()) continue;
    StaticTrigger& s = staticTriggers.emplace_back();
    s.e = e;
    e->body->getCollisionShape()->getAabb(e->body->getWorldTransform(), s.min, s.max);
  }
  std::vector<Entry*>& candidates = triggerCandidates;
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry* e = entries[i].get();
    if (!e || !e->inWorld || !e->NonStatic()) continue;
    btVector3 mn, mx;
    e->body->getCollisionShape()->getAabb(e->body->getWorldTransform(), mn, mx);
    if (e->trigger || self->exactTriggerTests) {
      // A moving trigger meets anything; the plain path finds static ones this way too.
      candidates.clear();
      AabbCollect collect(candidates);
      broadphase.aabbTest(mn, mx, collect);
      for (Entry* o : candidates) {
        // A solid mover tests only static triggers here, since a moving trigger finds it on its
        // own turn of the loop.
        if (e->trigger)
          test(e, o);
        else if (o->trigger && !o->NonStatic())
          test(o, e);  // a static one meets what moves
      }
      continue;
    }
    for (const StaticTrigger& s : staticTriggers)
      if (TestAabbAgainstAabb2(mn, mx, s.min, s.max)) test(s.e, e);
  }
}

// Tells one side of the pair. A collider on a child of its body's object notifies both objects,
// the collider's own first.
void PhysicsSystem::Impl::Send(Collider* selfC, Collider* other, Rigidbody* selfBody,
                               const PairState& p, bool selfIsA, Phase phase) {
  GameObject* objs[2] = {selfC->gameObject(), nullptr};
  if (selfBody && selfBody->gameObject() != objs[0]) objs[1] = selfBody->gameObject();
  Collision col;
  if (!p.trigger) {
    col.collider = other;
    col.rigidbody = selfIsA ? p.rbB : p.rbA;
    // The other side's velocity as seen from this one: with velA (2,0,0) and velB zero, a gets
    // (-2,0,0) and b gets (2,0,0).
    col.relativeVelocity = selfIsA ? p.velB - p.velA : p.velA - p.velB;
    // An exit carries no contacts, even though the old state still holds the last ones.
    if (phase != Phase::Exit) {
      col.contacts.reserve(p.contacts.size());
      for (const RawContact& rc : p.contacts)
        col.contacts.push_back(
            {rc.point, selfIsA ? rc.normal : -rc.normal, rc.separation, selfC, other});
    }
  }
  for (GameObject* go : objs) {
    if (!go || go->destroyPending() || !go->activeInHierarchy()) continue;
    // A snapshot, because a callback may add or remove components while the loop runs. Activity is
    // checked again before each call for the same reason.
    std::vector<Ref<Component>> comps;
    comps.reserve(go->components().size());
    for (auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c || !go->activeInHierarchy()) continue;
      if (p.trigger) {
        if (phase == Phase::Enter) c->OnTriggerEnter(*other);
        if (phase == Phase::Stay) c->OnTriggerStay(*other);
        if (phase == Phase::Exit) c->OnTriggerExit(*other);
      } else {
        if (phase == Phase::Enter) c->OnCollisionEnter(col);
        if (phase == Phase::Stay) c->OnCollisionStay(col);
        if (phase == Phase::Exit) c->OnCollisionExit(col);
      }
    }
  }
}

void PhysicsSystem::Impl::DeliverPair(const PairState& p, Phase phase) {
  DeliverPair(p, phase, nullptr);
}

// Enter and stay pass their key as live, so the second side is skipped once the pair has left the
// table. Exits pass null: their pair is already out, and both sides must still hear of it.
void PhysicsSystem::Impl::DeliverPair(const PairState& p, Phase phase, const PairKey* live) {
  if (suppressEvents) return;
  PhysicsStats& st = self->stats_;
  // Counted once per pair, not per receiver; suppressed events are not counted.
  if (p.trigger && phase == Phase::Enter) st.triggerEnters++;
  if (p.trigger && phase == Phase::Exit) st.triggerExits++;
  if (!p.trigger && phase == Phase::Enter) st.collisionEnters++;
  if (!p.trigger && phase == Phase::Exit) st.collisionExits++;
  // Copy: callbacks may change the pair table.
  PairState copy = p;
  Send(copy.a, copy.b, copy.rbA, copy, true, phase);
  // The first side's callback may have ended the pair (and sent its exit).
  if (live && pairs.count(*live) == 0) return;
  Send(copy.b, copy.a, copy.rbB, copy, false, phase);
}

// Walks both sorted tables in step. Old pairs 1-2 and 1-3, both entered, against new 1-3 and 2-4
// give exit, stay and enter in that order.
void PhysicsSystem::Impl::Deliver(std::map<PairKey, PairState>& now) {
  struct Ev {
    PairKey key;
    Phase phase;
    PairState state;
  };
  std::vector<Ev> events;
  auto oi = pairs.begin();
  auto ni = now.begin();
  while (oi != pairs.end() || ni != now.end()) {
    if (ni == now.end() || (oi != pairs.end() && oi->first < ni->first)) {
      if (oi->second.entered) events.push_back({oi->first, Phase::Exit, oi->second});
      ++oi;
    } else if (oi == pairs.end() || ni->first < oi->first) {
      events.push_back({ni->first, Phase::Enter, {}});
      ++ni;
    } else {
      // A pair that changed between solid and trigger ends as the old kind and begins as the new
      // one.
      if (oi->second.trigger != ni->second.trigger) {
        if (oi->second.entered) events.push_back({oi->first, Phase::Exit, oi->second});
        ni->second.entered = false;
        events.push_back({ni->first, Phase::Enter, {}});
      } else {
        ni->second.entered = oi->second.entered;
        events.push_back({ni->first, ni->second.entered ? Phase::Stay : Phase::Enter, {}});
      }
      ++oi;
      ++ni;
    }
  }
  // Swapped before any callback runs, so that DropPairsOf called from one acts on the current
  // pairs. Exit events keep their own state because the old table is no longer looked up.
  pairs.swap(now);
  for (Ev& ev : events) {
    if (ev.phase == Phase::Exit) {
      DeliverPair(ev.state, Phase::Exit);
      continue;
    }
    auto it = pairs.find(ev.key);
    if (it == pairs.end()) continue;  // a callback removed one of the two
    // Set before sending, so a pair dropped inside its own enter callback still gets its exit.
    if (ev.phase == Phase::Enter) it->second.entered = true;
    PairState copy = it->second;
    DeliverPair(copy, ev.phase, &ev.key);
  }
}

void PhysicsSystem::Impl::DropPairsOf(Collider* c) {
  uint64_t k = c->creationSeq();
  // Exits are gathered and sent after the loop, since a callback that changes the table could
  // invalidate the iterator.
  std::vector<PairState> exits;
  for (auto it = pairs.begin(); it != pairs.end();) {
    if (it->first.first == k || it->first.second == k) {
      if (it->second.entered) exits.push_back(it->second);
      it = pairs.erase(it);
    } else {
      ++it;
    }
  }
  for (const PairState& p : exits) DeliverPair(p, Phase::Exit);
}

}  // namespace eng
