/*
 * Plans a list of matches from one seed, plays them and reports each as a line of JSON, with a
 * summary at the end. RunAutoplay freezes a copy of the data folder, starts this executable again
 * for each planned match and reaps the children in whatever order they end. Results wait in a slot
 * per match until their turn, so lines are printed, and stores folded into the player's, strictly
 * in plan order. PlayOneMatch is the child's side: it runs the frame loop until an outcome shows,
 * then prints the line that the parent reads back from a file.
 */
#include "app/autoplay_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <thread>

#include "app/autoplay.hpp"
#include "app/game_app.hpp"
#include "app/instance_lock.hpp"
#include "app/world_hash.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/match/game_stat.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/mission/wave_manager.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/weapon_behavior.hpp"

extern char** environ;

namespace app {

namespace fs = std::filesystem;
using Line = nlohmann::ordered_json;

namespace {

constexpr double kHangSlack = 60;      // game seconds past the clock before a hang
constexpr double kDefaultClock = 520;  // the longest level clock, for a scene without one
constexpr double kInfiniteRun = 600;   // an endless run still alive then has survived
constexpr double kAfterOutcome = 2;    // seconds played on so the panels pay and save
constexpr double kEndScreenWait = 10;  // team mode's end screen, waiting for its NEXT
constexpr double kWallLimit = 1800;    // a process stuck in one frame is killed then
const char* const kModes[] = {"single", "team", "infinite"};

// The caller's x is the whole state: it moves on by a fixed step and a scrambled copy is returned.
// Unsigned arithmetic wraps, so equal starts give equal sequences, and the game's own random
// generator is not touched.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// With a count of 5, "all" gives 0 to 4, while "3" gives just 3. A single number is not compared
// with count, and text that is no number makes std::stoi throw.
std::vector<int> Choices(const std::string& v, int count) {
  std::vector<int> out;
  if (v == "all") {
    for (int i = 0; i < count; ++i) out.push_back(i);
  } else {
    out.push_back(std::stoi(v));
  }
  return out;
}

std::string SceneOf(int env) {
  return "Environment" + std::to_string(env);
}

// ---- one match, in this process ----

// The player's weapons' shots so far; a respawn may bring fresh weapons, so the runner adds
// what each frame adds.
int WeaponShots() {
  game::FPSPlayer* p = game::FPSPlayer::Find();
  game::PlayerWeapons* inv = p ? p->PlayerWeaponsComponent.get() : nullptr;
  if (!inv) return 0;
  int n = 0;
  for (const auto& w : inv->weaponOrder)
    if (auto* b = w ? w->GetComponent<game::WeaponBehavior>() : nullptr) n += b->shotsFired;
  return n;
}

// The level's clock in seconds, as the wave manager set it up.
double LevelClock() {
  // Without a wave manager, or with a level number outside its table, the default of 520 seconds
  // stands in, so the hang check still has a limit.
  game::MyNPCWaveManager* w = game::MyNPCWaveManager::instance.get();
  if (!w) return kDefaultClock;
  const auto& clock = w->activeEnvironment_Logic.seconds_PerLevel;
  const int level = w->current_Level_Number;
  if (level < 0 || static_cast<size_t>(level) >= clock.size()) return kDefaultClock;
  return clock[static_cast<size_t>(level)];
}

// Totals built from the difference between one frame and the next, so Frame has to run once after
// every world frame. Without a player a frame changes nothing.
struct Tally {
  int deaths = 0, hits = 0, shots = 0;
  int lastShots = 0;
  float lastHit = -1e9f;
  bool dead = false;

