// The OpenGL ES 3 device (also runs on desktop GL 3.3 core): forward shading with up to
// eight lights, one shadow map, instanced batches, a gradient sky, fog, billboard quads, and
// the ImGui frame for the UI. Needs a current GL context; the window layer creates it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/frame_fences.hpp"
#include "engine/render/render_system.hpp"

struct ImGuiContext;

namespace eng::render {

class GlDevice : public RenderDevice {
 public:
  // `getProc` looks GL functions up in the current context; `es` says whether it is an ES
  // context. Null with a reason when the context lacks what the renderer needs. A device
  // reports itself to the device information (eng::SetGraphicsInfo) while it lives.
  static std::unique_ptr<GlDevice> Create(void* (*getProc)(const char*), bool es,
                                          std::string& error);
  ~GlDevice() override;

  const char* name() const override { return "gl"; }
  void DrawFrame(const FrameView& frame, RenderStats& stats) override;
  bool BeginOverlay(int width, int height, float dt) override;
  void EndOverlay(RenderStats& stats) override;
  void* TextureId(const TexturePtr& t) override;
  ImFont* font() const override { return font_; }
  bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba) override;
  void Finish() override;
  void EndFrame() override;
  void Prepare(const FrameView& frame, const std::vector<InstanceBatch>& meshes) override;

  std::string renderer, vendor, version;
  int maxTextureSize = 0;
  int videoMemoryMB = 0;  // 0: the driver does not tell
  // Pictures uploaded so far, every mip level counted (RGBA8).
  size_t textureBytes = 0;
  int texturesUploaded = 0;

 private:
  GlDevice() = default;
  struct Program;
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0, skinVbo = 0;
    int indexCount = 0;
  };
  bool Init(bool es, std::string& error);
  unsigned Compile(const char* vs, const char* fs, std::string& error,
                   const std::string& defines = {});
  unsigned LitProgram(const LitVariant& v, std::string& error);
  GpuMesh& Upload(const Mesh& m);
  unsigned Texture(const TexturePtr& t);
  void EnsureTargets(int w, int h, bool scaled);
  void DrawShadowMap(const FrameView& f, RenderStats& stats);
  void DrawCamera(const FrameView& f, const CameraView& v, int w, int h, RenderStats& stats);
  void SetMaterial(const Material& m, bool litProgram);
  // The program pair a pass draws with: each batch binds the one it needs (and sets the
  // pass's uniforms on it) only when it differs from the bound one.
  struct Programs {
    unsigned plain = 0, skinned = 0;
    std::function<void()> setUp;
  };
  void DrawBatches(const std::vector<InstanceBatch>& batches, RenderStats& stats,
                   const Programs& programs);

  bool es_ = true;
  std::string glsl_;
  unsigned lit_ = 0, quad_ = 0, sky_ = 0, depth_ = 0, depthSkinned_ = 0, present_ = 0;
  std::map<std::string, int> uniforms_;
  std::map<LitVariant, unsigned> litPrograms_;
  bool litBound_ = false;
  bool bumps_ = true;  // normal maps drawn this frame (not on the Low preset)
  unsigned instanceVbo_ = 0, quadVao_ = 0, quadVbo_ = 0, skyVao_ = 0;
  std::map<uint64_t, GpuMesh> meshes_;
  std::map<uint64_t, unsigned> textures_;
  unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  int sceneW_ = 0, sceneH_ = 0;
  unsigned shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 1024;
  unsigned current_ = 0;
  int width_ = 1, height_ = 1;
  ImGuiContext* imgui_ = nullptr;
  ImFont* font_ = nullptr;
  bool imguiBackend_ = false;
  std::unique_ptr<FrameFences> fences_;
  unsigned warmTexture_ = 0;

  int U(const char* name);
};

}  // namespace eng::render
