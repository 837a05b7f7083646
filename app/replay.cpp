/*
 * Turns a run into a recording, or plays one back and reports whether the world went the same way.
 * RunReplay checks a recording's header, copies its options over the run's own and calls the
 * ordinary run. RunRecording serves one run in a fixed order: StoreOpened, then Attach, then
 * Finish. Both directions meet in the header that Attach writes and that RunReplay and StoreOpened
 * read, so a key renamed on one side must be renamed on the other. WorldChecksum is given to the
 * recorder and the replay backend alike.
 */
#include "app/replay.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/audio/audio_system.hpp"
#include "engine/core/world.hpp"
#include "engine/input/record.hpp"
#include "engine/render/camera.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// A running hash: each byte is XORed in and then multiplied, so the order of the Add calls counts
// as much as the values.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  // Hashes the value's bytes as they lie in memory, so 0.0 and -0.0 differ. A type with padding
  // needs an overload of its own, as vec3 has, since padding bytes hold no fixed value.
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Add(const eng::vec3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
};

const char* AutoplayName(AutoplayMode m) {
  return m == AutoplayMode::Play ? "play" : m == AutoplayMode::Idle ? "idle" : "off";
}

// Built from the NDEBUG setting and the compiler's version string. Attach stores it in the header;
// RunReplay only warns when it differs.
std::string BuildIdentity() {
#ifdef NDEBUG
  std::string b = "optimised, ";
#else
  std::string b = "debug, ";
#endif
  b += __VERSION__;
  return b;
}

// Fields that measure the machine or the device, not the game: times on the wall clock,
// memory, the sound device and its clock, what the renderer drew.
bool MachineField(const std::string& key) {
  // Matches anywhere in the key, so a new summary field with "wall", "rss" or "cpu" inside its
  // name drops out of the comparison.
  auto has = [&](const char* part) { return key.find(part) != std::string::npos; };
  // "load_ms" has 7 characters and its last three match; the bare key "_ms" is too short to count.
  const bool ms = key.size() > 3 && key.compare(key.size() - 3, 3, "_ms") == 0;
  return key == "audio" || key == "draw_calls" || ms || has("wall") || has("rss") || has("cpu");
}

}  // namespace

// Hashes exact bits in a fixed order, without rounding. Absent parts (no player, weapon or camera)
// add nothing and leave no mark. Recordings hold these values, so adding, dropping or reordering a
// field makes older ones diverge.
uint64_t WorldChecksum() {
  Fnv f;
  eng::World& w = eng::World::get();
  f.Add(w.time().time);
  f.Add(w.time().frameCount);
  f.Add(game::GameStat::playerPoints);
  if (game::FPSPlayer* p = game::FPSPlayer::Find()) {
    f.Add(p->transform().position());
    f.Add(p->transform().eulerAngles());
    f.Add(p->hitPoints);
    game::PlayerWeapons* inv = p->PlayerWeaponsComponent.get();
    if (game::WeaponBehavior* wb = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr) {
      f.Add(wb->weaponNumber);
      f.Add(wb->bulletsLeft);
      f.Add(wb->ammo);
    }
  }
  if (eng::Camera* cam = eng::Camera::main()) f.Add(cam->transform().eulerAngles());
  // The soldiers are hashed in the order the world returns them, so the same soldiers in another
  // order give another checksum.
  for (game::AI* ai : w.FindObjectsOfType<game::AI>()) {
    f.Add(ai->transform().position());
    if (auto* d = ai->gameObject()->GetComponent<game::CharacterDamage>()) {
      f.Add(d->hitPoints);
      f.Add(d->isDead);
    }
  }
  return f.h;
}

