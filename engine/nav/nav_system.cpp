#include "engine/nav/nav_system.hpp"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/core/math.hpp"
#include "engine/nav/nav_build.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"

namespace eng {

namespace {

// The limits below are stated in the headers; keep them in step.
constexpr int kMaxStraight = 256;
constexpr int kMaxPathPolys = 2048;
constexpr int kSearchNodes = 2048;
constexpr float kMaxAgentRadius = 2.0f;
constexpr float kArriveDistance = 0.05f;

NavSystem* g_cachedSystem = nullptr;
World* g_cachedWorld = nullptr;

bool Finite(const vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::fabs(v.x) < 1e6f &&
         std::fabs(v.y) < 1e6f && std::fabs(v.z) < 1e6f;
}

}  // namespace

struct NavSystem::Impl {
  dtNavMesh* nav = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  int capacity = 0;
  dtQueryFilter filter;
  uint64_t hash = 0;
  float bias = 0;  // the mesh lies this far above the surfaces it was built from
  std::vector<std::vector<int>> island;  // [tile][poly] -> connected part of the mesh
  std::vector<NavMeshAgent*> agents;     // registered; nulls compacted each frame
  std::vector<NavMeshAgent*> byIndex;    // crowd slot -> agent
  std::deque<Ref<NavMeshAgent>> requests;
  mutable unsigned limitsLogged = 0;  // one bit per limit; kept across rebuilds

  enum Limit : unsigned { kCorners = 1, kPathPolys = 2, kNodes = 4, kRequests = 8 };
  // True the first time this World's navigation runs into `l`.
  bool FirstTime(Limit l) const {
    bool first = !(limitsLogged & l);
    limitsLogged |= l;
    return first;
  }
  void NoteCorners(dtStatus st) const {
    if ((st & DT_BUFFER_TOO_SMALL) && FirstTime(kCorners))
      spdlog::warn("navigation: a path has more than {} corners; the rest are left out",
                   kMaxStraight);
  }

  ~Impl() { Drop(); }

  void Drop() {
    if (crowd) dtFreeCrowd(crowd);
    if (query) dtFreeNavMeshQuery(query);
    if (nav) dtFreeNavMesh(nav);
    crowd = nullptr;
    query = nullptr;
    nav = nullptr;
    capacity = 0;
    island.clear();
    byIndex.clear();
    hash = 0;
  }

  int IslandOf(dtPolyRef ref) const {
    unsigned salt = 0, it = 0, ip = 0;
    nav->decodePolyId(ref, salt, it, ip);
    if (it >= island.size() || ip >= island[it].size()) return -1;
    return island[it][ip];
  }

  void ComputeIslands() {
    const dtNavMesh* cnav = nav;
    island.assign(static_cast<size_t>(cnav->getMaxTiles()), {});
    for (int i = 0; i < cnav->getMaxTiles(); ++i) {
      const dtMeshTile* t = cnav->getTile(i);
      if (t && t->header)
        island[static_cast<size_t>(i)].assign(static_cast<size_t>(t->header->polyCount), -1);
    }
    int next = 0;
    std::vector<dtPolyRef> stack;
    for (int i = 0; i < cnav->getMaxTiles(); ++i) {
      const dtMeshTile* t = cnav->getTile(i);
      if (!t || !t->header) continue;
      for (int p = 0; p < t->header->polyCount; ++p) {
        if (island[static_cast<size_t>(i)][static_cast<size_t>(p)] >= 0) continue;
        int id = next++;
        island[static_cast<size_t>(i)][static_cast<size_t>(p)] = id;
        stack.assign(1, cnav->getPolyRefBase(t) | static_cast<dtPolyRef>(p));
        while (!stack.empty()) {
          dtPolyRef ref = stack.back();
          stack.pop_back();
          const dtMeshTile* tile = nullptr;
          const dtPoly* poly = nullptr;
          cnav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
          for (unsigned l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
            dtPolyRef n = tile->links[l].ref;
            if (!n) continue;
            unsigned salt = 0, it = 0, ip = 0;
            cnav->decodePolyId(n, salt, it, ip);
            int& mark = island[it][ip];
            if (mark < 0) {
              mark = id;
              stack.push_back(n);
            }
          }
        }
      }
    }
  }