  void Frame() {
    game::FPSPlayer* p = game::FPSPlayer::Find();
    if (!p) return;
    const bool nowDead = p->IsDead();
    // Only the change from alive to dead counts: a player lying dead for 100 frames is one death.
    if (nowDead && !dead) ++deaths;
    dead = nowDead;
    // The hit marker: what the player sees of a hit.
    if (p->hitTime > lastHit) {
      // The first reading only sets the mark unless it is above -16, so a far negative starting
      // value is not taken for a hit. Readings of -20 and then 3.5 give one hit, at the second.
      // Several hits within one frame count as one.
      if (lastHit > -1e9f || p->hitTime > -16) ++hits;
      lastHit = p->hitTime;
    }
    const int s = WeaponShots();
    // A total that falls means fresh weapons, whose shots all count as new. Going from 12 to 15
    // adds 3; going from 15 to 4 adds 4.
    shots += s >= lastShots ? s - lastShots : s;
    lastShots = s;
  }
};

}  // namespace

std::vector<MatchSpec> PlanMatches(const AutoplayRun& run, uint64_t seed) {
  // Fisher-Yates on the seed's own sequence: the order is part of the run, not the game's.
  uint64_t x = seed;
  // x is captured by reference, so each shuffle goes on where the last one stopped. Adding,
  // dropping or reordering a call changes the plan a seed gives.
  auto shuffle = [&x](auto& v) {
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[SplitMix(x) % i]);
  };
  // At least one mode has to match, because the number of lists built from these is a divisor
  // below.
  std::vector<std::string> modes;
  for (const char* m : kModes)
    if (run.mode == "all" || run.mode == m) modes.push_back(m);
  shuffle(modes);
  // Each mode's environments and levels in an order of their own; the modes take turns, so
  // any run of as many matches as modes plays each once.
  std::vector<std::vector<MatchSpec>> byMode;
  for (const std::string& m : modes) {
    std::vector<MatchSpec>& combos = byMode.emplace_back();
    for (int env : Choices(run.env, 5)) {
      // Team mode's map of an environment is its own level; the level choice is not its.
      if (m == "team") {
        combos.push_back({m, env, env, 0});
        continue;
      }
      for (int level : Choices(run.level, kLevelsPerEnvironment))
        combos.push_back({m, env, level, 0});
    }
    shuffle(combos);
  }
  std::vector<MatchSpec> out;
  // Match seeds come from a sequence of their own, so they do not depend on how many draws the
  // shuffles took.
  uint64_t s = seed ^ 0x6d61746368ull;
  for (size_t i = 0; i < static_cast<size_t>(run.matches); ++i) {
    // With three modes, match 7 takes list 7 % 3 = 1 and its entry 7 / 3 = 2. When a list runs out
    // it starts over, and the repeated combinations get new seeds.
    const std::vector<MatchSpec>& combos = byMode[i % byMode.size()];
    MatchSpec m = combos[(i / byMode.size()) % combos.size()];
    m.seed = i == 0 ? seed : SplitMix(s);
    out.push_back(m);
  }
  return out;
}

void SelectLikeTheMenu(const MatchSpec& spec) {
  using Config = game::GameConfiguration;
  // These writes go to whichever store eng::Prefs has as current, so the caller sets one first.
  // The parent and the child both make them, each on the match's own folder.
  Config::SetFirstTimePlay();  // what the first start of the game does
  Config::SetIntegerKeyValue(Config::KEY_MODE, spec.mode == "team" ? 1 : 0);
  Config::SetStringKeyValue("InfiniteMode", spec.mode == "infinite" ? "Yes" : "No");
  Config::SetSelectedEnvironment(spec.env);
  Config::SetSelectedLevel(spec.env, spec.level);
}

const std::vector<std::string>& MatchLineFields() {
  // This list does not drive the printing: PlayOneMatch and finish set the fields by hand in the
  // same order, so a change of order has to be made in all three places.
  static const std::vector<std::string> fields = {
      "match",        "mode",        "env",          "level",        "seed",   "result",
      "fail_reason",  "kills",       "deaths",       "head_shots",   "shots",  "hits",
      "coins_before", "coins_after", "game_seconds", "wall_seconds", "frames", "worst_frame_ms",
      "peak_rss_kb",  "hash"};
  return fields;
}

