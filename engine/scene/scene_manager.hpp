// Scene changes for game code.
//
// LoadScene takes effect at the end of the current frame. LoadSceneAsync reads and
// builds the scene over the following frames (progress goes 0 -> 0.9 while it works)
// and switches over at the end of the frame in which the build finished. A name or
// index that is not in the build list is refused with one log line.
#pragma once

#include <memory>
#include <string>

#include "engine/core/module.hpp"
#include "engine/core/world.hpp"
#include "engine/scene/scene_library.hpp"

namespace eng {

struct AsyncLoadState {
  std::string scene;
  int index = -1;
  int stage = 0;
  float progress = 0;
  bool done = false;
  bool failed = false;
};

class AsyncOperation {
 public:
  AsyncOperation() = default;
  explicit AsyncOperation(std::shared_ptr<AsyncLoadState> s) : s_(std::move(s)) {}
  float progress() const { return s_ ? s_->progress : 0.0f; }
  bool isDone() const { return s_ && s_->done; }
  bool failed() const { return s_ && s_->failed; }
  bool valid() const { return s_ != nullptr; }

 private:
  std::shared_ptr<AsyncLoadState> s_;
};

// Owns the scene library and runs asynchronous loads.
class SceneSystem : public System {
 public:
  SceneSystem(World& world, const std::string& contentDir);
  const char* name() const override { return "scenes"; }
  void BeginFrame() override;
  void SceneLoaded(const std::string& scene) override;
  SceneLibrary& library() { return library_; }
  AsyncOperation StartAsync(const std::string& scene, int index);

 private:
  World& world_;
  SceneLibrary library_;
  std::shared_ptr<AsyncLoadState> active_;
};

struct SceneManager {
  static void LoadScene(int buildIndex);
  static void LoadScene(const std::string& name);
  static AsyncOperation LoadSceneAsync(int buildIndex);
  static AsyncOperation LoadSceneAsync(const std::string& name);
  static std::string activeSceneName();
  static int activeSceneIndex();
  static int sceneCountInBuildSettings();
  static SceneSystem* system();
};

namespace scene {
// Adds the scene system (reads the build list); false with `error` when the content
// folder or its build list is unusable.
bool Install(EngineContext& ctx, std::string& error);
}  // namespace scene

}  // namespace eng
