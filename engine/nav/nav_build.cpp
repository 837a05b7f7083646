#include "engine/nav/nav_build.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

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
constexpr uint32_t kVersion = 2;         // bump when the build changes: it is part of the key
constexpr unsigned short kWalkFlag = 1;

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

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
  rcContext ctx(false);
  rcConfig cfg = base;
  const float tileWorld = static_cast<float>(cfg.tileSize) * cfg.cs;
  cfg.bmin[0] = worldMin[0] + static_cast<float>(tx) * tileWorld;
  cfg.bmin[2] = worldMin[2] + static_cast<float>(ty) * tileWorld;
  cfg.bmax[0] = cfg.bmin[0] + tileWorld;
  cfg.bmax[2] = cfg.bmin[2] + tileWorld;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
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
  const float walkThr = std::cos(s.agentMaxSlope / 180.0f * static_cast<float>(M_PI));
  for (int t : triList) {
    const int* idx = &in.tris[static_cast<size_t>(t) * 3];
    tris.insert(tris.end(), idx, idx + 3);
    unsigned char area = RC_NULL_AREA;
    if (in.walkable[static_cast<size_t>(t)]) {
      const float* a = &in.verts[static_cast<size_t>(idx[0]) * 3];
      const float* b = &in.verts[static_cast<size_t>(idx[1]) * 3];
      const float* c = &in.verts[static_cast<size_t>(idx[2]) * 3];
      float e0[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      float e1[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float n[3] = {e0[1] * e1[2] - e0[2] * e1[1], e0[2] * e1[0] - e0[0] * e1[2],
                    e0[0] * e1[1] - e0[1] * e1[0]};
      float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      if (len > 0 && n[1] / len >= walkThr) area = RC_WALKABLE_AREA;
    }
    areas.push_back(area);
  }
  const int nv = static_cast<int>(in.verts.size() / 3);
  if (!rcRasterizeTriangles(&ctx, in.verts.data(), nv, tris.data(), areas.data(),
                            static_cast<int>(areas.size()), *solid, cfg.walkableClimb))
    return false;
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
  if (!chf.p ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
    return false;
  if (chf->spanCount == 0) return true;  // nothing walkable here: no tile
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return false;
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
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return false;
  out.assign(data, data + size);
  dtFree(data);
  return true;
}

}  // namespace

uint64_t HashInput(const BuildInput& in, const NavBuildSettings& s) {
  Fnv f;
  f.Value(kVersion);
  const float fs[] = {s.cellSize,      s.cellHeight,           s.agentHeight,
                      s.agentRadius,   s.agentMaxClimb,        s.agentMaxSlope,
                      s.regionMinSize, s.regionMergeSize,      s.edgeMaxLength,
                      s.edgeMaxError,  s.detailSampleDistance, s.detailSampleMaxError};
  f.Bytes(fs, sizeof fs);
  f.Value(s.tileSize);
  f.Value(in.verts.size());
  f.Bytes(in.verts.data(), in.verts.size() * sizeof(float));
  f.Value(in.tris.size());
  f.Bytes(in.tris.data(), in.tris.size() * sizeof(int));
  f.Bytes(in.walkable.data(), in.walkable.size());
  return f.h;
}

bool BuildTiles(const BuildInput& in, const NavBuildSettings& s, NavTiles& out,
                std::string& error) {
  out = NavTiles{};
  const size_t nt = in.tris.size() / 3;
  if (in.verts.empty() || nt == 0) {
    error = "no geometry";
    return false;
  }
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || s.tileSize < 16 || !(s.agentHeight > 0) ||
      !(s.agentRadius >= 0) || !(s.agentMaxClimb >= 0)) {
    error = "build settings out of range";
    return false;
  }
  float bmin[3], bmax[3];
  rcCalcBounds(in.verts.data(), static_cast<int>(in.verts.size() / 3), bmin, bmax);
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(bmin[i]) || !std::isfinite(bmax[i]) || std::fabs(bmin[i]) > 1e6f ||
        std::fabs(bmax[i]) > 1e6f) {
      error = "geometry is not finite or too large";
      return false;
    }
  }
  rcConfig cfg;
  std::memset(&cfg, 0, sizeof cfg);
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = s.tileSize;
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  // Half a voxel down: surfaces at whole multiples of the cell height (most floors) land
  // mid-voxel, so the mesh sits exactly half a cell above them; the runtime takes that off.
  cfg.bmin[1] = bmin[1] - 0.5f * cfg.ch;
  cfg.bmax[1] = bmax[1];

  int gw = 0, gh = 0;
  rcCalcGridSize(bmin, bmax, cfg.cs, &gw, &gh);
  const int tw = (gw + s.tileSize - 1) / s.tileSize;
  const int th = (gh + s.tileSize - 1) / s.tileSize;
  const int tileCount = std::max(1, tw * th);
  unsigned tileBits = 0;
  while ((1u << tileBits) < static_cast<unsigned>(tileCount)) ++tileBits;
  if (tileBits > 14) {
    error = "level too large for the tile size";
    return false;
  }
  out.origin[0] = bmin[0];
  out.origin[1] = bmin[1];
  out.origin[2] = bmin[2];
  out.tileWidth = out.tileHeight = static_cast<float>(s.tileSize) * cfg.cs;
  out.maxTiles = 1 << tileBits;
  out.maxPolys = 1 << (22 - tileBits);

  // Bin triangles by the tiles their footprint (plus the border) touches.
  const float tileWorld = static_cast<float>(s.tileSize) * cfg.cs;
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  std::vector<std::vector<int>> bins(static_cast<size_t>(tileCount));
  for (size_t t = 0; t < nt; ++t) {
    float mn[2] = {1e30f, 1e30f}, mx[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 3; ++k) {
      const float* v = &in.verts[static_cast<size_t>(in.tris[t * 3 + k]) * 3];
      mn[0] = std::min(mn[0], v[0]);
      mx[0] = std::max(mx[0], v[0]);
      mn[1] = std::min(mn[1], v[2]);
      mx[1] = std::max(mx[1], v[2]);
    }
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
  std::vector<char> ok(static_cast<size_t>(tileCount), 1);
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i = next++; i < tileCount; i = next++) {
      const auto& list = bins[static_cast<size_t>(i)];
      if (list.empty()) continue;
      if (!BuildTile(in, list, cfg, i % tw, i / tw, bmin, s, built[static_cast<size_t>(i)]))
        ok[static_cast<size_t>(i)] = 0;
    }
  };
  int threads =
      s.threads > 0
          ? s.threads
          : static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
  threads = std::max(1, std::min(threads, tileCount));
  std::vector<std::thread> pool;
  for (int i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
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
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    std::memcpy(data, tile.data(), tile.size());
    if (dtStatusFailed(
            nav->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      dtFreeNavMesh(nav);
      return nullptr;
    }
  }
  return nav;
}

