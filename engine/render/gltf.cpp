// glTF 2 meshes through Debian's tinygltf. Pictures inside the file are not decoded: the
// game's materials come from its own data.
#include <tiny_gltf.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"
#include "engine/render/mesh.hpp"

namespace eng::render {

namespace {

namespace fs = std::filesystem;

// Returning true tells tinygltf the picture was handled, so the load carries on although no pixels
// were stored.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  return true;
}

// Where an accessor's elements lie, once every index, offset, stride and count has been
// checked against the buffer they come from.
struct Elements {
  // Points into the model's own buffer bytes and owns nothing, so it is valid only while that
  // model lives and its buffers are left alone.
  const unsigned char* data = nullptr;
  size_t stride = 0, count = 0, size = 0;  // size: bytes of one element
};

// Zero means unsupported. Signed bytes and shorts land there too, and Locate turns the zero into a
// refusal.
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
  // The refusals here use the comma operator: the reason is assigned to why, then false is
  // returned. On failure out is left untouched. Later checks index with values that earlier ones
  // have proved in range, so the order matters.
  if (accessorIndex < 0 || static_cast<size_t>(accessorIndex) >= model.accessors.size())
    return why = name + " does not exist", false;
  const auto& acc = model.accessors[static_cast<size_t>(accessorIndex)];
  if (acc.sparse.isSparse) return why = name + " is sparse (not supported)", false;
  if (acc.type != type) return why = name + " has the wrong element type", false;
  const size_t component = ComponentBytes(acc.componentType);
  if (component == 0) return why = name + " has an unknown component type", false;
  // Works in both directions: a caller wanting floats is refused whole numbers, and a caller
  // wanting whole numbers is refused floats.
  if (floats != (acc.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT))
    return why = name + (floats ? " is not float" : " holds float indices"), false;
  // Bounding the count first limits what the readers allocate for their output and keeps the byte
  // arithmetic further down from wrapping.
  if (acc.count > kMaxGltfElements)
    return why = name + " has more than " + std::to_string(kMaxGltfElements) + " elements", false;
  if (acc.bufferView < 0 || static_cast<size_t>(acc.bufferView) >= model.bufferViews.size())
    return why = name + " names a buffer view that does not exist", false;
  const auto& view = model.bufferViews[static_cast<size_t>(acc.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size())
    return why = "buffer view " + std::to_string(acc.bufferView) + " names no buffer", false;
  const auto& buf = model.buffers[static_cast<size_t>(view.buffer)].data;
  // The offset is tested before the subtraction, because these sizes are unsigned: an offset past
  // the end would wrap to a huge remainder and let the view through. With a 100-byte buffer and
  // offset 40, the length may be at most 60.
  if (view.byteOffset > buf.size() || view.byteLength > buf.size() - view.byteOffset)
    return why = "buffer view " + std::to_string(acc.bufferView) + " runs past its buffer", false;
  // tinygltf's VEC2, VEC3 and VEC4 constants equal their component counts, so type can be used as
  // the number itself. SCALAR and MAT4 do not, hence the two special cases. A float VEC3 gives 4 *
  // 3 = 12 bytes.
  const size_t size = component * static_cast<size_t>(type == TINYGLTF_TYPE_SCALAR ? 1
                                                      : type == TINYGLTF_TYPE_MAT4 ? 16
                                                                                   : type);
  // A stride of zero means tightly packed elements. The last element needs only its size, not a
  // full stride: three 12-byte elements at stride 16 need 16 * 2 + 12 = 44 bytes, not 48.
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

// T must be exactly as wide as the accessor type in floats (vec3 with VEC3, glm::mat4 with MAT4),
// since sizeof(T) bytes are copied while Locate has checked only the accessor's element size.
// Copying with memcpy also copes with data that is not aligned for float.
template <class T>
bool ReadFloats(const tinygltf::Model& model, int accessorIndex, int type, std::vector<T>& out,
                std::string& why) {
  Elements e;
  if (!Locate(model, accessorIndex, type, true, e, why)) return false;
  out.resize(e.count);
  for (size_t i = 0; i < e.count; ++i) std::memcpy(&out[i], e.data + i * e.stride, sizeof(T));
  return true;
}

// Widens 1, 2 or 4 byte indices to 32 bits. The values are not compared with the vertex count
// here; AddMesh does that for each triangle.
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

// Joints (whole numbers) or weights (float, or unsigned bytes or shorts read as 0..1).
bool ReadVec4(const tinygltf::Model& model, int accessorIndex, bool normalised,
              std::vector<vec4>& out, std::string& why) {
  // The component type is read before Locate runs, so the index has to be checked here as well.
  if (accessorIndex < 0 || static_cast<size_t>(accessorIndex) >= model.accessors.size())
    return why = "accessor " + std::to_string(accessorIndex) + " does not exist", false;
  const bool floats = model.accessors[static_cast<size_t>(accessorIndex)].componentType ==
                      TINYGLTF_COMPONENT_TYPE_FLOAT;
  // Joints stored as floats need no conversion and take the plain path. Float weights go on to the
  // loop below, where they are copied unscaled.
  if (floats && !normalised) return ReadFloats(model, accessorIndex, TINYGLTF_TYPE_VEC4, out, why);
  Elements e;
  if (!Locate(model, accessorIndex, TINYGLTF_TYPE_VEC4, floats, e, why)) return false;
  out.resize(e.count);
  // Bytes per component, as Locate gives the size of the whole four-part element: 8 bytes for
  // unsigned shorts gives 2.
  const size_t c = e.size / 4;
  for (size_t i = 0; i < e.count; ++i) {
    const unsigned char* p = e.data + i * e.stride;
    for (int k = 0; k < 4; ++k) {
      const unsigned char* q = p + c * static_cast<size_t>(k);
      float v = 0;
      if (c == 1) {
        // Normalised bytes map 0..255 to 0..1, so 51 becomes 0.2; joint numbers keep their value.
        v = normalised ? q[0] / 255.0f : q[0];
      } else if (c == 2) {
        uint32_t u = static_cast<uint32_t>(q[0] | (q[1] << 8));
        v = normalised ? static_cast<float>(u) / 65535.0f : static_cast<float>(u);
      } else if (floats) {
        std::memcpy(&v, q, 4);
      } else {
        uint32_t u = 0;
        std::memcpy(&u, q, 4);
        // Floats hold whole numbers exactly only up to 2^24. Clamping there keeps a huge joint
        // number huge, so the range check in AddMesh can still refuse it.
        v = static_cast<float>(std::min<uint32_t>(u, 1u << 24));
      }
      out[i][k] = v;
    }
  }
  return true;
}

// Gives the node's local transform. A full matrix wins over separate parts; otherwise the parts
// combine as translation * rotation * scale, so scale acts first on a point. glTF stores
// quaternions as x, y, z, w while glm's constructor takes w first, hence index 3 leading.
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

// `joints`: the skin's joint count when the node is skinned, else 0. Skinned primitives stay
// in bind space; unskinned ones in a skinned file get no weight, so they stay put.
bool AddMesh(const tinygltf::Model& model, const tinygltf::Mesh& mesh, const glm::mat4& xf,
             Mesh& out, std::string& error, int joints = 0) {
  // Normals need the inverse transpose, or a non-uniform scale would tilt them off the surface.
  // Their length changes too, so they are normalised again when appended.
  glm::mat3 nxf = glm::transpose(glm::inverse(glm::mat3(xf)));
  for (const auto& prim : mesh.primitives) {
    // A mode of -1 means the file gave none, and glTF's default is triangles. Strips, fans, lines
    // and points are skipped without an error.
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
    // The reason for unreadable optional data stays in the local why and never reaches error,
    // which LoadGltf treats as a sign of failure.
    if (auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end())
      if (!ReadFloats(model, it->second, TINYGLTF_TYPE_VEC2, uv, why)) uv.clear();
    std::vector<vec4> ji, wi;
    if (joints > 0) {
      auto jt = prim.attributes.find("JOINTS_0");
      auto wt = prim.attributes.find("WEIGHTS_0");
      if (jt == prim.attributes.end() || wt == prim.attributes.end())
        return error = "a skinned primitive lacks JOINTS_0 or WEIGHTS_0", false;
      if (!ReadVec4(model, jt->second, false, ji, why)) return error = "JOINTS_0: " + why, false;
      if (!ReadVec4(model, wt->second, true, wi, why)) return error = "WEIGHTS_0: " + why, false;
      // Joints and weights are matched to positions by index, so a shorter or longer list could
      // not be paired up.
      if (ji.size() != p.size() || wi.size() != p.size())
        return error = "JOINTS_0 or WEIGHTS_0 has not one element per position", false;
      // Cleans each vertex's weights and scales them to sum to 1: (2, 1, 1, 0) becomes (0.5, 0.25,
      // 0.25, 0). A vertex with no usable weight keeps all zeros instead of dividing by zero.
      for (size_t i = 0; i < wi.size(); ++i) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) {
          if (!std::isfinite(wi[i][k]) || wi[i][k] < 0) wi[i][k] = 0;
          // Only a joint that moves the vertex has to exist.
          if (wi[i][k] > 0 && ji[i][k] >= static_cast<float>(joints))
            return error = "JOINTS_0 names joint " + std::to_string(int(ji[i][k])) + " (vertex " +
                           std::to_string(i) + ") but the skin has " + std::to_string(joints) +
                           " joints",
                   false;
          // An unused slot may hold a joint number out of range, so it is reset to 0, which exists
          // in any skin accepted by BuildSkin.
          if (wi[i][k] == 0) ji[i][k] = 0;
          sum += wi[i][k];
        }
        wi[i] = sum > 0 ? wi[i] / sum : vec4(0);
      }
    }
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) {
      if (!ReadIndices(model, prim.indices, idx, why)) return error = "indices: " + why, false;
    } else {
      // Without indices the vertices are used in order, each three making one triangle.
      for (uint32_t i = 0; i < p.size(); ++i) idx.push_back(i);
    }
    // Checked before anything is appended and against the running total, so many small primitives
    // cannot add up past the limit.
    if (out.positions.size() + p.size() > kMaxGltfVertices ||
        out.indices.size() + idx.size() > 3 * kMaxGltfVertices)
      return error = "more than " + std::to_string(kMaxGltfVertices) + " vertices", false;
    // Taken before this primitive's vertices are appended. Its indices count from its own first
    // vertex, so with 100 vertices already present, index 2 becomes 102.
    uint32_t base = static_cast<uint32_t>(out.positions.size());
    bool haveNormals = n.size() == p.size();
    // In a skinned file, unskinned primitives get entries too. Joints and weights must stay as
    // long as positions, because LoadGltf walks them with the same vertex number.
    const bool skinnedFile = out.skin != nullptr;
    for (size_t i = 0; i < p.size(); ++i) {
      if (skinnedFile) {
        out.joints.push_back(i < ji.size() ? ji[i] : vec4(0));
        out.weights.push_back(i < wi.size() ? wi[i] : vec4(0));
      }
      out.positions.push_back(vec3(xf * vec4(p[i], 1)));
      // A zero normal marks a missing one. LoadGltf looks for it and then recalculates the normals
      // for the mesh.
      out.normals.push_back(haveNormals ? glm::normalize(nxf * n[i]) : vec3(0));
      // glTF pictures start at the top; ours at the bottom.
      out.uvs.push_back(i < uv.size() ? vec2(uv[i].x, 1 - uv[i].y) : vec2(0));
    }
    // One or two left-over indices at the end are ignored: 7 indices give two triangles. The range
    // check uses the primitive's own vertex count, before base is added, so an index cannot reach
    // another primitive's vertices.
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      if (idx[i] >= p.size() || idx[i + 1] >= p.size() || idx[i + 2] >= p.size())
        return error = "an index is out of range", false;
      out.indices.insert(out.indices.end(), {base + idx[i], base + idx[i + 1], base + idx[i + 2]});
    }
  }
  return true;
}

