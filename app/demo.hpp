// A tiny built-in scene's components: they exercise the core (updates, sequences,
// delayed calls, copies) so a fresh build has something to run headless. InstallDemo also
// registers the other demo scenes' components (app/demos/).
#pragma once

#include "engine/core/component.hpp"
#include "engine/core/module.hpp"

namespace app {

class DemoSpinner : public eng::Behaviour {
  SL_COMPONENT(DemoSpinner)
 public:
  float degreesPerSecond = 90;
  void Update() override;
  static void Reflect(eng::Reflector<DemoSpinner>& r) {
    r.Field("degreesPerSecond", &DemoSpinner::degreesPerSecond);
  }
};

// Spawns copies of a template on a timer and removes them again.
class DemoSpawner : public eng::Behaviour {
  SL_COMPONENT(DemoSpawner)
 public:
  eng::Ref<eng::GameObject> templateObject;
  float interval = 0.5f;
  float lifetime = 1.5f;
  int maxAlive = 8;
  static int spawned;
  void Start() override;
  eng::Routine SpawnLoop();
  static void Reflect(eng::Reflector<DemoSpawner>& r) {
    r.Field("templateObject", &DemoSpawner::templateObject)
        .Field("interval", &DemoSpawner::interval)
        .Field("lifetime", &DemoSpawner::lifetime)
        .Field("maxAlive", &DemoSpawner::maxAlive);
  }
};

void InstallDemo(eng::EngineContext& ctx);

}  // namespace app
