/*
 * Turns the command line into one run of the program and an exit code. RunApp parses the options,
 * finds the content folder and hands over to the preferences command, the content check, a replay,
 * autoplay or Play. Play takes the lock on the data folder, opens the store, builds the world
 * through PrepareWorld, AddRunSystems and StartScene, runs frames until a limit, a quit or a
 * script failure, and prints a JSON summary. The content check loads no scene for play; it hooks
 * CheckAssetField into the scene library, and AssetChecker tries the named files with the engine's
 * loaders.
 */
#include "app/game_app.hpp"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/autoplay.hpp"
#include "app/autoplay_run.hpp"
#include "app/instance_lock.hpp"
#include "app/modules.hpp"
#include "app/options.hpp"
#include "app/pref_keys.hpp"
#include "app/replay.hpp"
#include "app/world_hash.hpp"
#include "engine/anim/controller.hpp"
#include "engine/audio/clip.hpp"
#include "engine/audio/wav_writer.hpp"
#include "engine/input/bindings.hpp"
#include "engine/input/input_system.hpp"
#include "engine/input/script.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/paths.hpp"
#include "engine/platform/random.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/prefs/prefs_cli.hpp"
#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/texture.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/notice_banner.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// Stands in for a window: it has no events that could end the run, and each frame reports the same
// length, so game time follows from the number of frames and not from the speed of the machine.
class HeadlessBackend : public eng::PlatformBackend {
 public:
  explicit HeadlessBackend(float frameTime) : frameTime_(frameTime) {}
  bool PumpEvents() override { return true; }
  float NextFrameTime() override { return frameTime_; }

 private:
  float frameTime_;
};

// The first source that answers wins: the command line, the environment, a folder near the
// executable, the source tree, then a plain relative path. The first two and the last are returned
// without a look at the disk, so callers test the folder themselves.
std::string FindContentDir(const Options& o) {
  if (o.contentSet) return o.engine.contentDir;
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("STRIKELINE_CONTENT"); env && *env) return env;
  std::error_code ec;
  // Next to the executable (an installed game), then the source tree it was built from.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For /opt/game/bin/strikeline this tries /opt/game/bin/content, /opt/game/content and
    // /opt/content, in that order. Asking for build.json keeps an unrelated folder called content
    // from being taken.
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

// ---- the content check: everything the game would load, read by the loaders it uses ----

enum class Asset { Mesh, Picture, Sound, Controller, Material, Font };

// Component fields that name a file. A field added to a component that names one belongs
// here too, or the check cannot see it.
const std::map<std::pair<std::string, std::string>, Asset>& AssetFields() {
  // Keys match the component and field names exactly. CheckAssetField passes over a pair that is
  // not in the table without a message, so a misspelt entry switches its check off.
  static const std::map<std::pair<std::string, std::string>, Asset> fields = {
      {{"MeshFilter", "mesh"}, Asset::Mesh},
      {{"SkinnedMeshRenderer", "mesh"}, Asset::Mesh},  // its skin is checked by the loader
      {{"SkinnedMeshRenderer", "material"}, Asset::Material},
      {{"MeshRenderer", "material"}, Asset::Material},  // every Renderer kind
      {{"LineRenderer", "material"}, Asset::Material},
      {{"Decal", "material"}, Asset::Material},
      {{"ParticleSystem", "material"}, Asset::Material},
      {{"Image", "sprite"}, Asset::Picture},
      {{"GameStat", "flagSprites"}, Asset::Picture},
      {{"GameStat", "iconSprites"}, Asset::Picture},
      {{"CountDownMM", "countingSprites"}, Asset::Picture},
      {{"MainMenuController", "playBtnClip"}, Asset::Sound},
      {{"MainMenuController", "flagClip"}, Asset::Sound},
      {{"Text", "type"}, Asset::Font},  // every Text draws with the UI font
      {{"Animator", "controller"}, Asset::Controller},
      {{"AudioSource", "clip"}, Asset::Sound},
      {{"BreakableObject", "breakSound"}, Asset::Sound},
      {{"ExplosiveObject", "explosionSound"}, Asset::Sound},
      {{"MineExplosion", "explosionSound"}, Asset::Sound},
      {{"PickupItem", "pickupSound"}, Asset::Sound},
      {{"AmmoPickup", "fullSound"}, Asset::Sound},
      {{"HealthPickup", "fullSound"}, Asset::Sound},
      {{"ZarvoSoundManager", "_Clip_Btnclick"}, Asset::Sound},
      {{"ZarvoSoundManager", "backBtnClickClip"}, Asset::Sound},
      {{"ZarvoSoundManager", "nextBtnClickClip"}, Asset::Sound},
      {{"ZarvoSoundManager", "audioClips"}, Asset::Sound},
      {{"AudioAnimDemo", "shotClip"}, Asset::Sound},
      {{"AudioAnimDemo", "reloadClip"}, Asset::Sound},
      {{"NewLevelSelection", "lockLevelSprite"}, Asset::Picture},
      {{"NewLevelSelection", "unlockLevelSprite"}, Asset::Picture},
      {{"NewLevelSelection", "levelClip"}, Asset::Sound},
      {{"LevelManager", "LockedImage"}, Asset::Picture},
      {{"LevelManager", "UnlockedImage"}, Asset::Picture},
      {{"WaitingScreen", "PlayerSprites"}, Asset::Picture},
      {{"WaitingScreen", "OpponentSprites"}, Asset::Picture},
      {{"CountDownScript", "countDownClips"}, Asset::Sound},
  };
  return fields;
}

