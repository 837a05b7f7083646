// Tiled Recast builds and the on-disk cache of their tiles (internal to engine/nav).
#pragma once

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
  std::vector<std::vector<uint8_t>> tiles;  // Detour tile data
};

uint64_t HashInput(const BuildInput& in, const NavBuildSettings& s);
bool BuildTiles(const BuildInput& in, const NavBuildSettings& s, NavTiles& out, std::string& error);
// A navigation mesh holding copies of the tiles; null on failure.
dtNavMesh* CreateNavMesh(const NavTiles& tiles);
bool SaveTiles(const std::string& path, uint64_t hash, const NavTiles& tiles, std::string& error);
// False (with `error`) when the file is missing, for another hash, or damaged.
// [limit: 64 MiB a cached tile; a larger one reads as damaged, and the mesh is rebuilt]
bool LoadTiles(const std::string& path, uint64_t hash, NavTiles& tiles, std::string& error);

}  // namespace eng::nav_detail