namespace {
struct FileHeader {
  uint32_t magic, version;
  uint64_t hash;
  float origin[3];
  float tileWidth, tileHeight;
  int32_t maxTiles, maxPolys, tileCount;
};
}  // namespace

bool SaveTiles(const std::string& path, uint64_t hash, const NavTiles& t, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = "cannot write " + tmp;
      return false;
    }
    FileHeader h{
        kMagic,       kVersion,   hash,       {t.origin[0], t.origin[1], t.origin[2]}, t.tileWidth,
        t.tileHeight, t.maxTiles, t.maxPolys, static_cast<int32_t>(t.tiles.size())};
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (const auto& tile : t.tiles) {
      uint32_t n = static_cast<uint32_t>(tile.size());
      f.write(reinterpret_cast<const char*>(&n), sizeof n);
      f.write(reinterpret_cast<const char*>(tile.data()), static_cast<std::streamsize>(n));
    }
    uint64_t check = hash ^ 0x9e3779b97f4a7c15ull;  // a file cut short misses this
    f.write(reinterpret_cast<const char*>(&check), sizeof check);
    if (!f) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  // Readers see the old file or the whole new one.
  fs::rename(tmp, path, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

bool LoadTiles(const std::string& path, uint64_t hash, NavTiles& t, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "no cache file";
    return false;
  }
  FileHeader h{};
  if (!f.read(reinterpret_cast<char*>(&h), sizeof h) || h.magic != kMagic ||
      h.version != kVersion || h.hash != hash || h.tileCount < 0 || h.tileCount > (1 << 14) ||
      h.maxTiles <= 0 || h.maxPolys <= 0) {
    error = "cache file " + path + " is damaged or for other geometry";
    return false;
  }
  NavTiles out;
  std::copy(h.origin, h.origin + 3, out.origin);
  out.tileWidth = h.tileWidth;
  out.tileHeight = h.tileHeight;
  out.maxTiles = h.maxTiles;
  out.maxPolys = h.maxPolys;
  for (int i = 0; i < h.tileCount; ++i) {
    uint32_t n = 0;
    if (!f.read(reinterpret_cast<char*>(&n), sizeof n) || n == 0 || n > (64u << 20)) {
      error = "cache file " + path + " is damaged";
      return false;
    }
    std::vector<uint8_t> tile(n);
    if (!f.read(reinterpret_cast<char*>(tile.data()), static_cast<std::streamsize>(n))) {
      error = "cache file " + path + " is damaged";
      return false;
    }
    out.tiles.push_back(std::move(tile));
  }
  uint64_t check = 0;
  if (!f.read(reinterpret_cast<char*>(&check), sizeof check) ||
      check != (hash ^ 0x9e3779b97f4a7c15ull)) {
    error = "cache file " + path + " is damaged";
    return false;
  }
  t = std::move(out);
  return true;
}

}  // namespace eng::nav_detail
