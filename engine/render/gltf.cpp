// glTF 2 meshes through Debian's tinygltf. Pictures inside the file are not decoded: the
// game's materials come from its own data.
#include <tiny_gltf.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/paths.hpp"
#include "engine/render/mesh.hpp"

namespace eng::render {

namespace {

namespace fs = std::filesystem;

bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

// Where an accessor's elements lie, once every index, offset, stride and count has been
// checked against the buffer they come from.
struct Elements {
  const unsigned char* data = nullptr;
  size_t stride = 0, count = 0, size = 0;  // size: bytes of one element
};

size_t ComponentBytes(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// Positions, normals and texture coordinates are float; indices are whole numbers.
bool Locate(const tinygltf::Model& model, int accessorIndex, int type, bool floats, Elements& out,
            std::string& why) {
  const std::string name = "accessor " + std::to_string(accessorIndex);
  if (accessorIndex < 0 || static_cast<size_t>(accessorIndex) >= model.accessors.size())
    return why = name + " does not exist", false;
  const auto& acc = model.accessors[static_cast<size_t>(accessorIndex)];
  if (acc.sparse.isSparse) return why = name + " is sparse (not supported)", false;
  if (acc.type != type) return why = name + " has the wrong element type", false;
  const size_t component = ComponentBytes(acc.componentType);
  if (component == 0) return why = name + " has an unknown component type", false;
  if (floats != (acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT))
    return why = name + (floats ? " is not float" : " holds float indices"), false;
  if (acc.count > kMaxGltfElements)
    return why = name + " has more than " + std::to_string(kMaxGltfElements) + " elements", false;
  if (acc.bufferView < 0 || static_cast<size_t>(acc.bufferView) >= model.bufferViews.size())
    return why = name + " names a buffer view that does not exist", false;
  const auto& view = model.bufferViews[static_cast<size_t>(acc.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size())
    return why = "buffer view " + std::to_string(acc.bufferView) + " names no buffer", false;
  const auto& buf = model.buffers[static_cast<size_t>(view.buffer)].data;
  if (view.byteOffset > buf.size() || view.byteLength > buf.size() - view.byteOffset)
    return why = "buffer view " + std::to_string(acc.bufferView) + " runs past its buffer", false;
  const size_t size = component * static_cast<size_t>(type == TINYGLTF_TYPE_SCALAR ? 1 : type);
  const size_t stride = view.byteStride ? view.byteStride : size;
  if (stride < size) return why = name + " has elements wider than their stride", false;
  // count is bounded above, stride by 252: none of this can overflow.
  if (acc.byteOffset > view.byteLength ||
      (acc.count > 0 && acc.byteOffset + stride * (acc.count - 1) + size > view.byteLength))
    return why = name + " runs past its buffer view", false;
  out.data = buf.data() + view.byteOffset + acc.byteOffset;
  out.stride = stride;
  out.count = acc.count;
  out.size = size;
  return true;
}

template <class T>
bool ReadFloats(const tinygltf::Model& model, int accessorIndex, int type, std::vector<T>& out,
                std::string& why) {
  Elements e;
  if (!Locate(model, accessorIndex, type, true, e, why)) return false;
  out.resize(e.count);
  for (size_t i = 0; i < e.count; ++i) std::memcpy(&out[i], e.data + i * e.stride, sizeof(T));
  return true;
}

bool ReadIndices(const tinygltf::Model& model, int accessorIndex, std::vector<uint32_t>& out,
                 std::string& why) {
  Elements e;
  if (!Locate(model, accessorIndex, TINYGLTF_TYPE_SCALAR, false, e, why)) return false;
  out.resize(e.count);
  for (size_t i = 0; i < e.count; ++i) {
    const unsigned char* p = e.data + i * e.stride;
    uint32_t v = 0;
    if (e.size == 1)
      v = p[0];
    else if (e.size == 2)
      v = static_cast<uint32_t>(p[0] | (p[1] << 8));
    else
      std::memcpy(&v, p, 4);
    out[i] = v;
  }
  return true;
}

glm::mat4 NodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    glm::mat4 m;
    for (int i = 0; i < 16; ++i) glm::value_ptr(m)[i] = static_cast<float>(n.matrix[i]);
    return m;
  }
  glm::mat4 m(1);
  if (n.translation.size() == 3)
    m = glm::translate(m, vec3(n.translation[0], n.translation[1], n.translation[2]));
  if (n.rotation.size() == 4)
    m *= glm::mat4_cast(
        glm::quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                  static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
  if (n.scale.size() == 3) m = glm::scale(m, vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

bool AddMesh(const tinygltf::Model& model, const tinygltf::Mesh& mesh, const glm::mat4& xf,
             Mesh& out, std::string& error) {
  glm::mat3 nxf = glm::transpose(glm::inverse(glm::mat3(xf)));
  for (const auto& prim : mesh.primitives) {
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) continue;
    auto pos = prim.attributes.find("POSITION");
    if (pos == prim.attributes.end()) continue;
    std::vector<vec3> p, n;
    std::vector<vec2> uv;
    std::string why;
    if (!ReadFloats(model, pos->second, TINYGLTF_TYPE_VEC3, p, why))
      return error = "positions: " + why, false;
    for (const vec3& v : p)
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        return error = "a position is not finite", false;
    // Normals and texture coordinates are optional: unreadable ones are left out.
    if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end())
      if (!ReadFloats(model, it->second, TINYGLTF_TYPE_VEC3, n, why)) n.clear();
    if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end())
      if (!ReadFloats(model, it->second, TINYGLTF_TYPE_VEC2, uv, why)) uv.clear();
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) {
      if (!ReadIndices(model, prim.indices, idx, why)) return error = "indices: " + why, false;
    } else {
      for (uint32_t i = 0; i < p.size(); ++i) idx.push_back(i);
    }
    if (out.positions.size() + p.size() > kMaxGltfVertices ||
        out.indices.size() + idx.size() > 3 * kMaxGltfVertices)
      return error = "more than " + std::to_string(kMaxGltfVertices) + " vertices", false;
    uint32_t base = static_cast<uint32_t>(out.positions.size());
    bool haveNormals = n.size() == p.size();
    for (size_t i = 0; i < p.size(); ++i) {
      out.positions.push_back(vec3(xf * vec4(p[i], 1)));
      out.normals.push_back(haveNormals ? glm::normalize(nxf * n[i]) : vec3(0));
      // glTF pictures start at the top; ours at the bottom.
      out.uvs.push_back(i < uv.size() ? vec2(uv[i].x, 1 - uv[i].y) : vec2(0));
    }
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      if (idx[i] >= p.size() || idx[i + 1] >= p.size() || idx[i + 2] >= p.size())
        return error = "an index is out of range", false;
      out.indices.insert(out.indices.end(), {base + idx[i], base + idx[i + 1], base + idx[i + 2]});
    }
  }
  return true;
}

