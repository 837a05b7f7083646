/*
 * Turns scene requests by name or build index into checked calls on the world, either directly or
 * staged over frames. The static functions look the request up in the scene system's library, then
 * call World::RequestScene or StartAsync. An asynchronous load is one shared record: BeginFrame
 * advances it, SceneLoaded completes it, and the caller's AsyncOperation reads it. With no current
 * world or no scene system, loads do nothing and the async forms return an empty operation.
 */
#include "engine/scene/scene_manager.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

namespace eng {

SceneSystem::SceneSystem(World& world, const std::string& contentDir)
    : world_(world), library_(world, contentDir) {
  // The world receives the address of a member, so this object must stay at one place in memory;
  // Install creates it on the heap and moves only the pointer.
  world_.SetSceneLoader(&library_);
}

AsyncOperation SceneSystem::StartAsync(const std::string& scene, int index) {
  if (active_ && !active_->done) {
    // The newer request wins; the older one reports failure.
    active_->failed = true;
    active_->done = true;
    library_.DropPrebuilt();
  }
  // A new record, not a reset one: handles to the superseded load still share the old record and
  // go on reporting failed and done.
  active_ = std::make_shared<AsyncLoadState>();
  active_->scene = scene;
  active_->index = index;
  return AsyncOperation(active_);
}

void SceneSystem::BeginFrame() {
  if (!active_ || active_->done) return;
  AsyncLoadState& s = *active_;
  // Spread over frames so a loading screen can show its progress.
  switch (s.stage) {
    // Stage 0 loads nothing. It publishes 0.1 and leaves Prebuild, which runs whole within one
    // call, to the next frame.
    case 0:
      s.progress = 0.1f;
      s.stage = 1;
      break;
    case 1: {
      std::vector<std::string> errors;
      if (!library_.Prebuild(s.scene, errors)) {
        for (auto& e : errors) spdlog::error("{}", e);
        spdlog::error("scene \"{}\" was refused; staying in \"{}\"", s.scene,
                      world_.activeSceneName());
        s.failed = true;
        s.done = true;
        return;
      }
      s.progress = 0.9f;
      // Set before the request, because SceneLoaded completes an operation only at stage 2.
      s.stage = 2;
      world_.RequestScene(s.scene, s.index);
      break;
    }
    default:
      break;
  }
}

void SceneSystem::SceneLoaded(const std::string& scene) {
  // Another scene, or a plain load of the same one while this is still before stage 2, must not
  // complete the operation.
  if (active_ && !active_->done && active_->scene == scene && active_->stage == 2) {
    active_->progress = 1.0f;
    active_->done = true;
  }
}

SceneSystem* SceneManager::system() {
  World* w = World::current();
  return w ? w->GetSystem<SceneSystem>() : nullptr;
}

void SceneManager::LoadScene(int buildIndex) {
  SceneSystem* s = system();
  if (!s) return;
  std::string name = s->library().NameAt(buildIndex);
  if (name.empty()) {
    spdlog::error("no scene at build index {}", buildIndex);
    return;
  }
  World::get().RequestScene(name, buildIndex);
}

void SceneManager::LoadScene(const std::string& name) {
  SceneSystem* s = system();
  if (!s) return;
  if (!s->library().SceneExists(name)) {
    spdlog::error("no scene named \"{}\"", name);
    return;
  }
  World::get().RequestScene(name, s->library().IndexOf(name));
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex) {
  SceneSystem* s = system();
  if (!s) return {};
  std::string name = s->library().NameAt(buildIndex);
  if (name.empty()) {
    spdlog::error("no scene at build index {}", buildIndex);
    return {};
  }
  return s->StartAsync(name, buildIndex);
}

AsyncOperation SceneManager::LoadSceneAsync(const std::string& name) {
  SceneSystem* s = system();
  if (!s) return {};
  if (!s->library().SceneExists(name)) {
    spdlog::error("no scene named \"{}\"", name);
    return {};
  }
  return s->StartAsync(name, s->library().IndexOf(name));
}

std::string SceneManager::activeSceneName() {
  World* w = World::current();
  return w ? w->activeSceneName() : "";
}
int SceneManager::activeSceneIndex() {
  World* w = World::current();
  return w ? w->activeSceneIndex() : -1;
}
int SceneManager::sceneCountInBuildSettings() {
  SceneSystem* s = system();
  return s ? static_cast<int>(s->library().buildList().size()) : 0;
}

namespace scene {
bool Install(EngineContext& ctx, std::string& error) {
  // With an error_code a file system error counts as "not a directory" instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(ctx.options.contentDir, ec)) {
    error = "content folder \"" + ctx.options.contentDir + "\" does not exist (use --content DIR)";
    return false;
  }
  auto sys = std::make_unique<SceneSystem>(ctx.world, ctx.options.contentDir);
  if (!sys->library().LoadBuildList(error)) return false;
  ctx.world.AddSystem(std::move(sys));
  return true;
}
}  // namespace scene

}  // namespace eng
