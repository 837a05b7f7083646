/*
 * Checks the geometry and pictures handed to the renderer: built-in primitives, parsed OBJ text,
 * and glTF, OBJ and PNG files looked up in the content folder. ExpectOutward is the geometry check
 * shared by primitives and loaded meshes. ContentDir points the shared mesh and texture roots at a
 * scratch folder for the length of a test, so it has to be created before files are written or
 * looked up.
 */
#include "engine/render/mesh.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/texture.hpp"
#include "tests/support/test_support.hpp"

namespace eng::render {
namespace {

namespace fs = std::filesystem;

// Each triangle's winding agrees with its vertex normals, and on closed convex shapes the
// normals point away from the centre: what the renderer's back-face culling relies on.
void ExpectOutward(const Mesh& m, bool closed) {
  vec3 c = (m.boundsMin + m.boundsMax) * 0.5f;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]],
         d = m.positions[m.indices[i + 2]];
    vec3 face = glm::cross(b - a, d - a);
    if (glm::length(face) < 1e-9f) continue;  // the pole rows of a sphere
    vec3 n = m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
    ASSERT_GT(glm::dot(face, n), 0) << m.name << " triangle " << i / 3;
    // An open sheet passes through its own centre, so this product would be 0 for the plane and
    // the quad. Only closed shapes can be tested this way.
    if (closed) {
      ASSERT_GT(glm::dot(face, (a + b + d) / 3.0f - c), 0) << m.name << " triangle " << i / 3;
    }
  }
}

TEST(Primitives, SizesAndFacing) {
  struct Case {
    PrimitiveType type;
    vec3 min, max;
    bool closed;
  };
  const Case cases[] = {
      {PrimitiveType::Box, vec3(-0.5f), vec3(0.5f), true},
      {PrimitiveType::Sphere, vec3(-0.5f), vec3(0.5f), true},
      {PrimitiveType::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
      {PrimitiveType::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
      {PrimitiveType::Plane, {-5, 0, -5}, {5, 0, 5}, false},
      {PrimitiveType::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
  };
  for (const auto& c : cases) {
    MeshPtr m = Primitive(c.type);
    SCOPED_TRACE(m->name);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(m->boundsMin[k], c.min[k], 1e-4);
      EXPECT_NEAR(m->boundsMax[k], c.max[k], 1e-4);
    }
    ExpectOutward(*m, c.closed);
  }
  EXPECT_EQ(Primitive(PrimitiveType::Plane)->normals[0], vec3(0, 1, 0));
  EXPECT_EQ(Primitive(PrimitiveType::Quad)->normals[0],
            vec3(0, 0, -1));  // towards a camera behind it
  EXPECT_NE(Primitive(PrimitiveType::Box)->id, Primitive(PrimitiveType::Sphere)->id);
}

TEST(Obj, PolygonsIndicesAndTheMirrorIntoOurSpace) {
  Mesh m;
  std::string error;
  ASSERT_TRUE(
      ParseObj(R"(# a unit square in the XY plane, facing +Z in the file's right-handed space
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 1
f 1/1/1 2/2/1 3/3/1 -1/-1/-1
)",
               "square.obj", m, error))
      << error;
  // The four-cornered face is split into two triangles. Its last corner, -1/-1/-1, counts back
  // from the end of each list and so names position 0 1 0, texture coordinate 0 1 and the single
  // normal.
  EXPECT_EQ(m.triangleCount(), 2u);
  EXPECT_EQ(m.boundsMin, vec3(-1, 0, 0));  // X mirrored
  EXPECT_EQ(m.normals[0], vec3(0, 0, 1));
  // Mirroring X also reverses the winding: the corners (0,0), (-1,0), (-1,1) taken in file order
  // face -Z while the normal stays +Z. This passes only if the loader swaps the corner order as
  // well.
  ExpectOutward(m, false);

  const std::pair<const char*, const char*> bad[] = {
      {"v 0 0\n", "a.obj:1: expected three numbers"},
      {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", "a.obj:3: face index out of range"},
      {"v 0 0 0\nf 1 1\n", "a.obj:2: a face needs three corners"},
      {"# nothing\n", "a.obj:1: no faces"},
  };
  for (auto [text, expected] : bad) {
    EXPECT_FALSE(ParseObj(text, "a.obj", m, error));
    EXPECT_EQ(error.substr(0, std::string(expected).size()), expected);
  }
}

// Redirects both content roots to a scratch folder. root is built from scratch.path(), so scratch
// has to stay declared first. The destructor body runs before the members go, which puts the
// default roots back while scratch still exists.
struct ContentDir {
  test::ScratchDir scratch;
  fs::path root = scratch.path();
  ContentDir() {
    fs::create_directories(root / "models");
    SetMeshContentRoot(root.string());
    SetTextureContentRoot(root.string());
  }
  ~ContentDir() {
    SetMeshContentRoot("content");
    SetTextureContentRoot("content");
  }
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // lookup reads it. It creates no folders: the parent of rel must exist.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
};

TEST(LoadedMeshes, GltfAndObjFromTheContentFolderWithPlaceholders) {
  ContentDir dir;
  // One triangle, its three positions (36 bytes of floats) in a data URI.
  dir.Write("models/tri.gltf", R"({"asset": {"version": "2.0"}, "scene": 0,
    "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0, "translation": [0, 2, 0]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]})");
  dir.Write("models/box.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  MeshPtr tri = FindMesh("models/tri.gltf");
  EXPECT_EQ(tri->triangleCount(), 1u);
  // The accessor spans 0 to 1 in both x and y. The node's translation lifts y to 2 to 3, and the
  // mirror turns x into -1 to 0.
  EXPECT_EQ(tri->boundsMin, vec3(-1, 2, 0));  // node transform applied, then mirrored
  EXPECT_EQ(tri->boundsMax, vec3(0, 3, 0));
  ExpectOutward(*tri, false);
  EXPECT_EQ(FindMesh("models/box.obj")->triangleCount(), 1u);
  EXPECT_EQ(FindMesh("models/box.obj"), FindMesh("models/box.obj"));  // loaded once

  MeshPtr box = Primitive(PrimitiveType::Box);
  // A missing file and a path that climbs out of the content folder both give the shared Box mesh,
  // the same object and not a copy.
  EXPECT_EQ(FindMesh("models/missing.obj"), box);
  EXPECT_EQ(FindMesh("../outside.obj"), box);
  EXPECT_EQ(FindMesh("Sphere"), Primitive(PrimitiveType::Sphere));
}

TEST(Pictures, LoadedByPathWithPlaceholdersForMissingOnes) {
  ContentDir dir;
  TexturePtr missing = FindTexture("ui/nothing");
  EXPECT_TRUE(missing->placeholder);
  EXPECT_EQ(missing->width, 8);
  EXPECT_EQ(missing, FindTexture("ui/nothing"));  // reported and made once
  // Absolute paths and paths that climb above the root get a placeholder as well.
  EXPECT_TRUE(FindTexture("/etc/passwd")->placeholder);
  EXPECT_TRUE(FindTexture("../x.png")->placeholder);
  // A real PNG: one red pixel.
  const unsigned char png[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
      0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
      0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  std::ofstream(dir.root / "red.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png), sizeof png);
  TexturePtr red = FindTexture("red");  // the extension may be left out
  ASSERT_FALSE(red->placeholder);
  EXPECT_EQ(red->width, 1);
  EXPECT_EQ(red->rgba, (std::vector<uint8_t>{255, 0, 0, 255}));
}

}  // namespace
}  // namespace eng::render