bool Walk(const tinygltf::Model& model, int node, const glm::mat4& parent, Mesh& out,
          std::string& error, int depth, int& visits) {
  if (node < 0 || node >= static_cast<int>(model.nodes.size()) || depth > 64) return true;
  // Nodes may share children: without a bound a small file could name billions of copies.
  if (++visits > kMaxGltfNodeVisits)
    return error = "more than " + std::to_string(kMaxGltfNodeVisits) + " node instances", false;
  const auto& n = model.nodes[node];
  glm::mat4 xf = parent * NodeMatrix(n);
  if (n.mesh >= 0 && n.mesh < static_cast<int>(model.meshes.size()) &&
      !AddMesh(model, model.meshes[n.mesh], xf, out, error))
    return false;
  for (int c : n.children)
    if (!Walk(model, c, xf, out, error, depth + 1, visits)) return false;
  return true;
}

}  // namespace

namespace {

// Files a glTF names (buffers, pictures) go through these: only paths inside the content
// folder are opened, and none larger than the limit is read.
struct Confined {
  fs::path root;
  std::string baseDir;  // tinygltf joins names to this with a '/'
  std::string refused;  // the first path refused, for the error
};

std::optional<fs::path> Confine(const std::string& joined, Confined& c) {
  // tinygltf also tries names against the working folder: those are simply not there.
  if (!fs::path(joined).is_absolute()) return std::nullopt;
  std::string path = joined;
  // An absolute name comes joined as "<base>//etc/passwd": judge the name itself.
  if (path.size() > c.baseDir.size() + 1 && path.compare(0, c.baseDir.size(), c.baseDir) == 0 &&
      path[c.baseDir.size()] == '/' && path[c.baseDir.size() + 1] == '/')
    path = path.substr(c.baseDir.size() + 1);
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(c.root, ec), ec);
  const fs::path rel = fs::path(path).lexically_normal().lexically_relative(root);
  std::optional<fs::path> full;
  if (!ec && !rel.empty() && *rel.begin() != "..") full = ResolveContentPath(root, rel.string());
  if (!full && c.refused.empty()) c.refused = path;
  return full;
}