// Relative to the content folder. The font check reads this one file whatever the Text component
// says, so all Text components share one cached answer.
constexpr const char* kUiFont = "ui/fonts/DejaVuSans.ttf";

// The renderer hands the font to ImGui, which needs a GL context: here the sfnt table
// directory is checked instead, which is what a truncated or wrong file fails first.
std::string CheckFontFile(const fs::path& file) {
  // A file that cannot be opened leaves bytes empty, and the size test below then refuses it.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Numbers in the file are big-endian: bytes 01 02 read as 258. A read past the end gives 0
  // instead of touching memory outside the string, and the cast to uint8_t keeps bytes above 127
  // from turning negative.
  auto u16 = [&](size_t at) {
    return at + 2 <= bytes.size() ? (uint32_t(uint8_t(bytes[at])) << 8) | uint8_t(bytes[at + 1])
                                  : 0u;
  };
  auto u32 = [&](size_t at) { return at + 4 <= bytes.size() ? (u16(at) << 16) | u16(at + 2) : 0u; };
  const uint32_t tag = u32(0);
  if (bytes.size() < 12 || (tag != 0x00010000u && tag != 0x74727565u && tag != 0x4F54544Fu))
    return "is not a TrueType or OpenType font";
  const uint32_t tables = u16(4);
  // The 12-byte header is followed by one 16-byte record for each table, so ten tables need 12 +
  // 160 = 172 bytes. Once this holds, the loop can read every record without leaving the string.
  if (tables == 0 || 12 + size_t(tables) * 16 > bytes.size()) return "has a cut-off table list";
  bool cmap = false, head = false;
  for (uint32_t i = 0; i < tables; ++i) {
    const size_t rec = 12 + size_t(i) * 16;
    // Held in 64 bits so that the sum cannot wrap: in 32 bits, offset 0xFFFFFFF0 plus length 0x20
    // would come to 0x10 and pass the test.
    const uint64_t offset = u32(rec + 8), length = u32(rec + 12);
    if (offset + length > bytes.size()) return "has a table past the end of the file";
    cmap = cmap || bytes.compare(rec, 4, "cmap") == 0;
    head = head || bytes.compare(rec, 4, "head") == 0;
  }
  if (!cmap || !head) return "has no character map or header table";
  return "";
}

// Remembers the verdict on each asset, so one named by many scenes is loaded once per check. The
// root must be set before the first call, and seen holds good for that root alone.
struct AssetChecker {
  fs::path root;
  std::map<std::string, std::string> seen;  // kind + name -> problem ("" when fine)

  // "" when `name` of that kind loads; otherwise why not.
  std::string Check(Asset kind, const std::string& name) {
    // The kind is part of the key because one name can serve two kinds: "flag" is "1|flag" as a
    // picture and "2|flag" as a sound, and each has its own verdict.
    std::string key = std::to_string(int(kind)) + "|" + name;
    if (auto it = seen.find(key); it != seen.end()) return it->second;
    // Failures are cached as well as successes. Load may come back into Check for a material's
    // pictures and add entries meanwhile, which a std::map allows without disturbing the others.
    return seen[key] = Load(kind, name);
  }