// Goes down the node tree, multiplying each node's transform onto its parent's and adding a copy
// of the mesh for each visit. The visits counter is shared by all root nodes of the scene. A bad
// node number or excessive depth ends that branch without an error.
bool Walk(const tinygltf::Model& model, int node, const glm::mat4& parent, Mesh& out,
          std::string& error, int depth, int& visits, int skinIndex) {
  if (node < 0 || node >= static_cast<int>(model.nodes.size()) || depth > 64) return true;
  // Nodes may share children: without a bound a small file could name billions of copies.
  if (++visits > kMaxGltfNodeVisits)
    return error = "more than " + std::to_string(kMaxGltfNodeVisits) + " node instances", false;
  const auto& n = model.nodes[node];
  glm::mat4 xf = parent * NodeMatrix(n);
  if (n.mesh >= 0 && n.mesh < static_cast<int>(model.meshes.size())) {
    int joints = 0;
    if (n.skin >= 0 && out.skin) {
      if (n.skin != skinIndex)
        return error = "node " + std::to_string(node) + " uses skin " + std::to_string(n.skin) +
                       "; a file may hold one skin",
               false;
      joints = static_cast<int>(out.skin->joints.size());
    }
    // Skinned meshes get the identity instead of the node's transform, since their joints place
    // them. On failure the inner error is wrapped with the mesh number as it passes up.
    if (!AddMesh(model, model.meshes[n.mesh], joints > 0 ? glm::mat4(1) : xf, out, error, joints))
      return error = "mesh " + std::to_string(n.mesh) + ": " + error, false;
  }
  for (int c : n.children)
    if (!Walk(model, c, xf, out, error, depth + 1, visits, skinIndex)) return false;
  return true;
}

