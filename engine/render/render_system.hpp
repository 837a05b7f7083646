// The renderer service. Each frame (the world's Render hook) it plans the scene's drawing,
// hands the plan to its device, then opens the UI frame: the immediate-mode OnGUI pass runs
// (World::RunGUI) and the overlay passes (the UI canvases) draw on top.
//
// Headless it keeps the null device, which shows nothing: no plan is made and nothing is
// counted (no draw calls), but OnGUI and the overlay passes still run (with no ImGui frame),
// so game code behaves the same.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/render/frame.hpp"
#include "engine/render/texture.hpp"

struct ImFont;

namespace eng::render {

struct RenderStats {
  int drawCalls = 0;    // scene, sky and shadow draws of the last frame
  int uiDrawCalls = 0;  // ImGui draw commands of the last frame
  int instances = 0;
  int triangles = 0;
  int cameras = 0;
  int lights = 0;         // shading each lit object (all of them in the one forward pass)
  int shadowCasters = 0;  // objects drawn into the shadow map
  int totalDrawCalls() const { return drawCalls + uiDrawCalls; }
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual const char* name() const = 0;
  // False for a device that shows nothing, so the frame is not even planned.
  virtual bool presents() const { return true; }
  virtual void DrawFrame(const FrameView& frame, RenderStats& stats) = 0;
  // Opens the ImGui frame; false when there is none (headless).
  virtual bool BeginOverlay(int width, int height, float dt) { return false; }
  virtual void EndOverlay(RenderStats& stats) {}
  // ImGui texture id of a picture (uploaded on first use); nullptr without a GPU.
  virtual void* TextureId(const TexturePtr& t) { return nullptr; }
  // The UI font; nullptr without ImGui.
  virtual ImFont* font() const { return nullptr; }
  // Waits until the GPU has finished everything asked of it (for timing).
  virtual void Finish() {}
  // The frame's last command has been asked for; a GPU device keeps the frames in flight
  // bounded here.
  virtual void EndFrame() {}
  // A scene was loaded and `frame` is its first plan: upload `meshes` (their pictures too)
  // and compile (and warm) what drawing it will ask for, so the first frame does not.
  virtual void Prepare(const FrameView& frame, const std::vector<InstanceBatch>& meshes) {}
  // The finished frame (before it is shown), rows from the top; false without a GPU.
  virtual bool ReadPixels(int& width, int& height, std::vector<uint8_t>& rgba) { return false; }
};

class NullDevice : public RenderDevice {
 public:
  const char* name() const override { return "null"; }
  bool presents() const override { return false; }
  void DrawFrame(const FrameView& frame, RenderStats& stats) override;
};

class RenderSystem : public System {
 public:
  explicit RenderSystem(World& world);
  const char* name() const override { return "render"; }
  void Render() override;
  void SceneLoaded(const std::string& sceneName) override;

  void SetDevice(std::unique_ptr<RenderDevice> device);
  RenderDevice& device() { return *device_; }
  // Runs inside the UI frame after OnGUI; `imgui` says whether ImGui drawing is live.
  using OverlayPass = std::function<void(bool imgui)>;
  void AddOverlayPass(OverlayPass pass) { overlays_.push_back(std::move(pass)); }

  const RenderStats& stats() const { return stats_; }
  // Empty while the device shows nothing.
  const FrameView& lastFrame() const { return frame_; }
  uint64_t framesDrawn() const { return frames_; }

 private:
  World& world_;
  std::unique_ptr<RenderDevice> device_;
  std::vector<OverlayPass> overlays_;
  RenderStats stats_;
  FrameView frame_;
  uint64_t frames_ = 0;
};

}  // namespace eng::render