  std::string Load(Asset kind, const std::string& name) {
    std::error_code ec;
    // Gives a path only when the name resolves under the root and is a regular file; a refused
    // name, a missing file and a directory all come back as nullopt.
    auto inside = [&](const std::string& rel) -> std::optional<fs::path> {
      auto p = eng::ResolveContentPath(root, rel);
      if (p && !fs::is_regular_file(*p, ec)) return std::nullopt;
      return p;
    };
    switch (kind) {
      case Asset::Mesh: {
        eng::render::PrimitiveType t;
        // Built-in primitives are tried before the disk, so their names need no file.
        if (eng::render::PrimitiveByName(name, t)) return "";
        auto p = inside(name);
        if (!p)
          return "mesh \"" + name + "\" is not a primitive or a file inside the content folder";
        // The extension is compared as written, so ".OBJ" is refused while ".obj" is read.
        std::string ext = p->extension().string(), error;
        eng::render::Mesh m;
        if (ext == ".obj") {
          std::ifstream in(*p, std::ios::binary);
          std::stringstream ss;
          ss << in.rdbuf();
          eng::render::ParseObj(ss.str(), name, m, error);
        } else if (ext == ".gltf" || ext == ".glb") {
          eng::render::LoadGltf(p->string(), root.string(), m, error);
        } else {
          return "mesh \"" + name + "\" is neither .obj, .gltf nor .glb";
        }
        // Both loaders are judged by the triangles they leave behind. A file that parses without
        // an error but holds no indices is still a problem.
        if (m.indices.empty())
          return "mesh \"" + name + "\": " + (error.empty() ? "no triangles" : error);
        return "";
      }
      case Asset::Picture: {
        // A picture may be named with or without its extension: "ui/flag" is accepted if
        // ui/flag.png or ui/flag.jpg exists.
        if (!inside(name) && !inside(name + ".png") && !inside(name + ".jpg"))
          return "picture \"" + name + "\" is not a file inside the content folder";
        // The lookup goes by name, under the root given to SetTextureContentRoot and not under
        // this struct's own root, so CheckContent has to set both to the same folder.
        auto t = eng::render::FindTexture(name);  // decodes to memory only
        // A placeholder texture counts as a failure here, because it means the picture itself did
        // not load.
        if (!t || t->placeholder) return "picture \"" + name + "\" cannot be decoded";
        return "";
      }
      case Asset::Sound: {
        auto p = inside("audio/" + name + ".wav");
        if (!p)
          return "sound \"" + name + "\" has no file audio/" + name +
                 ".wav inside the content folder";
        eng::AudioClip clip;
        std::string error;
        if (!eng::audio::DecodeWav(*p, clip, error)) return "sound \"" + name + "\": " + error;
        return "";
      }
      case Asset::Controller: {
        auto p = eng::anim::ControllerPath(root, name);
        if (!p || !fs::is_regular_file(*p, ec))
          return "controller \"" + name + "\" has no file anim/" + name +
                 ".controller.json inside the content folder";
        eng::anim::ControllerDef def;
        std::vector<std::string> problems;
        // Stricter than the return value alone: a controller that loads but leaves a problem
        // behind is refused too. The first problem is the one reported.
        if (!eng::anim::LoadControllerFile(*p, def, problems) || !problems.empty())
          return "controller \"" + name + "\" is refused: " + problems.front();
        return "";
      }
      case Asset::Material: {
        eng::render::Material m;
        std::string error;
        if (!eng::render::LoadMaterialFile(root.string(), name, m, error)) return error;
        // The pictures go through Check, so one shared by several materials is decoded once, and
        // its message is prefixed with the name of each material that uses it.
        for (const std::string* pic : {&m.texture, &m.bumpMap}) {
          if (pic->empty()) continue;
          std::string t = Check(Asset::Picture, *pic);
          if (!t.empty()) return "material \"" + name + "\": " + t;
        }
        return "";
      }
      case Asset::Font: {
        auto p = inside(kUiFont);
        if (!p)
          return std::string("the UI font ") + kUiFont + " is not a file inside the content folder";
        std::string why = CheckFontFile(*p);
        return why.empty() ? "" : std::string("the UI font ") + kUiFont + " " + why;
      }
    }
    return "";
  }
};

