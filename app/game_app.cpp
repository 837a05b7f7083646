#include "app/game_app.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/instance_lock.hpp"
#include "app/modules.hpp"
#include "app/options.hpp"
#include "engine/audio/wav_writer.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/prefs_cli.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/notice_banner.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

class HeadlessBackend : public eng::PlatformBackend {
 public:
  explicit HeadlessBackend(float frameTime) : frameTime_(frameTime) {}
  bool PumpEvents() override { return true; }
  float NextFrameTime() override { return frameTime_; }

 private:
  float frameTime_;
};

std::string FindContentDir(const Options& o) {
  if (o.contentSet) return o.engine.contentDir;
  if (const char* env = std::getenv("STRIKELINE_CONTENT"); env && *env) return env;
  std::error_code ec;
  // Next to the executable (an installed game), then the source tree it was built from.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path d = exe.parent_path(); !d.empty() && d != d.root_path(); d = d.parent_path()) {
      if (fs::is_regular_file(d / "content" / "build.json", ec)) return (d / "content").string();
    }
  }
#ifdef STRIKELINE_SOURCE_CONTENT
  if (fs::is_regular_file(fs::path(STRIKELINE_SOURCE_CONTENT) / "build.json", ec))
    return STRIKELINE_SOURCE_CONTENT;
#endif
  return "content";
}

int CheckContent(Options& o) {
  eng::InitLogging({}, "warn", true);
  eng::World world;
  eng::EngineContext ctx{world, o.engine, {}, nullptr};
  std::error_code ec;
  if (!fs::is_directory(o.engine.contentDir, ec)) {
    std::cerr << "strikeline: content folder \"" << o.engine.contentDir << "\" does not exist\n";
    return 2;
  }
  InstallModules(ctx);
  eng::SceneLibrary lib(world, o.engine.contentDir);
  std::vector<std::string> problems = lib.CheckAll();
  for (const auto& p : problems) std::cout << p << "\n";
  if (!problems.empty()) {
    std::cout << "content check: " << problems.size() << " problem(s) in " << o.engine.contentDir
              << "\n";
    return 2;
  }
  std::cout << "content check: " << o.engine.contentDir << " is valid\n";
  return 0;
}

bool StartScene(eng::World& world, const std::string& wanted, std::string& error) {
  eng::SceneSystem* sys = world.GetSystem<eng::SceneSystem>();
  eng::SceneLibrary& lib = sys->library();
  std::string name;
  int index = -1;
  bool numeric = !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
  if (wanted.empty()) {
    index = 0;
    name = lib.NameAt(0);
    if (name.empty()) return error = "the build list is empty", false;
  } else if (numeric) {
    auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
    if (ec == std::errc()) name = lib.NameAt(index);
    if (name.empty()) return error = "no scene at build index " + wanted, false;
  } else {
    name = wanted;
    index = lib.IndexOf(name);
    if (!lib.SceneExists(name)) return error = "no scene named \"" + name + "\"", false;
  }
  std::vector<std::string> errors;
  if (!world.LoadSceneNow(name, index, &errors)) {
    for (size_t i = 0; i < errors.size(); ++i) error += (i ? "\n" : "") + errors[i];
    if (error.empty()) error = "scene \"" + name + "\" could not be loaded";
    return false;
  }
  return true;
}

// The recording and the screenshot are what the run was for: one that could not be written
// fails the run, after the summary. The recorder closes its file with the world, so this
// runs once the world is gone.
int CheckOutputs(const Options& o, fs::file_time_type started) {
  int code = 0;
  if (std::string failure = eng::audio::WavWriter::TakeFailure(); !failure.empty()) {
    std::cerr << "strikeline: --audio-out " << o.engine.audioOut
              << ": the recording could not be written: " << failure << "\n";
    code = kExitWriteError;
  }
  if (!o.engine.screenshot.empty() && !o.engine.headless) {
    std::error_code ec;
    const fs::path shot = o.engine.screenshot;
    // A regular, non-empty file written during this run (the slack covers coarse file times).
    bool written = fs::is_regular_file(shot, ec) && fs::file_size(shot, ec) > 0 && !ec &&
                   fs::last_write_time(shot, ec) >= started - std::chrono::seconds(1) && !ec;
    if (!written) {
      std::cerr << "strikeline: --screenshot " << shot.string()
                << ": the screenshot was not written\n";
      code = kExitWriteError;
    }
  }
  return code;
}

