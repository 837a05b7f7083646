// What draws: meshes, tracer lines and decals.
#pragma once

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