int PlayOneMatch(Options& o) {
  const AutoplayRun& run = o.autoplayRun;
  // One process plays one match, so a choice left at "all" becomes 0 here, and the mode below
  // becomes single.
  MatchSpec spec{run.mode, std::stoi(run.env == "all" ? "0" : run.env),
                 std::stoi(run.level == "all" ? "0" : run.level), o.engine.seed};
  if (spec.mode == "all") spec.mode = "single";
  if (spec.mode == "team") spec.level = spec.env;
  const fs::path dataDir = o.dataDirOverride;
  o.engine.dataDir = dataDir.string();
  o.engine.headless = true;
  eng::InitLogging(dataDir, o.logLevelSet ? o.logLevel : "warn", true);
  // The store is opened before the menu's writes and closed after the world is gone, since both
  // read and write it through eng::Prefs.
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::OpenOrDefaults(dataDir);
  eng::Prefs::SetCurrent(store.get());
  SelectLikeTheMenu(spec);
  // Read after the menu's writes, so that nothing they do to the cash is counted as earned in the
  // match.
  const int coinsBefore = game::GameConfiguration::getTotalCash();
  // Seeded after the preparation above, so draws made there cannot shift the match's own sequence.
  eng::Random::InitState(spec.seed);
  eng::Application::SetHeadless(true);
  eng::Application::ClearQuit();

  Line line;
  // A placeholder that holds the field's position; the parent's finish puts the plan index here.
  line["match"] = 0;
  line["mode"] = spec.mode;
  line["env"] = spec.env;
  line["level"] = spec.level;
  line["seed"] = spec.seed;
  int code = 0;
  {
    eng::World world;
    eng::EngineContext ctx{world, o.engine, {}, nullptr};
    std::string error;
    const bool prepared = PrepareWorld(ctx, dataDir, error);
    // Stays null when preparation failed. It is used only while code is 0, which rules that case
    // out.
    WorldHash* hash =
        prepared ? AddRunSystems(world, AutoplayMode::Play, run.skill.value_or(3), spec.seed)
                 : nullptr;
    if (!prepared || !StartScene(world, SceneOf(spec.env), error)) {
      std::cerr << "strikeline: " << error << "\n";
      // No match line is printed on this path. The parent sees exit code 2 and writes a crash line
      // itself.
      code = 2;
    }
    if (code == 0) {
      const std::string scene = world.activeSceneName();
      const bool infinite = spec.mode == "infinite";
      std::optional<double> clock;
      std::string result, failReason;
      // -1 means not reached yet; otherwise both times are readings of the world's
      // realtimeSinceStartup, the same scale as now.
      double outcomeAt = -1, endScreenSince = -1, worstMs = 0;
      int endMine = 0, endTheirs = 0;
      long frames = 0;
      Tally tally;
      const auto wallStart = std::chrono::steady_clock::now();
      // Each pass plays one frame and then looks for an end. The order of the tests matters: a
      // stated outcome wins over the end screen, that over a changed scene, and the time limits
      // come last.
      while (true) {
        const auto before = std::chrono::steady_clock::now();
        world.Frame(ctx.backend->NextFrameTime());
        ++frames;
        worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - before)
                                        .count());
        // Runs before the tests below, so shots, hits and deaths in the seconds after the outcome
        // are still counted.
        tally.Frame();
        const double now = world.time().realtimeSinceStartup;
        // The wave manager sets the clock up in its first frames.
        if (!clock && frames >= 2) clock = infinite ? kInfiniteRun : LevelClock();
        // The result is fixed by now; the remaining frames only give the panels their time, unless
        // the scene changes sooner.
        if (outcomeAt >= 0) {
          if (now - outcomeAt >= kAfterOutcome || world.activeSceneName() != scene) break;
          continue;
        }
        const std::string state = game::GameStat::MatchState();
        if (state == "complete" || state == "failed") {
          result = state == "complete" ? "win" : "loss";
          if (game::GameStat* g = game::GameStat::instance.get()) failReason = g->FailDueTo;
          outcomeAt = now;
        } else if (state == "end_screen" || endScreenSince >= 0) {
          // The score as the end screen showed it decides; the panel's NEXT (the autopilot's)
          // pays, saves and leaves for the menu.
          if (endScreenSince < 0) {
            // The scores are copied on first sight, because the counters are static and the scene
            // may be left before the result is taken.
            endScreenSince = now;
            endMine = game::GameStat::myPoints;
            endTheirs = game::GameStat::oponentsPoints;
          }
          if (world.activeSceneName() != scene || now - endScreenSince >= kEndScreenWait) {
            // A draw is a loss: 5 to 5 fails the test, 6 to 5 passes it.
            result = endTheirs < endMine ? "win" : "loss";
            if (result == "loss") failReason = "Greater Number of Enemies Kill";
            break;
          }
        } else if (world.activeSceneName() != scene) {
          // The scene changed with no outcome and no end screen seen, so the match is neither won
          // nor lost.
          result = "left";
          break;
        } else if (infinite && clock && now >= *clock) {
          result = "survived";
          break;
        } else if (clock && now > *clock + kHangSlack) {
          // A level with a clock of 300 s is a hang once it is past 360 s. Endless runs end as
          // survived in the branch above before they can get here.
          result = "hang";
          failReason = "still playing " + std::to_string(static_cast<int>(now)) +
                       " s in, past its clock of " + std::to_string(static_cast<int>(*clock)) +
                       " s and " + std::to_string(static_cast<int>(kHangSlack)) + " s more";
          break;
        }
      }
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      hash->Fold();
      line["result"] = result;
      line["fail_reason"] = failReason;
      line["kills"] = game::GameStat::playerPoints;
      line["deaths"] = tally.deaths;
      line["head_shots"] =
          game::EnemyCounter::instance ? game::EnemyCounter::instance->HeadSHotCOunter : 0;
      line["shots"] = tally.shots;
      line["hits"] = tally.hits;
      line["coins_before"] = coinsBefore;
      // Set now only for its place in the line, since ordered_json prints in order of insertion.
      // The true value is assigned once the world is gone and keeps this position.
      line["coins_after"] = coinsBefore;
      line["game_seconds"] = std::round(world.time().realtimeSinceStartup * 1000) / 1000;
      line["wall_seconds"] = std::round(wall * 1000) / 1000;
      line["frames"] = frames;
      line["worst_frame_ms"] = std::round(worstMs * 100) / 100;
      line["peak_rss_kb"] = 0;
      line["hash"] = hash->text();
      // Once an end screen was seen its copied scores are printed, as the live counters may
      // already belong to another scene.
      line["my_points"] = endScreenSince >= 0 ? endMine : game::GameStat::myPoints;
      line["opponents_points"] = endScreenSince >= 0 ? endTheirs : game::GameStat::oponentsPoints;
    }
    // Done while the world still exists, so that no clock set for the match outlives it.
    eng::Analytics::SetClock(nullptr);
  }
  // After the world: leaving the match pays what the panels still owed.
  if (code == 0) {
    line["coins_after"] = game::GameConfiguration::getTotalCash();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    line["peak_rss_kb"] = ru.ru_maxrss;
    // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw and
    // the line would be lost. std::endl flushes it at once.
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
  }
  eng::Analytics::Close();
  // The pointer is cleared before the store it refers to is destroyed, and logging closes last so
  // that the steps before it can still log.
  eng::Prefs::SetCurrent(nullptr);
  store.reset();
  eng::ShutdownLogging();
  return code;
}