bool ConfinedExists(const std::string& path, void* user) {
  auto full = Confine(path, *static_cast<Confined*>(user));
  std::error_code ec;
  return full && fs::is_regular_file(*full, ec);
}

std::string KeepPath(const std::string& path, void*) {
  return path;  // no ~ or $VAR expansion of names from files
}

bool ConfinedRead(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                  void* user) {
  auto full = Confine(path, *static_cast<Confined*>(user));
  if (!full) {
    if (err) *err = "outside the content folder";
    return false;
  }
  std::error_code ec;
  const uintmax_t size = fs::file_size(*full, ec);
  if (ec || size > kMaxGltfFileBytes) {
    if (err) *err = ec ? "cannot be read" : "larger than allowed";
    return false;
  }
  out->resize(static_cast<size_t>(size));
  std::ifstream in(*full, std::ios::binary);
  if (!in || !in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
    if (err) *err = "cannot be read";
    return false;
  }
  return true;
}

bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "not written";
  return false;
}

}  // namespace

bool LoadGltf(const std::string& path, const std::string& contentRoot, Mesh& out,
              std::string& error) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(SkipImage, nullptr);
  Confined confined{contentRoot, fs::path(path).parent_path().string(), {}};
  loader.SetFsCallbacks({ConfinedExists, KeepPath, ConfinedRead, NoWrite, &confined});
  tinygltf::Model model;
  std::string err, warn;
  bool binary = path.size() >= 4 && path.substr(path.size() - 4) == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                   : loader.LoadASCIIFromFile(&model, &err, &warn, path);
  // A name outside the folder refuses the whole file, even where tinygltf only warns.
  if (!confined.refused.empty()) {
    error = path + ": refers to " + confined.refused + ", outside the content folder";
    return false;
  }
  if (!ok) {
    error = path + ": " + (err.empty() ? "not a glTF file" : err);
    return false;
  }
  Mesh m;
  std::string why;
  int visits = 0;
  if (!model.scenes.empty()) {
    int s = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                ? model.defaultScene
                : 0;
    for (int node : model.scenes[s].nodes)
      if (!Walk(model, node, glm::mat4(1), m, why, 0, visits)) break;
  } else {
    for (const auto& mesh : model.meshes)
      if (!AddMesh(model, mesh, glm::mat4(1), m, why)) break;
  }
  if (!why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (m.indices.empty()) {
    error = path + ": no triangles";
    return false;
  }
  bool missingNormals = false;
  for (const auto& n : m.normals) missingNormals = missingNormals || n == vec3(0);
  if (missingNormals) m.RecalculateNormals();
  for (auto& p : m.positions) p.x = -p.x;
  for (auto& n : m.normals) n.x = -n.x;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    std::swap(m.indices[i + 1], m.indices[i + 2]);
  m.id = NextMeshId();
  m.RecalculateBounds();
  out = std::move(m);
  return true;
}

}  // namespace eng::render