  bool MakeCrowd(int cap) {
    dtCrowd* c = dtAllocCrowd();
    if (!c || !c->init(cap, kMaxAgentRadius, nav)) {
      if (c) dtFreeCrowd(c);
      return false;
    }
    // Avoidance qualities 1-4: sample patterns from coarse to fine.
    dtObstacleAvoidanceParams p = *c->getObstacleAvoidanceParams(0);
    const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 3, 3};
    for (int i = 0; i < 4; ++i) {
      p.velBias = 0.5f;
      p.adaptiveDivs = divs[i];
      p.adaptiveRings = rings[i];
      p.adaptiveDepth = depth[i];
      c->setObstacleAvoidanceParams(i, &p);
    }
    if (crowd) dtFreeCrowd(crowd);
    crowd = c;
    capacity = cap;
    byIndex.assign(static_cast<size_t>(cap), nullptr);
    return true;
  }

  static dtCrowdAgentParams ParamsFor(const NavMeshAgent& a) {
    dtCrowdAgentParams p{};
    auto pos = [](float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; };
    p.radius = std::min(kMaxAgentRadius, pos(a.radius, 0.5f));
    if (std::isfinite(a.radius) && a.radius > kMaxAgentRadius && !a.radiusLogged_) {
      a.radiusLogged_ = true;
      spdlog::warn("navigation: agent \"{}\" radius {} is above {} m; using {} m",
                   PathOf(a.gameObject()), a.radius, kMaxAgentRadius, kMaxAgentRadius);
    }
    p.height = pos(a.height, 2.0f);
    p.maxAcceleration = pos(a.acceleration, 8.0f);
    p.maxSpeed = a.isStopped() ? 0.0f : (std::isfinite(a.speed) && a.speed >= 0 ? a.speed : 0.0f);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    int type = std::max(0, std::min(4, a.obstacleAvoidanceType));
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_SEPARATION;
    if (type > 0) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = static_cast<unsigned char>(type > 0 ? type - 1 : 0);
    p.queryFilterType = 0;
    p.userData = const_cast<NavMeshAgent*>(&a);
    return p;
  }

  static void KeyOf(const NavMeshAgent& a, float key[6]) {
    key[0] = a.radius;
    key[1] = a.height;
    key[2] = a.acceleration;
    key[3] = a.isStopped() ? -1.0f : a.speed;
    key[4] = static_cast<float>(a.obstacleAvoidanceType);
    key[5] = 0;
  }

  vec3 ToWorld(const vec3& m) const { return m - vec3(0, bias, 0); }
  vec3 ToWorld(const float* m) const { return vec3(m[0], m[1] - bias, m[2]); }

  // The nearest mesh point (in mesh space) to a world point.
  bool Nearest(const vec3& world, float horizontal, float vertical, dtPolyRef& ref,
               vec3& out) const {
    if (!query || !Finite(world)) return false;
    vec3 p = world + vec3(0, bias, 0);
    const float ext[3] = {horizontal, vertical, horizontal};
    float nearest[3];
    ref = 0;
    if (dtStatusFailed(query->findNearestPoly(&p.x, ext, &filter, &ref, nearest)) || !ref)
      return false;
    out = vec3(nearest[0], nearest[1], nearest[2]);
    vec3 d = out - p;
    return d.x * d.x + d.z * d.z <= horizontal * horizontal;
  }

  // Adds an agent to the crowd at `at` (a point on the mesh); grows the crowd when full.
  int Add(NavMeshAgent& a, const vec3& at) {
    dtCrowdAgentParams p = ParamsFor(a);
    int idx = crowd->addAgent(&at.x, &p);
    if (idx < 0 && Grow()) idx = crowd->addAgent(&at.x, &p);
    if (idx < 0) return -1;
    byIndex[static_cast<size_t>(idx)] = &a;
    KeyOf(a, a.paramsKey_);
    return idx;
  }

