/*
 * Keeps the scene objects of one game mode and runs rounds of hunters against the player.
 * InfiniteModeGroups removes the group of the mode not chosen when it wakes. AutomateLevelManager
 * then sets the grenades, places the player and starts SpawnSequence, which spawns one round and
 * waits until it is dead before the next. The two halves meet in hunters_: SpawnHunter adds
 * entries, Update marks the dead and drops those whose body is gone, and Alive counts the rest.
 */
#include "game/mission/automate_level_manager.hpp"

#include <algorithm>

#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/ui/text.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/mission/decrease_enemy_counter.hpp"
#include "game/mission/fail_panel_infinite.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
const std::string kInfiniteModeKey = "InfiniteMode";
const std::string kLevelKey = "Level_Num";

void Remove(eng::World& w, const std::vector<eng::Ref<eng::GameObject>>& group) {
  for (const auto& go : group) {
    if (!go) continue;
    // Hidden at once so nothing in it wakes up this frame; gone at the frame's end.
    go->SetActive(false);
    w.Destroy(go.get());
  }
}
}  // namespace

void InfiniteModeGroups::Reflect(eng::Reflector<InfiniteModeGroups>& r) {
  r.Field("missionGroup", &InfiniteModeGroups::missionGroup)
      .Field("infiniteGroup", &InfiniteModeGroups::infiniteGroup)
      .Order(-100);
}

void InfiniteModeGroups::Awake() {
  // Only the exact text "Yes" selects infinite mode; with any other value the mission group stays.
  const bool infinite = GameConfiguration::GetStringKeyValue(kInfiniteModeKey) == "Yes";
  // The unwanted group is removed before the other is switched on, so objects of both modes are
  // not active side by side.
  Remove(world(), infinite ? missionGroup : infiniteGroup);
  for (const auto& go : infinite ? infiniteGroup : missionGroup)
    if (go) go->SetActive(true);
}

// ---- AutomateLevelManager ----

void AutomateLevelManager::Reflect(eng::Reflector<AutomateLevelManager>& r) {
  using A = AutomateLevelManager;
  r.Field("fps_Player", &A::fps_Player)
      .Field("playerCameraSmoothMouseLook", &A::playerCameraSmoothMouseLook)
      .Field("player_Spawn_Points", &A::player_Spawn_Points)
      .Field("types_OF_NPC", &A::types_OF_NPC)
      .Field("npc_Spawn_Points", &A::npc_Spawn_Points)
      .Field("total_Enemies_Per_Level", &A::total_Enemies_Per_Level)
      .Field("damageToPlayer", &A::damageToPlayer)
      .Field("gernadeWeaaponBehaviour", &A::gernadeWeaaponBehaviour)
      .Field("gernadeLeftText", &A::gernadeLeftText)
      .Field("levelNumber", &A::levelNumber)
      .Field("remainingEnemies", &A::remainingEnemies)
      .Field("Currentlevel", &A::Currentlevel)
      .Field("isTestLevel", &A::isTestLevel)
      .Field("totalGernades", &A::totalGernades)
      .Field("time_BTW_NPC_Spawns", &A::time_BTW_NPC_Spawns)
      .Field("time_Before_Start_Spawning", &A::time_Before_Start_Spawning)
      .Field("completeFlag", &A::completeFlag)
      .Coroutine("SpawnSequence", &A::SpawnSequence);
}

void AutomateLevelManager::Awake() {
  if (!instance) instance = this;
}

void AutomateLevelManager::OnDestroy() {
  if (instance.get() == this) instance = nullptr;
}

// Spawning is started last, after the grenades and the player's place are set.
void AutomateLevelManager::Start() {
  Initialization();
  PlayerInitialization();
  LevelInitialization();
}

// Each message owns one bit of logged_: after 1 and 4 were logged it holds 5, and 2 can still be
// logged. The bits 1 to 32 are taken, so a new message needs 64 or a higher power of two.
void AutomateLevelManager::LogOnce(unsigned which, const std::string& message) const {
  if (logged_ & which) return;
  logged_ |= which;
  eng::Debug::LogWarning("AutomateLevelManager: " + message);
}

