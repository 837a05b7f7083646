/*
 * Supplies meshes by name: six primitives built in code, or OBJ and glTF files read from the
 * content folder. FindMesh tries the primitive names first, then the cache, then picks a loader by
 * file extension. Primitives are put together in a Builder, and OBJ text goes through ParseObj,
 * which merges equal corners and mirrors the result into the game's space. A file that yields no
 * triangles is cached as a box with its error beside it, so the failure is remembered until the
 * cache is cleared.
 */
#include "engine/render/mesh.hpp"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"

namespace eng::render {

namespace {

constexpr float kPi = 3.14159265358979f;

std::atomic<uint64_t> g_nextId{1};
std::string g_contentRoot = "content";
std::map<std::string, MeshPtr> g_cache;
std::map<std::string, std::string> g_errors;  // why a cached placeholder stands in
// Guards the root and both maps. FindMesh holds it through the whole load, so two threads asking
// for one file load it once; it is not recursive, so nothing run under it may take it again.
std::mutex g_cacheMutex;

// Builds triangles whose winding follows their normals, so no primitive can get it wrong.
struct Builder {
  Mesh m;
  uint32_t Vertex(vec3 p, vec3 n, vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(glm::normalize(n));
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    // The cross product gives the side the corner order faces; if it opposes the summed normals,
    // two corners swap. In MakePlane's first triangle the edges (10,0,0) and (10,0,10) give
    // (0,-100,0) against normals pointing up, so b and c change places.
    vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    vec3 n = m.normals[a] + m.normals[b] + m.normals[c];
    if (glm::dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {  // a b c d around the edge
    Tri(a, b, c);
    Tri(a, c, d);
  }
  MeshPtr Done(const char* name) {
    m.name = name;
    m.id = NextMeshId();
    m.RecalculateBounds();
    return std::make_shared<const Mesh>(std::move(m));
  }
};

// Four vertices for each face, 24 in all, because a corner needs a different normal on each of its
// three faces.
MeshPtr MakeBox() {
  Builder b;
  const vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const vec3& n : normals) {
    vec3 u = std::fabs(n.y) > 0.5f ? vec3(1, 0, 0) : vec3(0, 1, 0);
    vec3 v = glm::cross(n, u);
    vec3 c = n * 0.5f;
    uint32_t i0 = b.Vertex(c - u * 0.5f - v * 0.5f, n, {0, 0});
    uint32_t i1 = b.Vertex(c + u * 0.5f - v * 0.5f, n, {1, 0});
    uint32_t i2 = b.Vertex(c + u * 0.5f + v * 0.5f, n, {1, 1});
    uint32_t i3 = b.Vertex(c - u * 0.5f + v * 0.5f, n, {0, 1});
    b.Quad(i0, i1, i2, i3);
  }
  return b.Done("Box");
}

// A sphere-like surface of revolution around Y: rings from the bottom to the top.
void Revolve(Builder& b, const std::vector<std::pair<vec2, vec2>>& profile, int segments) {
  // profile: (radius, y) and the (radial, y) normal of each ring.
  uint32_t base = static_cast<uint32_t>(b.m.positions.size());
  int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    // The last column repeats the first position with u = 1; without it the final strip would run
    // from 23/24 back to 0 and squeeze the picture in reverse.
    for (int s = 0; s <= segments; ++s) {
      float a = 2 * kPi * s / segments;
      vec3 dir(std::cos(a), 0, std::sin(a));
      auto [ry, nrm] = profile[r];
      vec3 p = dir * ry.x + vec3(0, ry.y, 0);
      vec3 n = dir * nrm.x + vec3(0, nrm.y, 0);
      // Vertex normalizes, and a zero vector would turn into NaN.
      if (glm::length(n) < 1e-6f) n = vec3(0, nrm.y >= 0 ? 1 : -1, 0);
      b.Vertex(p, n, {float(s) / segments, float(r) / (rings - 1)});
    }
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      // a sits on the lower ring and c straight above it. With 24 segments a ring holds 25
      // vertices, so ring 2, column 3 gives a = base + 53 and c = base + 78.
      uint32_t a = base + r * (segments + 1) + s, c = a + segments + 1;
      // A ring of zero radius is a single point, so one triangle fills the gap. The threshold is
      // needed because the cosine at a pole is not exactly 0 in floats.
      if (profile[r].first.x < 1e-6f)
        b.Tri(a, c + 1, c);
      else if (profile[r + 1].first.x < 1e-6f)
        b.Tri(a, a + 1, c);
      else
        b.Quad(a, a + 1, c + 1, c);
    }
  }
}

MeshPtr MakeSphere() {
  Builder b;
  std::vector<std::pair<vec2, vec2>> prof;
  const int rings = 16;
  for (int i = 0; i <= rings; ++i) {
    float t = -kPi / 2 + kPi * i / rings;
    vec2 n(std::cos(t), std::sin(t));
    prof.push_back({n * 0.5f, n});
  }
  Revolve(b, prof, 24);
  return b.Done("Sphere");
}

MeshPtr MakeCapsule() {
  Builder b;
  std::vector<std::pair<vec2, vec2>> prof;
  const int half = 8;
  for (int i = 0; i <= half; ++i) {  // bottom cap
    float t = -kPi / 2 + (kPi / 2) * i / half;
    vec2 n(std::cos(t), std::sin(t));
    prof.push_back({vec2(n.x * 0.5f, n.y * 0.5f - 0.5f), n});
  }
  // This cap starts at radius 0.5, y 0.5 and the bottom one ended at radius 0.5, y -0.5, so
  // Revolve's strip between these two rings becomes the straight wall.
  for (int i = 0; i <= half; ++i) {  // top cap
    float t = (kPi / 2) * i / half;
    vec2 n(std::cos(t), std::sin(t));
    prof.push_back({vec2(n.x * 0.5f, n.y * 0.5f + 0.5f), n});
  }
  Revolve(b, prof, 24);
  return b.Done("Capsule");
}

MeshPtr MakeCylinder() {
  Builder b;
  Revolve(b, {{{0.5f, -1}, {1, 0}}, {{0.5f, 1}, {1, 0}}}, 24);
  // The caps get their own rim vertices, since the side's rim normals point outward and these
  // point up or down.
  for (float y : {-1.0f, 1.0f}) {
    vec3 n(0, y, 0);
    uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.m.positions.size());
    for (int s = 0; s <= 24; ++s) {
      float a = 2 * kPi * s / 24;
      b.Vertex({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
               {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < 24; ++s) b.Tri(centre, first + s, first + s + 1);
  }
  return b.Done("Cylinder");
}

MeshPtr MakePlane() {
  Builder b;
  vec3 n(0, 1, 0);
  uint32_t a = b.Vertex({-5, 0, -5}, n, {0, 0}), c = b.Vertex({5, 0, -5}, n, {1, 0});
  uint32_t d = b.Vertex({5, 0, 5}, n, {1, 1}), e = b.Vertex({-5, 0, 5}, n, {0, 1});
  b.Quad(a, c, d, e);
  return b.Done("Plane");
}

MeshPtr MakeQuad() {
  Builder b;
  vec3 n(0, 0, -1);
  uint32_t a = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0}), c = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
  uint32_t d = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1}), e = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
  b.Quad(a, c, d, e);
  return b.Done("Quad");
}