  // A full crowd is rebuilt twice as large; agents keep their places and destinations.
  bool Grow() {
    std::vector<std::pair<NavMeshAgent*, vec3>> keep;
    for (size_t i = 0; i < byIndex.size(); ++i) {
      NavMeshAgent* a = byIndex[i];
      if (!a) continue;
      const dtCrowdAgent* ag = crowd->getAgent(static_cast<int>(i));
      keep.emplace_back(a, vec3(ag->npos[0], ag->npos[1], ag->npos[2]));
    }
    if (!MakeCrowd(std::max(16, capacity * 2))) return false;
    for (auto& [a, at] : keep) {
      dtCrowdAgentParams p = ParamsFor(*a);
      int idx = crowd->addAgent(&at.x, &p);
      a->crowdIndex_ = idx;
      if (idx < 0) continue;
      byIndex[static_cast<size_t>(idx)] = a;
      if (a->hasPath_ && !a->arrived_) Queue(*a, a->destination_);
    }
    return true;
  }

  void Queue(NavMeshAgent& a, const vec3& target) {
    a.requested_ = target;
    a.pending_ = true;
    if (!a.requestQueued_) {
      a.requestQueued_ = true;
      requests.emplace_back(&a);
    }
  }

  void Fail(NavMeshAgent& a) {
    a.pending_ = false;
    a.hasPath_ = false;
    a.arrived_ = false;
    a.status_ = NavMeshPathStatus::PathInvalid;
    if (a.crowdIndex_ >= 0) crowd->resetMoveTarget(a.crowdIndex_);
  }

  void Resolve(NavMeshAgent& a, float snap) {
    a.requestQueued_ = false;
    dtPolyRef target = 0;
    vec3 at;
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    if (!Nearest(a.requested_, snap, std::max(snap, a.height), target, at)) {
      Fail(a);
      return;
    }
    dtPolyRef start = ag->corridor.getFirstPoly();
    if (!start || IslandOf(start) != IslandOf(target)) {
      Fail(a);
      return;
    }
    if (!crowd->requestMoveTarget(a.crowdIndex_, target, &at.x)) {
      Fail(a);
      return;
    }
    a.destination_ = ToWorld(at);
    a.arrived_ = false;
  }

  // Distance along the corridor to the target.
  float Remaining(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = crowd->getAgent(a.crowdIndex_);
    const dtPathCorridor& c = ag->corridor;
    float pts[kMaxStraight * 3];
    int count = 0;
    dtStatus st = query->findStraightPath(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(),
                                          pts, nullptr, nullptr, &count, kMaxStraight);
    if (dtStatusFailed(st) || count == 0) return dtVdist(ag->npos, c.getTarget());
    NoteCorners(st);
    float sum = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < count; ++i) {
      sum += dtVdist(prev, &pts[i * 3]);
      prev = &pts[i * 3];
    }
    return sum;
  }

  // Remaining distance when the end is among the steering corners (cheap); -1 otherwise.
  static float CornerRemaining(const dtCrowdAgent* ag) {
    if (ag->ncorners == 0) return dtVdist(ag->npos, ag->targetPos);
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return -1;
    float sum = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
      sum += dtVdist2D(prev, &ag->cornerVerts[i * 3]);
      prev = &ag->cornerVerts[i * 3];
    }
    return sum;
  }
};

// ---------------------------------------------------------------------------------

NavSystem::NavSystem(World& world, std::string dataDir)
    : world_(world), dataDir_(std::move(dataDir)), impl_(std::make_unique<Impl>()) {}

NavSystem::~NavSystem() {
  if (g_cachedSystem == this) {
    g_cachedSystem = nullptr;
    g_cachedWorld = nullptr;
  }
  for (NavMeshAgent* a : impl_->agents) {
    if (!a) continue;
    a->system_ = nullptr;
    a->crowdIndex_ = -1;
  }
}

