// Mixer cost: N simultaneous voices at 48 kHz, reported as a share of one core
// (the time to mix a block divided by the block's playing time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/audio/mixer.hpp"

namespace {

using eng::AudioClip;
using eng::audio::ChannelParams;
using eng::audio::Mixer;

AudioClip Noise(int frames, int channels, unsigned seed) {
  AudioClip c;
  c.name = "noise";
  c.channels = channels;
  c.samples.resize(size_t(frames) * size_t(channels));
  for (float& s : c.samples) {
    seed = seed * 1664525u + 1013904223u;
    s = float(seed >> 8) / float(1u << 24) - 0.5f;
  }
  return c;
}

void MixVoices(benchmark::State& state) {
  const int voices = int(state.range(0));
  const int block = int(state.range(1));
  // Mono and stereo clips, looping, with pitches off 1 so every voice resamples.
  AudioClip mono = Noise(48000, 1, 1), stereo = Noise(48000, 2, 2);
  Mixer m;
  for (int v = 0; v < voices; ++v) {
    auto ch = m.CreateChannel();
    ChannelParams p;
    p.loop = true;
    p.pitch = 0.9f + 0.2f * float(v) / float(voices);
    p.volume = 0.5f;
    p.gainLeft = 1.0f - 0.5f * float(v % 3) / 2;
    m.SetParams(ch, p);
    m.Play(ch, v % 4 == 0 ? &stereo : &mono, 0);
  }
  std::vector<float> out(size_t(block) * 2);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    m.Mix(out.data(), block);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double played = double(state.iterations()) * block / eng::audio::kOutputRate;
  state.counters["core_percent"] = 100.0 * spent / played;
  state.counters["voices"] = voices;
}

}  // namespace

BENCHMARK(MixVoices)->Args({32, 512})->Args({32, 1024})->Args({8, 512})->Args({64, 512});

BENCHMARK_MAIN();
