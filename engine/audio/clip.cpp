/*
 * Turns WAV files into float clips at the output rate and looks them up by name. DecodeWav reads
 * the whole file, walks its chunks to check sizes and format, and only then lets SDL decode and
 * convert it. ClipLibrary indexes the folder once when built, decodes a clip on its first Get, and
 * remembers both successes and failures, so a name is not decoded again on each request.
 * CheckClips runs the same decoder over the indexed files and collects the errors.
 */
#include "engine/audio/clip.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

#include "engine/platform/content.hpp"

namespace eng::audio {

namespace fs = std::filesystem;

// The result is written to `out` only after the last check, so a failed decode leaves it as it
// was.
bool DecodeWav(const fs::path& file, AudioClip& out, std::string& error) {
  const std::string name = file.string();
  auto fail = [&](const std::string& why) {
    error = name + ": " + why;
    return false;
  };
  const auto fileBytes = ContentSize(file);
  if (!fileBytes) return fail("cannot be opened");
  if (*fileBytes > kMaxWavFileBytes)
    return fail("file of " + std::to_string(*fileBytes) + " bytes is larger than the " +
                std::to_string(kMaxWavFileBytes >> 20) + " MiB allowed");
  const auto read = ReadContent(file, size_t(*fileBytes));
  // A short read counts as a failure, since the chunk checks below rely on having the whole file.
  if (!read || read->size() != *fileBytes) return fail("cannot be read");
  std::vector<Uint8> bytes(read->begin(), read->end());
  // The chunk sizes and the format are checked here first: SDL sizes its buffers from them.
  auto u32 = [&](size_t at) {
    // Builds the little-endian value byte by byte, so neither the host's byte order nor the
    // alignment of `at` matters. Widening before the shift keeps a high top byte out of the sign
    // bit.
    return Uint32(bytes[at]) | Uint32(bytes[at + 1]) << 8 | Uint32(bytes[at + 2]) << 16 |
           Uint32(bytes[at + 3]) << 24;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a WAV file");
  bool haveFormat = false, haveData = false;
  // The condition guarantees a readable 8-byte chunk header; fewer than eight trailing bytes are
  // ignored.
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(reinterpret_cast<const char*>(&bytes[at]), 4);
    const size_t size = u32(at + 4);
    // The loop condition keeps this subtraction from wrapping below zero.
    if (size > bytes.size() - at - 8) return fail("chunk \"" + id + "\" runs past the end");
    if (id == "fmt ") {
      if (size < 16) return fail("format chunk too short");
      // The chunk body starts at `at + 8`: the channel count sits 2 bytes in and the sample rate 4
      // bytes in, both covered by the 16-byte minimum.
      const int channels = bytes[at + 10] | bytes[at + 11] << 8;
      const Uint32 rate = u32(at + 12);
      if (rate < Uint32(kMinWavRate) || rate > Uint32(kMaxWavRate))
        return fail("sample rate " + std::to_string(rate) + " Hz is outside " +
                    std::to_string(kMinWavRate) + ".." + std::to_string(kMaxWavRate) + " Hz");
      if (channels < 1 || channels > kMaxWavChannels)
        return fail(std::to_string(channels) + " channels (1.." + std::to_string(kMaxWavChannels) +
                    " allowed)");
      haveFormat = true;
    } else if (id == "data") {
      haveData = haveData || size > 0;
    }
    // RIFF pads odd-sized chunks to an even length: a chunk of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  if (!haveFormat) return fail("no format chunk");
  if (!haveData) return fail("holds no samples");

  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The argument 1 makes SDL close the memory stream itself. The stream reads straight from
  // `bytes`, which must stay alive during the call.
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1, &spec, &buf, &len))
    return fail(SDL_GetError());
  // Releases SDL's buffer on each return path from here on.
  struct Free {
    Uint8* p;
    ~Free() { SDL_FreeWAV(p); }
  } owned{buf};
  // Checked again on what SDL reports, because the divisions and the conversion below use these
  // values.
  if (spec.freq < kMinWavRate || spec.freq > kMaxWavRate || spec.channels < 1 ||
      spec.channels > kMaxWavChannels)
    return fail("unsupported format");
  // For 16-bit stereo this is 16 / 8 * 2 = 4 bytes. The division below then drops an incomplete
  // last frame.
  const size_t frameBytes = size_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  if (frameBytes == 0) return fail("unsupported sample format");
  const size_t inFrames = buf ? len / frameBytes : 0;
  if (inFrames == 0) return fail("holds no samples");
  // Checked before converting: the conversion buffer grows with the rate ratio.
  const double seconds = double(inFrames) / spec.freq;
  if (seconds > kMaxWavSeconds)
    return fail("lasts " + std::to_string(int64_t(seconds)) + " s, longer than the " +
                std::to_string(int(kMaxWavSeconds)) + " s allowed");
  // Mono stays mono; a six-channel file becomes stereo.
  const Uint8 outChannels = spec.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, outChannels,
                        kOutputRate) < 0)
    return fail(SDL_GetError());
  const size_t used = inFrames * frameBytes;
  // SDL converts in place, so the buffer must have room for the largest intermediate result,
  // `len_mult` times the input.
  std::vector<Uint8> work(used * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), buf, used);
  cvt.buf = work.data();
  cvt.len = int(used);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return fail(SDL_GetError());
  // When no conversion is needed SDL has not filled in a converted length; the input bytes are
  // already the result.
  const size_t converted = cvt.needed ? size_t(cvt.len_cvt) : used;
  size_t count = converted / sizeof(float);
  // Keeps whole frames only, so a stereo clip cannot end on a lone left sample.
  count -= count % outChannels;
  if (count == 0) return fail("holds no samples");
  out.channels = outChannels;
  out.samples.resize(count);
  std::memcpy(out.samples.data(), work.data(), count * sizeof(float));
  return true;
}