// ---- the run: one process per match ----

namespace {

// Files of a data folder a match starts from: everything but the logs and the lock.
void CopyDataFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Made before the source is looked at, so an empty or absent source still gives an empty folder
  // to start from.
  fs::create_directories(to, ec);
  if (from.empty() || !fs::is_directory(from, ec)) return;
  for (const auto& e : fs::directory_iterator(from, ec)) {
    const std::string name = e.path().filename().string();
    // Subfolders are not entered. Errors land in ec and do not throw, so a file that cannot be
    // copied is passed over.
    if (!e.is_regular_file(ec) || name == "strikeline.log" || name == "analytics.jsonl" ||
        name == InstanceLock::kFileName)
      continue;
    fs::copy_file(e.path(), to / name, fs::copy_options::overwrite_existing, ec);
  }
}

using Entries = std::map<std::string, eng::PrefStore::Entry>;

Entries Read(const eng::PrefStore& s) {
  Entries out;
  for (auto& e : s.List()) out.emplace(e.key, e);
  return out;
}

bool Counter(const std::string& key) {
  using Config = game::GameConfiguration;
  return key == Config::CashKey || key == Config::KEY_GRENADE || key == Config::KEY_MEDIKIT;
}
// Progress that only grows: levels completed, environments opened, the endless mode's bests.
bool Furthest(const std::string& key) {
  using Config = game::GameConfiguration;
  auto ends = [&](const std::string& tail) {
    // The key has to be longer than the tail: the tail alone, with nothing before it, does not
    // match.
    return key.size() > tail.size() &&
           key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
  };
  return ends(Config::CompleteLevelKey) || key.rfind(Config::UnlockedEnvironmentKey, 0) == 0 ||
         key.rfind(Config::OnceEnvironmentKey, 0) == 0 || key == Config::CompletedLevelsKey ||
         key == "PreviousEnemyKills" || key == "PreviousFlagCaptured";  // the endless bests
}

