/*
 * Sets the renderer up in one call: component types are registered, the mesh, texture and material
 * loaders get the same content folder, and the render system joins the world.
 */
#include "engine/render/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/quality.hpp"
#include "engine/render/render_system.hpp"
#include "engine/render/renderers.hpp"
#include "engine/render/texture.hpp"

namespace eng::render {

void Install(EngineContext& ctx) {
  Register<Camera>();
  Register<MeshFilter>();
  Register<MeshRenderer>();
  Register<SkinnedMeshRenderer>();
  Register<LineRenderer>();
  Register<Decal>();
  Register<Light>();
  Register<RenderSettings>();
  Register<ParticleSystem>();
  SetMeshContentRoot(ctx.options.contentDir);
  SetTextureContentRoot(ctx.options.contentDir);
  SetMaterialContentRoot(ctx.options.contentDir);
  // A negative option means none was given, so the current level stays.
  if (ctx.options.quality >= 0) QualitySettings::SetQualityLevel(ctx.options.quality);
  auto* sys = ctx.world.AddSystem(std::make_unique<RenderSystem>(ctx.world));
  // Both entries are callbacks, so they report values at the time of reading; sys is a raw pointer
  // and must not outlive the world's system.
  ctx.summary["draw_calls"] = [sys] { return sys->stats().totalDrawCalls(); };
  ctx.summary["quality"] = [] { return QualitySettings::GetQualityLevel(); };
}

}  // namespace eng::render