// One instance for the whole process, since CheckAssetField is handed to the scene library as a
// plain function and has no other place to keep its state.
AssetChecker& Checker() {
  static AssetChecker c;
  return c;
}

// Called by the scene library for component fields while it checks content. It looks the pair up
// in AssetFields and reports through ctx, so the check carries on and can collect further
// problems.
void CheckAssetField(const std::string& component, const std::string& field,
                     const nlohmann::json& v, eng::LoadContext& ctx) {
  auto it = AssetFields().find({component, field});
  if (it == AssetFields().end()) return;
  const Asset kind = it->second;
  auto one = [&](const nlohmann::json& name) {
    // The field's value is not looked at: the presence of a Text component's type is what makes
    // the font necessary.
    if (kind == Asset::Font) {
      if (std::string why = Checker().Check(kind, ""); !why.empty()) ctx.Error(why);
      return;
    }
    if (kind == Asset::Material && name.is_object()) {
      // An own material: only its picture is a file.
      auto t = name.find("texture");
      if (t != name.end() && t->is_string() && !t->get<std::string>().empty())
        if (std::string why = Checker().Check(Asset::Picture, *t); !why.empty()) ctx.Error(why);
      return;
    }
    if (!name.is_string() || name.get<std::string>().empty()) return;  // the loader reports types
    // A cached problem is reported again for each field that names the asset, so every place that
    // needs mending shows up.
    if (std::string why = Checker().Check(kind, name.get<std::string>()); !why.empty())
      ctx.Error(why);
  };
  // Lists such as audioClips are checked element by element; a single value takes the same path
  // once.
  if (v.is_array()) {
    for (const auto& e : v) one(e);
  } else {
    one(v);
  }
}

// The loaded bindings are thrown away; what matters is the list of errors, empty when the file is
// good. A missing file is itself one error, so the caller needs no separate case for it.
std::vector<std::string> CheckBindings(const fs::path& root) {
  auto p = eng::ResolveContentPath(root, "input/bindings.json");
  std::error_code ec;
  if (!p || !fs::is_regular_file(*p, ec))
    return {(root / "input/bindings.json").string() +
            ": the key and controller mapping is missing or outside the content folder"};
  eng::input::Bindings b;
  std::vector<std::string> errors;
  eng::input::LoadBindingsFile(p->string(), b, errors);
  return errors;
}

// Returns 0 when the content is valid and 2 when the folder is missing or anything is wrong.
// Problems go to standard output as the result of the command; a missing folder goes to standard
// error.
int CheckContent(Options& o) {
  eng::InitLogging({}, "warn", true);
  eng::World world;
  eng::EngineContext ctx{world, o.engine, {}, nullptr};
  std::error_code ec;
  if (!fs::is_directory(o.engine.contentDir, ec)) {
    std::cerr << "strikeline: content folder \"" << o.engine.contentDir << "\" does not exist\n";
    return 2;
  }
  // Modules come before CheckAll because some of them bring content checks of their own, as
  // physics does.
  InstallModules(ctx);
  // The checker outlives this call, so its cache is emptied: verdicts from an earlier folder would
  // otherwise be given for this one.
  Checker().root = o.engine.contentDir;
  Checker().seen.clear();
  eng::render::SetTextureContentRoot(o.engine.contentDir);
  // The hooks belong to the SceneLibrary class and not to lib. Without the flag, a second check in
  // the same process would register them twice.
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    eng::SceneLibrary::AddFieldCheck(CheckAssetField);
    eng::SceneLibrary::AddContentCheck(CheckBindings);
    // Physical sizes and masses are checked by the physics module's own content check.
  }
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

// "; the scenes are 0 Name, 1 Name, ...": what --scene takes, for a wrong one.
std::string SceneChoices(const eng::SceneLibrary& lib) {
  std::string list = "; the scenes are";
  int i = 0;
  // The walk stops at the first index whose name is empty. If that is index 0, i is still 0
  // afterwards and the other message is used.
  for (std::string n; !(n = lib.NameAt(i)).empty(); ++i) {
    list += i ? ", " : " ";
    list += std::to_string(i);
    list += ' ';
    list += n;
  }
  if (i == 0) list = "; the build list is empty";
  return list;
}

}  // namespace