NavSystem* NavSystem::Current() {
  World* w = World::current();
  if (!w) return nullptr;
  if (w == g_cachedWorld && g_cachedSystem) return g_cachedSystem;
  NavSystem* s = w->GetSystem<NavSystem>();
  if (s) {
    g_cachedWorld = w;
    g_cachedSystem = s;
  }
  return s;
}

bool NavSystem::hasMesh() const {
  return impl_->nav != nullptr;
}

void NavSystem::SceneUnloading() {}

void NavSystem::SceneLoaded(const std::string&) {
  BuildNow();
}

bool NavSystem::BuildNow() {
  Impl& m = *impl_;
  nav_detail::BuildInput in;
  std::set<const Collider*> seen;
  for (GameObject* root : world_.roots()) {
    for (NavMeshStatic* mark : root->GetComponentsInChildren<NavMeshStatic>()) {
      if (!mark->isActiveAndEnabled()) continue;
      std::vector<Collider*> cols = mark->includeChildren
                                        ? mark->gameObject()->GetComponentsInChildren<Collider>()
                                        : mark->gameObject()->GetComponents<Collider>();
      for (Collider* c : cols) {
        if (!c->isActiveAndEnabled() || c->isTrigger || !seen.insert(c).second) continue;
        if (Rigidbody* rb = c->attachedRigidbody(); rb && !rb->isKinematic) continue;
        std::vector<vec3> v;
        std::vector<int> t;
        c->AppendTriangles(v, t);
        bool finite = true;
        for (const vec3& p : v) finite = finite && Finite(p);
        if (!finite || t.size() % 3 != 0) {
          spdlog::warn("navigation: geometry of \"{}\" is not finite; left out",
                       PathOf(c->gameObject()));
          continue;
        }
        int base = static_cast<int>(in.verts.size() / 3);
        for (const vec3& p : v) in.verts.insert(in.verts.end(), {p.x, p.y, p.z});
        for (int i : t) in.tris.push_back(base + i);
        in.walkable.insert(in.walkable.end(), t.size() / 3, mark->walkable ? 1 : 0);
      }
    }
  }
  uint64_t hash = nav_detail::HashInput(in, settings);
  if (m.nav && hash == m.hash) return true;  // the same level again
  // Agents leave the old mesh.
  for (NavMeshAgent* a : m.agents) {
    if (!a) continue;
    a->crowdIndex_ = -1;
    a->placeTried_ = false;
    a->pending_ = a->hasPath_ = a->requestQueued_ = a->arrived_ = false;
    a->status_ = NavMeshPathStatus::PathInvalid;
  }
  m.requests.clear();
  m.Drop();
  if (in.tris.empty()) return false;

  auto t0 = std::chrono::steady_clock::now();
  nav_detail::NavTiles tiles;
  std::string error;
  std::string path;
  if (!dataDir_.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(hash));
    path = (std::filesystem::path(dataDir_) / "navcache" / name).string();
  }
  bool fromCache = false;
  const nav_detail::CacheKey key{nav_detail::HashSettings(settings), nav_detail::HashGeometry(in)};
  nav_detail::NavTiles layout;
  if (!path.empty() && nav_detail::PlanTiles(in, settings, layout, error)) {
    std::error_code ec;
    bool exists = std::filesystem::exists(path, ec);
    if (nav_detail::LoadTiles(path, key, layout, tiles, error)) {
      m.nav = nav_detail::CreateNavMesh(tiles);
      fromCache = m.nav != nullptr;
      if (!m.nav) spdlog::warn("navigation: cache file {} is refused by Detour; rebuilding", path);
    } else if (exists) {
      spdlog::warn("navigation: {}; rebuilding", error);
    }
  }
  if (!m.nav) {
    if (!nav_detail::BuildTiles(in, settings, tiles, error)) {
      spdlog::error("navigation: mesh build failed: {}", error);
      return false;
    }
    m.nav = nav_detail::CreateNavMesh(tiles);
    if (!m.nav) {
      spdlog::error("navigation: mesh build failed: Detour refused the tiles");
      return false;
    }
    if (!path.empty() && !nav_detail::SaveTiles(path, key, tiles, error))
      spdlog::warn("navigation: could not cache the mesh: {}", error);
  }
  m.query = dtAllocNavMeshQuery();
  if (!m.query || dtStatusFailed(m.query->init(m.nav, kSearchNodes)) || !m.MakeCrowd(64)) {
    spdlog::error("navigation: out of memory setting up queries");
    m.Drop();
    return false;
  }
  m.filter.setIncludeFlags(0xffff);
  m.filter.setExcludeFlags(0);
  m.ComputeIslands();
  m.hash = hash;
  m.bias = 0.5f * settings.cellHeight;
  stats_.builds++;
  stats_.lastFromCache = fromCache;
  stats_.lastBuildSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  stats_.tiles = static_cast<int>(tiles.tiles.size());
  int polys = 0;
  const dtNavMesh* cnav = m.nav;
  for (int i = 0; i < cnav->getMaxTiles(); ++i)
    if (const dtMeshTile* t = cnav->getTile(i); t && t->header) polys += t->header->polyCount;
  stats_.polygons = polys;
  spdlog::info("navigation: mesh {} in {:.3f} s ({} tiles, {} polygons)",
               fromCache ? "loaded from cache" : "built", stats_.lastBuildSeconds, stats_.tiles,
               polys);
  for (NavMeshAgent* a : m.agents)
    if (a) TryPlace(a);
  return true;
}

