/*
 * Checks every scene in the content tree and returns one line of text for each broken rule; an
 * empty list means nothing was found. CheckMissionContent hands each scene to CheckScene, which
 * compares wave managers with HUD counters. Where the scene also holds an objective panel,
 * CheckScene passes each wave manager on to CheckMission for the per-level lists, routes and spawn
 * points. Findings go into one shared vector, so a failed check does not stop the later ones,
 * except that a wave manager without a layout is skipped.
 */
#include "game/mission/mission_check.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/objectives.hpp"
#include "game/mission/wave_manager.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {

// Writes the values as they appear in a finding: 3 and 5 give "[3, 5]", and an empty list gives
// "[]".
std::string Join(const std::vector<int>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(v[i]);
  }
  out += "]";
  return out;
}

// A finding reads: file: object "name": field: what. Keep the file and object first, so a reader
// can go straight to the place to edit.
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

template <class T>
std::vector<T*> All(const std::vector<eng::GameObject*>& roots) {
  std::vector<T*> out;
  for (eng::GameObject* r : roots)
    for (T* c : r->GetComponentsInChildren<T>(true)) out.push_back(c);
  return out;
}

// A per-level list needs an entry for every level the menus can store.
template <class V>
void Levels(std::vector<std::string>& out, const std::string& file, const eng::GameObject& go,
            const std::string& field, const std::vector<V>& list) {
  if (list.size() != static_cast<size_t>(kMissionLevels))
    Report(out, file, go, field,
           std::to_string(list.size()) + " entries, one per level needs " +
               std::to_string(kMissionLevels));
}

// What a scene whose objective panel starts the waves must hold for every level.
void CheckMission(const std::string& file, const std::vector<eng::GameObject*>& roots,
                  const MyNPCWaveManager& w, std::vector<std::string>& out) {
  const eng::GameObject& go = *w.gameObject();
  // The caller must have made sure that there is a layout. Only the first one is checked.
  const EnvironmentLogic& env = w.env_Enem_Player_SP_Array[0];
  Levels(out, file, go, "enemies_ToBe_Killed_PerLevel", env.enemies_ToBe_Killed_PerLevel);
  Levels(out, file, go, "seconds_PerLevel", env.seconds_PerLevel);
  if (env.enemies_PerLevel_AtStart < 1)
    Report(out, file, go, "enemies_PerLevel_AtStart",
           "the opening wave needs 1 or more, got " + std::to_string(env.enemies_PerLevel_AtStart));
  // Team mates walk the second route.
  const int routes =
      env.enemyPatrolPointsParent ? env.enemyPatrolPointsParent->transform().childCount() : 0;
  // A missing parent counts as 0 routes, so it is reported here as well.
  if (routes < 2)
    Report(out, file, go, "enemyPatrolPointsParent",
           std::to_string(routes) + " patrol routes, 2 or more needed");
  // A missing parent is passed over here because CheckScene already reports it as no spawn points.
  if (env.spawnPoints_Parent) {
    eng::Transform& points = env.spawnPoints_Parent->transform();
    for (int i = 0; i < points.childCount(); ++i) {
      eng::GameObject* p = points.GetChild(i)->gameObject();
      bool trigger = false;
      // One trigger among several colliders is enough.
      for (eng::Collider* c : p->GetComponents<eng::Collider>()) trigger = trigger || c->isTrigger;
      if (!p->GetComponent<NPCSpawnPoint>() || !trigger)
        Report(out, file, *p, "spawnPoints_Parent",
               "a spawn point needs an NPCSpawnPoint and a trigger collider");
    }
  }
  for (LevelSettings* l : All<LevelSettings>(roots))
    Levels(out, file, *l->gameObject(), "LevelSettings.LevelPositions", l->LevelPositions);
  for (CutSceneScript* c : All<CutSceneScript>(roots)) {
    Levels(out, file, *c->gameObject(), "CutSceneScript.Camera1OfLevels", c->Camera1OfLevels);
    Levels(out, file, *c->gameObject(), "CutSceneScript.Camera2OfLevels", c->Camera2OfLevels);
  }
}

void CheckScene(const std::string& file, const std::vector<eng::GameObject*>& roots,
                std::vector<std::string>& out) {
  std::vector<MyNPCWaveManager*> waves = All<MyNPCWaveManager>(roots);
  std::vector<EnemyCounter*> counters = All<EnemyCounter>(roots);
  // The objective panel decides whether the stricter per-level rules apply to this scene.
  const bool mission = !All<OnObjectives>(roots).empty();
  for (MyNPCWaveManager* w : waves) {
    if (w->env_Enem_Player_SP_Array.empty()) {
      Report(out, file, *w->gameObject(), "MyNPCWaveManager.env_Enem_Player_SP_Array",
             "no environment layout");
      // Everything below reads layout 0, which does not exist here.
      continue;
    }
    const EnvironmentLogic& env = w->env_Enem_Player_SP_Array[0];
    const auto& targets = env.enemies_ToBe_Killed_PerLevel;
    // The empty test must come first, as min_element has no element to point at in an empty list.
    // Targets of 5, 0 and 8 have the minimum 0 and are reported.
    if (targets.empty() || *std::min_element(targets.begin(), targets.end()) < 1)
      Report(out, file, *w->gameObject(), "enemies_ToBe_Killed_PerLevel",
             "every level needs a kill target of 1 or more, got " + Join(targets));
    if (!env.spawnPoints_Parent || env.spawnPoints_Parent->transform().childCount() == 0)
      Report(out, file, *w->gameObject(), "spawnPoints_Parent", "no spawn points");
    for (EnemyCounter* c : counters) {
      // Length and order count too: [5, 8] differs from [5, 8, 10]. Every counter is held against
      // every wave manager in the scene.
      if (c->LevelEnemies != targets)
        Report(out, file, *c->gameObject(), "EnemyCounter.LevelEnemies",
               Join(c->LevelEnemies) + " differs from the wave manager's kill targets " +
                   Join(targets));
    }
    if (mission) CheckMission(file, roots, *w, out);
  }
}

}  // namespace

std::vector<std::string> CheckMissionContent(const fs::path& contentDir) {
  std::vector<std::string> out;
  eng::SceneLibrary::ForEachContentTree(
      contentDir, [&](const fs::path& f, const std::vector<eng::GameObject*>& roots, bool scene) {
        // Trees that are not scenes are left out. Only the file name is kept, so a finding shows
        // "scenes/" and the name without any deeper folder.
        if (scene) CheckScene("scenes/" + f.filename().string(), roots, out);
      });
  return out;
}

}  // namespace game
