/*
 * Builds tiled navigation meshes from triangles with Recast and Detour and keeps them in a cache
 * file. MakePlan checks the input and settles the grid; PlanTiles returns just that layout, while
 * BuildTiles goes on to sort triangles into tiles, build these on several threads and collect the
 * results in grid order. CreateNavMesh loads the tile data into a Detour mesh. SaveTiles writes it
 * under a key of two hashes, and LoadTiles takes it back only if the key, checksum, planned layout
 * and indices inside each tile agree.
 */
#include "engine/nav/nav_build.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace eng::nav_detail {

namespace {

constexpr uint32_t kMagic = 0x564e4c53;  // "SLNV"
// LoadTiles refuses a file with another number before it looks at the key.
constexpr uint32_t kVersion = 3;  // bump when the build or the file changes: it is part of the key
// Set on walkable polygons, while others keep 0. Detour's stock query filter passes a polygon only
// if one of its flags is among those asked for, so a query must include this bit.
constexpr unsigned short kWalkFlag = 1;

// A running hash that can be fed in pieces: each byte is xored in and the state multiplied, so the
// order of calls counts. Another start value or factor would change the keys and fail the checksum
// of files already written.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  // Hashes the value's raw bytes, so T must be a type without padding, whose bytes are not
  // defined.
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// Frees a Recast object on whichever return path BuildTile takes. Copying is off because two
// owners would free the same pointer. p is null if the allocation failed, so test it before using
// * or ->.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p;
  explicit Owned(T* x) : p(x) {}
  ~Owned() {
    if (p) Free(p);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T& operator*() { return *p; }
  T* operator->() { return p; }
};

// One tile's Recast pipeline: rasterize, filter, regions, contours, polygons, detail,
// Detour tile data.
bool BuildTile(const BuildInput& in, const std::vector<int>& triList, const rcConfig& base, int tx,
               int ty, const float* worldMin, const NavBuildSettings& s,
               std::vector<uint8_t>& out) {
  // Each tile has its own context, so the threads share none; `false` turns logging and timers
  // off. A return of true with `out` still empty means the tile has no surface, and false means a
  // Recast or Detour step failed.
  rcContext ctx(false);
  rcConfig cfg = base;
  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
  // With 64 cells of 0.25 a tile is 16 units wide, so tile 2 starts 32 units from the world's
  // minimum. The height range stays that of the base config, the same for all tiles.
  cfg.bmin[0] = worldMin[0] + static_cast<float>(tx) * tileWorld;
  cfg.bmin[2] = worldMin[2] + static_cast<float>(ty) * tileWorld;
  cfg.bmax[0] = cfg.bmin[0] + tileWorld;
  cfg.bmax[2] = cfg.bmin[2] + tileWorld;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  // The box grows by the border on each side so that filtering and erosion see the geometry past
  // the edge. Without it each tile edge would look like a ledge or a wall, and neighbours would
  // not meet.
  cfg.bmin[0] -= border;
  cfg.bmin[2] -= border;
  cfg.bmax[0] += border;
  cfg.bmax[2] += border;

  Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
  if (!solid.p ||
      !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(triList.size() * 3);
  areas.reserve(triList.size());
  // The least upward part a unit normal may have: 45 degrees gives about 0.707.
  const float walkThr = std::cos(s.agentMaxSlope / 180.0f * static_cast<float>(M_PI));
  for (int t : triList) {
    const int* idx = &in.tris[static_cast<size_t>(t) * 3];
    tris.insert(tris.end(), idx, idx + 3);
    // Triangles that are too steep or marked as not walkable are still rasterized with the null
    // area, because they must block the space they fill.
    unsigned char area = RC_NULL_AREA;
    if (in.walkable[static_cast<size_t>(t)]) {
      const float* a = &in.verts[static_cast<size_t>(idx[0]) * 3];
      const float* b = &in.verts[static_cast<size_t>(idx[1]) * 3];
      const float* c = &in.verts[static_cast<size_t>(idx[2]) * 3];
      float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      // Cross product of the two edges, so winding matters: (0,0,0), (0,0,1), (1,0,0) has n[1] = 1
      // and faces up. The reverse order faces down and is not walkable.
      float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                    e0[0] * e1[1] - e0[1] * e1[0]};
      float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // The length test keeps a triangle without area from dividing by zero.
      if (len > 0 && n[1] / len >= walkThr) area = RC_WALKABLE_AREA;
    }
    areas.push_back(area);
  }
  const int nv = static_cast<int>(in.verts.size() / 3);
  if (!rcRasterizeTriangles(&ctx, in.verts.data(), nv, tris.data(), areas.data(),
                            static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
    return false;
  // Order matters: this pass makes low obstacles within the climb height walkable, and the next
  // two take walkability away again at ledges and under low ceilings.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf.p ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return false;
  if (chf->spanCount == 0) return true;  // nothing walkable here: no tile
  // Takes the agent's radius off the edges of the surface, so the agent can later be handled as a
  // point.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
  // rcBuildRegions grows its regions from this distance field, so it has to come first.
  if (!rcBuildDistanceField(&ctx, *chf)) return false;
  if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return false;
  Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
  if (!cset.p || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    return false;
  if (cset->nconts == 0) return true;
  Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
  if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return false;
  Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh.p || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
    return false;
  if (pmesh->npolys == 0) return true;
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params;
  // Fields not set below stay zero, among them the off-mesh connection count, which TileIsSound
  // requires to be 0.
  std::memset(&params, 0, sizeof params);
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  // World units here, unlike the voxel counts of the same sizes in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  // addTile finds the tile's place in the grid, and with it the neighbours to link, from these two
  // numbers.
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  // rcBuildContours has taken the border off these bounds, so they are the tile's own box and not
  // the widened one in cfg.
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return false;
  // Copied so that the result is a plain vector; the original came from Detour's allocator and
  // goes back through dtFree.
  out.assign(data, data + size);
  dtFree(data);
  return true;
}

}  // namespace

uint64_t Fnv1a(const void* data, size_t size) {
  Fnv f;
  f.Bytes(data, size);
  return f.h;
}

// A setting that changes the result must be hashed here, or a cache file made with its old value
// would still match. `threads` is left out because it only spreads the work. The floats go in as
// raw bits through an array, which has no padding.
uint64_t HashSettings(const NavBuildSettings& s) {
  Fnv f;
  const float fs[] = {s.cellSize,      s.cellHeight,           s.agentHeight,
                      s.agentRadius,   s.agentMaxClimb,        s.agentMaxSlope,
                      s.regionMinSize, s.regionMergeSize,      s.edgeMaxLength,
                      s.edgeMaxError,  s.detailSampleDistance, s.detailSampleMaxError};
  f.Bytes(fs, sizeof fs);
  f.Value(s.tileSize);
  return f.h;
}

// The counts go in ahead of the vertices and indices, so the same bytes split differently between
// the two arrays give another hash. Order counts as well: the same triangles listed in another
// order make a new key.
uint64_t HashGeometry(const BuildInput& in) {
  Fnv f;
  f.Value(in.verts.size());
  f.Bytes(in.verts.data(), in.verts.size() * sizeof(float));
  f.Value(in.tris.size());
  f.Bytes(in.tris.data(), in.tris.size() * sizeof(int));
  f.Bytes(in.walkable.data(), in.walkable.size());
  return f.h;
}

uint64_t HashInput(const BuildInput& in, const NavBuildSettings& s) {
  Fnv f;
  f.Value(kVersion);
  f.Value(HashSettings(s));
  f.Value(HashGeometry(in));
  return f.h;
}

namespace {

// bmin and bmax bound the whole level. tw and th can be 0 for geometry less than half a cell wide,
// while tileCount is at least 1.
struct Plan {
  rcConfig cfg;
  float bmin[3], bmax[3];
  int tw = 0, th = 0, tileCount = 0;
};

// Clears `out` first, then fills in its layout but no tiles, so a refused input leaves it empty.
bool MakePlan(const BuildInput& in, const NavBuildSettings& s, Plan& plan, NavTiles& out,
              std::string& error) {
  out = NavTiles{};
  const size_t nt = in.tris.size() / 3;
  if (in.verts.empty() || nt == 0) {
    error = "no geometry";
    return false;
  }
  // Written as negated comparisons so that NaN is refused too: NaN > 0 is false.
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || s.tileSize < 16 || !(s.agentHeight > 0) ||
      !(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0)) {
    error = "build settings out of range";
    return false;
  }
  float* bmin = plan.bmin;
  float* bmax = plan.bmax;
  rcCalcBounds(in.verts.data(), static_cast<int>(in.verts.size() / 3), bmin, bmax);
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(bmin[i]) || !std::isfinite(bmax[i]) || std::fabs(bmin[i]) > 1e6f ||
        std::fabs(bmax[i]) > 1e6f) {
      error = "geometry is not finite or too large";
      return false;
    }
  }
  rcConfig& cfg = plan.cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Height and radius round up and climb rounds down, so the voxel agent is not smaller or more
  // able than the real one. With 0.3 cells a height of 2.0 becomes 7 and a climb of 0.5 becomes 1;
  // with 0.2 cells a radius of 0.5 becomes 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // The settings are side lengths in cells and Recast wants areas, so 8 becomes 64 cells.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tileSize;
  // The border must cover the erosion radius, with a few cells to spare. A radius of 3 gives 6, so
  // a tile of 64 cells is rasterized on a grid of 76.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  // Recast takes 0 as no height sampling; its nonzero distances are in world units.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  // Half a voxel down: surfaces at whole multiples of the cell height (most floors) land
  // mid-voxel, so the mesh sits exactly half a cell above them; the runtime takes that off.
  cfg.bmin[1] = bmin[1] - 0.5f * cfg.ch;
  cfg.bmax[1] = bmax[1];

  int gw = 0, gh = 0;
  rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
  // Rounds up: 100 cells in tiles of 64 need (100 + 63) / 64 = 2.
  const int tw = (gw + s.tileSize - 1) / s.tileSize;
  const int th = (gh + s.tileSize - 1) / s.tileSize;
  const int tileCount = std::max(1, tw * th);
  // Finds the fewest bits that can number the tiles: 5 tiles need 3 bits, which makes maxTiles 8.
  // Tile and polygon numbers share 22 bits of Detour's 32-bit reference, the other 10 being its
  // salt, so maxPolys is then 1 << 19. At the limit of 14 bits, 256 polygons are left for each
  // tile.
  unsigned tileBits = 0;
  while ((1u << tileBits) < static_cast<unsigned>(tileCount)) ++tileBits;
  if (tileBits > 14) {
    error = "level too large for the tile size";
    return false;
  }
  plan.tw = tw;
  plan.th = th;
  plan.tileCount = tileCount;
  out.origin[0] = bmin[0];
  out.origin[1] = bmin[1];
  out.origin[2] = bmin[2];
  out.tileWidth = out.tileHeight = static_cast<float>(s.tileSize) * cfg.cs;
  out.maxTiles = 1 << tileBits;
  out.maxPolys = 1 << (22 - tileBits);
  out.tilesX = std::max(1, tw);
  out.tilesY = std::max(1, th);
  return true;
}

}  // namespace