// ---- agents -------------------------------------------------------------------------

void NavSystem::AddAgent(NavMeshAgent* a) {
  if (a->system_ == this) return;
  a->system_ = this;
  a->crowdIndex_ = -1;
  a->placeTried_ = false;
  impl_->agents.push_back(a);
  TryPlace(a);
}

void NavSystem::RemoveAgent(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (a->system_ != this) return;
  if (a->crowdIndex_ >= 0 && m.crowd) {
    m.crowd->removeAgent(a->crowdIndex_);
    m.byIndex[static_cast<size_t>(a->crowdIndex_)] = nullptr;
  }
  a->crowdIndex_ = -1;
  a->system_ = nullptr;
  a->pending_ = a->hasPath_ = a->requestQueued_ = a->arrived_ = false;
  a->status_ = NavMeshPathStatus::PathInvalid;
  for (auto& p : m.agents)
    if (p == a) p = nullptr;
}

void NavSystem::TryPlace(NavMeshAgent* a) {
  Impl& m = *impl_;
  if (!m.crowd || a->crowdIndex_ >= 0) return;
  vec3 feet = a->transform().position() - vec3(0, a->baseOffset, 0);
  a->placeTried_ = true;
  a->placeTriedAt_ = feet;
  dtPolyRef ref = 0;
  vec3 at;
  if (!m.Nearest(feet, snapDistance, std::max(snapDistance, a->height), ref, at)) return;
  int idx = m.Add(*a, at);
  if (idx < 0) {
    spdlog::warn("navigation: no room for agent \"{}\"", PathOf(a->gameObject()));
    return;
  }
  a->crowdIndex_ = idx;
  a->simPos_ = m.ToWorld(at);
  if (a->updatePosition) a->transform().setPosition(a->simPos_ + vec3(0, a->baseOffset, 0));
  a->written_ = a->transform().position();
}

bool NavSystem::RequestDestination(NavMeshAgent* a, const vec3& target) {
  if (!Finite(target)) {
    // Like a destination off the mesh: no path.
    spdlog::warn("navigation: destination for \"{}\" is not finite", PathOf(a->gameObject()));
    ResetPath(a);
    a->status_ = NavMeshPathStatus::PathInvalid;
    return false;
  }
  if (a->crowdIndex_ < 0) TryPlace(a);
  if (a->crowdIndex_ < 0) return false;
  impl_->Queue(*a, target);
  return true;
}

void NavSystem::ResetPath(NavMeshAgent* a) {
  a->requestQueued_ = false;
  if (a->crowdIndex_ >= 0) impl_->Fail(*a);
  a->pending_ = a->hasPath_ = a->arrived_ = false;
}

