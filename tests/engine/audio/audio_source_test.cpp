#include <SDL.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/audio/audio.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/module.hpp"
#include "tests/engine/audio/audio_test_support.hpp"

using namespace eng;
using audio::AudioOptions;
using audio::AudioSystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct AudioWorld {
  test::TempDir dir;
  World world;
  AudioSystem* sys = nullptr;
  std::filesystem::path wav = dir / "mix.wav";

  explicit AudioWorld(bool record = true) {
    Register<AudioSource>();
    Register<AudioListener>();
    AudioOptions o;
    o.contentDir = dir.path().string();
    if (record) o.recordPath = wav.string();
    sys = world.AddSystem(std::make_unique<AudioSystem>(world, o));
    sys->clips().Add(test::FlatClip("flat", 200, 0.5f));
    AudioListener::volume = 1;
  }
  AudioSource* Source(const std::string& name, const std::string& clip = "flat") {
    GameObject* go = world.CreateObject(name);
    auto* s = go->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    return s;
  }
  void Run(float seconds, float dt = kFrame) {
    for (int i = 0, n = int(std::lround(seconds / dt)); i < n; ++i) world.Frame(dt);
  }
  test::Recording Finish() {
    world.RemoveSystem(sys);  // closes the recording
    sys = nullptr;
    test::Recording r;
    EXPECT_TRUE(test::ReadFloatWav(wav, r));
    return r;
  }
};

TEST(AudioClock, AdvancesWithTheFrameClockHeadless) {
  AudioWorld w(false);
  EXPECT_EQ(AudioSettings::dspTime(), 0.0);
  w.world.Frame(kFrame);
  double first = AudioSettings::dspTime();
  EXPECT_NEAR(first, 1.0 / 60.0, 1.0 / 48000);
  w.Run(1.0f - kFrame);
  EXPECT_NEAR(AudioSettings::dspTime(), 1.0, 0.5 / 48000);  // whole frames, rounded
  // Time scale 0 freezes the game, not the audio clock.
  w.world.time().timeScale = 0;
  w.Run(0.5f);
  EXPECT_NEAR(AudioSettings::dspTime(), 1.5, 0.5 / 48000);
  EXPECT_EQ(w.sys->deviceName(), "null");
}

TEST(AudioSource, ScheduledStartLandsOnTheExactSampleOfTheRecording) {
  AudioWorld w;
  AudioSource* s = w.Source("gun");
  w.Run(0.25f);
  // 0.31 s after start is frame 14880 exactly; the frame clock is not on it.
  s->PlayScheduled(0.31);
  EXPECT_TRUE(s->isPlaying());
  w.Run(0.5f);
  test::Recording r = w.Finish();
  ASSERT_EQ(r.rate, 48000);
  ASSERT_EQ(r.channels, 2);
  EXPECT_EQ(r.frames(), 36000u);
  EXPECT_EQ(test::RisingEdges(r), std::vector<size_t>{14880});
}

// The automatic weapon's rhythm: shots scheduled fireRate apart on the audio clock,
// alternating between two sources, whatever the frame rate (as long as frames come
// often enough that the pause rule does not restart the rhythm).
TEST(AudioSource, AlternatingScheduledShotsKeepTheExactSpacing) {
  for (float dt : {1.0f / 60, 1.0f / 53, 1.0f / 144}) {
    AudioWorld w;
    AudioSource* src[2] = {w.Source("a"), w.Source("b")};
    const double fireRate = 0.097;
    double last = -16, next = 0;
    int shots = 0, which = 0;
    for (int f = 0; f < int(2.0f / dt); ++f) {
      double now = AudioSettings::dspTime();
      if (now >= last + 0.8 * fireRate && shots < 15) {
        if (now > last + fireRate) next = now;
        if (now > next - 0.1) {
          src[which]->PlayScheduled(next);
          which ^= 1;
          last = next;
          next += fireRate;
          ++shots;
        }
      }
      w.world.Frame(dt);
    }
    test::Recording r = w.Finish();
    std::vector<size_t> edges = test::RisingEdges(r);
    ASSERT_EQ(edges.size(), 15u) << "dt " << dt;
    for (size_t i = 1; i < edges.size(); ++i)
      EXPECT_EQ(edges[i] - edges[i - 1], 4656u) << "dt " << dt << " shot " << i;
  }
}

