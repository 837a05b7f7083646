/*
 * Looks up clips and nodes by name and bends vertices on the CPU. Both skinning functions get a
 * blended matrix from one helper, along with a flag that says whether any joint contributed;
 * without one, the vertex keeps its bind position.
 */
#include "engine/render/skin.hpp"

#include "engine/render/mesh.hpp"

namespace eng::render {

int Skin::FindClip(const std::string& name) const {
  // A linear search, so with duplicate names the first clip wins.
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == name) return int(i);
  return -1;
}

int Skin::FindNode(const std::string& name) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].name == name) return int(i);
  return -1;
}

namespace {

// The weighted sum of a vertex's joint matrices (linear blend skinning), as the shader forms it.
glm::mat4 Blend(const Mesh& mesh, size_t v, const std::vector<glm::mat4>& joints, bool& moved) {
  // Starts from zero, not identity, because the weighted matrices are summed. Weights 0.75 and
  // 0.25 on joints shifted by 4 and 0 along X give a shift of 3. Callers must test moved before
  // using the result, as an untouched zero matrix would collapse the vertex to the origin.
  glm::mat4 m(0);
  moved = false;
  if (v >= mesh.weights.size() || v >= mesh.joints.size()) return m;
  for (int k = 0; k < 4; ++k) {
    const float w = mesh.weights[v][k];
    const size_t j = static_cast<size_t>(mesh.joints[v][k]);
    if (w <= 0 || j >= joints.size()) continue;
    m += joints[j] * w;
    moved = true;
  }
  return m;
}

}  // namespace

vec3 SkinPoint(const Mesh& mesh, size_t vertex, const std::vector<glm::mat4>& joints) {
  bool moved = false;
  glm::mat4 m = Blend(mesh, vertex, joints, moved);
  const vec3 p = mesh.positions[vertex];
  return moved ? vec3(m * vec4(p, 1)) : p;
}

void SkinMesh(const Mesh& mesh, const std::vector<glm::mat4>& joints, std::vector<vec3>& positions,
              std::vector<vec3>* normals) {
  positions.resize(mesh.positions.size());
  if (normals) normals->resize(mesh.positions.size());
  for (size_t v = 0; v < mesh.positions.size(); ++v) {
    bool moved = false;
    glm::mat4 m = Blend(mesh, v, joints, moved);
    const vec3 n = v < mesh.normals.size() ? mesh.normals[v] : vec3(0, 1, 0);
    positions[v] = moved ? vec3(m * vec4(mesh.positions[v], 1)) : mesh.positions[v];
    if (normals) {
      // The 3x3 part drops translation, which must not affect a direction. Blending can change the
      // length, so the normal is rescaled, and a near-zero result falls back to the unbent normal
      // to avoid dividing by zero.
      vec3 sn = moved ? glm::mat3(m) * n : n;
      float len = glm::length(sn);
      (*normals)[v] = len > 1e-8f ? sn / len : n;
    }
  }
}

}  // namespace eng::render