ClipLibrary::ClipLibrary(fs::path dir) : dir_(std::move(dir)) {
  std::error_code ec;
  // A missing folder is not an error here: the index just stays empty.
  if (!fs::is_directory(dir_, ec)) return;
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    // The extension must match exactly, so "hit.WAV" is not indexed.
    if (!e.is_regular_file(ec) || e.path().extension() != ".wav") continue;
    files_[e.path().stem().string()] = e.path();
  }
}

// Looks in the decoded clips first, then in the known failures, then in the file index, and last
// for a file by name.
const AudioClip* ClipLibrary::Get(const std::string& name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second.get();
  if (name.empty() || reported_.count(name)) return nullptr;
  auto f = files_.find(name);
  // The APK's assets cannot be listed: there a clip is found by its name alone.
  const bool plain = name.find_first_of("/\\") == std::string::npos &&
                     name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
  // Names with path separators, ".." or a null character are not tried, so the lookup stays inside
  // the folder. A hit joins the index.
  if (f == files_.end() && plain && ContentExists(dir_ / (name + ".wav")))
    f = files_.emplace(name, dir_ / (name + ".wav")).first;
  if (f == files_.end()) {
    reported_.insert(name);
    spdlog::warn("audio: no clip named \"{}\" in {}", name, dir_.string());
    return nullptr;
  }
  auto clip = std::make_unique<AudioClip>();
  std::string error;
  if (!DecodeWav(f->second, *clip, error)) {
    // Remembering the failure stops a broken file from being decoded and logged again on each
    // request. Add clears the mark for its name.
    reported_.insert(name);
    spdlog::warn("audio: clip \"{}\" cannot be read: {}", name, error);
    return nullptr;
  }
  clip->name = name;
  // The map owns the clip through a pointer, so the returned address survives later growth of the
  // map.
  return loaded_.emplace(name, std::move(clip)).first->second.get();
}

// Replacing assigns into the existing object: pointers handed out earlier stay valid but see the
// new samples. The name is copied first because the clip is moved away.
const AudioClip* ClipLibrary::Add(AudioClip clip) {
  std::string name = clip.name;
  auto& slot = loaded_[name];
  if (slot) {
    *slot = std::move(clip);
  } else {
    slot = std::make_unique<AudioClip>(std::move(clip));
  }
  reported_.erase(name);
  return slot.get();
}

// Does not decode or touch the disk, so it can be true for a file that Get then fails to read.
bool ClipLibrary::Has(const std::string& name) const {
  return loaded_.count(name) || files_.count(name);
}

std::vector<std::string> ClipLibrary::FileNames() const {
  std::vector<std::string> out;
  // The map's key order gives the sorted result.
  for (const auto& [n, p] : files_) out.push_back(n);
  return out;
}

std::vector<std::string> CheckClips(const fs::path& contentDir) {
  std::vector<std::string> problems;
  ClipLibrary lib(contentDir / "audio");
  for (const std::string& name : lib.FileNames()) {
    // A fresh clip per file, so only one decoded clip is in memory at a time.
    AudioClip c;
    std::string error;
    fs::path file = lib.dir() / (name + ".wav");
    if (!DecodeWav(file, c, error)) problems.push_back(error);
  }
  return problems;
}

}  // namespace eng::audio