std::string ContentIdentity(const std::string& contentDir) {
  Fnv f;
  std::vector<fs::path> files;
  std::error_code ec;
  const fs::path root(contentDir);
  // The error_code overloads keep a missing file or folder from throwing; it is simply left out of
  // the hash.
  if (fs::is_regular_file(root / "build.json", ec)) files.push_back(root / "build.json");
  for (const char* sub : {"scenes", "prefabs", "data", "anim", "input"}) {
    if (!fs::is_directory(root / sub, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(root / sub, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (it->is_regular_file(ec)) files.push_back(it->path());
    }
  }
  // Directory iteration has no fixed order, so without the sort the same content could hash
  // differently on two machines.
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    // Relative to the root and with forward slashes, so moving the content folder does not change
    // its identity.
    std::string rel = p.lexically_relative(root).generic_string();
    // The extra byte is the string's terminating zero, which marks where the name ends:
    // "build.json" adds 11 bytes.
    f.Bytes(rel.data(), rel.size() + 1);
    std::ifstream in(p, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The length goes in ahead of the bytes, so data cannot shift from one file to the next and
    // leave the same stream.
    f.Add(bytes.size());
    f.Bytes(bytes.data(), bytes.size());
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(f.h));
  return buf;
}

// Two passes: the first lists recorded fields that are missing or changed in the replay, the
// second only fields the recording lacks, so no key is listed twice.
std::vector<std::string> SummaryDifferences(const nlohmann::json& recorded,
                                            const nlohmann::json& replayed) {
  std::vector<std::string> out;
  // A trailer without a summary reaches here as null from Finish and is reported under this one
  // name.
  if (!recorded.is_object() || !replayed.is_object()) return {"the whole summary"};
  for (const auto& [key, value] : recorded.items()) {
    if (MachineField(key)) continue;
    auto it = replayed.find(key);
    if (it == replayed.end() || *it != value) out.push_back(key);
  }
  for (const auto& [key, value] : replayed.items())
    if (!MachineField(key) && !recorded.contains(key)) out.push_back(key);
  return out;
}

// ---- the replay command ------------------------------------------------------------------

int RunReplay(Options& o, int (*play)(Options&)) {
  auto fail = [&](const std::string& why) {
    std::cerr << "strikeline: replay " << o.replayPath << ": " << why << "\n";
    return kExitUsage;
  };
  eng::input::RecordReader reader;
  std::string error;
  if (!reader.Open(o.replayPath, error)) {
    std::cerr << "strikeline: replay " << error << "\n";
    return kExitUsage;
  }
  const nlohmann::json& h = reader.header();
  const nlohmann::json opts = h.value("options", nlohmann::json::object());
  // value() throws on anything but an object, so options of another type must be turned away
  // before the reads below.
  if (h.value("game", "") != "strikeline" || !opts.is_object())
    return fail("not a recording of this game");
  // The content folder comes from this command line, not from the recording, which is why its hash
  // has to match before anything runs.
  const std::string content = ContentIdentity(o.engine.contentDir);
  if (h.value("content", "") != content)
    return fail("recorded with other content (identity " + h.value("content", "?") + ", " +
                o.engine.contentDir + " is " + content +
                "): give the content it was made with (--content DIR)");
  if (h.value("build", "") != BuildIdentity())
    std::cerr << "strikeline: warning: replay " << o.replayPath
              << " was recorded by another build (" << h.value("build", "?")
              << "); it may go another way\n";
  if (h.value("audio_clock", "frames") != "frames")
    std::cerr << "strikeline: warning: replay " << o.replayPath
              << " was recorded with the sound card's clock, which the guns' rhythm follows; "
                 "shots may fall on other frames (record with --frame-time for an exact replay)\n";

  // The recording's own options: the replay changes nothing that steers the world.
  o.scene = h.value("scene", "");
  o.engine.seed = h.value("seed", uint64_t(1));
  o.seedSet = true;
  // Each option has a fallback for a header that lacks it, such as 1280 by 720 for the window.
  o.engine.frameTime = opts.value("frame_time", 1.0f / 60.0f);
  o.engine.fixedFrameTime = opts.value("fixed_frame_time", false);
  o.engine.quality = opts.value("quality", -1);
  o.engine.windowWidth = opts.value("width", 1280);
  o.engine.windowHeight = opts.value("height", 720);
  const std::string autoplay = opts.value("autoplay", "off");
  // A word other than "play" or "idle" turns the autoplayer off.
  o.autoplay = autoplay == "play"   ? AutoplayMode::Play
               : autoplay == "idle" ? AutoplayMode::Idle
                                    : AutoplayMode::Off;
  o.engine.headless = true;
  // The recording's frame count sets the length of the run, in place of any time limit given.
  o.frames = long(reader.frames());
  o.seconds.reset();
  o.inputScript.clear();
  o.recordPath.clear();

  // A folder of its own: the replay writes the recording's store there.
  std::string scratch;
  std::error_code ec;
  if (o.dataDirOverride.empty()) {
    // mkdtemp overwrites the six X's in place, so tmpl holds the real folder name afterwards.
    std::string tmpl = (fs::temp_directory_path(ec) / "strikeline-replay-XXXXXX").string();
    if (ec || !mkdtemp(tmpl.data())) return fail("no throwaway data folder could be made");
    // scratch is set only for a folder made here; it stays empty for a folder the user named,
    // which the clean-up below then leaves alone.
    scratch = o.dataDirOverride = tmpl;
  } else if (fs::exists(fs::path(o.dataDirOverride) / "prefs.db", ec)) {
    // StoreOpened empties the store before it fills in the recorded values, so going on here would
    // wipe the user's saves.
    return fail("--data-dir " + o.dataDirOverride +
                " already holds saved state; the replay starts from the recording's own, so give "
                "it a new or empty folder");
  } else {
    fs::create_directories(o.dataDirOverride, ec);
  }
  const int code = play(o);
  if (!scratch.empty()) fs::remove_all(scratch, ec);
  return code;
}

// ---- one run -----------------------------------------------------------------------------

RunRecording::RunRecording(const Options& o) : o_(o) {}
// Defined here because the header only forward-declares the reader and writer, and unique_ptr
// needs their full types to delete them.
RunRecording::~RunRecording() = default;

void RunRecording::StoreOpened(eng::PrefStore* store) {
  if (!store) return;
  // Taken before the run can change a value; Attach writes this list into the header later.
  if (!o_.recordPath.empty()) store_ = store->List();
  if (o_.mode != Mode::Replay) return;
  reader_ = std::make_unique<eng::input::RecordReader>();
  std::string error;
  if (!reader_->Open(o_.replayPath, error)) return reader_.reset();  // Attach says so
  eng::PrefTransaction tx(store);
  // Keys the recording does not name must go too, or the replay would start from values the
  // recorded run never had.
  store->DeleteAll();
  for (const auto& e : reader_->header().value("store", nlohmann::json::array())) {
    // An entry is [key, kind, value], all text. A malformed one is skipped, and so is one whose
    // kind is none of the three below.
    if (!e.is_array() || e.size() != 3 || !e[0].is_string() || !e[2].is_string()) continue;
    const std::string key = e[0], kind = e[1].is_string() ? e[1].get<std::string>() : "",
                      value = e[2];
    char* end = nullptr;
    // Numbers are parsed from text: "3" of kind "int" is stored as 3, and text that is no number
    // becomes 0.
    if (kind == "int")
      store->SetInt(key, int(std::strtol(value.c_str(), &end, 10)));
    else if (kind == "float")
      store->SetFloat(key, std::strtof(value.c_str(), &end));
    else if (kind == "string")
      store->SetString(key, value);
  }
  tx.Commit();
}

bool RunRecording::Attach(eng::EngineContext& ctx, std::string& error) {
  if (o_.mode == Mode::Replay) {
    // StoreOpened has normally opened the reader already. It is empty if there was no store or the
    // file failed to open, and this second try then fills in the error for the caller.
    if (!reader_) {
      reader_ = std::make_unique<eng::input::RecordReader>();
      if (!reader_->Open(o_.replayPath, error)) return false;
    }
    auto backend = std::make_unique<eng::input::ReplayBackend>(ctx.world, *reader_, nullptr);
    backend->checksum = WorldChecksum;
    // Taken before the move, which leaves `backend` empty. The context owns the object from then
    // on, so Finish must run while that backend is alive.
    replay_ = backend.get();
    ctx.backend = std::move(backend);
    return true;
  }
  if (o_.recordPath.empty()) return true;
  nlohmann::json store = nlohmann::json::array();
  for (const auto& e : store_) store.push_back({e.key, eng::PrefStore::KindName(e.kind), e.value});
  // The guns' rhythm follows the audio clock: the frames' own, unless a sound card opened.
  const auto* audio = ctx.world.GetSystem<eng::audio::AudioSystem>();
  const bool framesClock = !audio || !audio->deviceOpen();
  // RunReplay does not read "headless" or "input" back: it forces the first and clears the script,
  // since the recorded input replaces it.
  nlohmann::json header = {
      {"game", "strikeline"},
      {"content", ContentIdentity(o_.engine.contentDir)},
      {"build", BuildIdentity()},
      {"seed", o_.engine.seed},
      {"scene", o_.scene},
      {"audio_clock", framesClock ? "frames" : "device"},
      {"options",
       {{"frame_time", o_.engine.frameTime},
        {"fixed_frame_time", o_.engine.fixedFrameTime},
        {"headless", o_.engine.headless},
        {"quality", o_.engine.quality},
        {"width", o_.engine.windowWidth},
        {"height", o_.engine.windowHeight},
        {"autoplay", AutoplayName(o_.autoplay)},
        {"input", o_.inputScript}}},
      {"store", store},
  };
  writer_ = std::make_unique<eng::input::RecordWriter>();
  if (!writer_->Open(o_.recordPath, header, error)) {
    error = "--record " + error;
    return false;
  }
  auto* recorder =
      ctx.world.AddSystem(std::make_unique<eng::input::InputRecorder>(ctx.world, *writer_));
  recorder->checksum = WorldChecksum;
  // The recording backend wraps the one already in the context, so that one has to exist before
  // Attach is called.
  ctx.backend = std::make_unique<eng::input::RecordingBackend>(std::move(ctx.backend), *recorder);
  return true;
}

int RunRecording::Finish(const nlohmann::json& summary) {
  if (writer_) {
    std::string error;
    // The closing checksum is computed at this point, so the world must not be torn down yet.
    if (!writer_->Finish({{"summary", summary}}, WorldChecksum(), error)) {
      std::cerr << "strikeline: --record " << error << "\n";
      return kExitWriteError;
    }
    return 0;
  }
  if (!replay_ || !reader_) return 0;
  const uint64_t frames = reader_->frames();
  std::vector<std::string> diffs =
      SummaryDifferences(reader_->trailer().value("summary", nlohmann::json()), summary);
  // All three must hold: no checkpoint differed (divergedAt is 0), the summaries agree and every
  // recorded frame was played.
  if (!replay_->divergedAt() && diffs.empty() && reader_->played() == frames) {
    std::cerr << "strikeline: replay matches: " << frames << " frames, " << replay_->checked()
              << " checkpoints and the summary agree with the recording\n";
    return 0;
  }
  std::string what;
  for (const std::string& d : diffs) {
    what += what.empty() ? "" : ", ";
    what += d;
  }
  std::cerr << "strikeline: replay diverged";
  // A checksum mismatch is named before a short run, and summary differences follow either. A run
  // that stops at 480 of 600 frames prints "at frame 480".
  if (replay_->divergedAt())
    std::cerr << " at frame " << replay_->divergedAt()
              << " (the world's checksum after it is not the recording's)";
  else if (reader_->played() != frames)
    std::cerr << " at frame " << reader_->played() << " (the run ended before the recording's "
              << frames << ")";
  if (!what.empty()) std::cerr << "; the summary differs in " << what;
  std::cerr << "\n";
  return kExitReplayDiverged;
}

}  // namespace app