TEST(AudioSource, DistanceAndPanFromTheListener) {
  AudioWorld w(false);
  GameObject* ear = w.world.CreateObject("ear");
  auto* listener = ear->AddComponent<AudioListener>();
  ear->transform().setEulerAngles({0, 90, 0});  // facing +X: +Z is on the left
  AudioSource* s = w.Source("s");
  s->minDistance = 2;
  s->maxDistance = 12;
  constexpr int kLin = AudioSource::kLinear, kLog = AudioSource::kLogarithmic;
  struct Case {
    int rolloff;
    float blend;
    vec3 pos;
    float left, right;
  } cases[] = {
      {kLin, 1, {1, 0, 0}, 1, 1},        // ahead, inside the minimum distance
      {kLin, 1, {7, 0, 0}, 0.5f, 0.5f},  // half way between min and max
      {kLin, 1, {20, 0, 0}, 0, 0},       // beyond the maximum
      {kLin, 1, {0, 0, 1}, 1, 0},        // straight to the left
      {kLin, 1, {0, 0, -1}, 0, 1},       // to the right
      {kLin, 0, {20, 0, 0}, 1, 1},       // 2D: distance does not matter
      {kLin, 0.5f, {0, 0, 1}, 1, 0.5f},  // half positional
      // Inverse distance: full inside min, min/d out to max, held there beyond.
      {kLog, 1, {1, 0, 0}, 1, 1},
      {kLog, 1, {8, 0, 0}, 0.25f, 0.25f},
      {kLog, 1, {12, 0, 0}, 1 / 6.0f, 1 / 6.0f},
      {kLog, 1, {40, 0, 0}, 1 / 6.0f, 1 / 6.0f},
      {kLog, 1, {0, 0, -4}, 0, 0.5f},  // to the right, at twice min
      {kLog, 0.5f, {8, 0, 0}, 0.625f, 0.625f},
  };
  for (const Case& c : cases) {
    s->rolloffMode = c.rolloff;
    s->spatialBlend = c.blend;
    s->transform().setPosition(c.pos);
    audio::ChannelParams p = s->ComputeParams(listener);
    EXPECT_NEAR(p.gainLeft, c.left, 1e-5f)
        << c.pos.x << "," << c.pos.z << " blend " << c.blend << " rolloff " << c.rolloff;
    EXPECT_NEAR(p.gainRight, c.right, 1e-5f)
        << c.pos.x << "," << c.pos.z << " blend " << c.blend << " rolloff " << c.rolloff;
  }
}

// The soldiers' gun source (inverse distance from 3 m) with the real rifle shot: in the
// mix a shot 30 m away is 20 dB below one 2 m away, and one on the left stays on the left.
TEST(AudioSource, AFarShotIsQuieterInTheRecording) {
  AudioWorld w;
  AudioClip shot;
  std::string error;
  ASSERT_TRUE(
      audio::DecodeWav(STRIKELINE_SOURCE_DIR_PATH "/content/audio/shot_rifle.wav", shot, error))
      << error;
  shot.name = "shot_rifle";
  w.sys->clips().Add(std::move(shot));
  GameObject* ear = w.world.CreateObject("ear");
  ear->AddComponent<AudioListener>();
  AudioSource* s = w.Source("gun", "shot_rifle");
  s->spatialBlend = 1;
  s->minDistance = 3;
  s->maxDistance = 60;
  s->rolloffMode = AudioSource::kLogarithmic;
  const float kGap = 1.5f;  // longer than the shot with its tail
  const vec3 where[] = {{0, 0, -2}, {0, 0, -30}, {-30, 0, 0}};
  for (const vec3& p : where) {
    s->transform().setPosition(p);
    s->Play();
    w.Run(kGap);
  }
  test::Recording r = w.Finish();
  const size_t span = size_t(kGap * float(r.rate));
  ASSERT_GE(r.frames(), 3 * span);
  auto rms = [&](int shot, int channel) {
    double sum = 0;
    for (size_t i = size_t(shot) * span; i < size_t(shot + 1) * span; ++i) {
      const float x = r.samples[i * size_t(r.channels) + size_t(channel)];
      sum += double(x) * x;
    }
    return std::sqrt(sum / double(span));
  };
  const double nearRms = rms(0, 0), farRms = rms(1, 0);
  std::printf("shot_rifle rms: %.4f at 2 m, %.4f at 30 m (%.1f dB)\n", nearRms, farRms,
              20 * std::log10(farRms / nearRms));
  ASSERT_GT(nearRms, 0.01);
  EXPECT_NEAR(farRms / nearRms, 0.1, 0.005);  // 3/30, and full volume inside 3 m
  EXPECT_NEAR(rms(1, 1), farRms, 1e-4);       // straight ahead: both sides alike
  EXPECT_NEAR(rms(2, 0), farRms, 1e-4);       // to the left: all of it on the left
  EXPECT_LT(rms(2, 1), 1e-4);
}