// A match's store, folded into the player's as if he had played it there: counters add what
// the match added or spent, progress keeps the furthest, every other change is the match's.
void Fold(eng::PrefStore& real, const Entries& base, const Entries& before, const Entries& after) {
  // base is the run's starting point, before adds the menu's choices, and after is what the match
  // left. Only keys in after are visited, so a key the match deleted stays in the player's store.
  for (const auto& [key, a] : after) {
    auto b = before.find(key);
    auto s = base.find(key);
    std::optional<eng::PrefStore::Entry> mine = real.Find(key);
    if (a.kind == eng::PrefStore::Kind::Int && (Counter(key) || Furthest(key))) {
      const long long now = mine && mine->kind == a.kind ? std::stoll(mine->value) : 0;
      // A counter absent before the match started from 0, so its whole value is a gain.
      const long long was = b != before.end() ? std::stoll(b->second.value) : 0;
      const long long got = std::stoll(a.value);
      if (Counter(key)) {
        // If the player has 500 now and the match went from 200 to 260, he ends with 560, not 260.
        // The difference is clamped to the int range before it is narrowed.
        if (got != was)
          real.SetInt(
              key, game::GameConfiguration::SaturatingAdd(
                       static_cast<int>(now),
                       static_cast<int>(std::clamp(got - was, -(1ll << 31) + 1, (1ll << 31) - 1))));
      } else if (got > now || !mine) {
        // An older match may be folded after a better one: with 7 stored, a match that reached 5
        // changes nothing. A missing key is written even when the value is 0.
        real.SetInt(key, static_cast<int>(got));
      }
      continue;
    }
    // Compared with base and not with before, so the menu's choices count as changes and the last
    // match folded leaves its mode and level selected.
    const bool changed = s == base.end() || s->second.value != a.value || s->second.kind != a.kind;
    // An unchanged value is still written when the player's store lacks the key.
    if (!changed && mine) continue;
    if (mine && mine->kind == a.kind && mine->value == a.value) continue;
    switch (a.kind) {
      case eng::PrefStore::Kind::Int:
        real.SetInt(key, std::stoi(a.value));
        break;
      case eng::PrefStore::Kind::Float:
        real.SetFloat(key, std::stof(a.value));
        break;
      case eng::PrefStore::Kind::String:
        real.SetString(key, a.value);
        break;
    }
  }
}

// Counts matching lines, at most one for each line. A file that cannot be opened gives 0.
int CountSanitizerReports(const fs::path& errFile) {
  std::ifstream in(errFile);
  int n = 0;
  for (std::string l; std::getline(in, l);)
    if (l.find("ERROR: AddressSanitizer") != std::string::npos ||
        l.find("ERROR: LeakSanitizer") != std::string::npos ||
        l.find("runtime error:") != std::string::npos)
      ++n;
  return n;
}

// The end of a match's standard error: what a crash or a report said.
void ShowTail(const fs::path& errFile, long match, const std::string& why) {
  std::ifstream in(errFile);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    lines.push_back(std::move(l));
    // A sliding window of 60 lines, so a very long output is not held in memory whole.
    if (lines.size() > 60) lines.erase(lines.begin());
  }
  std::cerr << "strikeline autoplay: match " << match << " " << why << "; its last output:\n";
  for (const auto& l : lines) std::cerr << "  | " << l << "\n";
}

// What the reaping loop needs to know of a child: its place in the plan, and when it started, for
// the wall time limit.
struct Running {
  long index = 0;
  std::chrono::steady_clock::time_point started;
};

// 125.4 gives "2m5s" and 59 gives "59s"; negative values become "0s".
std::string Duration(double s) {
  const long t = std::lround(std::max(0.0, s));
  return t >= 60 ? std::to_string(t / 60) + "m" + std::to_string(t % 60) + "s"
                 : std::to_string(t) + "s";
}

}  // namespace