// Our space is glTF's mirrored on X: M -> S M S with S = diag(-1, 1, 1).
vec3 MirrorPoint(vec3 p) {
  return vec3(-p.x, p.y, p.z);
}
// Mirroring X keeps turns about X and reverses turns about Y and Z. A quarter turn about Y, (w
// 0.707, y 0.707), becomes (w 0.707, y -0.707), the same turn the other way.
quat MirrorRotation(const quat& q) {
  return quat(q.w, q.x, -q.y, -q.z);
}
// S is its own inverse, so mirroring each matrix and then multiplying equals multiplying first and
// mirroring the product. That lets poses and inverse binds be converted separately and still
// agree.
glm::mat4 MirrorMatrix(const glm::mat4& m) {
  const glm::mat4 s = glm::scale(glm::mat4(1), vec3(-1, 1, 1));
  return s * m * s;
}

// Fills a joint's rest pose as separate parts, already mirrored. Parts the file leaves out keep
// the values SkinNode starts with. Scale needs no mirroring, as flipping X twice cancels out along
// each axis.
void LocalPose(const tinygltf::Node& n, SkinNode& out) {
  if (n.matrix.size() == 16) {
    glm::mat4 m = NodeMatrix(n);
    out.position = vec3(m[3]);
    // The columns' lengths are the scale; dividing them out leaves the rotation. The small floor
    // avoids dividing by zero when an axis is scaled to nothing.
    out.scale = vec3(glm::length(vec3(m[0])), glm::length(vec3(m[1])), glm::length(vec3(m[2])));
    glm::mat3 r;
    for (int c = 0; c < 3; ++c) r[c] = vec3(m[c]) / std::max(out.scale[c], 1e-8f);
    out.rotation = glm::normalize(glm::quat_cast(r));
  } else {
    if (n.translation.size() == 3)
      out.position = vec3(n.translation[0], n.translation[1], n.translation[2]);
    if (n.rotation.size() == 4)
      out.rotation = glm::normalize(
          quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
               static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3) out.scale = vec3(n.scale[0], n.scale[1], n.scale[2]);
  }
  out.position = MirrorPoint(out.position);
  out.rotation = MirrorRotation(out.rotation);
}