// Accepts an empty string for the first scene of the build list, digits for a build index, or a
// scene name. The world must already have its SceneSystem, which is used without a test, so
// PrepareWorld comes first. On failure error holds a message fit for the user.
bool StartScene(eng::World& world, const std::string& wanted, std::string& error) {
  eng::SceneSystem* sys = world.GetSystem<eng::SceneSystem>();
  eng::SceneLibrary& lib = sys->library();
  std::string name;
  int index = -1;
  // Digits alone make an index: "2" is build index 2, while "-1" and "2b" are looked up as names.
  bool numeric = !wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos;
  if (wanted.empty()) {
    index = 0;
    name = lib.NameAt(0);
    if (name.empty()) return error = "the build list is empty", false;
  } else if (numeric) {
    auto [end, ec] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
    // A number too large for an int, such as 99999999999, leaves the name empty and so ends in the
    // same message as an index past the list.
    if (ec == std::errc()) name = lib.NameAt(index);
    if (name.empty()) {
      error = "no scene at build index ";
      error += wanted;
      error += SceneChoices(lib);
      return false;
    }
  } else {
    name = wanted;
    index = lib.IndexOf(name);
    // Existence is asked for separately and not read from the index, which is passed on to the
    // load as IndexOf gave it.
    if (!lib.SceneExists(name)) {
      error = "no scene named \"";
      error += name;
      error += '"';
      error += SceneChoices(lib);
      return false;
    }
  }
  std::vector<std::string> errors;
  if (!world.LoadSceneNow(name, index, &errors)) {
    // All the loader's errors are kept, one to a line. The fallback below covers a load that fails
    // without giving a reason, so the caller does not print an empty message.
    for (size_t i = 0; i < errors.size(); ++i) error += (i ? "\n" : "") + errors[i];
    if (error.empty()) error = "scene \"" + name + "\" could not be loaded";
    return false;
  }
  return true;
}

std::unique_ptr<eng::PlatformBackend> MakeHeadlessBackend(float frameTime) {
  return std::make_unique<HeadlessBackend>(frameTime);
}

// Readies a world for StartScene: analytics, the scene system, the modules, then the backend.
// False means error says why; analytics may be open by then, so the caller closes it either way.
bool PrepareWorld(eng::EngineContext& ctx, const fs::path& dataDir, std::string& error) {
  eng::World& world = ctx.world;
  // The clock holds a reference to the world, so it must be taken away before the world is
  // destroyed. Play does this on the last line of the world's block.
  eng::Analytics::SetClock([&world] { return world.time().realtimeSinceStartup; });
  eng::Analytics::Open(dataDir);
  if (!eng::scene::Install(ctx, error)) return false;
  InstallModules(ctx);
  if (!ctx.options.headless) return CreateWindowBackend(ctx, error);
  ctx.backend = MakeHeadlessBackend(ctx.options.frameTime);
  return true;
}

// Call this after PrepareWorld so that the modules' systems are already in place. The world owns
// both systems, and the returned pointer is valid only as long as the world is.
WorldHash* AddRunSystems(eng::World& world, AutoplayMode autoplay, int skill, uint64_t seed) {
  // After every module's systems: it runs once the input service has started the frame.
  if (autoplay != AutoplayMode::Off)
    world.AddSystem(std::make_unique<Autoplayer>(world, autoplay, skill, seed));
  return world.AddSystem(std::make_unique<WorldHash>(world));
}