bool NavSystem::Warp(NavMeshAgent* a, const vec3& p) {
  Impl& m = *impl_;
  if (!m.crowd || !Finite(p)) return false;
  dtPolyRef ref = 0;
  vec3 at;
  if (!m.Nearest(p - vec3(0, a->baseOffset, 0), snapDistance, std::max(snapDistance, a->height),
                 ref, at))
    return false;
  if (a->crowdIndex_ >= 0) {
    m.crowd->removeAgent(a->crowdIndex_);
    m.byIndex[static_cast<size_t>(a->crowdIndex_)] = nullptr;
    a->crowdIndex_ = -1;
  }
  a->requestQueued_ = a->pending_ = a->hasPath_ = a->arrived_ = false;
  a->status_ = NavMeshPathStatus::PathInvalid;
  int idx = m.Add(*a, at);
  if (idx < 0) return false;
  a->crowdIndex_ = idx;
  a->simPos_ = m.ToWorld(at);
  a->transform().setPosition(a->simPos_ + vec3(0, a->baseOffset, 0));
  a->written_ = a->transform().position();
  return true;
}

float NavSystem::RemainingDistance(const NavMeshAgent* a) const {
  if (!impl_->crowd || a->crowdIndex_ < 0 || !a->hasPath_ || a->pending_)
    return std::numeric_limits<float>::infinity();
  if (a->arrived_) return glm::length(a->destination_ - a->simPos_);
  if (a->remainingFrame_ == world_.frame() + 1) return a->remaining_;
  a->remaining_ = impl_->Remaining(*a);
  a->remainingFrame_ = world_.frame() + 1;
  return a->remaining_;
}

vec3 NavSystem::AgentVelocity(const NavMeshAgent* a, bool desired) const {
  if (!impl_->crowd || a->crowdIndex_ < 0) return vec3(0);
  const dtCrowdAgent* ag = impl_->crowd->getAgent(a->crowdIndex_);
  const float* v = desired ? ag->dvel : ag->vel;
  return vec3(v[0], v[1], v[2]);
}

