// Sound clips: decoded once to the output format and kept for the world's lifetime.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

namespace audio {
inline constexpr int kOutputRate = 48000;
inline constexpr int kOutputChannels = 2;
}  // namespace audio

// Interleaved float samples at the output rate, one or two channels.
class AudioClip {
 public:
  std::string name;
  int channels = 1;
  std::vector<float> samples;

  int64_t frames() const { return channels > 0 ? int64_t(samples.size()) / channels : 0; }
  // Seconds at pitch 1.
  float length() const { return float(double(frames()) / audio::kOutputRate); }
  int frequency() const { return audio::kOutputRate; }

  // The clip of that exact (case-sensitive) name from the current world's audio system;
  // nullptr when there is none (logged once per name).
  static const AudioClip* Find(const std::string& name);
};

namespace audio {

// [limit: 64 MiB file, 8,000..192,000 Hz, 1..8 channels, 10 minutes] larger, odder or
// longer WAV files are refused before anything is allocated for them.
inline constexpr uint64_t kMaxWavFileBytes = 64ull << 20;
inline constexpr int kMinWavRate = 8000, kMaxWavRate = 192000;
inline constexpr int kMaxWavChannels = 8;
inline constexpr double kMaxWavSeconds = 600;

// Reads a WAV file (any format SDL reads) and converts it to the output rate as float.
// More than two channels are mixed down to two. Errors name the file; a file without
// samples is an error.
bool DecodeWav(const std::filesystem::path& file, AudioClip& out, std::string& error);

// Clips by name from one folder: "<dir>/<name>.wav".
class ClipLibrary {
 public:
  explicit ClipLibrary(std::filesystem::path dir);

  // Loads on first use; nullptr when absent or unreadable (one log line per name).
  const AudioClip* Get(const std::string& name);
  // Adds or replaces an in-memory clip (generated sounds, tests). Replacing a clip that
  // a voice is playing is not allowed; add new names instead.
  const AudioClip* Add(AudioClip clip);
  bool Has(const std::string& name) const;
  // Every clip file in the folder, sorted.
  std::vector<std::string> FileNames() const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::filesystem::path> files_;  // exact stem -> file
  // Clips never move or die while the library lives: the mixer holds raw pointers.
  std::unordered_map<std::string, std::unique_ptr<AudioClip>> loaded_;
  std::set<std::string> reported_;
};

// Problems with the clip files of a content folder (unreadable or empty files).
std::vector<std::string> CheckClips(const std::filesystem::path& contentDir);

}  // namespace audio
}  // namespace eng
