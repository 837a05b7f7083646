// The navigation service of one World, on Recast and Detour.
//
// SceneLoaded builds the mesh from the scene's NavMeshStatic geometry (or loads it from
// the cache when the geometry and settings hash matches; a corrupt cache file is replaced).
// BuildNow does the same on demand. Agents are stepped in BeginFrame, with the frame's
// scaled time: before starts, fixed steps and updates, so a destination set in Update is
// taken up next frame and the bodies on agents see the new positions in that frame's
// physics steps. Each frame resolves at most maxRequestsPerFrame destinations (nearest
// polygon and reachability) and DetourCrowd spends a bounded number of search iterations,
// so many agents asking at once spread over frames instead of making a spike.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_agent.hpp"
#include "engine/nav/nav_mesh.hpp"

namespace eng {

struct NavStats {
  uint64_t builds = 0;
  bool lastFromCache = false;
  double lastBuildSeconds = 0;
  int tiles = 0;
  int polygons = 0;
  uint64_t arrivals = 0;
  int requestsLastFrame = 0;
  int maxRequestsInAFrame = 0;
};

class NavSystem : public System {
 public:
  NavSystem(World& world, std::string dataDir);
  ~NavSystem() override;
  const char* name() const override { return "navigation"; }
  void BeginFrame() override;
  void SceneLoaded(const std::string& scene) override;
  void SceneUnloading() override;

  static NavSystem* Current();

  NavBuildSettings settings;
  float snapDistance = 1.0f;     // how far an agent may be placed from the mesh
  float destinationSnap = 2.0f;  // how far a destination may be from the mesh
  // [limit: destinations resolved per frame; the rest wait, logged (info) once per World]
  int maxRequestsPerFrame = 8;

  // Builds (or loads) the mesh from the current scene's marked geometry; false when
  // there is none.
  bool BuildNow();
  bool hasMesh() const;
  const NavStats& stats() const { return stats_; }

  // [limit: points within 1e6 m of the origin; farther ones find nothing]
  bool SamplePosition(const vec3& p, float maxDistance, NavMeshHit& hit) const;
  // A path that needs more polygons, search nodes or corners than these is cut short
  // (PathPartial, or its last corners missing):
  // [limit: 2048 polygons and 2048 search nodes a path, logged once per World]
  // [limit: 256 corners a path, logged once per World]
  bool CalculatePath(const vec3& from, const vec3& to, NavMeshPath& path) const;

  // Used by the agents.
  void AddAgent(NavMeshAgent* a);
  void RemoveAgent(NavMeshAgent* a);
  bool RequestDestination(NavMeshAgent* a, const vec3& target);
  void ResetPath(NavMeshAgent* a);
  bool Warp(NavMeshAgent* a, const vec3& p);
  float RemainingDistance(const NavMeshAgent* a) const;
  vec3 AgentVelocity(const NavMeshAgent* a, bool desired) const;
  void TryPlace(NavMeshAgent* a);
  struct Impl;

 private:
  World& world_;
  std::string dataDir_;
  std::unique_ptr<Impl> impl_;
  NavStats stats_;
};

}  // namespace eng
