/*
 * Holds a behaviour that turns its object and one that clones a template on a timer, and registers
 * both with two other demos, reporting the number of clones in the run's summary.
 */
#include "app/demo.hpp"

#include <nlohmann/json.hpp>

#include "app/demos/audio_anim_demo.hpp"
#include "app/demos/patrol_demo.hpp"
#include "engine/core/time.hpp"

namespace app {

int DemoSpawner::spawned = 0;

void DemoSpinner::Update() {
  transform().Rotate(eng::vec3(0, degreesPerSecond * eng::Time::deltaTime(), 0));
}

void DemoSpawner::Start() {
  StartCoroutine(SpawnLoop(), "SpawnLoop");
}

eng::Routine DemoSpawner::SpawnLoop() {
  eng::WaitForSeconds wait(interval);
  while (true) {
    // Waiting comes before the template check, so a missing template cannot make this loop spin.
    co_await wait;
    if (!templateObject) continue;
    eng::GameObject* copy =
        world().Instantiate(templateObject.get(), transform().position(), eng::math::Identity());
    copy->SetActive(true);
    ++spawned;
    world().Destroy(copy, lifetime);
  }
}

void InstallDemo(eng::EngineContext& ctx) {
  eng::Register<DemoSpinner>();
  eng::Register<DemoSpawner>();
  eng::Register<AudioAnimDemo>();
  eng::Register<NavPatrolDemo>();
  // The counter is static, so each install starts it from zero.
  DemoSpawner::spawned = 0;
  ctx.summary["demo_spawned"] = [] { return DemoSpawner::spawned; };
}

}  // namespace app
