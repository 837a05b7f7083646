// Skins and skeletal clips of glTF models, in the game's space (mirrored on X like the mesh).
//
// A skin is the node tree its joints hang from: every joint and every node above one, parents
// first. A SkinnedMeshRenderer makes each of those nodes a child transform (named after the
// node, at its path below the renderer's object) and skins its mesh from where they are.
// [limit: 64 joints per skin, four joints and weights per vertex, one skin per file]
#pragma once

#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "engine/core/math.hpp"

namespace eng::render {

struct Mesh;

inline constexpr int kMaxSkinJoints = 64;

struct SkinNode {
  std::string name;
  std::string path;  // "Armature/Hips/Spine", below the renderer's object
  int parent = -1;   // index into Skin::nodes
  vec3 position{0};
  quat rotation{1, 0, 0, 0};
  vec3 scale{1};
};

enum class ChannelProperty { Translation, Rotation, Scale };

struct SkinChannel {
  int node = -1;  // index into Skin::nodes
  ChannelProperty property = ChannelProperty::Translation;
  bool step = false;  // else linear
  std::vector<float> times;
  std::vector<vec4> values;  // xyz, or a rotation's x, y, z, w
};

struct SkinClip {
  std::string name;
  float length = 0;
  std::vector<SkinChannel> channels;
};

struct Skin {
  std::vector<SkinNode> nodes;
  std::vector<int> joints;             // node of each joint
  std::vector<glm::mat4> inverseBind;  // per joint: model space to the joint's bind space
  std::vector<float> jointReach;       // per joint: farthest vertex it moves, in bind space
  std::vector<SkinClip> clips;
  // Animations the loader left out, with why ("uses cubic-spline keys").
  std::vector<std::pair<std::string, std::string>> refusedClips;

  int FindClip(const std::string& name) const;
  int FindNode(const std::string& name) const;
};

// The skinning both paths share: each vertex moved by the weighted sum of its joints'
// matrices (renderer space, from JointMatrices). A vertex with no weight stays where it is.
// This is the CPU reference of the vertex shader, for headless bounds and tests.
vec3 SkinPoint(const Mesh& mesh, size_t vertex, const std::vector<glm::mat4>& joints);
void SkinMesh(const Mesh& mesh, const std::vector<glm::mat4>& joints, std::vector<vec3>& positions,
              std::vector<vec3>* normals = nullptr);

}  // namespace eng::render
