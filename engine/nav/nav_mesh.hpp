// The navigation mesh: what it is built from, how, and queries on it.
//
// It is built from the colliders of objects marked NavMeshStatic (and their children):
// solid colliders without a dynamic body. Triangles facing up (cross(b - a, c - a)
// pointing up) no steeper than agentMaxSlope are walkable when the marker says so;
// everything else only blocks. The mesh is tiled (tileSize cells a side) and cached on
// disk under <data folder>/navcache/, keyed by a hash of the geometry and the settings.
// [limit: geometry within 1e6 m of the origin; beyond it the build fails with an error]
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {

// A build outside these fails with an error (logged once per build):
// [limit: tileSize at least 16 cells]
// [limit: 16384 tiles over the level; a larger level needs a larger tileSize]
// [limit: threads 8 when left to the machine (0); a number set here is used as it is]
struct NavBuildSettings {
  float cellSize = 0.2f;    // horizontal voxel size
  float cellHeight = 0.1f;  // vertical voxel size
  float agentHeight = 2.0f;
  float agentRadius = 0.5f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;     // degrees
  int tileSize = 64;               // cells per tile side
  float regionMinSize = 4;         // cells; smaller islands are dropped
  float regionMergeSize = 20;      // cells
  float edgeMaxLength = 12;        // world units
  float edgeMaxError = 1.3f;       // cells
  float detailSampleDistance = 6;  // cells
  float detailSampleMaxError = 1;  // cell heights
  int threads = 0;                 // tile build threads; 0 = as many as the machine has (up to 8)
  bool operator==(const NavBuildSettings&) const = default;
};

// Marks static geometry for the navigation mesh build.
class NavMeshStatic : public Behaviour {
  SL_COMPONENT(NavMeshStatic)
 public:
  bool walkable = true;         // false: the geometry only blocks (walls, props)
  bool includeChildren = true;  // the children's colliders count too
  static void Reflect(Reflector<NavMeshStatic>& r) {
    r.Field("walkable", &NavMeshStatic::walkable)
        .Field("includeChildren", &NavMeshStatic::includeChildren);
  }
};

struct NavMeshHit {
  vec3 position{0};
  float distance = 0;
  bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

struct NavMeshPath {
  std::vector<vec3> corners;
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
};

// Queries on the current World's navigation mesh.
struct NavMesh {
  // The nearest point of the mesh within maxDistance of `position`.
  static bool SamplePosition(const vec3& position, NavMeshHit& hit, float maxDistance);
  // A path over the mesh; PathPartial when `to` cannot be reached (the path then ends as
  // close as it gets), PathInvalid when either end is off the mesh.
  static bool CalculatePath(const vec3& from, const vec3& to, NavMeshPath& path);
  static bool available();
};

}  // namespace eng