// Right-handed files to the game's space.
void MirrorX(Mesh& m) {
  for (auto& p : m.positions) p.x = -p.x;
  for (auto& n : m.normals) n.x = -n.x;
  // Negating x turns the triangles inside out, and swapping two corners turns them back.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    std::swap(m.indices[i + 1], m.indices[i + 2]);
}

}  // namespace

uint64_t NextMeshId() {
  return g_nextId++;
}

void Mesh::RecalculateBounds() {
  if (positions.empty()) {
    boundsMin = boundsMax = vec3(0);
    return;
  }
  boundsMin = boundsMax = positions[0];
  for (const vec3& p : positions) {
    boundsMin = glm::min(boundsMin, p);
    boundsMax = glm::max(boundsMax, p);
  }
}

void Mesh::RecalculateNormals() {
  normals.assign(positions.size(), vec3(0));
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // The length is twice the triangle's area, so larger triangles weigh more in a shared vertex:
    // legs of 2 and 3 give 6.
    vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  // Vertices that no triangle uses sum to zero and get the up direction rather than NaN.
  for (auto& n : normals) n = glm::length(n) > 1e-12f ? glm::normalize(n) : vec3(0, 1, 0);
}

MeshPtr Primitive(PrimitiveType type) {
  // Indexed by the enum's value, so the order must follow PrimitiveType. The six are built
  // together on the first call.
  static const MeshPtr meshes[] = {MakeBox(),      MakeSphere(), MakeCapsule(),
                                   MakeCylinder(), MakePlane(),  MakeQuad()};
  return meshes[static_cast<int>(type)];
}

