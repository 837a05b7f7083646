#include "game/mission/module.hpp"

#include <nlohmann/json.hpp>

#include "game/mission/mission_hud.hpp"
#include "game/mission/versus_screen.hpp"
#include "game/mission/waiting_screen.hpp"
#include "game/mission/wave_manager.hpp"

namespace game::mission {
void Install(eng::EngineContext& ctx) {
  eng::Register<MyNPCWaveManager>();
  eng::Register<NPCSpawnPoint>();
  eng::Register<EnemyCounter>();
  eng::Register<CustomAIController>();
  eng::Register<UIController>();
  eng::Register<LevelSettings>();
  eng::Register<WaitingScreen>();
  eng::Register<CountDownScript>();
  eng::Register<versusScreenScript>();
  AddVersusChecks();
  ctx.summary["enemies_to_kill"] = [] {
    return MyNPCWaveManager::instance
               ? nlohmann::json(MyNPCWaveManager::instance->totalEnemies_To_Be_Killed)
               : nlohmann::json(nullptr);
  };
}
}  // namespace game::mission