int RunAutoplay(Options& o) {
  const AutoplayRun& run = o.autoplayRun;
  const std::vector<MatchSpec> plan = PlanMatches(run, o.engine.seed);
  // Without a data folder the matches start from an empty one, real stays null and no progress is
  // kept.
  const bool keep = !o.dataDirOverride.empty();
  const fs::path realDir = keep ? fs::path(o.dataDirOverride) : fs::path();
  std::optional<InstanceLock> lock;
  std::unique_ptr<eng::PrefStore> real;
  if (keep) {
    // Taken before the store is opened and held until this function returns, so no second game can
    // write to the folder during the run.
    lock.emplace(realDir);
    if (lock->busy()) {
      std::cerr << "strikeline: another game is already running on " << realDir.string() << "\n";
      return kExitAlreadyRunning;
    }
    real = eng::PrefStore::Open(realDir);
    if (!real) {
      std::cerr << "strikeline: --data-dir " << realDir.string()
                << ": the store cannot be opened, so no match could keep its progress\n";
      return kExitWriteError;
    }
  }
  std::error_code ec;
  const fs::path work = fs::temp_directory_path(ec) /
                        ("strikeline-autoplay-" + std::to_string(static_cast<long>(getpid())));
  // An earlier process with the same id may have left a folder of this name.
  fs::remove_all(work, ec);
  const fs::path base = work / "base";
  // Matches copy from this frozen folder and not from realDir, which changes as results are folded
  // in. Otherwise a match's start would depend on how many had finished before it.
  CopyDataFolder(realDir, base);
  // Each match's store as the menu left it: the run's starting point plus its choices.
  std::vector<Entries> befores(plan.size());
  Entries baseEntries;
  if (auto s = eng::PrefStore::Open(base)) baseEntries = Read(*s);

  // The resolved path of the running binary, so the children run the same build whatever the
  // working directory is.
  const std::string exe = fs::read_symlink("/proc/self/exe", ec).string();
  // Under an emulator the matches start through it too: the kernel may not know how to run
  // this build's executables by itself.
  std::vector<std::string> launcher;
  // Split at white space only; quotes have no meaning here.
  if (const char* l = std::getenv("STRIKELINE_LAUNCHER")) {
    std::istringstream words(l);
    for (std::string w; words >> w;) launcher.push_back(w);
  }
  // At least 1 and at most one for each match: 8 jobs for 3 matches become 3.
  const int jobs = std::max(1, std::min<int>(run.jobs, static_cast<int>(plan.size())));
  std::map<pid_t, Running> running;
  std::vector<std::optional<Line>> done(plan.size());
  // next is the first match not started, emitted the first not printed. Matches between them are
  // running or waiting in done for their turn.
  size_t next = 0, emitted = 0;
  const bool tty = isatty(STDERR_FILENO) == 1;
  const bool progress = plan.size() > 1;
  const auto runStart = std::chrono::steady_clock::now();
  int crashes = 0, hangs = 0, reports = 0;
  double multipleSum = 0;
  int multiples = 0;
  // Every chosen mode starts at 0, so one without a win still shows in the summary.
  std::map<std::string, int> wins;
  for (const char* m : kModes)
    if (run.mode == "all" || run.mode == m) wins[m] = 0;
  std::map<std::string, std::pair<int, int>> perLevel;  // "single env 0 level 3": won, played

  auto dirOf = [&](size_t i) { return work / ("match-" + std::to_string(i)); };
  auto start = [&](size_t i) -> bool {
    const MatchSpec& m = plan[i];
    const fs::path dir = dirOf(i);
    CopyDataFolder(base, dir);
    if (auto s = eng::PrefStore::Open(dir)) {
      // The child repeats these writes; making them here first gives the snapshot that Fold
      // measures against. The store closes at the end of this block, before the child opens it.
      eng::Prefs::SetCurrent(s.get());
      SelectLikeTheMenu(m);
      eng::Prefs::SetCurrent(nullptr);
      befores[i] = Read(*s);
    }
    std::vector<std::string> args = launcher;
    args.insert(args.end(),
                {exe, "autoplay", "--in-process", "--mode", m.mode, "--env", std::to_string(m.env),
                 "--level", std::to_string(m.level), "--seed", std::to_string(m.seed), "--data-dir",
                 dir.string(), "--content", o.engine.contentDir});
    if (o.logLevelSet) args.insert(args.end(), {"--log-level", o.logLevel});
    if (run.skill) args.insert(args.end(), {"--skill", std::to_string(*run.skill)});
    // argv points into the strings of args, so args must not change from here until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    const std::string out = (work / ("match-" + std::to_string(i) + ".out")).string();
    const std::string err = (work / ("match-" + std::to_string(i) + ".err")).string();
    // Files instead of pipes: no child can block on a full pipe, and the output of parallel
    // matches does not mix.
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    // The search through PATH lets the launcher be a bare command name. The error comes back as
    // the return value, not in errno.
    const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      std::cerr << "strikeline autoplay: cannot start a match: " << std::strerror(rc) << "\n";
      return false;
    }
    running[pid] = {static_cast<long>(i), std::chrono::steady_clock::now()};
    return true;
  };

  // Turns the end of a child, whatever it was, into a complete line in done[i], so emit never has
  // to tell the cases apart.
  auto finish = [&](size_t i, int status, const rusage& ru, double wall) {
    const MatchSpec& m = plan[i];
    Line line;
    std::ifstream in(work / ("match-" + std::to_string(i) + ".out"));
    // The last line that begins with a brace is taken as the match line, so other output before it
    // does no harm.
    std::string last;
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && l[0] == '{') last = l;
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Parsing without exceptions: a line cut short becomes a discarded value, which the test below
    // treats like no line at all.
    if (!last.empty()) line = Line::parse(last, nullptr, false);
    const fs::path errFile = work / ("match-" + std::to_string(i) + ".err");
    const int found = CountSanitizerReports(errFile);
    if (!clean || line.is_discarded() || !line.is_object() || !line.contains("result")) {
      // The match line comes from here: the process died before it said anything.
      Line dead;
      dead["match"] = 0;
      dead["mode"] = m.mode;
      dead["env"] = m.env;
      dead["level"] = m.level;
      dead["seed"] = m.seed;
      // A SIGKILL counts as a hang only when the wall limit had passed; one that came sooner, from
      // elsewhere, is a crash.
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && wall >= kWallLimit;
      dead["result"] = killed ? "hang" : "crash";
      std::string why = WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                            : "exit code " + std::to_string(WEXITSTATUS(status));
      if (killed)
        why = "stuck for " + std::to_string(static_cast<int>(kWallLimit)) + " s of wall time";
      dead["fail_reason"] = why;
      for (const char* f :
           {"kills", "deaths", "head_shots", "shots", "hits", "coins_before", "coins_after"})
        dead[f] = 0;
      dead["game_seconds"] = 0;
      dead["wall_seconds"] = std::round(wall * 1000) / 1000;
      dead["frames"] = 0;
      dead["worst_frame_ms"] = 0;
      dead["peak_rss_kb"] = 0;
      dead["hash"] = "";
      line = dead;
      ShowTail(errFile, static_cast<long>(i), killed ? "hung" : "crashed (" + why + ")");
    } else if (found > 0) {
      ShowTail(errFile, static_cast<long>(i), "had sanitizer reports");
    }
    line["match"] = i;
    // The kernel's figure for the finished child replaces the child's own reading, and also covers
    // the time after that was taken.
    line["peak_rss_kb"] = ru.ru_maxrss;
    line["sanitizer_reports"] = found;
    done[i] = line;
  };

  // Prints the unbroken run of finished matches from the front: if match 2 ends first, it waits
  // until 0 and 1 are out.
  auto emit = [&]() {
    while (emitted < plan.size() && done[emitted]) {
      Line& line = *done[emitted];
      const std::string result = line["result"];
      const fs::path dir = dirOf(emitted);
      if (real) {
        // The child counted coins from the frozen start. Reading the player's store around the
        // fold makes each line go on from the one before.
        const int coins = real->GetInt(game::GameConfiguration::CashKey, 0);
        if (result != "crash" && result != "hang") {
          if (auto s = eng::PrefStore::Open(dir))
            Fold(*real, baseEntries, befores[emitted], Read(*s));
        }
        line["coins_before"] = coins;
        line["coins_after"] = real->GetInt(game::GameConfiguration::CashKey, 0);
      }
      // Removed as soon as the match is printed, so a long run does not fill the disk.
      fs::remove_all(dir, ec);
      fs::remove(work / ("match-" + std::to_string(emitted) + ".out"), ec);
      fs::remove(work / ("match-" + std::to_string(emitted) + ".err"), ec);
      std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
      const std::string mode = line["mode"];
      crashes += result == "crash";
      hangs += result == "hang";
      reports += line.value("sanitizer_reports", 0);
      const bool won = result == "win" || result == "survived";
      wins[mode] += won;
      std::string key = mode;
      key += " env ";
      key += std::to_string(line["env"].get<int>());
      key += " level ";
      key += std::to_string(line["level"].get<int>());
      perLevel[key].first += won;
      perLevel[key].second += 1;
      const double game = line.value("game_seconds", 0.0), wall = line.value("wall_seconds", 0.0);
      // Sums one ratio per match, so the summary gives a mean of ratios, not total over total.
      // Matches without a time are left out.
      if (wall > 0 && game > 0) multipleSum += game / wall, ++multiples;
      ++emitted;
      if (progress) {
        int w = 0;
        for (auto& [k, n] : wins) w += n;
        const double spent =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
        // 2 of 10 matches in 60 s give 60 / 2 * 8 = 240 s left. Time is shared over all jobs, so
        // parallel runs need no correction.
        const double left = spent / double(emitted) * double(plan.size() - emitted);
        if (tty) {
          const int width = 30, filled = int(width * emitted / plan.size());
          std::cerr << "\r[" << std::string(size_t(filled), '#')
                    << std::string(size_t(width - filled), '.') << "] " << emitted << "/"
                    << plan.size() << " matches, " << w << " won, " << Duration(left) << " left "
                    << (emitted == plan.size() ? "\n" : "") << std::flush;
        } else {
          std::cerr << "autoplay: " << emitted << "/" << plan.size() << " matches done, " << w
                    << " won, about " << Duration(left) << " left\n";
        }
      }
    }
  };

  while (emitted < plan.size()) {
    while (running.size() < size_t(jobs) && next < plan.size()) {
      if (!start(next)) {
        // A failed start is recorded as exit code 127 and ends up as a crash line. It never enters
        // running, so no wait will report it.
        rusage none{};
        finish(next, W_EXITCODE(127, 0), none, 0);
      }
      ++next;
    }
    int status = 0;
    rusage ru{};
    // WNOHANG returns 0 while no child has ended, which lets the loop go on to the wall time
    // check.
    const pid_t pid = wait4(-1, &status, WNOHANG, &ru);
    if (pid > 0) {
      auto it = running.find(pid);
      if (it != running.end()) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - it->second.started)
                .count();
        const size_t i = size_t(it->second.index);
        running.erase(it);
        finish(i, status, ru, wall);
        emit();
      }
      // Goes round at once to fill the free place and collect other ended children without
      // sleeping.
      continue;
    }
    // No children are left to wait for. Matches that failed to start may still be waiting in done,
    // so they are emitted here.
    if (pid < 0 && running.empty()) {
      emit();
      if (next >= plan.size()) break;
      continue;
    }
    for (auto& [p, r] : running)
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count() >=
          kWallLimit)
        kill(p, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fs::remove_all(work, ec);

  Line summary;
  summary["summary"] = true;
  summary["matches"] = emitted;
  summary["wins"] = wins;
  summary["crashes"] = crashes;
  summary["hangs"] = hangs;
  summary["sanitizer_reports"] = reports;
  summary["real_time_multiple"] = multiples ? std::round(multipleSum / multiples * 10) / 10 : 0.0;
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  summary["runner_peak_rss_kb"] = self.ru_maxrss;  // the runner's own: flat over any run
  if (run.skill) {
    summary["skill"] = *run.skill;
    Line rates = Line::object();
    // The share of matches won, to three decimals: 2 of 3 gives 0.667.
    for (const auto& [k, wp] : perLevel)
      rates[k] = std::round(double(wp.first) / wp.second * 1000) / 1000;
    summary["wins_per_level"] = rates;
  }
  std::cout << summary.dump() << std::endl;
  // Closes the player's store while the lock is still held.
  real.reset();
  // Lost matches do not fail the run; crashes and hangs do.
  return crashes || hangs ? kExitMatchFailed : 0;
}

}  // namespace app
