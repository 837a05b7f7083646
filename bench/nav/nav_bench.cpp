// Navigation costs, measured in one run:
//  - mesh build time for a 40 m and a 200 m level, cold and from the cache;
//  - crowd update cost per agent for 8, 16, 32 and 64 agents through the engine (a whole
//    frame of a world whose only work is the agents: the level's physics is taken out after
//    the build) against raw DetourCrowd stepping the
//    same mesh with the same agent settings (goal: engine/raw 1.2 or less).
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/nav/nav_build.hpp"
#include "engine/nav/nav_system.hpp"
#include "engine/physics/physics_system.hpp"

namespace {

namespace fs = std::filesystem;
using eng::vec3;

// Blocked boxes carry the NavMeshStatic mark too: Collect skips any object without one, so a wall
// has to be marked to reach the build, where it counts as an obstacle. `size` is the full extent
// and `pos` the centre.
void Solid(eng::World& w, vec3 pos, vec3 size, bool walkable) {
  eng::GameObject* go = w.CreateObject("solid");
  go->transform().setPosition(pos);
  go->AddComponent<eng::BoxCollider>()->size = size;
  go->AddComponent<eng::NavMeshStatic>()->walkable = walkable;
}

// A square yard `size` metres across: floor, boundary walls, a ramp up to a platform and
// a grid of pillars and wall pieces (one every 10 m).
void Level(eng::World& w, float size) {
  float h = size / 2;
  // A 1 m thick floor centred at -0.5 puts its top at y = 0, the height the starts and targets
  // use. The z walls are 2 m longer than the floor so that they close the corners.
  Solid(w, {0, -0.5f, 0}, {size, 1, size}, true);
  Solid(w, {0, 1, h + 0.5f}, {size + 2, 2, 1}, false);
  Solid(w, {0, 1, -h - 0.5f}, {size + 2, 2, 1}, false);
  Solid(w, {h + 0.5f, 1, 0}, {1, 2, size}, false);
  Solid(w, {-h - 0.5f, 1, 0}, {1, 2, size}, false);
  int i = 0;
  // For 40 m, h is 20 and x and z take -10, 0 and 10, which gives 9 pieces; for 200 m they run
  // from -90 to 90, which gives 361. Every third piece is a 4 m wall instead of a pillar.
  for (float x = -h + 10; x < h - 5; x += 10)
    for (float z = -h + 10; z < h - 5; z += 10, ++i)
      Solid(w, {x, 1, z}, i % 3 == 0 ? vec3(4, 2, 0.6f) : vec3(1, 2, 1), false);
  // The 6 m ramp tilted by 15 degrees rises about 1.55 m, so its upper end lies at about 1.52 m,
  // just short of the edge of the 1.5 m platform. Moving or tilting either one alone can cut the
  // platform off from the floor.
  eng::GameObject* ramp = w.CreateObject("ramp");
  ramp->transform().SetPositionAndRotation({-h + 6, 0.65f, -h + 4}, eng::math::Euler(0, 0, 15));
  ramp->AddComponent<eng::BoxCollider>()->size = {6, 0.2f, 3};
  ramp->AddComponent<eng::NavMeshStatic>();
  Solid(w, {-h + 12, 0.75f, -h + 4}, {6, 1.5f, 6}, true);
}

// Holds a world with the level in it but no mesh yet: the caller either runs BuildNow or collects
// the triangles itself. `nav` points into `world`, which owns the system, so it must not outlive
// the stage.
struct Stage {
  std::unique_ptr<eng::World> world;
  eng::NavSystem* nav = nullptr;
  Stage(float size, const std::string& dataDir) {
    world = std::make_unique<eng::World>();
    world->AddSystem(std::make_unique<eng::PhysicsSystem>(*world));
    nav = world->AddSystem(std::make_unique<eng::NavSystem>(*world, dataDir));
    Level(*world, size);
  }
};

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The same triangles the engine feeds its build.
eng::nav_detail::BuildInput Collect(eng::World& w) {
  eng::nav_detail::BuildInput in;
  for (eng::GameObject* root : w.roots()) {
    auto* mark = root->GetComponent<eng::NavMeshStatic>();
    auto* c = root->GetComponent<eng::Collider>();
    if (!mark || !c) continue;
    std::vector<vec3> v;
    std::vector<int> t;
    c->AppendTriangles(v, t);
    // Vertices are stored as flat floats, three each, and every collider numbers its own from 0.
    // After 24 floats the base is 8, so the next collider's index 2 becomes 10.
    int base = static_cast<int>(in.verts.size() / 3);
    for (const vec3& p : v) in.verts.insert(in.verts.end(), {p.x, p.y, p.z});
    for (int i : t) in.tris.push_back(base + i);
    // One flag per triangle, not per index: 36 indices add 12 flags.
    in.walkable.insert(in.walkable.end(), t.size() / 3, mark->walkable ? 1 : 0);
  }
  return in;
}

// Rows of four, 1.2 m apart, which leaves 0.4 m between agents of radius 0.4. Agent 5 starts at
// (-13.8, 0, -12.3).
vec3 StartOf(int i) {
  return {-15.0f + static_cast<float>(i % 4) * 1.2f, 0, -14.0f + static_cast<float>(i / 4) * 1.7f};
}
// The start mirrored through the centre, so the paths cross in the middle of the level and the
// agents have to avoid each other.
vec3 TargetOf(int i) {
  return {15.0f - static_cast<float>(i % 4) * 1.2f, 0, 14.0f - static_cast<float>(i / 4) * 1.7f};
}

// 5 simulated seconds. At the raw agents' top speed of 3.5 m/s that is 17.5 m, less than the
// shortest trip (22.8 m), so they are still under way when the clock stops.
constexpr int kFrames = 300;
constexpr float kDt = 1.0f / 60.0f;

double EngineCrowd(int n) {
  Stage s(40, "");
  s.nav->BuildNow();
  // The level's colliders would step in every frame's fixed steps: not crowd work.
  s.world->RemoveSystem(s.world->GetSystem<eng::PhysicsSystem>());
  for (int i = 0; i < n; ++i) {
    eng::GameObject* go = s.world->CreateObject("agent");
    go->transform().setPosition(StartOf(i));
    auto* a = go->AddComponent<eng::NavMeshAgent>();
    a->radius = 0.4f;
    a->SetDestination(TargetOf(i));
  }
  s.world->Frame(kDt);  // starts
  // The clock starts after the mesh build, the agents' creation and their first frame, so only the
  // steady frames count.
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) s.world->Frame(kDt);
  return Seconds(t0);
}

