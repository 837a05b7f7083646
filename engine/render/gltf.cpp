// glTF 2 meshes through Debian's tinygltf. Pictures inside the file are not read: the game's
// materials come from its own data.
#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/mesh.hpp"

namespace eng::render {

namespace {

bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

template <class T>
bool ReadFloats(const tinygltf::Model& model, int accessorIndex, int components,
                std::vector<T>& out) {
  if (accessorIndex < 0 || accessorIndex >= static_cast<int>(model.accessors.size())) return false;
  const auto& acc = model.accessors[accessorIndex];
  if (acc.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || acc.bufferView < 0) return false;
  const auto& view = model.bufferViews[acc.bufferView];
  const auto& buf = model.buffers[view.buffer];
  size_t stride = acc.ByteStride(view);
  size_t start = view.byteOffset + acc.byteOffset;
  if (stride == 0 ||
      start + stride * (acc.count ? acc.count - 1 : 0) + components * 4 > buf.data.size())
    return false;
  for (size_t i = 0; i < acc.count; ++i) {
    T v{};
    std::memcpy(&v, buf.data.data() + start + i * stride, sizeof(float) * components);
    out.push_back(v);
  }
  return true;
}

bool ReadIndices(const tinygltf::Model& model, int accessorIndex, std::vector<uint32_t>& out) {
  const auto& acc = model.accessors[accessorIndex];
  if (acc.bufferView < 0) return false;
  const auto& view = model.bufferViews[acc.bufferView];
  const auto& buf = model.buffers[view.buffer];
  size_t size = acc.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? 1
                : acc.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? 2
                : acc.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT   ? 4
                                                                              : 0;
  if (size == 0) return false;
  size_t stride = view.byteStride ? view.byteStride : size;
  size_t start = view.byteOffset + acc.byteOffset;
  if (acc.count && start + stride * (acc.count - 1) + size > buf.data.size()) return false;
  for (size_t i = 0; i < acc.count; ++i) {
    const unsigned char* p = buf.data.data() + start + i * stride;
    uint32_t v = 0;
    if (size == 1)
      v = p[0];
    else if (size == 2)
      v = static_cast<uint32_t>(p[0] | (p[1] << 8));
    else
      std::memcpy(&v, p, 4);
    out.push_back(v);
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
    if (!ReadFloats(model, pos->second, 3, p)) return error = "unreadable positions", false;
    if (auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end())
      ReadFloats(model, it->second, 3, n);
    if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end())
      ReadFloats(model, it->second, 2, uv);
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) {
      if (!ReadIndices(model, prim.indices, idx)) return error = "unreadable indices", false;
    } else {
      for (uint32_t i = 0; i < p.size(); ++i) idx.push_back(i);
    }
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
          std::string& error, int depth) {
  if (node < 0 || node >= static_cast<int>(model.nodes.size()) || depth > 64) return true;
  const auto& n = model.nodes[node];
  glm::mat4 xf = parent * NodeMatrix(n);
  if (n.mesh >= 0 && n.mesh < static_cast<int>(model.meshes.size()) &&
      !AddMesh(model, model.meshes[n.mesh], xf, out, error))
    return false;
  for (int c : n.children)
    if (!Walk(model, c, xf, out, error, depth + 1)) return false;
  return true;
}

}  // namespace

bool LoadGltf(const std::string& path, Mesh& out, std::string& error) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(SkipImage, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  bool binary = path.size() >= 4 && path.substr(path.size() - 4) == ".glb";
  bool ok = binary ? loader.LoadBinaryFromFile(&model, &err, &warn, path)
                   : loader.LoadASCIIFromFile(&model, &err, &warn, path);
  if (!ok) {
    error = path + ": " + (err.empty() ? "not a glTF file" : err);
    return false;
  }
  Mesh m;
  std::string why;
  if (!model.scenes.empty()) {
    int s = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                ? model.defaultScene
                : 0;
    for (int node : model.scenes[s].nodes)
      if (!Walk(model, node, glm::mat4(1), m, why, 0)) break;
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