int Play(Options& o) {
  const fs::file_time_type started = fs::file_time_type::clock::now();
  fs::path dataDir = eng::ResolveDataDir(o.dataDirOverride);
  o.engine.dataDir = dataDir.string();
  // Before anything opens a file in the folder: a refused game touches nothing.
  InstanceLock lock(dataDir);
  if (lock.busy()) {
    std::cerr << "strikeline: another game is already running on " << dataDir.string() << "\n";
    return kExitAlreadyRunning;
  }
  eng::InitLogging(dataDir, o.logLevel, true);
  spdlog::info("strikeline starting: data in {}, content in {}", dataDir.string(),
               o.engine.contentDir);
  if (!lock.held()) spdlog::warn("{}; not guarding against a second game", lock.error());

  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::OpenOrDefaults(dataDir);
  eng::Prefs::SetCurrent(store.get());
  eng::Random::InitState(o.engine.seed);
  eng::Application::SetHeadless(o.engine.headless);
  eng::Application::ClearQuit();

  int code = 0;
  {
    eng::World world;
    eng::Analytics::SetClock([&world] { return world.time().realtimeSinceStartup; });
    eng::Analytics::Open(dataDir);
    eng::EngineContext ctx{world, o.engine, {}, nullptr};
    std::string error;
    if (!eng::scene::Install(ctx, error)) {
      std::cerr << "strikeline: " << error << "\n";
      code = 2;
    }
    if (code == 0) {
      InstallModules(ctx);
      if (!o.engine.headless) {
        if (!CreateWindowBackend(ctx, error)) {
          std::cerr << "strikeline: " << error << "\n";
          code = 2;
        }
      } else {
        ctx.backend = std::make_unique<HeadlessBackend>(o.engine.frameTime);
      }
    }
    if (code == 0 && store && !store->notice().empty()) {
      // Over whatever scene comes: the player learns his progress is not what he left.
      eng::GameObject* go = world.CreateObject("Store notice");
      world.DontDestroyOnLoad(go);
      go->AddComponent<eng::NoticeBanner>()->text = store->notice();
    }
    if (code == 0 && !o.inputScript.empty() && !LoadInputScript(o.inputScript, error)) {
      std::cerr << "strikeline: " << error << "\n";
      code = 2;
    }
    if (code == 0 && !StartScene(world, o.scene, error)) {
      std::cerr << "strikeline: " << error << "\n";
      code = 2;
    }
    if (code == 0) {
      // Headless without a limit: a short run, so a bare --headless ends by itself.
      std::optional<double> seconds = o.seconds;
      if (o.engine.headless && !o.frames && !seconds) seconds = 10.0;
      auto wallStart = std::chrono::steady_clock::now();
      long frames = 0;
      while (true) {
        if (o.frames && frames >= *o.frames) break;
        if (seconds && world.time().realtimeSinceStartup >= *seconds - 1e-9) break;
        if (!ctx.backend->PumpEvents() || eng::Application::quitRequested()) break;
        world.Frame(ctx.backend->NextFrameTime());
        ctx.backend->Present();
        ++frames;
      }
      double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      nlohmann::json summary = {
          {"scene", world.activeSceneName()},
          {"scene_index", world.activeSceneIndex()},
          {"frames", frames},
          {"game_time", world.time().time},
          {"real_time", world.time().realtimeSinceStartup},
          {"wall_time", wall},
          {"time_scale", world.time().timeScale},
      };
      for (auto& [key, fn] : ctx.summary) summary[key] = fn();
      summary["prefs"] = !store ? "none" : store->degraded() ? "degraded" : "ok";
      if (store && !store->notice().empty()) summary["prefs_notice"] = store->notice();
      spdlog::default_logger()->flush();
      std::cout << summary.dump() << std::endl;
    }
    // The world goes before the store: destroy callbacks may still save.
    eng::Analytics::SetClock(nullptr);
  }
  if (code == 0) code = CheckOutputs(o, started);
  eng::Analytics::Close();
  eng::Prefs::SetCurrent(nullptr);
  store.reset();
  eng::ShutdownLogging();
  return code;
}

}  // namespace

int RunApp(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!ParseOptions(args, o, error) || !CheckPaths(o, error)) {
    std::cerr << "strikeline: " << error << " (strikeline --help lists the options)\n";
    return kExitUsage;
  }
  switch (o.mode) {
    case Mode::Help:
      std::cout << UsageText();
      return 0;
    case Mode::Prefs:
      return eng::RunPrefsCommand(o.prefsArgs, eng::ResolveDataDir(o.dataDirOverride), std::cout,
                                  std::cerr);
    case Mode::CheckContent:
      o.engine.contentDir = FindContentDir(o);
      o.engine.headless = true;
      return CheckContent(o);
    case Mode::Play:
      break;
  }
  o.engine.contentDir = FindContentDir(o);
  std::error_code ec;
  if (!fs::is_directory(o.engine.contentDir, ec)) {
    std::cerr << "strikeline: content folder \"" << o.engine.contentDir
              << "\" does not exist (give the game's content folder with --content DIR)\n";
    return 2;
  }
  return Play(o);
}

}  // namespace app
