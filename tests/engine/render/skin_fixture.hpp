// A two-joint skinned strip as a glTF document, built in code: "Root" at the origin and "Tip"
// one unit up (glTF space), a band 0.2 wide and 2 tall facing +Z. Vertices 0, 1, 2 run up
// the +X edge, 3, 4, 5 down the other: 0 and 5 follow Root, 1 and 4 (level with Tip) are
// shared half and half, 2 and 3 (at the top) follow Tip.
// Animations: "bend" turns Tip 90 degrees about +Z over a second (keys at 0, 45 and 90 degrees,
// linear), "snap" has the same keys as steps, "smooth" uses cubic-spline keys.
#pragma once

#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/trigonometric.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/test_support.hpp"

namespace eng::test {

struct SkinFixture {
  int extraJoints = 0;      // more joints hanging from Root (to pass the 64-joint limit)
  int vertex2Joint = 1;     // the joint vertex 2 names (out of range to break the file)
  bool secondSkin = false;  // a second mesh node with another skin
};

inline std::string SkinBase64(const std::string& in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    if (i + 2 < in.size()) v |= uint8_t(in[i + 2]);
    out += abc[v >> 18];
    out += abc[(v >> 12) & 63];
    out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? abc[v & 63] : '=';
  }
  return out;
}

inline nlohmann::json SkinnedStrip(const SkinFixture& f = {}) {
  using nlohmann::json;
  const int joints = 2 + f.extraJoints;
  std::string b;
  auto put = [&b](const void* p, size_t n) { b.append(static_cast<const char*>(p), n); };
  const float pos[18] = {0.1f, 0, 0, 0.1f, 1, 0, 0.1f, 2, 0, -0.1f, 2, 0, -0.1f, 1, 0, -0.1f, 0, 0};
  put(pos, sizeof pos);  // 0
  const uint8_t jt[24] = {0, 0, 0, 0, 0, 1, 0, 0, uint8_t(f.vertex2Joint), 0, 0, 0, 1, 0, 0, 0,
                          0, 1, 0, 0, 0, 0, 0, 0};
  put(jt, sizeof jt);  // 72
  // Vertex 1 is unnormalised on purpose: the loader divides by the sum.
  const float wt[24] = {1, 0, 0, 0, 1,    1,    0, 0, 1, 0, 0, 0,
                        1, 0, 0, 0, 0.5f, 0.5f, 0, 0, 1, 0, 0, 0};
  put(wt, sizeof wt);  // 96
  const uint16_t idx[12] = {0, 1, 4, 0, 4, 5, 1, 2, 3, 1, 3, 4};
  put(idx, sizeof idx);               // 192
  for (int j = 0; j < joints; ++j) {  // 216: inverse bind matrices, column-major
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, j == 1 ? -1.0f : 0.0f, 0, 1};
    put(m, sizeof m);
  }
  const size_t times = b.size();
  const float t[3] = {0, 0.5f, 1};
  put(t, sizeof t);
  const size_t rots = b.size();
  const float s = std::sqrt(0.5f);
  const float s8 = std::sin(glm::radians(22.5f)), c8 = std::cos(glm::radians(22.5f));
  const float r[12] = {0, 0, 0, 1, 0, 0, s8, c8, 0, 0, s, s};
  put(r, sizeof r);

  json d = {{"asset", {{"version", "2.0"}}}, {"scene", 0}};
  json nodes = json::array();
  json rootChildren = json::array({1});
  for (int j = 2; j < joints; ++j) rootChildren.push_back(j + 1);
  nodes.push_back({{"name", "Root"}, {"children", rootChildren}});
  nodes.push_back({{"name", "Tip"}, {"translation", {0, 1, 0}}});
  nodes.push_back({{"name", "Body"}, {"mesh", 0}, {"skin", 0}});
  json skinJoints = json::array({0, 1});
  for (int j = 2; j < joints; ++j) {
    nodes.push_back({{"name", Numbered("J", size_t(j))}});
    skinJoints.push_back(j + 1);
  }
  json sceneNodes = json::array({0, 2});
  json skins = json::array({{{"joints", skinJoints}, {"inverseBindMatrices", 4}}});
  if (f.secondSkin) {
    nodes.push_back({{"name", "Other"}, {"mesh", 0}, {"skin", 1}});
    sceneNodes.push_back(nodes.size() - 1);
    skins.push_back({{"joints", {1}}});
  }
  d["nodes"] = nodes;
  d["scenes"] = json::array({{{"nodes", sceneNodes}}});
  d["skins"] = skins;
  d["meshes"] = json::array(
      {{{"primitives",
         json::array({{{"attributes", {{"POSITION", 0}, {"JOINTS_0", 1}, {"WEIGHTS_0", 2}}},
                       {"indices", 3}}})}}});
  d["accessors"] = json::array({
      {{"bufferView", 0}, {"componentType", 5126}, {"count", 6}, {"type", "VEC3"}},
      {{"bufferView", 1}, {"componentType", 5121}, {"count", 6}, {"type", "VEC4"}},
      {{"bufferView", 2}, {"componentType", 5126}, {"count", 6}, {"type", "VEC4"}},
      {{"bufferView", 3}, {"componentType", 5123}, {"count", 12}, {"type", "SCALAR"}},
      {{"bufferView", 4}, {"componentType", 5126}, {"count", joints}, {"type", "MAT4"}},
      {{"bufferView", 5}, {"componentType", 5126}, {"count", 3}, {"type", "SCALAR"}},
      {{"bufferView", 6}, {"componentType", 5126}, {"count", 3}, {"type", "VEC4"}},
  });
  d["bufferViews"] = json::array({
      {{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 72}},
      {{"buffer", 0}, {"byteOffset", 72}, {"byteLength", 24}},
      {{"buffer", 0}, {"byteOffset", 96}, {"byteLength", 96}},
      {{"buffer", 0}, {"byteOffset", 192}, {"byteLength", 24}},
      {{"buffer", 0}, {"byteOffset", 216}, {"byteLength", 64 * joints}},
      {{"buffer", 0}, {"byteOffset", times}, {"byteLength", 12}},
      {{"buffer", 0}, {"byteOffset", rots}, {"byteLength", 48}},
  });
  d["buffers"] = json::array({{{"byteLength", b.size()},
                               {"uri", "data:application/octet-stream;base64," + SkinBase64(b)}}});
  auto anim = [](const char* name, const char* interpolation) {
    return json{{"name", name},
                {"channels", {{{"sampler", 0}, {"target", {{"node", 1}, {"path", "rotation"}}}}}},
                {"samplers", {{{"input", 5}, {"output", 6}, {"interpolation", interpolation}}}}};
  };
  d["animations"] =
      json::array({anim("bend", "LINEAR"), anim("snap", "STEP"), anim("smooth", "CUBICSPLINE")});
  return d;
}

// Writes the strip as <content>/models/<name>.gltf; returns its path inside the content folder.
inline std::string WriteSkinnedStrip(const std::filesystem::path& content, const std::string& name,
                                     const SkinFixture& f = {}) {
  std::filesystem::create_directories(content / "models");
  std::string rel = "models/";
  rel += name;
  rel += ".gltf";
  WriteBytes(content / rel, SkinnedStrip(f).dump());
  return rel;
}

}  // namespace eng::test