// Levels beyond the list use its last entry and negative ones the first: with 5 entries, level 7
// gives 4 and level -2 gives 0. An empty list gives -1, which callers must test before indexing.
int AutomateLevelManager::LevelIndex(size_t size, int level) {
  if (size == 0) return -1;
  return std::clamp(level, 0, static_cast<int>(size) - 1);
}

int AutomateLevelManager::RoundSize() const {
  int i = LevelIndex(total_Enemies_Per_Level.size(), levelNumber);
  if (i < 0) {
    LogOnce(1, "no total_Enemies_Per_Level entries; no hunters come");
    return 0;
  }
  if (static_cast<size_t>(levelNumber) >= total_Enemies_Per_Level.size() || levelNumber < 0)
    LogOnce(2, "level " + std::to_string(levelNumber) + " is past total_Enemies_Per_Level; entry " +
                   std::to_string(i) + " is used");
  // A negative entry counts as 0, and SpawnSequence takes 0 as the signal to stop.
  return std::max(0, total_Enemies_Per_Level[static_cast<size_t>(i)]);
}

float AutomateLevelManager::RoundDamage() const {
  int i = LevelIndex(damageToPlayer.size(), levelNumber);
  if (i < 0) {
    LogOnce(4, "no damageToPlayer entries; hunters keep their own damage");
    return 0;
  }
  if (static_cast<size_t>(levelNumber) >= damageToPlayer.size() || levelNumber < 0)
    LogOnce(8, "level " + std::to_string(levelNumber) + " is past damageToPlayer; entry " +
                   std::to_string(i) + " is used");
  return damageToPlayer[static_cast<size_t>(i)];
}

void AutomateLevelManager::Initialization() {
  totalGernades =
      std::max(0, GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_GRENADE, 0));
  if (gernadeWeaaponBehaviour) gernadeWeaaponBehaviour->ammo = totalGernades;
  completeFlag = true;
  FailPanelInfinitMode::flagsCaptured = 0;  // a new run, after a restart too
  remainingEnemies = RoundSize();
  if (GameConfiguration::GetStringKeyValue(kInfiniteModeKey) == "No")
    levelNumber = std::max(0, GameConfiguration::GetIntegerKeyValue(kLevelKey, 0));
}

void AutomateLevelManager::PlayerInitialization() {
  std::vector<eng::GameObject*> points;
  // Unset entries are dropped before the draw, so the random pick cannot land on one.
  for (const auto& p : player_Spawn_Points)
    if (p) points.push_back(p.get());
  if (points.empty()) {
    LogOnce(16, "no player start points; the player stays where he is");
    return;
  }
  // One entry gives both the place and the facing.
  eng::Transform& t =
      points[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(points.size())))]
          ->transform();
  // The assigned player is preferred; the search is only a fallback for a scene that leaves the
  // field empty.
  eng::GameObject* player = fps_Player.get();
  if (!player) {
    if (FPSPlayer* p = FPSPlayer::Find()) player = p->gameObject();
  }
  // Only the position is set on the player himself. The facing is handed to the look script below.
  if (player) player->transform().setPosition(t.position());
  SmoothMouseLook* look = playerCameraSmoothMouseLook;
  if (!look) look = world().FindObjectOfType<SmoothMouseLook>();
  if (look) {
    eng::vec3 e = t.eulerAngles();
    // Pitch and yaw are taken from the start point and roll is dropped, so a point turned by (10,
    // 90, 5) gives a level view of (10, 90, 0).
    look->originalRotation = eng::math::Euler(e.x, e.y, 0);
    look->playerMovedTime = eng::Time::time();
  }
}

// levelNumber is set before the coroutine starts, because RoundSize and RoundDamage choose their
// entries by it.
void AutomateLevelManager::LevelInitialization() {
  levelNumber = std::max(0, GameConfiguration::GetIntegerKeyValue(kLevelKey, 0));
  StartCoroutine(SpawnSequence(), "SpawnSequence");
}

