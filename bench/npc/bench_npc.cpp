// bench_npc [--seconds S]
// The soldiers' cost and fairness, in process on a copy of the content:
//  - the arena with 0, 10, 20 and 40 soldiers (half per side, half on the routes and half on
//    the guard posts; nobody dies, the player cannot be hurt), S game seconds (default 60) at
//    1/60: CPU ms per soldier per game second above the empty arena, and the worst frame;
//  - the duel: one enemy 12 units from a player standing in the open (time to the first shot
//    after he is seen, share of shots that hit, hit points lost per second), the same player
//    crouched behind a 1.2-high cover (no hits), and crouched 13 units away (not noticed);
//  - one soldier placed off the navigation mesh: it idles and says so once.
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/modules.hpp"
#include "engine/core/module.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/walker.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// CPU time of the whole process, summed over its threads: work moved to another thread still
// counts, while waiting does not. The worst frame is therefore in CPU time as well, not wall time.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// rfind with position 0 tests only the start of the name, so it matches both SoldierTeam and
// SoldierEnemy; objects without a prefab are kept.
bool IsSoldier(const json& o) {
  return o.contains("prefab") && o["prefab"].get<std::string>().rfind("Soldier", 0) == 0;
}

json Soldier(const std::string& prefab, const std::string& name, float x, float z, float yaw) {
  return json{
      {"prefab", prefab}, {"name", name}, {"position", {x, 0, z}}, {"rotation", {0, yaw, 0}}};
}

// The arena without its soldiers, plus `extra`.
json Arena(const json& scene, const json& extra) {
  // Works on a copy, so one loaded scene serves all the runs. The extras are added after the
  // filter, which would otherwise drop the soldiers among them.
  json out = scene;
  json kept = json::array();
  for (const json& o : scene["objects"])
    if (!IsSoldier(o)) kept.push_back(o);
  for (const json& o : extra) kept.push_back(o);
  out["objects"] = kept;
  return out;
}

// `count` soldiers, enemies in the north half and team mates in the south, every other one
// patrolling (routes A and B), the rest guarding posts; none of them can die.
json Crowd(int count) {
  json list = json::array();
  for (int i = 0; i < count; ++i) {
    // Even indices are enemies and odd ones mates; k numbers the soldiers within a side. Index 24
    // is enemy k = 12.
    bool enemy = i % 2 == 0;
    int k = i / 2;
    std::string name = enemy ? "Bench Enemy " : "Bench Mate ";
    name += std::to_string(k + 1);
    // Eleven to a row, from x = -24 to 24, with further rows 3 units behind. Enemy k = 12 stands
    // at x = -19.2, z = 25.
    float x = -24 + 4.8f * static_cast<float>(k % 11);
    float z =
        enemy ? 22 + 3.0f * static_cast<float>(k / 11) : -8 - 3.0f * static_cast<float>(k / 11);
    json s = Soldier(enemy ? "SoldierEnemy" : "SoldierTeam", name, x, z, enemy ? 180.0f : 0.0f);
    json overrides = {{"CharacterDamage", {{"hitPoints", 1e7}}}};
    // Odd k patrols: 1, 5, 9 on Route A and 3, 7, 11 on Route B. With 10 soldiers each side has k
    // = 0 to 4, so four patrol and six stand guard.
    if (k % 2 == 1) {
      overrides["AI"] = {
          {"standWatch", false},
          {"walkOnPatrol", true},
          {"waypointGroup", {{"ref", k % 4 == 1 ? "Routes/Route A" : "Patrols/Route B"}}}};
    }
    s["overrides"] = overrides;
    list.push_back(s);
  }
  return list;
}

// What one Play measured. A time of -1 means that it never happened, and npcSeconds adds up the
// game time of each living soldier, the divisor for the cost per soldier.
struct Run {
  double cpuSeconds = 0;
  double worstFrameMs = 0;
  double npcSeconds = 0;
  int shots = 0;
  int hits = 0;
  float hpLost = 0;
  float firstSeen = -1, firstShot = -1;
  bool noticed = false;
  bool offMesh = false;
  int offMeshMessages = 0;
  float playerTop = 0;  // the top of the player's capsule at the end
};

// `watch` is a plain pointer that must stay valid through Play; the callers pass literals. Null
// skips the per-soldier observations, so noticed, offMesh and the first times keep their defaults.
struct Setup {
  float seconds = 60;
  bool invulnerable = true;
  bool crouch = false;
  const char* watch = nullptr;  // a soldier to follow
};