bool PrimitiveByName(const std::string& name, PrimitiveType& out) {
  static const std::pair<const char*, PrimitiveType> names[] = {
      {"Box", PrimitiveType::Box},           {"Cube", PrimitiveType::Box},
      {"Sphere", PrimitiveType::Sphere},     {"Capsule", PrimitiveType::Capsule},
      {"Cylinder", PrimitiveType::Cylinder}, {"Plane", PrimitiveType::Plane},
      {"Quad", PrimitiveType::Quad}};
  for (auto& [n, t] : names) {
    if (name == n) {
      out = t;
      return true;
    }
  }
  return false;
}

bool ParseObj(const std::string& text, const std::string& name, Mesh& out, std::string& error) {
  std::vector<vec3> v, vn;
  std::vector<vec2> vt;
  Mesh m;
  // OBJ numbers positions, UVs and normals separately while Mesh has one index for a vertex, so a
  // new vertex is made for each distinct triple.
  std::map<std::tuple<int, int, int>, uint32_t> seen;
  bool anyNormal = false;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    error = name + ":" + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string op;
    if (!(ls >> op) || op[0] == '#') continue;
    if (op == "v" || op == "vn") {
      vec3 p;
      if (!(ls >> p.x >> p.y >> p.z)) return fail("expected three numbers");
      (op == "v" ? v : vn).push_back(p);
    } else if (op == "vt") {
      vec2 t;
      if (!(ls >> t.x >> t.y)) return fail("expected two numbers");
      vt.push_back(t);
    } else if (op == "f") {
      std::vector<uint32_t> poly;
      std::string corner;
      while (ls >> corner) {
        // 0 stands for an absent part, as OBJ counts from 1: "7//3" becomes 7, 0, 3.
        int idx[3] = {0, 0, 0};
        size_t start = 0;
        for (int k = 0; k < 3 && start <= corner.size(); ++k) {
          size_t slash = corner.find('/', start);
          std::string part =
              corner.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
          if (!part.empty()) {
            try {
              idx[k] = std::stoi(part);
            } catch (...) {
              return fail("bad face index \"" + corner + "\"");
            }
          }
          if (slash == std::string::npos) break;
          start = slash + 1;
        }
        // Negative numbers count back from the latest entry: with 8 positions, -1 gives 7 and 1
        // gives 0.
        auto resolve = [](int i, size_t n) { return i < 0 ? static_cast<int>(n) + i : i - 1; };
        int pi = resolve(idx[0], v.size()), ti = idx[1] ? resolve(idx[1], vt.size()) : -1,
            ni = idx[2] ? resolve(idx[2], vn.size()) : -1;
        // -1 is allowed for an absent UV or normal, so a given index that resolves below 0 is
        // caught through idx: -6 with 4 UVs gives -2 and is refused.
        if (pi < 0 || pi >= static_cast<int>(v.size()) || ti >= static_cast<int>(vt.size()) ||
            ni >= static_cast<int>(vn.size()) || (idx[1] && ti < 0) || (idx[2] && ni < 0))
          return fail("face index out of range \"" + corner + "\"");
        auto key = std::make_tuple(pi, ti, ni);
        auto it = seen.find(key);
        if (it == seen.end()) {
          m.positions.push_back(v[pi]);
          m.uvs.push_back(ti >= 0 ? vt[ti] : vec2(0));
          m.normals.push_back(ni >= 0 ? vn[ni] : vec3(0));
          anyNormal = anyNormal || ni >= 0;
          it = seen.emplace(key, static_cast<uint32_t>(m.positions.size() - 1)).first;
        }
        poly.push_back(it->second);
      }
      if (poly.size() < 3) return fail("a face needs three corners");
      // Fans out from the first corner: five corners give (0,1,2), (0,2,3), (0,3,4). This suits
      // convex faces.
      for (size_t k = 1; k + 1 < poly.size(); ++k)
        m.indices.insert(m.indices.end(), {poly[0], poly[k], poly[k + 1]});
    }
  }
  if (m.indices.empty()) return fail("no faces");
  if (!anyNormal) m.RecalculateNormals();
  MirrorX(m);
  m.name = name;
  m.id = NextMeshId();
  // Must follow MirrorX: x from 1 to 3 has become -3 to -1.
  m.RecalculateBounds();
  // Written last, so a failed parse leaves the caller's mesh as it was.
  out = std::move(m);
  return true;
}