// A hunter whose body was removed without a recorded death is not counted either, so a round does
// not wait for it forever.
int AutomateLevelManager::Alive() const {
  int n = 0;
  for (const Hunter& h : hunters_)
    if (!h.dead && h.body) ++n;
  return n;
}

// Picks template and spawn point independently at random. A null result makes SpawnSequence end
// for good.
eng::GameObject* AutomateLevelManager::SpawnHunter() {
  std::vector<eng::GameObject*> types, points;
  for (const auto& t : types_OF_NPC)
    if (t) types.push_back(t.get());
  for (const auto& p : npc_Spawn_Points)
    if (p) points.push_back(p.get());
  if (types.empty() || points.empty()) {
    LogOnce(32, "no hunter templates or no spawn points; no hunters come");
    return nullptr;
  }
  eng::GameObject* type = types[static_cast<size_t>(eng::Random::Range(0, int(types.size())))];
  eng::GameObject* at = points[static_cast<size_t>(eng::Random::Range(0, int(points.size())))];
  // Only the position of the spawn point is used; its rotation is ignored.
  eng::GameObject* hunter =
      world().Instantiate(type, at->transform().position(), eng::math::Identity());
  if (!hunter) return nullptr;
  // Switched on explicitly, in case the template itself is kept inactive in the scene.
  hunter->SetActive(true);
  if (AI* ai = hunter->GetComponent<AI>()) ai->huntPlayer = true;
  if (NPCAttack* attack = hunter->GetComponent<NPCAttack>()) {
    // The list is tested first because RoundDamage returns 0 for an empty one, which would
    // overwrite the template's own damage.
    if (!damageToPlayer.empty()) attack->damage = RoundDamage();
  }
  // A template without its own binding still counts its death.
  if (CharacterDamage* d = hunter->GetComponent<CharacterDamage>()) {
    bool bound = false;
    for (const auto& b : d->onDie.bindings) bound = bound || b.method == "DecreaseCounter";
    // Adding the listener to a template that already has the binding would count each death twice.
    if (!bound) {
      d->onDie.AddListener([] {
        // The counter is looked up at the moment of death and not captured at spawn, so it may
        // appear later or be gone by then.
        if (DecreaseEnemyCounter* c = DecreaseEnemyCounter::instance) c->DecreaseCounter();
      });
    }
  }
  hunters_.push_back({eng::Ref<eng::GameObject>(hunter), false});
  ++spawned;
  return hunter;
}

eng::Routine AutomateLevelManager::SpawnSequence() {
  while (true) {
    co_await eng::WaitForSeconds(time_Before_Start_Spawning);
    // Read anew for each round, so a change of levelNumber takes effect with the next one.
    const int count = RoundSize();
    if (count <= 0) co_return;
    ++rounds;
    for (int i = 0; i < count; ++i) {
      if (!SpawnHunter()) co_return;
      // With a start delay of 5 seconds, a gap of 2 and a count of 3, hunters come at about 5, 7
      // and 9 seconds. The gap also follows the last one, so the wait for the dead begins at about
      // 11.
      co_await eng::WaitForSeconds(time_BTW_NPC_Spawns);
    }
    // The next round comes once this one is dead: never more alive than a round.
    while (Alive() > 0) co_await eng::NextFrame{};
  }
}

// Deaths are found by polling isDead each frame. A hunter without a CharacterDamage is never
// marked and counts as alive until its body is gone.
void AutomateLevelManager::Update() {
  for (Hunter& h : hunters_) {
    if (h.dead || !h.body) continue;
    CharacterDamage* d = h.body->GetComponent<CharacterDamage>();
    if (d && d->isDead) {
      // Set together with the delayed destroy, so the destroy is requested once and the hunter
      // stops counting as alive while the body still lies there.
      h.dead = true;
      world().Destroy(h.body.get(), kDeadBodySeconds);
    }
  }
  // Entries go only once the body is gone, which keeps the list from growing round after round.
  // This is done after the loop, since erasing inside it would invalidate the iteration.
  std::erase_if(hunters_, [](const Hunter& h) { return !h.body; });
}

}  // namespace game