// Converts one animation's channels to skin node numbers and mirrored key values. toSkin maps file
// nodes to skin nodes and must be complete by now. Returning false refuses the whole clip,
// including channels already added; channels that are merely irrelevant are skipped.
bool ReadClip(const tinygltf::Model& model, const tinygltf::Animation& a,
              const std::map<int, int>& toSkin, SkinClip& clip, std::string& why) {
  for (const auto& ch : a.channels) {
    auto node = toSkin.find(ch.target_node);
    if (node == toSkin.end()) continue;  // animates something that is not the skeleton
    SkinChannel out;
    out.node = node->second;
    if (ch.target_path == "translation")
      out.property = ChannelProperty::Translation;
    else if (ch.target_path == "rotation")
      out.property = ChannelProperty::Rotation;
    else if (ch.target_path == "scale")
      out.property = ChannelProperty::Scale;
    else
      continue;  // morph weights: not drawn
    if (ch.sampler < 0 || static_cast<size_t>(ch.sampler) >= a.samplers.size())
      return why = "a channel names a sampler that does not exist", false;
    const auto& sm = a.samplers[static_cast<size_t>(ch.sampler)];
    if (sm.interpolation == "CUBICSPLINE")
      return why = "uses cubic-spline keys (only LINEAR and STEP are played)", false;
    out.step = sm.interpolation == "STEP";
    if (!ReadFloats(model, sm.input, TINYGLTF_TYPE_SCALAR, out.times, why))
      return why = "key times: " + why, false;
    const bool rot = out.property == ChannelProperty::Rotation;
    if (rot) {
      if (!ReadFloats(model, sm.output, TINYGLTF_TYPE_VEC4, out.values, why))
        return why = "rotation keys: " + why, false;
    } else {
      std::vector<vec3> v;
      if (!ReadFloats(model, sm.output, TINYGLTF_TYPE_VEC3, v, why))
        return why = "keys: " + why, false;
      for (const vec3& x : v) out.values.push_back(vec4(x, 0));
    }
    // Also guarantees at least one key, which times.back() below relies on.
    if (out.times.empty() || out.times.size() != out.values.size())
      return why = "a channel has not one key value per key time", false;
    for (size_t i = 0; i < out.times.size(); ++i) {
      // Equal neighbouring times are accepted; only a step backwards is refused.
      if (!std::isfinite(out.times[i]) || out.times[i] < 0 ||
          (i > 0 && out.times[i] < out.times[i - 1]))
        return why = "key times are not finite, rising and at or after 0", false;
      vec4& v = out.values[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
        return why = "a key value is not finite", false;
      // Only translation and rotation change under the mirror; scale keys stay as they are.
      if (out.property == ChannelProperty::Translation) v.x = -v.x;
      if (rot) {
        // Keys arrive as x, y, z, w, go into glm's w-first constructor, and are stored again as x,
        // y, z, w. Normalising makes slightly off keys proper rotations.
        quat q = glm::normalize(MirrorRotation(quat(v.w, v.x, v.y, v.z)));
        v = vec4(q.x, q.y, q.z, q.w);
      }
    }
    // The last key of the longest channel sets the length: channels ending at 1.0 and 1.5 give
    // 1.5.
    clip.length = std::max(clip.length, out.times.back());
    clip.channels.push_back(std::move(out));
  }
  return true;
}

// The skin's node tree (its joints and every node above one), bind matrices and clips.
bool BuildSkin(const tinygltf::Model& model, int skinIndex, Skin& skin, std::string& why) {
  const auto& s = model.skins[static_cast<size_t>(skinIndex)];
  const std::string where = "skin " + std::to_string(skinIndex);
  if (s.joints.empty()) return why = where + " has no joints", false;
  if (s.joints.size() > static_cast<size_t>(kMaxSkinJoints))
    return why = where + ": " + std::to_string(s.joints.size()) + " joints, more than " +
                 std::to_string(kMaxSkinJoints),
           false;
  // glTF lists children only, so this inverts the tree. A node claimed by several parents keeps
  // the last one found; -1 marks a root.
  std::vector<int> parent(model.nodes.size(), -1);
  for (size_t i = 0; i < model.nodes.size(); ++i)
    for (int c : model.nodes[i].children)
      if (c >= 0 && static_cast<size_t>(c) < parent.size()) parent[static_cast<size_t>(c)] = int(i);
  std::map<int, int> toSkin;
  // Adds a node after its ancestors, so a parent always has a lower number than its children. For
  // root, hip, knee, asking for knee yields 0, 1, 2 and the path root/hip/knee. Nodes already
  // added are returned from toSkin; -2 passes a failure up through the calls, distinct from -1 for
  // no parent.
  std::function<int(int, int)> add = [&](int node, int depth) -> int {
    if (auto it = toSkin.find(node); it != toSkin.end()) return it->second;
    if (depth > 64) return -2;  // a loop or a tree too deep
    const int p = parent[static_cast<size_t>(node)];
    const int ps = p >= 0 ? add(p, depth + 1) : -1;
    if (ps == -2) return -2;
    const auto& n = model.nodes[static_cast<size_t>(node)];
    SkinNode sn;
    sn.parent = ps;
    sn.name = n.name.empty() ? "node" + std::to_string(node) : n.name;
    // The slash separates path parts, so it may not occur inside a name.
    std::replace(sn.name.begin(), sn.name.end(), '/', '_');
    // Siblings sharing a name would share a path. A second "arm" that is file node 7 becomes
    // "arm_7".
    for (const SkinNode& o : skin.nodes)
      if (o.parent == ps && o.name == sn.name) sn.name += "_" + std::to_string(node);
    sn.path = ps >= 0 ? skin.nodes[static_cast<size_t>(ps)].path + "/" + sn.name : sn.name;
    LocalPose(n, sn);
    skin.nodes.push_back(std::move(sn));
    return toSkin[node] = int(skin.nodes.size()) - 1;
  };
  // Keeps the file's joint order, so a JOINTS_0 value indexes skin.joints directly, and that entry
  // gives the node.
  for (size_t j = 0; j < s.joints.size(); ++j) {
    const int node = s.joints[j];
    if (node < 0 || static_cast<size_t>(node) >= model.nodes.size())
      return why = where + ": joint " + std::to_string(j) + " names node " + std::to_string(node) +
                   ", which does not exist",
             false;
    const int at = add(node, 0);
    if (at < 0) return why = where + ": joint " + std::to_string(j) + " is nested too deep", false;
    skin.joints.push_back(at);
  }
  // glTF takes the identity when no inverse bind matrices are given. Surplus matrices are ignored,
  // but too few is an error.
  skin.inverseBind.assign(skin.joints.size(), glm::mat4(1));
  if (s.inverseBindMatrices >= 0) {
    std::vector<glm::mat4> ib;
    if (!ReadFloats(model, s.inverseBindMatrices, TINYGLTF_TYPE_MAT4, ib, why))
      return why = where + ": inverseBindMatrices: " + why, false;
    if (ib.size() < skin.joints.size())
      return why = where + ": inverseBindMatrices has fewer matrices than joints", false;
    for (size_t j = 0; j < skin.joints.size(); ++j) skin.inverseBind[j] = MirrorMatrix(ib[j]);
  }
  for (size_t ai = 0; ai < model.animations.size(); ++ai) {
    const auto& a = model.animations[ai];
    SkinClip clip;
    clip.name = a.name.empty() ? "animation" + std::to_string(ai) : a.name;
    std::string reason;
    // A clip that cannot be played does not fail the file: its name and reason are kept in
    // refusedClips. Clips that move nothing in this skeleton are dropped.
    if (!ReadClip(model, a, toSkin, clip, reason))
      skin.refusedClips.emplace_back(clip.name, reason);
    else if (!clip.channels.empty())
      skin.clips.push_back(std::move(clip));
  }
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

// Turns a joined name into a path inside the content folder, or nothing. Besides its result it
// records the first refusal in c, which LoadGltf checks after loading.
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
  // Normalising first resolves ".." by text. With root /c, /c/m/../a.bin becomes a.bin and is
  // accepted, while /c/../x becomes ../x and is refused by the test on its first part.
  const fs::path rel = fs::path(path).lexically_normal().lexically_relative(root);
  std::optional<fs::path> full;
  if (!ec && !rel.empty() && *rel.begin() != "..") full = ResolveContentPath(root, rel.string());
  if (!full && c.refused.empty()) c.refused = path;
  return full;
}

// Merely asking about a path outside the folder records it as refused, so the whole file fails
// even if tinygltf never tries to read it.
bool ConfinedExists(const std::string& path, void* user) {
  auto full = Confine(path, *static_cast<Confined*>(user));
  return full && ContentExists(*full);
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
  const auto size = ContentSize(*full);
  // The size is checked before reading, so an oversized file is never loaded into memory. The read
  // must then return exactly that many bytes, which catches a short read.
  if (!size || *size > kMaxGltfFileBytes) {
    if (err) *err = !size ? "cannot be read" : "larger than allowed";
    return false;
  }
  const auto bytes = ReadContent(*full, size_t(*size));
  if (!bytes || bytes->size() != *size) {
    if (err) *err = "cannot be read";
    return false;
  }
  out->assign(bytes->begin(), bytes->end());
  return true;
}

bool NoWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err = "not written";
  return false;
}

}  // namespace