class Bench {
 public:
  // Reads the arena once, before any Play writes over that same file, so scene() keeps the
  // original. The folder must therefore be a scratch copy of the content.
  explicit Bench(fs::path content) : content_(std::move(content)) {
    std::ifstream in(content_ / "scenes" / "Arena.scene.json");
    in >> scene_;
  }

  // Runs one scene from start to end in a fresh world: writes it over the arena file, loads it by
  // name, steps it at 1/60 and gathers the figures. Preferences, random seed and logger are set up
  // anew for each run, so runs can be compared.
  Run Play(const json& scene, const Setup& s) {
    {
      // The block closes the stream, so the whole file is on disk before the world loads it.
      std::ofstream out(content_ / "scenes" / "Arena.scene.json");
      out << scene.dump(1);
    }
    // The log goes to a string for the length of the run, so the off-mesh message can be counted
    // afterwards. The former default logger is put back at the end.
    std::ostringstream logText;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logText);
    auto logger = std::make_shared<spdlog::logger>("bench", sink);
    logger->set_level(spdlog::level::info);
    auto previous = spdlog::default_logger();
    spdlog::set_default_logger(logger);

    std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
    eng::Prefs::SetCurrent(store.get());
    eng::Prefs::SetInt("AutoFire", 0);  // the player never shoots back
    eng::Random::InitState(1);
    eng::Application::SetHeadless(true);
    Run r;
    {
      // The world lives in its own block so that it is torn down while its preferences and the
      // capturing logger are still in place.
      eng::World world;
      eng::EngineOptions options;
      options.headless = true;
      options.contentDir = content_.string();
      eng::EngineContext ctx{world, options, {}, nullptr};
      std::string error;
      if (!eng::scene::Install(ctx, error)) {
        std::cerr << "bench_npc: " << error << "\n";
        // Exit code 2 means the bench could not run; 1 is kept for missed goals.
        std::exit(2);
      }
      app::InstallModules(ctx);
      std::vector<std::string> errors;
      auto* lib = &world.GetSystem<eng::SceneSystem>()->library();
      if (!world.LoadSceneNow("Arena", lib->IndexOf("Arena"), &errors)) {
        std::cerr << "bench_npc: the arena did not load\n";
        std::exit(2);
      }
      const float dt = 1.0f / 60;
      // The half rounds to the nearest frame: 20 s gives 1200 frames.
      const int frames = static_cast<int>(s.seconds * 60 + 0.5f);
      game::FPSPlayer* player = nullptr;
      float hp0 = 0;
      for (int f = 0; f < frames; ++f) {
        // Looked up before each frame until it is found, so the player may appear after the first
        // one; from then on the pointer is kept.
        if (!player) {
          player = game::FPSPlayer::Find();
          if (player) {
            player->invulnerable = s.invulnerable;
            // Far more hit points than the duel's goal of 15 per second could use up in 20 s
            // (300), so the player outlives it and the loss can be read as a difference from hp0.
            player->hitPoints = player->maximumHitPoints = 1e5f;
            hp0 = player->hitPoints;
          }
        }
        // Set again before every frame, so a change the game makes to the flag does not last into
        // the next one.
        if (player && s.crouch) {
          if (auto* w = player->GetComponent<game::FPSRigidBodyWalker>()) {
            w->crouched = true;
          }
        }
        // Only the frame itself is between the two readings; the bench's own searches below stay
        // out of the cost.
        double c0 = CpuSeconds();
        world.Frame(dt);
        double c1 = CpuSeconds();
        r.cpuSeconds += c1 - c0;
        r.worstFrameMs = std::max(r.worstFrameMs, 1000 * (c1 - c0));
        int alive = 0;
        for (game::AI* ai : world.FindObjectsOfType<game::AI>()) {
          if (ai->CharacterDamageComponent && ai->CharacterDamageComponent->isDead) continue;
          ++alive;
        }
        // 40 living soldiers over 3600 frames add up to 2400 soldier seconds.
        r.npcSeconds += alive * dt;
        if (s.watch) {
          if (eng::GameObject* go = world.Find(s.watch)) {
            game::AI* ai = go->GetComponent<game::AI>();
            float now = eng::Time::time();
            // Seeing and noticing count only while the watched soldier's target is the player, not
            // some other character.
            bool onPlayer = ai && player && ai->target.get() == player->gameObject();
            if (onPlayer && ai->attacking()) r.noticed = true;
            if (onPlayer && ai->targetVisible && r.firstSeen < 0) r.firstSeen = now;
            // The shot counter is not tied to the watched soldier, so this is his first shot only
            // in a scene where no one else can fire. The times are as coarse as a frame, 1/60 s.
            if (game::NPCAttack::totalShots > 0 && r.firstShot < 0) r.firstShot = now;
            // Overwritten each frame, so the result is the state at the last frame in which he was
            // found; `noticed`, by contrast, stays set once it has been true.
            if (ai) r.offMesh = ai->offMesh();
          }
        }
      }
      r.shots = game::NPCAttack::totalShots;
      r.hits = game::NPCAttack::hitsOnPlayer;
      if (player) r.hpLost = hp0 - player->hitPoints;
      if (player) {
        auto* w = player->GetComponent<game::FPSRigidBodyWalker>();
        // Half the capsule's height above the player's position, with a height of 2 when there is
        // no capsule to ask.
        float h = w && w->capsule ? w->capsule->height : 2;
        r.playerTop = player->transform().position().y + 0.5f * h;
      }
    }
    eng::Prefs::SetCurrent(nullptr);
    spdlog::set_default_logger(previous);
    std::istringstream lines(logText.str());
    // Counts lines that contain the message, whatever prefix the logger puts before it.
    for (std::string l; std::getline(lines, l);)
      r.offMeshMessages += l.find("NPC can't find Navmesh") != std::string::npos;
    return r;
  }

  const json& scene() const { return scene_; }

 private:
  fs::path content_;
  json scene_;
};