// Takes its triangles from the same level but drives Detour directly; the stage's world is never
// stepped. Agent settings changed here or in EngineCrowd must be kept in step, or the ratio
// compares different work.
double RawCrowd(int n) {
  Stage s(40, "");
  eng::nav_detail::NavTiles tiles;
  std::string error;
  eng::NavBuildSettings settings;
  eng::nav_detail::BuildTiles(Collect(*s.world), settings, tiles, error);
  dtNavMesh* nav = eng::nav_detail::CreateNavMesh(tiles);
  dtNavMeshQuery* q = dtAllocNavMeshQuery();
  q->init(nav, 2048);
  dtCrowd* crowd = dtAllocCrowd();
  // Room for 64 agents, the largest count main asks for; addAgent returns -1 once the crowd is
  // full, so a larger count needs a larger number here.
  crowd->init(64, 2.0f, nav);
  // Starts from the parameters in slot 0 and stores the changed copy in slot 3, the slot the
  // agents choose through obstacleAvoidanceType.
  dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
  p.velBias = 0.5f;
  p.adaptiveDivs = 7;
  p.adaptiveRings = 3;
  p.adaptiveDepth = 3;
  crowd->setObstacleAvoidanceParams(3, &p);
  dtQueryFilter filter;
  const float ext[3] = {2, 2, 2};
  for (int i = 0; i < n; ++i) {
    dtCrowdAgentParams ap{};
    ap.radius = 0.4f;
    ap.height = 2;
    ap.maxAcceleration = 8;
    ap.maxSpeed = 3.5f;
    // With a radius of 0.4 these come to 4.8 m for neighbours and walls and 12 m for path
    // shortcuts.
    ap.collisionQueryRange = ap.radius * 12;
    ap.pathOptimizationRange = ap.radius * 30;
    ap.separationWeight = 2;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                     DT_CROWD_SEPARATION | DT_CROWD_OBSTACLE_AVOIDANCE;
    ap.obstacleAvoidanceType = 3;
    vec3 start = StartOf(i) + vec3(0, 0.05f, 0), target = TargetOf(i) + vec3(0, 0.05f, 0);
    dtPolyRef ref = 0;
    float at[3];
    // `ref` and `at` serve twice: the snapped start must go to addAgent before the second query
    // overwrites them with the target.
    q->findNearestPoly(&start.x, ext, &filter, &ref, at);
    int idx = crowd->addAgent(at, &ap);
    q->findNearestPoly(&target.x, ext, &filter, &ref, at);
    crowd->requestMoveTarget(idx, ref, at);
  }
  auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) crowd->update(kDt, nullptr);
  double t = Seconds(t0);
  // The crowd and the query both point to the mesh, so it is freed last.
  dtFreeCrowd(crowd);
  dtFreeNavMeshQuery(q);
  dtFreeNavMesh(nav);
  return t;
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / ("strikeline_nav_bench_" + std::to_string(::getpid()));
  // Leftovers of an earlier process with the same id would turn the cold build into a cached one.
  fs::remove_all(dir);
  std::printf("navigation mesh builds (tiles of %d cells at %.2f m)\n",
              eng::NavBuildSettings{}.tileSize, eng::NavBuildSettings{}.cellSize);
  for (float size : {40.0f, 200.0f}) {
    double cold = 0, cached = 0;
    int tiles = 0, polys = 0;
    bool fromCache = false;
    {
      // This stage is gone before the next one opens the same folder, so the second build can find
      // only what the first left on disk.
      Stage s(size, dir.string());
      s.nav->BuildNow();
      cold = s.nav->stats().lastBuildSeconds;
      tiles = s.nav->stats().tiles;
      polys = s.nav->stats().polygons;
    }
    {
      Stage s(size, dir.string());
      s.nav->BuildNow();
      cached = s.nav->stats().lastBuildSeconds;
      fromCache = s.nav->stats().lastFromCache;
    }
    std::printf("  %3.0f m level: %4d tiles %6d polygons   cold %7.1f ms   cached %6.2f ms%s\n",
                size, tiles, polys, cold * 1e3, cached * 1e3, fromCache ? "" : "  (cache missed!)");
  }
  fs::remove_all(dir);

  std::printf("crowd update per agent (%d frames at 60 Hz, 40 m level, best of 5)\n", kFrames);
  bool ok = true;
  for (int n : {8, 16, 32, 64}) {
    // The smallest of five runs is kept, since other load on the machine can only add time.
    double raw = 1e30, engine = 1e30;
    for (int r = 0; r < 5; ++r) {
      raw = std::min(raw, RawCrowd(n));
      engine = std::min(engine, EngineCrowd(n));
    }
    double ratio = engine / raw;
    ok = ok && ratio <= 1.2;
    // Seconds for the whole run become microseconds per agent and frame: 0.0096 s with 32 agents
    // is 0.0096 / 300 / 32 * 1e6 = 1 us.
    std::printf("  %2d agents: raw %6.2f us   engine %6.2f us   engine/raw time %.2f%s\n", n,
                raw / kFrames / n * 1e6, engine / kFrames / n * 1e6, ratio,
                ratio <= 1.2 ? "" : "  (over 1.2)");
  }
  // A missed goal is only printed; the exit code stays 0.
  std::printf("  goal (within 1.2x of raw): %s\n", ok ? "met" : "NOT met");
  return 0;
}
