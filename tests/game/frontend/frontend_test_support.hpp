// The real game in-process: the content folder of the source tree, every library
// installed as the app does, an in-memory store, and a fixed frame time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"

namespace frontend_test {

struct Game {
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::EngineOptions options;
  eng::World world;
  eng::EngineContext ctx{world, options, {}, nullptr};
  float dt = 1 / 60.f;

  Game() {
    eng::Prefs::SetCurrent(store.get());
    options.headless = true;
    options.contentDir = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content";
    std::string error;
    EXPECT_TRUE(eng::scene::Install(ctx, error)) << error;
    app::InstallModules(ctx);
  }
  ~Game() { eng::Prefs::SetCurrent(nullptr); }

  eng::SceneLibrary& library() { return world.GetSystem<eng::SceneSystem>()->library(); }
  void Load(const std::string& scene) {
    std::vector<std::string> errors;
    ASSERT_TRUE(world.LoadSceneNow(scene, library().IndexOf(scene), &errors))
        << (errors.empty() ? scene : errors.front());
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(dt);
  }
  // Runs frames until `done` holds, for at most `seconds` of real time.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    double end = world.time().realtimeSinceStartup + seconds;
    while (!done()) {
      if (world.time().realtimeSinceStartup >= end) return false;
      world.Frame(dt);
    }
    return true;
  }
  bool RunUntilScene(const std::string& scene, double seconds) {
    return RunUntil([&] { return world.activeSceneName() == scene; }, seconds);
  }
  template <class T>
  T* Get(const std::string& path) {
    eng::GameObject* go = world.Find(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? go->GetComponent<T>() : nullptr;
  }
};

}  // namespace frontend_test