// Only prints; each caller has to fold the same condition into allOk, or a miss will not reach the
// exit code.
void Verdict(bool ok, const std::string& what) {
  std::printf("  %-4s %s\n", ok ? "ok" : "MISS", what.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  float seconds = 60;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::stof(argv[++i]);
    } else {
      std::cerr << "usage: bench_npc [--seconds S]\n";
      return 2;
    }
  }
  fs::path tmp = fs::temp_directory_path() / ("strikeline-bench-npc-" + std::to_string(getpid()));
  std::error_code ec;
  fs::create_directories(tmp, ec);
  fs::copy(STRIKELINE_CONTENT_DIR, tmp / "content", fs::copy_options::recursive, ec);
  if (ec) {
    std::cerr << "bench_npc: cannot copy the content: " << ec.message() << "\n";
    return 2;
  }
  Bench bench(tmp / "content");
  bool allOk = true;

  std::printf("soldiers  ms/soldier/game-s  worst frame ms  shots\n");
  Setup crowd;
  crowd.seconds = seconds;
  // The empty arena is the baseline: its CPU time is subtracted from each crowd run, so it must
  // run for the same number of seconds.
  Run empty = bench.Play(Arena(bench.scene(), json::array()), crowd);
  bool worstOk = true;
  std::printf("%8d  %16s  %14.3f  %5d\n", 0, "-", empty.worstFrameMs, empty.shots);
  for (int n : {10, 20, 40}) {
    Run r = bench.Play(Arena(bench.scene(), Crowd(n)), crowd);
    // If the empty arena takes 2.0 s of CPU and 40 soldiers take 2.6 s over 2400 soldier seconds,
    // the cost is 1000 * 0.6 / 2400 = 0.25 ms.
    double per = r.npcSeconds > 0 ? 1000 * (r.cpuSeconds - empty.cpuSeconds) / r.npcSeconds : 0;
    std::printf("%8d  %16.4f  %14.3f  %5d\n", n, per, r.worstFrameMs, r.shots);
    bool ok = per <= 0.5;
    // The worst frame is judged only for the largest crowd, against the empty arena's worst plus 2
    // ms.
    if (n == 40) ok = ok && r.worstFrameMs <= empty.worstFrameMs + 2;
    worstOk = worstOk && ok;
  }
  Verdict(worstOk, "at most 0.5 ms per soldier per game second; worst frame at 40 within 2 ms");
  allOk = allOk && worstOk;

  // The duel: the player stands at the start (0, 1, -20), the enemy 12 units north.
  Setup duel;
  duel.seconds = 20;
  duel.invulnerable = false;
  duel.watch = "Duel Enemy";
  json one = json::array({Soldier("SoldierEnemy", "Duel Enemy", 0, -8, 180)});
  Run d = bench.Play(Arena(bench.scene(), one), duel);
  // Stays -1 when he never saw the player or never fired, which fails the verdict below.
  float reaction = d.firstShot >= 0 && d.firstSeen >= 0 ? d.firstShot - d.firstSeen : -1;
  // The loss is spread over the time since he first saw the player: seen at 2 s, 180 points lost
  // over the remaining 18 s make 10 per second.
  float engaged = d.firstSeen >= 0 ? duel.seconds - d.firstSeen : 0;
  float share = d.shots > 0 ? static_cast<float>(d.hits) / static_cast<float>(d.shots) : 0;
  float perSecond = engaged > 0 ? d.hpLost / engaged : 0;
  std::printf(
      "duel in the open at 12: first shot %.2f s after seen, %d shots, %d hits (%.0f %%), "
      "%.1f hit points lost per second\n",
      reaction, d.shots, d.hits, 100 * share, perSecond);
  Verdict(reaction >= 0.5f && reaction <= 1.5f, "first shot 0.5-1.5 s after he is seen");
  Verdict(share >= 0.3f && share <= 0.8f, "30-80 % of shots hit");
  Verdict(perSecond >= 8 && perSecond <= 15, "8-15 hit points lost per second");
  allOk = allOk && reaction >= 0.5f && reaction <= 1.5f && share >= 0.3f && share <= 0.8f &&
          perSecond >= 8 && perSecond <= 15;

  // Crouched behind a low wall 1.5 in front of him, the enemy 10 away.
  json covered = json::array({Soldier("SoldierEnemy", "Duel Enemy", 0, -10, 180),
                              json{{"name", "Bench Cover"},
                                   {"position", {0, 0.6, -18.5}},
                                   {"scale", {4, 1.2, 0.6}},
                                   {"components",
                                    {{{"type", "BoxCollider"}},
                                     {{"type", "MeshFilter"}, {"mesh", "Box"}},
                                     {{"type", "MeshRenderer"}}}}}});
  // Same length, watched name and vulnerable player as in the duel; only the crouch differs. The
  // cover reaches from the ground to 1.2, so the printed capsule top shows whether the player fits
  // behind it.
  Setup low = duel;
  low.crouch = true;
  Run c = bench.Play(Arena(bench.scene(), covered), low);
  std::printf(
      "crouched behind a 1.2 cover: %d shots, %d hits (first seen at %.2f s; the "
      "crouched capsule's top at %.2f)\n",
      c.shots, c.hits, c.firstSeen, c.playerTop);
  // Shots are allowed here; only a hit on the player fails.
  Verdict(c.hits == 0, "no hits behind cover");
  allOk = allOk && c.hits == 0;

  // 13 units from the player at z = -20 and with no cover between them, so distance and the crouch
  // alone have to keep him unnoticed.
  json far = json::array({Soldier("SoldierEnemy", "Duel Enemy", 0, -7, 180)});
  Run q = bench.Play(Arena(bench.scene(), far), low);
  std::printf("crouched at 13 from an enemy of reach 30: %s, %d shots\n",
              q.noticed ? "noticed" : "not noticed", q.shots);
  Verdict(!q.noticed && q.shots == 0, "not noticed");
  allOk = allOk && !q.noticed && q.shots == 0;

  Setup lost;
  lost.seconds = 5;
  lost.watch = "Lost Enemy";
  json away = json::array({Soldier("SoldierEnemy", "Lost Enemy", 0, 45, 180)});
  Run o = bench.Play(Arena(bench.scene(), away), lost);
  std::printf("off the mesh: %s, message logged %d time(s)\n", o.offMesh ? "idle" : "active",
              o.offMeshMessages);
  // Exactly one message is wanted: none means the soldier did not report, more means he repeats
  // himself. A soldier that could not be found leaves offMesh false and fails too.
  Verdict(o.offMesh && o.offMeshMessages == 1, "idles, the message once");
  allOk = allOk && o.offMesh && o.offMeshMessages == 1;

  fs::remove_all(tmp, ec);
  std::printf("%s\n", allOk ? "all within the goals" : "SOME FIGURES OUTSIDE THE GOALS");
  return allOk ? 0 : 1;
}
