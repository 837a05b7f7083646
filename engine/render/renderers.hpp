// What draws: meshes, tracer lines and decals.
#pragma once

#include <glm/mat4x4.hpp>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"

namespace eng {

// The mesh an object shows: a primitive name ("Box", "Sphere", "Capsule", "Cylinder",
// "Plane", "Quad") or a model path in the content folder ("models/crate.obj").
class MeshFilter : public Behaviour {
  SL_COMPONENT(MeshFilter)
 public:
  std::string mesh = "Box";
  render::MeshPtr sharedMesh() const;
  void SetMesh(render::MeshPtr m);  // a mesh built in code
  static void Reflect(Reflector<MeshFilter>& r) { r.Field("mesh", &MeshFilter::mesh); }

 private:
  mutable render::MeshPtr resolved_;
  mutable std::string resolvedName_;
  bool custom_ = false;
};

class Renderer : public Behaviour {
  SL_COMPONENT(Renderer)
 public:
  // The material as scene data gave it; every user of a shared material sees its changes.
  render::MaterialPtr sharedMaterial;
  bool castShadows = true;
  bool receiveShadows = true;
  // This renderer's own material: copied from the shared one on first use, so changing it
  // changes this renderer only.
  render::Material& material();
  const render::MaterialPtr& drawnMaterial() const;  // what is drawn now
  void SetSharedMaterial(render::MaterialPtr m);
  static void Reflect(Reflector<Renderer>& r) {
    r.Field("material", &Renderer::sharedMaterial)
        .Field("castShadows", &Renderer::castShadows)
        .Field("receiveShadows", &Renderer::receiveShadows);
  }

 private:
  render::MaterialPtr own_;
};

class MeshRenderer : public Renderer {
  SL_COMPONENT(MeshRenderer)
 public:
  static void Reflect(Reflector<MeshRenderer>& r) { r.Base<Renderer>(); }
};

// A mesh bent by its skeleton: `mesh` names a skinned glTF model in the content folder. On
// Awake the skin's nodes become child transforms at their paths below this object (ones that
// already exist, as in a copy, are kept), so animator clips, rag-doll bodies and game code
// move them like any child; the mesh is drawn from where they are each frame, skinned in the
// vertex shader, one draw call per renderer. A mesh without a skin draws unbent.
class SkinnedMeshRenderer : public Renderer {
  SL_COMPONENT(SkinnedMeshRenderer)
 public:
  std::string mesh;
  render::MeshPtr sharedMesh() const;
  void SetMesh(render::MeshPtr m);  // a mesh built in code (its bones are made on the next use)
  // Makes the child transforms of the skin's nodes that are missing.
  void EnsureBones();
  // The transform of each joint (null where one was destroyed).
  std::vector<Transform*> bones();
  // Each joint's matrix in this object's space, bind pose to now: what the shader gets.
  void JointMatrices(std::vector<glm::mat4>& out);
  // A sphere around the mesh as posed now, in world space.
  void WorldBounds(vec3& centre, float& radius);
  // The same from joint matrices JointMatrices gave this frame, so a frame that draws them
  // works them out once.
  void WorldBounds(const std::vector<glm::mat4>& joints, vec3& centre, float& radius);
  // The mesh as posed now, in this object's space (the CPU reference of the shader).
  void BakeMesh(render::Mesh& out);

  void Awake() override { EnsureBones(); }
  static void Reflect(Reflector<SkinnedMeshRenderer>& r) {
    r.Base<Renderer>().Field("mesh", &SkinnedMeshRenderer::mesh);
  }

 private:
  mutable render::MeshPtr resolved_;
  mutable std::string resolvedName_;
  bool custom_ = false;
  const render::Skin* bonesOf_ = nullptr;  // the skin the bones were made for
  std::vector<Ref<GameObject>> nodes_;     // per skin node
  render::MeshPtr boundsOf_;               // the mesh bindPose_ and still* were found for
  std::vector<glm::mat4> bindPose_;        // per joint: the inverse of its inverse bind
  vec3 stillLo_{0}, stillHi_{0};           // box of the vertices no joint moves (lo > hi: none)
};

// A camera-facing ribbon through its points: tracers, beams. Width and colour run from the
// first point to the last.
class LineRenderer : public Renderer {
  SL_COMPONENT(LineRenderer)
 public:
  std::vector<vec3> positions;
  bool useWorldSpace = true;
  float startWidth = 0.05f, endWidth = 0.05f;
  Color startColor = Color::white(), endColor = Color::white();

  int positionCount() const { return static_cast<int>(positions.size()); }
  void setPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n))); }
  void SetPosition(int index, const vec3& p);
  vec3 GetPosition(int index) const;
  void SetPositions(const std::vector<vec3>& ps) { positions = ps; }
  vec3 WorldPoint(int index) const;

  static void Reflect(Reflector<LineRenderer>& r) {
    r.Base<Renderer>()
        .Field("positions", &LineRenderer::positions)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor);
  }
};

// A small quad laid on a surface (bullet holes, blood): in the object's XY plane, facing
// along its forward axis, drawn slightly in front of what it lies on. Point the object's
// forward along the surface normal.
class Decal : public Renderer {
  SL_COMPONENT(Decal)
 public:
  vec2 size{0.2f, 0.2f};
  Color color = Color::white();
  static void Reflect(Reflector<Decal>& r) {
    r.Base<Renderer>().Field("size", &Decal::size).Field("color", &Decal::color);
  }
};

}  // namespace eng
