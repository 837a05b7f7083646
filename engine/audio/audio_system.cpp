/*
 * Connects the mixer to its consumers and keeps the audio clock moving. At the end of a frame it
 * sets the master volume, hands the active listener to each registered source, then feeds the
 * recorder. With a device, the mixing happens in the callback and the main thread just drains the
 * ring into the WAV writer. Without one, MixNull mixes up to the frame clock. Draining and null
 * mixing share one scratch buffer of kChunk stereo frames, so neither may ask for more at a time.
 */
#include "engine/audio/audio_system.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.hpp"

namespace eng::audio {

namespace {
constexpr size_t kHistory = 4096;
constexpr size_t kChunk = 1024;
}  // namespace

AudioSystem* Current() {
  World* w = World::current();
  return w ? w->GetSystem<AudioSystem>() : nullptr;
}

AudioSystem::AudioSystem(World& world, AudioOptions options)
    : world_(world),
      options_(std::move(options)),
      clips_(std::filesystem::path(options_.contentDir) / "audio"),
      scratch_(kChunk * kOutputChannels) {
  // A failed open is just logged: the writer stays closed, and the isOpen checks below and in
  // MixNull then skip recording.
  if (!options_.recordPath.empty()) {
    std::string error;
    if (!writer_.Open(options_.recordPath, kOutputRate, kOutputChannels, error))
      spdlog::error("audio: cannot record to {}: {}", options_.recordPath, error);
  }
  if (options_.useDevice) {
    // The ring exists only while recording. It holds ten seconds, 480,000 frames, so a main thread
    // that stalls longer than that loses frames from the recording.
    if (writer_.isOpen()) ring_ = std::make_unique<SampleRing>(size_t(kOutputRate) * 10);
    std::string error;
    device_ = SdlDevice::Open(mixer_, ring_.get(), error);
    if (!device_) {
      // Without a callback nothing fills the ring; MixNull writes to the recorder directly
      // instead.
      ring_.reset();
      spdlog::warn("audio: no sound device ({}); the audio clock follows the frame clock", error);
    }
  }
  // Starts level with the frame clock. A system created at 2 s begins at 96,000, so the first
  // EndFrame does not mix two seconds of backlog.
  nullFrames_ = uint64_t(std::llround(world_.time().realtimeSinceStartup * kOutputRate));
}

AudioSystem::~AudioSystem() {
  device_.reset();  // the callback stops before anything it uses goes
  // The producer is gone by now, so this empties the ring for good before the file is closed.
  if (ring_) {
    size_t n;
    while ((n = ring_->Pop(scratch_.data(), kChunk)) > 0) writer_.Write(scratch_.data(), n);
  }
  writer_.Close();
}

std::string AudioSystem::deviceName() const {
  return device_ ? device_->driverName() : std::string("null");
}

void AudioSystem::Record(PlayRecord r) {
  if (history_.size() >= kHistory) history_.pop_front();
  history_.push_back(std::move(r));
}

void AudioSystem::AddSource(AudioSource* s) {
  // A source registered twice would be synced twice per frame. The list holds plain pointers, so a
  // source must be removed before it dies.
  if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}
void AudioSystem::RemoveSource(AudioSource* s) {
  std::erase(sources_, s);
}
void AudioSystem::AddListener(AudioListener* l) {
  if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end())
    listeners_.push_back(l);
}
void AudioSystem::RemoveListener(AudioListener* l) {
  std::erase(listeners_, l);
}

const AudioListener* AudioSystem::ActiveListener() const {
  // With several active listeners, the one registered first wins.
  for (const AudioListener* l : listeners_)
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

void AudioSystem::MixNull(uint64_t frames) {
  if (device_) return;
  // Nobody hears the null device: without a recording only the voices and the clock move.
  const bool record = writer_.isOpen();
  while (frames > 0) {
    // 2,500 frames go out as 1,024, 1,024 and 452.
    size_t n = size_t(std::min<uint64_t>(frames, kChunk));
    if (record) {
      mixer_.Mix(scratch_.data(), int(n));
      writer_.Write(scratch_.data(), n);
    } else {
      mixer_.Advance(int(n));
    }
    frames -= n;
  }
}

void AudioSystem::EndFrame() {
  mixer_.SetMasterVolume(AudioListener::volume);
  const AudioListener* listener = ActiveListener();
  for (AudioSource* s : sources_) s->Sync(listener);
  if (device_) {
    if (ring_) {
      size_t n;
      while ((n = ring_->Pop(scratch_.data(), kChunk)) > 0) writer_.Write(scratch_.data(), n);
    }
    return;
  }
  // The null device: mix up to the frame clock, rounded to whole output frames.
  uint64_t target = uint64_t(std::llround(world_.time().realtimeSinceStartup * kOutputRate));
  // The target comes from the absolute time, not from summed frame deltas, so rounding errors do
  // not build up. A step from 1.0 s to 1.5 s mixes 24,000 frames.
  if (target > nullFrames_) {
    MixNull(target - nullFrames_);
    nullFrames_ = target;
  }
}

}  // namespace eng::audio