namespace {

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
    // file_size returns the largest possible number when it fails, which would pass the test for
    // more than 0; that is why ec is tested straight after it. As for the slack, a run started at
    // 12.7 s still accepts a file stamped 12.0 s.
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

// Plays one run from lock to shutdown and returns its exit code. After the lock is passed, a
// failure sets code instead of returning, so the later steps are skipped but the teardown at the
// end still runs in full.
int Play(Options& o) {
  // Taken before any other work, since CheckOutputs compares the screenshot's file time with it.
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
  // Not busy and yet not held means that the lock itself could not be made. The game still runs,
  // without the guard.
  if (!lock.held()) spdlog::warn("{}; not guarding against a second game", lock.error());

  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::OpenOrDefaults(dataDir);
  eng::Prefs::SetCurrent(store.get());
  RunRecording recording(o);
  recording.StoreOpened(store.get());
  // Windowed play differs from run to run; headless runs and any given seed repeat.
  if (!o.engine.headless && !o.seedSet)
    o.engine.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch() /
                                          std::chrono::nanoseconds(1));
  spdlog::info("random seed {}{}", o.engine.seed,
               o.seedSet || o.engine.headless ? "" : " (from the clock; --seed repeats the run)");
  // Seeded before the world exists, so that random draws made during setup repeat with the seed
  // too.
  eng::Random::InitState(o.engine.seed);
  eng::Application::SetHeadless(o.engine.headless);
  // The quit request is shared by the process. One left from an earlier run would end the loop
  // below before its first frame.
  eng::Application::ClearQuit();

