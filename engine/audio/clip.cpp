#include "engine/audio/clip.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace eng::audio {

namespace fs = std::filesystem;

bool DecodeWav(const fs::path& file, AudioClip& out, std::string& error) {
  SDL_AudioSpec spec;
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(file.string().c_str(), &spec, &buf, &len)) {
    error = SDL_GetError();
    return false;
  }
  const Uint8 outChannels = spec.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, outChannels,
                        kOutputRate) < 0) {
    error = SDL_GetError();
    SDL_FreeWAV(buf);
    return false;
  }
  std::vector<Uint8> work(size_t(len) * size_t(std::max(cvt.len_mult, 1)));
  std::memcpy(work.data(), buf, len);
  SDL_FreeWAV(buf);
  cvt.buf = work.data();
  cvt.len = int(len);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
    error = SDL_GetError();
    return false;
  }
  size_t bytes = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
  size_t count = bytes / sizeof(float);
  count -= count % outChannels;
  out.channels = outChannels;
  out.samples.resize(count);
  std::memcpy(out.samples.data(), work.data(), count * sizeof(float));
  return true;
}

ClipLibrary::ClipLibrary(fs::path dir) : dir_(std::move(dir)) {
  std::error_code ec;
  if (!fs::is_directory(dir_, ec)) return;
  for (const auto& e : fs::directory_iterator(dir_, ec)) {
    if (!e.is_regular_file(ec) || e.path().extension() != ".wav") continue;
    files_[e.path().stem().string()] = e.path();
  }
}

const AudioClip* ClipLibrary::Get(const std::string& name) {
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second.get();
  if (name.empty() || reported_.count(name)) return nullptr;
  auto f = files_.find(name);
  if (f == files_.end()) {
    reported_.insert(name);
    spdlog::warn("audio: no clip named \"{}\" in {}", name, dir_.string());
    return nullptr;
  }
  auto clip = std::make_unique<AudioClip>();
  std::string error;
  if (!DecodeWav(f->second, *clip, error)) {
    reported_.insert(name);
    spdlog::warn("audio: clip \"{}\" ({}) cannot be read: {}", name, f->second.string(), error);
    return nullptr;
  }
  clip->name = name;
  return loaded_.emplace(name, std::move(clip)).first->second.get();
}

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

bool ClipLibrary::Has(const std::string& name) const {
  return loaded_.count(name) || files_.count(name);
}

std::vector<std::string> ClipLibrary::FileNames() const {
  std::vector<std::string> out;
  for (const auto& [n, p] : files_) out.push_back(n);
  return out;
}

std::vector<std::string> CheckClips(const fs::path& contentDir) {
  std::vector<std::string> problems;
  ClipLibrary lib(contentDir / "audio");
  for (const std::string& name : lib.FileNames()) {
    AudioClip c;
    std::string error;
    fs::path file = lib.dir() / (name + ".wav");
    if (!DecodeWav(file, c, error))
      problems.push_back(file.string() + ": cannot be read: " + error);
    else if (c.frames() == 0)
      problems.push_back(file.string() + ": holds no samples");
  }
  return problems;
}

}  // namespace eng::audio