void NavSystem::BeginFrame() {
  Impl& m = *impl_;
  std::erase(m.agents, nullptr);
  stats_.requestsLastFrame = 0;
  if (!m.crowd) return;
  const float dt = world_.time().deltaTime;
  for (size_t i = 0; i < m.agents.size(); ++i) {
    NavMeshAgent* a = m.agents[i];
    if (!a) continue;
    if (a->crowdIndex_ < 0) {
      // Off the mesh: try again only once the object has been moved.
      vec3 feet = a->transform().position() - vec3(0, a->baseOffset, 0);
      if (!a->placeTried_ || glm::length(feet - a->placeTriedAt_) > 1e-3f) TryPlace(a);
      continue;
    }
    // Moved by someone else (a spawner placing it): the agent goes there.
    if (a->updatePosition && glm::length(a->transform().position() - a->written_) > 1e-3f) {
      vec3 to = a->transform().position();
      vec3 dest = a->destination_;
      bool had = a->hasPath_ || a->pending_;
      if (!Warp(a, to)) {
        // Off the mesh now: it waits there, registered, until it can be placed.
        m.crowd->removeAgent(a->crowdIndex_);
        m.byIndex[static_cast<size_t>(a->crowdIndex_)] = nullptr;
        a->crowdIndex_ = -1;
        a->placeTried_ = true;
        a->placeTriedAt_ = to - vec3(0, a->baseOffset, 0);
        a->pending_ = a->hasPath_ = a->requestQueued_ = a->arrived_ = false;
        continue;
      }
      if (had) m.Queue(*a, a->requestQueued_ ? a->requested_ : dest);
    }
    float key[6];
    Impl::KeyOf(*a, key);
    if (!std::equal(key, key + 6, a->paramsKey_)) {
      dtCrowdAgentParams p = Impl::ParamsFor(*a);
      m.crowd->updateAgentParameters(a->crowdIndex_, &p);
      std::copy(key, key + 6, a->paramsKey_);
    }
  }
  // A bounded number of destinations per frame.
  int n = 0;
  while (!m.requests.empty() && n < maxRequestsPerFrame) {
    NavMeshAgent* a = m.requests.front().get();
    m.requests.pop_front();
    if (!a || !a->requestQueued_ || a->crowdIndex_ < 0) continue;
    m.Resolve(*a, destinationSnap);
    ++n;
  }
  if (n >= maxRequestsPerFrame && m.FirstTime(Impl::kRequests) &&
      std::any_of(m.requests.begin(), m.requests.end(),
                  [](const Ref<NavMeshAgent>& r) { return r && r->requestQueued_; }))
    spdlog::info("navigation: more than {} destinations in a frame; the rest wait for later frames",
                 maxRequestsPerFrame);
  stats_.requestsLastFrame = n;
  stats_.maxRequestsInAFrame = std::max(stats_.maxRequestsInAFrame, n);

  if (dt > 0) m.crowd->update(dt, nullptr);

  for (size_t i = 0; i < m.agents.size(); ++i) {
    NavMeshAgent* a = m.agents[i];
    if (!a || a->crowdIndex_ < 0) continue;
    const dtCrowdAgent* ag = m.crowd->getAgent(a->crowdIndex_);
    if (a->pending_ && !a->requestQueued_) {
      if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        a->pending_ = false;
        if (ag->partial) {
          m.Fail(*a);
        } else {
          a->hasPath_ = true;
          a->status_ = NavMeshPathStatus::PathComplete;
        }
      } else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED ||
                 ag->targetState == DT_CROWDAGENT_TARGET_NONE) {
        m.Fail(*a);
      }
    }
    if (a->hasPath_ && !a->pending_ && !a->arrived_) {
      float rem = Impl::CornerRemaining(ag);
      if (rem >= 0 && rem <= std::max(a->stoppingDistance, kArriveDistance)) {
        a->arrived_ = true;
        stats_.arrivals++;
        m.crowd->resetMoveTarget(a->crowdIndex_);
      }
    }
    a->simPos_ = m.ToWorld(ag->npos);
    if (a->updatePosition) {
      a->transform().setPosition(a->simPos_ + vec3(0, a->baseOffset, 0));
      a->written_ = a->transform().position();
    }
    if (a->updateRotation && dt > 0) {
      float vx = ag->vel[0], vz = ag->vel[2];
      if (vx * vx + vz * vz > 0.01f) {
        vec3 f = a->transform().forward();
        float current = math::Atan2(f.x, f.z) * math::kRad2Deg;
        float target = math::Atan2(vx, vz) * math::kRad2Deg;
        float yaw = math::MoveTowardsAngle(current, target, std::max(0.0f, a->angularSpeed) * dt);
        a->transform().setRotation(math::AngleAxis(yaw, math::kUp));
      }
    }
  }
}

// ---- queries ------------------------------------------------------------------------

bool NavSystem::SamplePosition(const vec3& p, float maxDistance, NavMeshHit& hit) const {
  hit = NavMeshHit{};
  if (!impl_->query || !std::isfinite(maxDistance) || maxDistance <= 0) return false;
  dtPolyRef ref = 0;
  vec3 at;
  if (!impl_->Nearest(p, maxDistance, maxDistance, ref, at)) return false;
  at = impl_->ToWorld(at);
  float d = glm::length(at - p);
  if (d > maxDistance) return false;
  hit.position = at;
  hit.distance = d;
  hit.hit = true;
  return true;
}

