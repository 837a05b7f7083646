// Triangle meshes on the CPU side: the built-in primitives and meshes loaded from the
// content folder (OBJ, glTF 2). The renderer uploads each mesh once and keeps it by id.
//
// Meshes are in the game's space (+X right, +Y up, +Z forward); loaded files, which are
// right-handed, are mirrored on X with their winding reversed, so they look as authored.
// Texture coordinates have their origin at the bottom left of the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/skin.hpp"

namespace eng::render {

struct Mesh {
  std::string name;
  std::vector<vec3> positions;
  std::vector<vec3> normals;
  std::vector<vec2> uvs;
  std::vector<uint32_t> indices;  // triangles
  // Skinned meshes only (else empty): four joint indices (whole numbers, as floats for the
  // GPU) and weights summing to 1 per vertex, positions in the skin's bind pose.
  std::vector<vec4> joints;
  std::vector<vec4> weights;
  std::shared_ptr<const Skin> skin;
  vec3 boundsMin{0, 0, 0}, boundsMax{0, 0, 0};
  uint64_t id = 0;  // unique per mesh built in this process

  void RecalculateBounds();
  void RecalculateNormals();
  size_t triangleCount() const { return indices.size() / 3; }
};
using MeshPtr = std::shared_ptr<const Mesh>;

enum class PrimitiveType { Box, Sphere, Capsule, Cylinder, Plane, Quad };

// Box 1x1x1; sphere diameter 1; capsule and cylinder diameter 1, height 2 (along Y);
// plane 10x10 facing up; quad 1x1 in the XY plane facing -Z (seen by a camera behind it).
MeshPtr Primitive(PrimitiveType type);
// "Box", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"; false for anything else.
bool PrimitiveByName(const std::string& name, PrimitiveType& out);

// Parses OBJ text (v, vt, vn, f with polygons); errors name the line.
bool ParseObj(const std::string& text, const std::string& name, Mesh& out, std::string& error);
// [limit: 256 MiB per file read, 16M elements per accessor, 4M vertices per mesh, 100,000
// node instances] glTF files past these are refused, so no file can ask for unbounded memory
// or time.
inline constexpr uintmax_t kMaxGltfFileBytes = 256ull << 20;
inline constexpr size_t kMaxGltfElements = size_t(1) << 24;
inline constexpr size_t kMaxGltfVertices = size_t(1) << 22;
inline constexpr int kMaxGltfNodeVisits = 100000;

// Reads a .gltf or .glb file; every triangle primitive of the default scene, node transforms
// applied, merged into one mesh. With a skin, skinned primitives stay in their bind pose
// (their node's transform is not applied, as glTF says), the mesh gets its joints, weights
// and skin, and the file's animations become the skin's clips. A joint index past the skin,
// more than 64 joints or a second skin refuse the file. Every index, offset, stride and count is
// checked against the buffer it points into; files it names (buffers, pictures) must resolve inside
// contentRoot (data: URIs are fine). Errors name the file.
// [limit: nodes nested 64 deep; deeper ones are left out, not logged]
bool LoadGltf(const std::string& path, const std::string& contentRoot, Mesh& out,
              std::string& error);

// A mesh by name: a primitive name, or a path relative to the content folder (.obj, .gltf,
// .glb). Loaded meshes are cached by path. Missing or refused files give a small box
// placeholder and one log line.
MeshPtr FindMesh(const std::string& nameOrPath);
// The same, but a missing or refused file gives null and why (the cached answer is shared).
MeshPtr FindMesh(const std::string& nameOrPath, std::string* error);
void SetMeshContentRoot(const std::string& contentDir);
void ClearMeshCache();

// Hands out ids for meshes built in code.
uint64_t NextMeshId();

}  // namespace eng::render