void SetMeshContentRoot(const std::string& contentDir) {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_contentRoot = contentDir;
  g_cache.clear();
  g_errors.clear();
}

void ClearMeshCache() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  g_cache.clear();
  g_errors.clear();
}

MeshPtr FindMesh(const std::string& nameOrPath) {
  return FindMesh(nameOrPath, nullptr);
}

MeshPtr FindMesh(const std::string& nameOrPath, std::string* why) {
  PrimitiveType t;
  if (PrimitiveByName(nameOrPath, t)) return Primitive(t);
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (auto it = g_cache.find(nameOrPath); it != g_cache.end()) {
    auto e = g_errors.find(nameOrPath);
    // A remembered failure gives nullptr and the message to callers that pass `why`, and the box
    // to the others.
    if (why && e != g_errors.end()) {
      *why = e->second;
      return nullptr;
    }
    return it->second;
  }
  std::string error;
  Mesh m;
  auto path = ResolveContentPath(g_contentRoot, nameOrPath);
  if (!path) {
    error = "\"" + nameOrPath + "\" is not a primitive name or a path inside the content folder";
  } else if (!ContentExists(*path)) {
    error = "mesh file " + path->string() + " does not exist";
  } else {
    std::string ext = path->extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".obj") {
      ParseObj(ReadContent(*path).value_or(""), nameOrPath, m, error);
    } else if (ext == ".gltf" || ext == ".glb") {
      LoadGltf(path->string(), g_contentRoot, m, error);
    } else {
      error = "mesh file " + path->string() + " is neither .obj, .gltf nor .glb";
    }
  }
  MeshPtr result;
  // ParseObj leaves m empty on failure, so a lack of triangles stands for failure here whatever
  // the loader returned.
  if (m.indices.empty()) {
    if (error.empty()) error = "empty mesh";
    spdlog::error("render: {}; drawing a placeholder box", error);
    result = Primitive(PrimitiveType::Box);
    g_errors[nameOrPath] = error;
    if (why) {
      // This branch returns before the store below, so the box is stored here; a later call
      // without `why` gets it without a second load.
      g_cache[nameOrPath] = result;
      *why = error;
      return nullptr;
    }
  } else {
    m.name = nameOrPath;
    // Refused clips do not fail the mesh; they are logged on the load alone, because later calls
    // return the cached result.
    if (m.skin)
      for (const auto& [clip, reason] : m.skin->refusedClips)
        spdlog::warn("render: {}: animation \"{}\" {}; it is left out", nameOrPath, clip, reason);
    result = std::make_shared<const Mesh>(std::move(m));
  }
  g_cache[nameOrPath] = result;
  return result;
}

}  // namespace eng::render