bool NavSystem::CalculatePath(const vec3& from, const vec3& to, NavMeshPath& path) const {
  path = NavMeshPath{};
  const Impl& m = *impl_;
  dtPolyRef a = 0, b = 0;
  vec3 pa, pb;
  if (!m.Nearest(from, destinationSnap, destinationSnap, a, pa) ||
      !m.Nearest(to, destinationSnap, destinationSnap, b, pb))
    return false;
  std::vector<dtPolyRef> polys(kMaxPathPolys);
  int n = 0;
  dtStatus st = m.query->findPath(a, b, &pa.x, &pb.x, &m.filter, polys.data(), &n,
                                  static_cast<int>(polys.size()));
  if (dtStatusFailed(st) || n == 0) return false;
  if ((st & DT_BUFFER_TOO_SMALL) && m.FirstTime(Impl::kPathPolys))
    spdlog::warn("navigation: a path needs more than {} polygons; it ends early", kMaxPathPolys);
  if ((st & DT_OUT_OF_NODES) && m.FirstTime(Impl::kNodes))
    spdlog::warn("navigation: a path search needed more than {} nodes; it ends early",
                 kSearchNodes);
  vec3 end = pb;
  if (polys[static_cast<size_t>(n - 1)] != b)
    m.query->closestPointOnPoly(polys[static_cast<size_t>(n - 1)], &pb.x, &end.x, nullptr);
  float pts[kMaxStraight * 3];
  int count = 0;
  m.NoteCorners(m.query->findStraightPath(&pa.x, &end.x, polys.data(), n, pts, nullptr, nullptr,
                                          &count, kMaxStraight));
  for (int i = 0; i < count; ++i) path.corners.push_back(m.ToWorld(&pts[i * 3]));
  path.status = polys[static_cast<size_t>(n - 1)] == b && !(st & DT_PARTIAL_RESULT)
                    ? NavMeshPathStatus::PathComplete
                    : NavMeshPathStatus::PathPartial;
  return true;
}

bool NavMesh::SamplePosition(const vec3& position, NavMeshHit& hit, float maxDistance) {
  NavSystem* s = NavSystem::Current();
  return s && s->SamplePosition(position, maxDistance, hit);
}

bool NavMesh::CalculatePath(const vec3& from, const vec3& to, NavMeshPath& path) {
  NavSystem* s = NavSystem::Current();
  if (!s) {
    path = NavMeshPath{};
    return false;
  }
  return s->CalculatePath(from, to, path);
}

bool NavMesh::available() {
  NavSystem* s = NavSystem::Current();
  return s && s->hasMesh();
}

// ---- the agent component ---------------------------------------------------------

namespace {
NavSystem* SystemFor(Component& c) {
  World& w = c.world();
  if (World::current() == &w) return NavSystem::Current();
  return w.GetSystem<NavSystem>();
}
}  // namespace

void NavMeshAgent::OnEnable() {
  if (NavSystem* s = SystemFor(*this)) s->AddAgent(this);
}

void NavMeshAgent::OnDisable() {
  if (system_) system_->RemoveAgent(this);
}

bool NavMeshAgent::SetDestination(const vec3& target) {
  return system_ && system_->RequestDestination(this, target);
}

void NavMeshAgent::setIsStopped(bool s) {
  stopped_ = s;  // the crowd's speed follows on the next frame
}

void NavMeshAgent::ResetPath() {
  if (system_) system_->ResetPath(this);
}

bool NavMeshAgent::Warp(const vec3& position) {
  return system_ && system_->Warp(this, position);
}

float NavMeshAgent::remainingDistance() const {
  return system_ ? system_->RemainingDistance(this) : std::numeric_limits<float>::infinity();
}

bool NavMeshAgent::isOnNavMesh() const {
  if (crowdIndex_ < 0 && system_ && !placeTried_)
    system_->TryPlace(const_cast<NavMeshAgent*>(this));
  return crowdIndex_ >= 0;
}

vec3 NavMeshAgent::velocity() const {
  return system_ ? system_->AgentVelocity(this, false) : vec3(0);
}

vec3 NavMeshAgent::desiredVelocity() const {
  return system_ ? system_->AgentVelocity(this, true) : vec3(0);
}

vec3 NavMeshAgent::nextPosition() const {
  return crowdIndex_ >= 0 ? simPos_ + vec3(0, baseOffset, 0) : transform().position();
}

}  // namespace eng
