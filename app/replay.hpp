// `--record FILE` and `strikeline replay FILE`: the app's side of engine/input/record.hpp
// (the file: docs/input-record.md).
//
// A recording holds the run's seed, scene, the options that shape the simulation, the
// store's values as the run found them, and every frame's input; its trailer holds the run's
// summary. A replay plays it headless on a data folder of its own, as the only input, and
// says on standard error whether the world went the same way: the checksums every 60
// frames first, then the summary.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "engine/core/module.hpp"
#include "engine/prefs/pref_store.hpp"

namespace eng::input {
class RecordWriter;
class RecordReader;
class ReplayBackend;
}  // namespace eng::input

namespace app {

inline constexpr int kExitReplayDiverged = 5;

// Reads the recording and sets the run's options from it, then hands over to `play` (the
// ordinary run) on the data folder: --data-dir DIR (new or without saved state) or a
// throwaway folder. A file that is not a recording of this content is refused with exit 2.
int RunReplay(Options& o, int (*play)(Options&));

// One run's recorder or replay, kept out of the loop.
class RunRecording {
 public:
  explicit RunRecording(const Options& o);
  ~RunRecording();
  // Right after the store opens, before anything reads it: a recording notes every value, a
  // replay puts the recorded ones in their place.
  void StoreOpened(eng::PrefStore* store);
  // Once every system is in (the autoplayer's too) and the backend is made.
  bool Attach(eng::EngineContext& ctx, std::string& error);
  // After the summary line, the world still alive: the recording's trailer, or the replay's
  // verdict. An exit code, 0 when all went well.
  int Finish(const nlohmann::json& summary);

 private:
  const Options& o_;
  std::vector<eng::PrefStore::Entry> store_;
  std::unique_ptr<eng::input::RecordWriter> writer_;
  std::unique_ptr<eng::input::RecordReader> reader_;
  eng::input::ReplayBackend* replay_ = nullptr;  // owned by the context's backend
};

// The world's state the checkpoints compare: the clock, the player (place, view, hit points,
// weapon and its ammunition, kills) and every soldier's place and hit points.
uint64_t WorldChecksum();

// What tells content apart: the build list, scenes, prefabs, data, animation and input
// mapping files, hashed with their names.
std::string ContentIdentity(const std::string& contentDir);

// The summary fields that differ between a recording and its replay, leaving out the ones
// that measure the machine rather than the game (wall time, the sound device, draw calls).
std::vector<std::string> SummaryDifferences(const nlohmann::json& recorded,
                                            const nlohmann::json& replayed);

}  // namespace app
