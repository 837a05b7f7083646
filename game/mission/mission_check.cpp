#include "game/mission/mission_check.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/wave_manager.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {

std::string Join(const std::vector<int>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(v[i]);
  }
  out += "]";
  return out;
}

void Report(std::vector<std::string>& out, const std::string& file, const eng::GameObject& go,
            const std::string& field, const std::string& what) {
  std::string line = file;
  line += ": object \"";
  line += go.name;
  line += "\": ";
  line += field;
  line += ": ";
  line += what;
  out.push_back(std::move(line));
}

void CheckScene(const std::string& file, const std::vector<eng::GameObject*>& roots,
                std::vector<std::string>& out) {
  std::vector<MyNPCWaveManager*> waves;
  std::vector<EnemyCounter*> counters;
  for (eng::GameObject* r : roots) {
    for (auto* w : r->GetComponentsInChildren<MyNPCWaveManager>(true)) waves.push_back(w);
    for (auto* c : r->GetComponentsInChildren<EnemyCounter>(true)) counters.push_back(c);
  }
  for (MyNPCWaveManager* w : waves) {
    if (w->env_Enem_Player_SP_Array.empty()) {
      Report(out, file, *w->gameObject(), "MyNPCWaveManager.env_Enem_Player_SP_Array",
             "no environment layout");
      continue;
    }
    const EnvironmentLogic& env = w->env_Enem_Player_SP_Array[0];
    const auto& targets = env.enemies_ToBe_Killed_PerLevel;
    if (targets.empty() || *std::min_element(targets.begin(), targets.end()) < 1)
      Report(out, file, *w->gameObject(), "enemies_ToBe_Killed_PerLevel",
             "every level needs a kill target of 1 or more, got " + Join(targets));
    if (!env.spawnPoints_Parent || env.spawnPoints_Parent->transform().childCount() == 0)
      Report(out, file, *w->gameObject(), "spawnPoints_Parent", "no spawn points");
    for (EnemyCounter* c : counters) {
      if (c->LevelEnemies != targets)
        Report(out, file, *c->gameObject(), "EnemyCounter.LevelEnemies",
               Join(c->LevelEnemies) + " differs from the wave manager's kill targets " +
                   Join(targets));
    }
  }
}

}  // namespace

std::vector<std::string> CheckMissionContent(const fs::path& contentDir) {
  std::vector<std::string> out;
  eng::SceneLibrary::ForEachContentTree(
      contentDir, [&](const fs::path& f, const std::vector<eng::GameObject*>& roots, bool scene) {
        if (scene) CheckScene("scenes/" + f.filename().string(), roots, out);
      });
  return out;
}

}  // namespace game