// Reads the file, builds the skin, gathers the triangles, then converts them to our space. The
// main file goes through the confined callbacks as well, so path must be absolute and inside
// contentRoot. On failure error is set and out is left untouched, because the work is done on a
// local mesh.
bool LoadGltf(const std::string& path, const std::string& contentRoot, Mesh& out,
              std::string& error) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(SkipImage, nullptr);
  Confined confined{contentRoot, fs::path(path).parent_path().string(), {}};
  // The callbacks get the address of confined, so it must outlive the loading calls.
  loader.SetFsCallbacks({ConfinedExists, KeepPath, ConfinedRead, NoWrite, &confined});
  tinygltf::Model model;
  std::string err, warn;
  // The length test keeps size() - 4 from wrapping on very short paths.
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
  // The first skin a node uses is the file's skin.
  int skinIndex = -1;
  // First means lowest node number, whether or not the scene reaches that node. Walk refuses a
  // node that uses a different skin.
  for (const auto& n : model.nodes)
    if (n.mesh >= 0 && n.skin >= 0 && skinIndex < 0) skinIndex = n.skin;
  std::shared_ptr<Skin> skin;
  if (skinIndex >= 0) {
    if (static_cast<size_t>(skinIndex) >= model.skins.size()) {
      error = path + ": a node uses skin " + std::to_string(skinIndex) + ", which does not exist";
      return false;
    }
    skin = std::make_shared<Skin>();
    if (!BuildSkin(model, skinIndex, *skin, why)) {
      error = path + ": " + why;
      return false;
    }
    // Must be set before any mesh is added: Walk takes the joint count from it, and AddMesh
    // decides by it whether to store joints and weights.
    m.skin = skin;
  }
  if (!model.scenes.empty()) {
    // A missing or invalid default scene falls back to the first one.
    int s = model.defaultScene >= 0 && model.defaultScene < static_cast<int>(model.scenes.size())
                ? model.defaultScene
                : 0;
    for (int node : model.scenes[s].nodes)
      if (!Walk(model, node, glm::mat4(1), m, why, 0, visits, skinIndex)) break;
  } else {
    // Without scenes no node places the meshes, so each is added once, untransformed.
    for (const auto& mesh : model.meshes)
      if (!AddMesh(model, mesh, glm::mat4(1), m, why)) break;
  }
  // The loops above only break on failure, so text in why is what signals it. Any step before this
  // that succeeds must leave why empty.
  if (!why.empty()) {
    error = path + ": " + why;
    return false;
  }
  if (m.indices.empty()) {
    error = path + ": no triangles";
    return false;
  }
  bool missingNormals = false;
  // One vertex without a normal is enough to recalculate. This happens before the mirroring, while
  // positions and winding are both still glTF's.
  for (const auto& n : m.normals) missingNormals = missingNormals || n == vec3(0);
  if (missingNormals) m.RecalculateNormals();
  for (auto& p : m.positions) p.x = -p.x;
  for (auto& n : m.normals) n.x = -n.x;
  // Mirroring reverses the winding. The triangle (0,0,0), (1,0,0), (0,1,0) faces +Z, but with X
  // negated it would face -Z; swapping two corners turns it back.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
    std::swap(m.indices[i + 1], m.indices[i + 2]);
  if (skin) {
    // For each joint, the greatest distance of a vertex it moves, measured in the joint's own
    // space. Positions must already be mirrored here, as the inverse binds are. Vertices at 0.2
    // and 0.5 give 0.5; a joint moving nothing stays at 0.
    skin->jointReach.assign(skin->joints.size(), 0.0f);
    for (size_t v = 0; v < m.weights.size(); ++v)
      for (int k = 0; k < 4; ++k) {
        if (m.weights[v][k] <= 0) continue;
        const size_t j = static_cast<size_t>(m.joints[v][k]);
        float d = glm::length(vec3(skin->inverseBind[j] * vec4(m.positions[v], 1)));
        skin->jointReach[j] = std::max(skin->jointReach[j], d);
      }
  }
  // The id is taken only once the load has succeeded, and the bounds are computed from the final,
  // mirrored positions.
  m.id = NextMeshId();
  m.RecalculateBounds();
  out = std::move(m);
  return true;
}

}  // namespace eng::render