  int code = 0;
  {
    eng::World world;
    eng::EngineContext ctx{world, o.engine, {}, nullptr};
    std::string error;
    if (!PrepareWorld(ctx, dataDir, error)) {
      std::cerr << "strikeline: " << error << "\n";
      code = 2;
    }
    if (code == 0 && store && !store->notice().empty()) {
      // Over whatever scene comes: the player learns his progress is not what he left.
      eng::GameObject* go = world.CreateObject("Store notice");
      // Needed because StartScene loads a scene further down, and the notice has to survive that.
      world.DontDestroyOnLoad(go);
      go->AddComponent<eng::NoticeBanner>()->text = store->notice();
    }
    if (code == 0 && !o.inputScript.empty() && !LoadInputScript(o.inputScript, error)) {
      std::cerr << "strikeline: " << error << "\n";
      code = 2;
    }
    // Runs even after a failure, with autoplay off; the hash is read only in the block that
    // requires code to be 0.
    WorldHash* hash =
        AddRunSystems(world, code == 0 ? o.autoplay : AutoplayMode::Off, o.skill, o.engine.seed);
    // Last of the systems: the recorder hears every source.
    if (code == 0 && !recording.Attach(ctx, error)) {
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
      // An explicit limit of either kind, frames or seconds, keeps this default away.
      if (o.engine.headless && !o.frames && !seconds) seconds = 10.0;
      auto wallStart = std::chrono::steady_clock::now();
      long frames = 0;
      std::string scriptFailure;
      while (true) {
        // Limits are tested before the frame, so a limit of 0 frames plays none and the summary is
        // still printed.
        if (o.frames && frames >= *o.frames) break;
        // The small allowance absorbs rounding in the summed time. Ten steps of 0.1 add up to
        // 0.9999999999999999 in doubles, and without it a one-second run would take an eleventh
        // step.
        if (seconds && world.time().realtimeSinceStartup >= *seconds - 1e-9) break;
        if (!ctx.backend->PumpEvents() || eng::Application::quitRequested()) break;
        world.Frame(ctx.backend->NextFrameTime());
        ctx.backend->Present();
        ++frames;
        // Asked after each frame, so a failed script step ends the run at once. The summary is
        // still written, and the exit code becomes 2 below.
        if (auto* in = world.GetSystem<eng::input::InputSystem>();
            in && in->script() && !in->script()->failure().empty()) {
          scriptFailure = in->script()->failure();
          spdlog::error("{}", scriptFailure);
          break;
        }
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
      // The modules' own entries are worked out here, while the world they may read from is still
      // alive. A key that matches one above replaces it.
      for (auto& [key, fn] : ctx.summary) summary[key] = fn();
      // The state the run ended in, too: a run shorter than a fold still has its hash.
      hash->Fold();
      summary["hash"] = hash->text();
      summary["prefs"] = !store ? "none" : store->degraded() ? "degraded" : "ok";
      if (store && !store->notice().empty()) summary["prefs_notice"] = store->notice();
      // Log lines are pushed out first, so that they do not land after the summary.
      spdlog::default_logger()->flush();
      // Scene names are file names: not always UTF-8, and the line must still be written.
      std::cout << summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                << std::endl;
      code = recording.Finish(summary);
      if (!scriptFailure.empty()) {
        std::cerr << "strikeline: " << scriptFailure << "\n";
        // Comes after Finish so that a script failure overrides whatever code the recording gave.
        code = 2;
      }
    }
    // The world goes before the store: destroy callbacks may still save.
    eng::Analytics::SetClock(nullptr);
  }
  // Checked only after a run that went well, so an earlier failure keeps its own exit code.
  if (code == 0) code = CheckOutputs(o, started);
  eng::Analytics::Close();
  // The current store is cleared before it is freed, so that Prefs is not left pointing at a dead
  // object. Logging closes last, to stay available to the steps before it.
  eng::Prefs::SetCurrent(nullptr);
  store.reset();
  eng::ShutdownLogging();
  return code;
}

// Quoted for a shell when it needs it, so a hint can be pasted back as it is.
std::string ShellWord(const std::string& w) {
  // An empty word falls through to the quotes and becomes '', since unquoted it would vanish from
  // the command line.
  if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789_-./=:@%+,") == std::string::npos)
    return w;
  // Nothing can be escaped inside single quotes, so a quote in the word closes them, adds an
  // escaped quote and opens them again: it's becomes 'it'\''s'.
  std::string q = "'";
  for (char c : w) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

int RunPrefs(const Options& o) {
  const std::vector<std::string>& args = o.prefsArgs;
  // A typo is saved as asked (a key may be meant for a later build), but said out loud.
  std::vector<std::string> contentKeys;
  // The content's own keys are collected only for a set command, the one case where the key is
  // compared with the known ones.
  if (args.size() >= 2 && args[0] == "set") contentKeys = ContentPrefKeys(FindContentDir(o));
  if (args.size() >= 2 && args[0] == "set" && !KnownPrefKey(args[1], contentKeys)) {
    std::cerr << "strikeline: warning: the game never reads the key \"" << args[1] << "\"";
    if (std::string near = NearestPrefKey(args[1], contentKeys); !near.empty())
      std::cerr << " (did you mean \"" << near << "\"?)";
    std::cerr << "; it is set all the same\n";
  }
  std::ostringstream err;
  // Normal output goes straight out, while errors are held back in a string so that the hints in
  // them can be rewritten first.
  int code = eng::RunPrefsCommand(args, eng::ResolveDataDir(o.dataDirOverride), std::cout, err);
  std::string text = err.str();
  // The store's hints name the bare command: given a data folder, they must name it too, or
  // the pasted command works on the default store.
  if (!o.dataDirOverride.empty()) {
    std::string with = " --data-dir ";
    with += ShellWord(o.dataDirOverride);
    // With the folder /tmp/a, the hint 'strikeline prefs list' becomes strikeline prefs list
    // --data-dir /tmp/a, and its two outer quotes are dropped.
    for (size_t at = 0; (at = text.find("'strikeline prefs ", at)) != std::string::npos;) {
      size_t end = text.find('\'', at + 1);
      if (end == std::string::npos) break;
      // Unquoted, so a quoted folder stays one word when pasted.
      std::string command = text.substr(at + 1, end - at - 1);
      command += with;
      text.replace(at, end - at + 1, command);
      // The search goes on after the inserted text, so a folder name that itself contains the
      // phrase is not rewritten again.
      at += command.size();
    }
  }
  std::cerr << text;
  return code;
}

}  // namespace

// The entry point behind main's arguments. Bad options end with the usage code before any folder
// is opened for play; help and the preferences command return before the content folder is
// required to exist.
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
      return RunPrefs(o);
    case Mode::CheckContent:
      // The folder is not tested here, because CheckContent does that itself with its own message.
      o.engine.contentDir = FindContentDir(o);
      o.engine.headless = true;
      return CheckContent(o);
    case Mode::Play:
    case Mode::Replay:
    case Mode::Autoplay:
      break;
  }
  o.engine.contentDir = FindContentDir(o);
  std::error_code ec;
  if (!fs::is_directory(o.engine.contentDir, ec)) {
    std::cerr << "strikeline: content folder \"" << o.engine.contentDir
              << "\" does not exist (give the game's content folder with --content DIR)\n";
    return 2;
  }
  // Play is passed in as a function, so a replay goes through the same startup, loop and teardown
  // as a normal game.
  if (o.mode == Mode::Replay) return RunReplay(o, Play);
  if (o.mode == Mode::Autoplay) return o.autoplayRun.inProcess ? PlayOneMatch(o) : RunAutoplay(o);
  return Play(o);
}

}  // namespace app