// Goes through the same MakePlan as BuildTiles, so the two agree on the grid and a cached file can
// be compared with it without a build.
bool PlanTiles(const BuildInput& in, const NavBuildSettings& s, NavTiles& layout,
               std::string& error) {
  Plan plan;
  return MakePlan(in, s, plan, layout, error);
}

// On false, `out` may already hold the layout and some tiles, so use it only after true.
bool BuildTiles(const BuildInput& in, const NavBuildSettings& s, NavTiles& out,
                std::string& error) {
  Plan plan;
  if (!MakePlan(in, s, plan, out, error)) return false;
  const size_t nt = in.tris.size() / 3;
  const rcConfig& cfg = plan.cfg;
  const float* bmin = plan.bmin;
  const int tw = plan.tw, th = plan.th, tileCount = plan.tileCount;

  // Bin triangles by the tiles their footprint (plus the border) touches.
  const float tileWorld = static_cast<float>(s.tileSize) * cfg.cs;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  std::vector<std::vector<int>> bins(static_cast<size_t>(tileCount));
  for (size_t t = 0; t < nt; ++t) {
    // Index 1 holds z, since the grid lies in the ground plane. The start values lie far outside
    // the 1e6 limit set in MakePlan.
    float mn[2] = {1e30f, 1e30f}, mx[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* v = &in.verts[static_cast<size_t>(in.tris[t * 3 + k]) * 3];
      mn[0] = std::min(mn[0], v[0]);
      mx[0] = std::max(mx[0], v[0]);
      mn[1] = std::min(mn[1], v[2]);
      mx[1] = std::max(mx[1], v[2]);
    }
    // With tiles of 16 and a border of 1, a triangle from 14 to 15.5 also goes to tile 1, as (15.5
    // + 1) / 16 is above 1. If tw or th is 0 the upper bound is -1 and nothing is binned, so the
    // build ends with "no walkable surface".
    int x0 = std::max(0, static_cast<int>(std::floor((mn[0] - border - bmin[0]) / tileWorld)));
    int x1 = std::min(tw - 1, static_cast<int>(std::floor((mx[0] + border - bmin[0]) / tileWorld)));
    int y0 = std::max(0, static_cast<int>(std::floor((mn[1] - border - bmin[2]) / tileWorld)));
    int y1 = std::min(th - 1, static_cast<int>(std::floor((mx[1] + border - bmin[2]) / tileWorld)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        bins[static_cast<size_t>(y * tw + x)].push_back(static_cast<int>(t));
  }

  // Tiles are independent: build them on several threads, keep them in grid order.
  std::vector<std::vector<uint8_t>> built(static_cast<size_t>(tileCount));
  // char and not bool: vector<bool> packs several flags into one byte, and threads writing
  // neighbouring flags would race.
  std::vector<char> ok(static_cast<size_t>(tileCount), 1);
  std::atomic<int> next{0};
  // The atomic counter gives each tile index to one thread. A thread writes only that tile's slots
  // in `built` and `ok` and just reads the rest, so no lock is needed.
  auto work = [&] {
    for (int i = next++; i < tileCount; i = next++) {
      const auto& list = bins[static_cast<size_t>(i)];
      if (list.empty()) continue;
      if (!BuildTile(in, list, cfg, i % tw, i / tw, bmin, s, built[static_cast<size_t>(i)]))
        ok[static_cast<size_t>(i)] = 0;
    }
  };
  // Without a setting the hardware decides, up to 8 threads; hardware_concurrency may return 0,
  // hence the max with 1.
  int threads =
      s.threads > 0
          ? s.threads
          : static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  threads = std::max(1, std::min(threads, tileCount));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too.
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  // Runs after the joins, in grid order, so the tile order and the error reported do not depend on
  // which thread finished first. Tiles without a surface are left out.
  for (int i = 0; i < tileCount; ++i) {
    if (!ok[static_cast<size_t>(i)]) {
      error = "tile " + std::to_string(i % tw) + "," + std::to_string(i / tw) + " failed to build";
      return false;
    }
    if (!built[static_cast<size_t>(i)].empty())
      out.tiles.push_back(std::move(built[static_cast<size_t>(i)]));
  }
  if (out.tiles.empty()) {
    error = "no walkable surface";
    return false;
  }
  return true;
}

// Returns null on failure; otherwise the caller owns the mesh and frees it with dtFreeNavMesh.
dtNavMesh* CreateNavMesh(const NavTiles& t) {
  dtNavMesh* nav = dtAllocNavMesh();
  if (!nav) return nullptr;
  dtNavMeshParams p;
  std::memset(&p, 0, sizeof p);
  std::copy(t.origin, t.origin + 3, p.orig);
  p.tileWidth = t.tileWidth;
  p.tileHeight = t.tileHeight;
  p.maxTiles = t.maxTiles;
  p.maxPolys = t.maxPolys;
  if (dtStatusFailed(nav->init(&p))) {
    dtFreeNavMesh(nav);
    return nullptr;
  }
  for (const auto& tile : t.tiles) {
    // DT_TILE_FREE_DATA makes the mesh free this block with dtFree, so it must come from dtAlloc.
    // Detour also writes its links into it, and the copy keeps the data in `t` unchanged.
    auto* data = static_cast<unsigned char*>(dtAlloc(tile.size(), DT_ALLOC_PERM));
    if (!data) {
      dtFreeNavMesh(nav);
      return nullptr;
    }
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(
            nav->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      // A failed addTile has not taken over the block, so it is freed here; tiles added earlier go
      // with the mesh.
      dtFree(data);
      dtFreeNavMesh(nav);
      return nullptr;
    }
  }
  return nav;
}

namespace {

// Appends plain values to a byte buffer.
struct Writer {
  std::vector<uint8_t> bytes;
  template <class T>
  void Put(const T& v) {
    // Byte by byte: GCC 12 at -O3 misreads a small range insert or resize as an overflow.
    uint8_t raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    for (uint8_t b : raw) bytes.push_back(b);
  }
  // Writes the contents without a length, so the caller puts the size first. Without this overload
  // the template would copy the vector object itself.
  void Put(const std::vector<uint8_t>& v) { bytes.insert(bytes.end(), v.begin(), v.end()); }
};

// Reads plain values; every read checks what is left first.
struct Reader {
  // A read that does not fit returns false and leaves the position and the value as they were.
  const uint8_t* p;
  size_t left;
  template <class T>
  bool Get(T& v) {
    if (left < sizeof v) return false;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    left -= sizeof v;
    return true;
  }
  bool Get(std::vector<uint8_t>& v, size_t n) {
    if (left < n) return false;
    v.assign(p, p + n);
    p += n;
    left -= n;
    return true;
  }
};

// Compares bits, so NaN equals itself and 0 differs from -0. A layout planned again from the same
// input should match to the last bit.
bool SameFloat(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool FiniteAll(const float* v, int64_t n) {
  for (int64_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Rounds up to a multiple of 4, as Detour pads each part of a tile: 5 becomes 8 and 8 stays 8.
int64_t Align4(int64_t n) {
  return (n + 3) & ~int64_t(3);
}

// Checks one tile as Detour will read it: the header's counts against the data's size, and
// every index inside the tile against what it indexes. Only what passes reaches addTile.
bool TileIsSound(const std::vector<uint8_t>& data, const NavTiles& layout, std::string& why) {
  if (data.size() < sizeof(dtMeshHeader) || data.size() > (64u << 20)) {
    why = "tile size";
    return false;
  }
  dtMeshHeader h;
  std::memcpy(&h, data.data(), sizeof h);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION) {
    why = "tile magic or version";
    return false;
  }
  if (h.x < 0 || h.x >= layout.tilesX || h.y < 0 || h.y >= layout.tilesY || h.layer != 0) {
    why = "tile position";
    return false;
  }
  // Bounds the counts before they are multiplied below, so the size sum cannot go negative or
  // overflow 64 bits.
  const int counts[] = {h.polyCount,       h.vertCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  for (int c : counts) {
    if (c < 0 || c > (1 << 22)) {
      why = "tile counts";
      return false;
    }
  }
  // Nothing we build has off-mesh links; every polygon has its detail mesh.
  if (h.polyCount == 0 || h.polyCount > layout.maxPolys || h.vertCount < 3 ||
      h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount ||
      h.maxLinkCount == 0) {
    why = "tile counts";
    return false;
  }
  // The parts in Detour's order, each padded to 4 bytes. A vertex is three floats, so 12 bytes,
  // and a detail triangle is 4 bytes.
  const int64_t size = Align4(sizeof(dtMeshHeader)) + Align4(int64_t(12) * h.vertCount) +
                       Align4(int64_t(sizeof(dtPoly)) * h.polyCount) +
                       Align4(int64_t(sizeof(dtLink)) * h.maxLinkCount) +
                       Align4(int64_t(sizeof(dtPolyDetail)) * h.detailMeshCount) +
                       Align4(int64_t(12) * h.detailVertCount) +
                       Align4(int64_t(4) * h.detailTriCount) +
                       Align4(int64_t(sizeof(dtBVNode)) * h.bvNodeCount);
  // An exact match is what lets `take` below copy each part without a length check of its own.
  if (size != static_cast<int64_t>(data.size())) {
    why = "tile size does not match its counts";
    return false;
  }
  if (!FiniteAll(h.bmin, 3) || !FiniteAll(h.bmax, 3) || !std::isfinite(h.bvQuantFactor) ||
      !std::isfinite(h.walkableClimb) || !std::isfinite(h.walkableHeight) ||
      !std::isfinite(h.walkableRadius)) {
    why = "tile bounds";
    return false;
  }
  // Aligned copies of the parts that hold indices, in Detour's order.
  const uint8_t* at = data.data() + Align4(sizeof(dtMeshHeader));
  // Copies one part and moves `at` past it with its padding, so the calls must follow the order of
  // the data, with skipped parts stepped over by hand.
  auto take = [&at]<class T>(std::vector<T>& v, int64_t count, int64_t itemBytes) {
    v.resize(static_cast<size_t>(count * itemBytes) / sizeof(T));
    if (!v.empty()) std::memcpy(v.data(), at, v.size() * sizeof(T));
    at += Align4(count * itemBytes);
  };
  std::vector<float> verts, detailVerts;
  std::vector<dtPoly> polys;
  std::vector<dtPolyDetail> details;
  std::vector<uint8_t> detailTris;
  std::vector<dtBVNode> nodes;
  take(verts, h.vertCount, 12);
  take(polys, h.polyCount, sizeof(dtPoly));
  at += Align4(int64_t(sizeof(dtLink)) * h.maxLinkCount);  // rebuilt by addTile
  take(details, h.detailMeshCount, sizeof(dtPolyDetail));
  take(detailVerts, h.detailVertCount, 12);
  take(detailTris, h.detailTriCount, 4);
  take(nodes, h.bvNodeCount, sizeof(dtBVNode));

  if (!FiniteAll(verts.data(), static_cast<int64_t>(verts.size())) ||
      !FiniteAll(detailVerts.data(), static_cast<int64_t>(detailVerts.size()))) {
    why = "tile vertices";
    return false;
  }
  // Detour gives each edge a link, and each portal edge two more for its neighbours.
  int64_t linksNeeded = 0;
  for (const dtPoly& p : polys) {
    if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 ||
        p.vertCount > DT_VERTS_PER_POLYGON) {
      why = "polygon type or size";
      return false;
    }
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) {
        why = "polygon vertex index";
        return false;
      }
      // Without the portal bit, 0 means no neighbour and n means polygon n - 1, so a value equal
      // to polyCount is still valid. A triangle with one portal edge needs 3 + 1 + 1 = 5 links.
      const unsigned short nei = p.neis[j];
      if (nei & DT_EXT_LINK) {
        linksNeeded += 3;
      } else {
        if (nei > h.polyCount) {
          why = "polygon neighbour index";
          return false;
        }
        linksNeeded += 1;
      }
    }
  }
  if (linksNeeded > h.maxLinkCount) {
    why = "too few links";
    return false;
  }
  for (size_t i = 0; i < details.size(); ++i) {
    const dtPolyDetail& d = details[i];
    // Added in 64 bits, because a large base in 32 bits could wrap round and pass.
    if (int64_t(d.vertBase) + d.vertCount > h.detailVertCount ||
        int64_t(d.triBase) + d.triCount > h.detailTriCount) {
      why = "detail mesh range";
      return false;
    }
    // Low indices mean the polygon's own corners and the rest its extra detail vertices: a quad
    // with 2 extra ones allows 0 to 5.
    const int corners = polys[i].vertCount + d.vertCount;
    for (unsigned k = 0; k < d.triCount; ++k) {
      // Four bytes each: three corner indices and a byte of edge flags, which indexes nothing.
      const uint8_t* t = &detailTris[(size_t(d.triBase) + k) * 4];
      if (t[0] >= corners || t[1] >= corners || t[2] >= corners) {
        why = "detail triangle index";
        return false;
      }
    }
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    // A leaf holds a polygon index; an inner node holds minus the number of nodes to skip. The
    // skip may end just past the last node but no further: with 7 nodes, node 4 may hold -3 but
    // not -4.
    const int idx = nodes[i].i;
    const bool ok =
        idx >= 0 ? idx < h.polyCount : int64_t(-int64_t(idx)) <= int64_t(nodes.size() - i);
    if (!ok) {
      why = "bounding volume node";
      return false;
    }
  }
  return true;
}

}  // namespace

bool SaveTiles(const std::string& path, const CacheKey& key, const NavTiles& t,
               std::string& error) {
  namespace fs = std::filesystem;
  // Built before the header, which needs its length and hash.
  Writer payload;
  payload.Put(t.origin);
  payload.Put(t.tileWidth);
  payload.Put(t.tileHeight);
  payload.Put(static_cast<int32_t>(t.maxTiles));
  payload.Put(static_cast<int32_t>(t.maxPolys));
  payload.Put(static_cast<int32_t>(t.tilesX));
  payload.Put(static_cast<int32_t>(t.tilesY));
  payload.Put(static_cast<uint32_t>(t.tiles.size()));
  for (const auto& tile : t.tiles) {
    payload.Put(static_cast<uint32_t>(tile.size()));
    payload.Put(tile);
  }
  // Order and widths here must match the reads in LoadTiles; a change to either needs a new
  // kVersion.
  Writer file;
  file.Put(kMagic);
  file.Put(kVersion);
  file.Put(key.settings);
  file.Put(key.geometry);
  file.Put(static_cast<uint64_t>(payload.bytes.size()));
  file.Put(Fnv1a(payload.bytes.data(), payload.bytes.size()));
  file.Put(payload.bytes);

  std::error_code ec;
  // The error code is not looked at: if the folder is missing after this, the fopen below fails
  // and reports it.
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Same folder, so the rename cannot cross file systems; the pid keeps two games apart.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + tmp;
    return false;
  }
  bool ok = std::fwrite(file.bytes.data(), 1, file.bytes.size(), f) == file.bytes.size();
  // Each call stands before `&& ok`, so it runs even after an earlier failure and the file still
  // gets closed. The fsync puts the data on disk before the rename gives it the final name.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    fs::remove(tmp, ec);
    error = "cannot write " + tmp;
    return false;
  }
  // Readers see the old file or the whole new one.
  fs::rename(tmp, path, ec);
  if (ec) {
    // The message is taken before remove, which overwrites ec.
    error = "cannot replace " + path + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// `t` is assigned only at the very end, so a refused file leaves it as it was. A missing file and
// one for other input have messages of their own; the other failures count as damage.
bool LoadTiles(const std::string& path, const CacheKey& key, const NavTiles& layout, NavTiles& t,
               std::string& error) {
  namespace fs = std::filesystem;
  auto damaged = [&](const std::string& why) {
    error = "cache file " + path + " is damaged (" + why + ")";
    return false;
  };
  std::error_code ec;
  const uintmax_t length = fs::file_size(path, ec);
  if (ec) {
    error = "no cache file";
    return false;
  }
  // Both limits come before the buffer is allocated, so its size does not depend on the file
  // alone.
  if (length < kCacheHeaderBytes) return damaged("too short");
  if (length > kMaxCacheBytes) return damaged("too large");
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  {
    std::ifstream f(path, std::ios::binary);
    if (!f || !f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(length)))
      return damaged("unreadable");
  }
  Reader head{bytes.data(), kCacheHeaderBytes};
  uint32_t magic = 0, version = 0;
  uint64_t settings = 0, geometry = 0, payloadLength = 0, payloadHash = 0;
  head.Get(magic);
  head.Get(version);
  head.Get(settings);
  head.Get(geometry);
  head.Get(payloadLength);
  head.Get(payloadHash);
  if (magic != kMagic || version != kVersion) return damaged("not a cache file of this version");
  if (settings != key.settings || geometry != key.geometry) {
    error = "cache file " + path + " is for other geometry or settings";
    return false;
  }
  // Must hold before the hash below, which reads payloadLength bytes from the buffer.
  if (payloadLength != length - kCacheHeaderBytes) return damaged("length");
  const uint8_t* payload = bytes.data() + kCacheHeaderBytes;
  if (Fnv1a(payload, payloadLength) != payloadHash) return damaged("checksum");

  Reader r{payload, static_cast<size_t>(payloadLength)};
  NavTiles out;
  int32_t maxTiles = 0, maxPolys = 0, tilesX = 0, tilesY = 0;
  uint32_t count = 0;
  if (!r.Get(out.origin) || !r.Get(out.tileWidth) || !r.Get(out.tileHeight) || !r.Get(maxTiles) ||
      !r.Get(maxPolys) || !r.Get(tilesX) || !r.Get(tilesY) || !r.Get(count))
    return damaged("short payload");
  out.maxTiles = maxTiles;
  out.maxPolys = maxPolys;
  out.tilesX = tilesX;
  out.tilesY = tilesY;
  // Compared with the grid planned from the present input, because TileIsSound measures tile
  // positions and polygon counts against `layout`.
  bool sameLayout = out.maxTiles == layout.maxTiles && out.maxPolys == layout.maxPolys &&
                    out.tilesX == layout.tilesX && out.tilesY == layout.tilesY &&
                    SameFloat(out.tileWidth, layout.tileWidth) &&
                    SameFloat(out.tileHeight, layout.tileHeight);
  for (int i = 0; i < 3; ++i) sameLayout = sameLayout && SameFloat(out.origin[i], layout.origin[i]);
  if (!sameLayout) return damaged("grid");
  if (count == 0 || int64_t(count) > int64_t(layout.tilesX) * layout.tilesY ||
      count > static_cast<uint32_t>(layout.maxTiles))
    return damaged("tile count");
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = 0;
    std::vector<uint8_t> tile;
    // n comes from the file; Get compares it with the bytes left before it allocates.
    if (!r.Get(n) || !r.Get(tile, n)) return damaged("tile " + std::to_string(i) + " cut short");
    std::string why;
    if (!TileIsSound(tile, layout, why)) return damaged("tile " + std::to_string(i) + ": " + why);
    out.tiles.push_back(std::move(tile));
  }
  if (r.left != 0) return damaged("bytes after the last tile");
  t = std::move(out);
  return true;
}

}  // namespace eng::nav_detail