TEST(AudioSource, VolumePitchAndListenerVolumeShapeTheRecording) {
  AudioWorld w;
  w.sys->clips().Add(test::FlatClip("long", 4800, 0.5f));
  AudioSource* s = w.Source("s", "long");
  s->volume = 0.5f;
  s->pitch = 2;
  s->Play();
  w.Run(0.5f);
  AudioListener::volume = 0;  // mutes everything from the end of this frame
  s->Play();
  w.Run(0.5f);
  AudioListener::volume = 1;
  test::Recording r = w.Finish();
  std::vector<size_t> edges = test::RisingEdges(r);
  ASSERT_EQ(edges.size(), 1u);
  size_t end = edges[0];
  while (end < r.frames() && r.left(end) != 0) ++end;
  EXPECT_EQ(end - edges[0], 2400u);  // pitch 2 halves the length
  EXPECT_FLOAT_EQ(r.left(edges[0] + 10), 0.25f);
}

TEST(AudioSource, OneShotsKeepTheClipAndStopEndsThem) {
  AudioWorld w(false);
  w.sys->clips().Add(test::FlatClip("long", 48000, 0.1f));
  AudioSource* s = w.Source("s", "long");
  s->PlayOneShot("flat", 0.5f);
  EXPECT_EQ(s->clip, "long");
  EXPECT_FALSE(s->isPlaying());  // isPlaying is about the source's own clip
  s->Play();
  s->PlayOneShot("long");
  EXPECT_EQ(w.sys->mixer().voiceCount(), 3);
  s->Stop();
  EXPECT_EQ(w.sys->mixer().voiceCount(), 0);
  ASSERT_GE(w.sys->history().size(), 3u);
  EXPECT_EQ(w.sys->history()[0].kind, "oneshot");
  EXPECT_EQ(w.sys->history()[1].clip, "long");
}

TEST(AudioSource, ChangingTheClipDisablingOrDestroyingStopsIt) {
  AudioWorld w(false);
  w.sys->clips().Add(test::FlatClip("long", 48000, 0.1f));
  AudioSource* s = w.Source("s", "long");
  s->Play();
  w.world.Frame(kFrame);
  EXPECT_TRUE(s->isPlaying());
  s->clip = "";  // a weapon "loses its clip"
  w.world.Frame(kFrame);
  EXPECT_FALSE(s->isPlaying());

  s->clip = "long";
  s->Play();
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();  // a disabled source does not play
  EXPECT_FALSE(s->isPlaying());
  s->SetEnabled(true);
  s->Play();
  w.world.Destroy(s->gameObject());
  w.world.Frame(kFrame);
  EXPECT_EQ(w.sys->mixer().voiceCount(), 0);
}

TEST(AudioSource, PlayOnAwakeAndPauseFollowTheSourceState) {
  AudioWorld w(false);
  w.sys->clips().Add(test::FlatClip("loop", 100, 0.1f));
  GameObject* go = w.world.CreateObject("music");
  go->SetActive(false);
  auto* s = go->AddComponent<AudioSource>();
  s->clip = "loop";
  s->loop = true;
  go->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
  w.Run(1);
  EXPECT_TRUE(s->isPlaying());  // looping
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  float at = s->time();
  w.Run(0.2f);
  EXPECT_EQ(s->time(), at);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
}

