// Tiled Recast builds and the on-disk cache of their tiles (internal to engine/nav).
//
// Cache file (native byte order; it never leaves the device):
//   header  u32 magic "SLNV", u32 format version, u64 settings hash, u64 geometry hash,
//           u64 payload length, u64 FNV-1a of the payload
//   payload f32 origin[3], f32 tileWidth, f32 tileHeight, i32 maxTiles, i32 maxPolys,
//           i32 tilesX, i32 tilesY, u32 tileCount, then per tile u32 size and its Detour data
// Anything that does not match what this build would produce is refused and rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.hpp"

class dtNavMesh;

namespace eng::nav_detail {

struct BuildInput {
  std::vector<float> verts;       // x, y, z per vertex
  std::vector<int> tris;          // three indices per triangle
  std::vector<uint8_t> walkable;  // per triangle: 1 may be walked on, 0 only blocks
};

struct NavTiles {
  float origin[3] = {0, 0, 0};
  float tileWidth = 0, tileHeight = 0;
  int maxTiles = 0, maxPolys = 0;
  int tilesX = 0, tilesY = 0;               // the grid the tiles sit in
  std::vector<std::vector<uint8_t>> tiles;  // Detour tile data
};

struct CacheKey {
  uint64_t settings = 0;
  uint64_t geometry = 0;
};

inline constexpr size_t kCacheHeaderBytes = 40;
// [limit: 256 MiB] a cache file larger than this is not read.
inline constexpr uint64_t kMaxCacheBytes = 256ull << 20;

uint64_t Fnv1a(const void* data, size_t size);
uint64_t HashSettings(const NavBuildSettings& s);
uint64_t HashGeometry(const BuildInput& in);
// Both hashes and the builder's version: the cache file's name.
uint64_t HashInput(const BuildInput& in, const NavBuildSettings& s);

// The grid a build of `in` would use (no tiles): what a cache file must agree with.
bool PlanTiles(const BuildInput& in, const NavBuildSettings& s, NavTiles& layout,
               std::string& error);
bool BuildTiles(const BuildInput& in, const NavBuildSettings& s, NavTiles& out, std::string& error);
// A navigation mesh holding copies of the tiles; null on failure.
dtNavMesh* CreateNavMesh(const NavTiles& tiles);
// Written to a temporary file in the same folder, flushed, then renamed over `path`.
bool SaveTiles(const std::string& path, const CacheKey& key, const NavTiles& tiles,
               std::string& error);
// False (with `error`) when the file is missing, for another key or layout, or damaged in any
// way; every count and size is checked before anything reaches Detour.
// [limit: 64 MiB a cached tile; a larger one reads as damaged, and the mesh is rebuilt]
bool LoadTiles(const std::string& path, const CacheKey& key, const NavTiles& layout,
               NavTiles& tiles, std::string& error);

}  // namespace eng::nav_detail
