/*
 * Drives one frame through whichever device is set. A presenting device gets a fresh plan of the
 * world and fills in the statistics; with one that shows nothing, planning is skipped but the GUI,
 * overlay passes and frame end still run.
 */
#include "engine/render/render_system.hpp"

#include "engine/core/screen.hpp"

namespace eng::render {

void NullDevice::DrawFrame(const FrameView& frame, RenderStats& stats) {
  // Draw calls are assigned while instances and triangles add up, so the caller must pass zeroed
  // stats. Three copies of a 12-triangle mesh add 3 and 36.
  stats.drawCalls = frame.plannedDrawCalls;
  for (const CameraView& c : frame.cameras) {
    for (const InstanceBatch& b : c.opaque) {
      stats.instances += static_cast<int>(b.models.size());
      stats.triangles += static_cast<int>(b.models.size() * b.mesh->triangleCount());
    }
  }
}

RenderSystem::RenderSystem(World& world) : world_(world), device_(std::make_unique<NullDevice>()) {}

void RenderSystem::SetDevice(std::unique_ptr<RenderDevice> device) {
  // A null argument falls back to the null device, so device_ can be dereferenced without a check.
  device_ = device ? std::move(device) : std::make_unique<NullDevice>();
}

void RenderSystem::SceneLoaded(const std::string&) {
  if (device_->presents())
    device_->Prepare(PlanFrame(world_, Screen::width(), Screen::height()), SceneMeshes(world_));
}

void RenderSystem::Render() {
  int w = Screen::width(), h = Screen::height();
  stats_ = RenderStats{};
  if (device_->presents()) {
    frame_ = PlanFrame(world_, w, h);
    stats_.cameras = static_cast<int>(frame_.cameras.size());
    stats_.lights = static_cast<int>(frame_.lights.size());
    for (const InstanceBatch& b : frame_.shadowCasters)
      stats_.shadowCasters += static_cast<int>(b.models.size());
    device_->DrawFrame(frame_, stats_);
  } else {
    frame_ = FrameView{};  // nothing kept alive by an old plan once the window is gone
  }
  // Uses unscaled time, so the UI keeps moving when game time is slowed or stopped.
  bool imgui = device_->BeginOverlay(w, h, world_.time().unscaledDeltaTime);
  world_.RunGUI();
  for (auto& pass : overlays_) pass(imgui);
  // Only a successful BeginOverlay is paired with EndOverlay, after the passes have drawn;
  // EndFrame follows either way.
  if (imgui) device_->EndOverlay(stats_);
  device_->EndFrame();
  ++frames_;
}

}  // namespace eng::render