TEST(AudioClip, LoadsByExactNameAndConvertsToTheOutputRate) {
  AudioWorld w(false);
  std::filesystem::create_directories(w.dir / "audio");
  std::vector<int16_t> pcm(11025, 8000);  // half a second at 22.05 kHz
  test::WritePcm16Wav(w.dir / "audio" / "Beep Beep.wav", 22050, pcm);
  w.world.RemoveSystem(w.sys);
  AudioOptions o;
  o.contentDir = w.dir.path().string();
  w.sys = w.world.AddSystem(std::make_unique<AudioSystem>(w.world, o));

  auto ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  auto old = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("t", ring));
  const AudioClip* c = AudioClip::Find("Beep Beep");
  EXPECT_EQ(AudioClip::Find("beep beep"), nullptr);
  EXPECT_EQ(AudioClip::Find("beep beep"), nullptr);
  spdlog::set_default_logger(old);
  EXPECT_EQ(ring->last_formatted().size(), 1u);  // one line for the missing name

  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->frequency(), 48000);
  EXPECT_EQ(c->channels, 1);
  EXPECT_NEAR(c->length(), 0.5f, 0.002f);
  EXPECT_NEAR(c->samples[c->samples.size() / 2], 8000.0f / 32768.0f, 1e-3f);
  EXPECT_TRUE(audio::CheckClips(w.dir.path()).empty());
  std::ofstream(w.dir / "audio" / "broken.wav") << "not a wav";
  EXPECT_EQ(audio::CheckClips(w.dir.path()).size(), 1u);
}

// Every clip the game's rules ask for by name is in the content folder and sounds.
TEST(AudioClip, TheGamesNamedClipsExistAndPlay) {
  World world;
  AudioOptions o;
  o.contentDir = std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content";
  auto* sys = world.AddSystem(std::make_unique<AudioSystem>(world, o));
  EXPECT_TRUE(audio::CheckClips(o.contentDir).empty());
  const char* names[] = {"iSR-Enemy_Down",   "iSR-Go_Go_Go", "iSR-Good_Luck",  "iSR-Well_Done",
                         "LevelCOmplete",    "Failed",       "reward",         "typewriter-key",
                         "fire in the hole", "hurt",         "Music_MainMenu", "pickup_health",
                         "terminal_hacked",  "count_1",      "count_5",        "shot_rifle",
                         "Music_Match",      "iSR-Headshot", "iSR-Reloading",  "iSR-Cover_Me"};
  GameObject* go = world.CreateObject("player");
  auto* s = go->AddComponent<AudioSource>();
  for (const char* n : names) {
    const AudioClip* c = AudioClip::Find(n);
    ASSERT_NE(c, nullptr) << n;
    EXPECT_GT(c->length(), 0.01f) << n;
    s->Stop();
    s->PlayOneShot(n);
    std::vector<float> buf(2 * 4800);
    sys->mixer().Mix(buf.data(), 4800);
    float peak = 0;
    for (float x : buf) peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.05f) << n;
  }
}

// The device path with SDL's drivers: a missing driver falls back to the null device
// (and the clock still follows the frames); the dummy driver runs the callback.
TEST(AudioDevice, FallsBackToTheNullDeviceOrRunsTheCallback) {
  const char* was = std::getenv("SDL_AUDIODRIVER");
  std::string saved = was ? was : "";
  {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    World world;
    AudioOptions o;
    o.useDevice = true;
    auto* sys = world.AddSystem(std::make_unique<AudioSystem>(world, o));
    EXPECT_FALSE(sys->deviceOpen());
    world.Frame(0.25f);
    EXPECT_NEAR(sys->dspTime(), 0.25, 1e-9);
  }
  {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    test::TempDir dir;
    World world;
    AudioOptions o;
    o.useDevice = true;
    o.recordPath = (dir / "dev.wav").string();
    auto* sys = world.AddSystem(std::make_unique<AudioSystem>(world, o));
    ASSERT_TRUE(sys->deviceOpen()) << SDL_GetError();
    for (int i = 0; i < 200 && sys->dspTime() < 0.05; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(sys->dspTime(), 0.05);
    world.Frame(kFrame);
    world.RemoveSystem(sys);
    test::Recording r;
    ASSERT_TRUE(test::ReadFloatWav(dir / "dev.wav", r));
    EXPECT_GE(r.frames(), 2400u);
  }
  if (was)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
