/*
 * Drives the mixer directly, without an audio system or device: a test creates a channel, starts a
 * clip on it and inspects the interleaved stereo output. Time passes only by the frames requested,
 * so starts, ends and loop points can be checked to the sample. The last test runs two mixers side
 * by side, one mixing and one only advancing, and compares their state after each chunk. Clips are
 * declared before the mixer that receives their addresses, so they outlive it.
 */
#include "engine/audio/mixer.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/audio/audio_test_support.hpp"

using namespace eng;
using audio::ChannelParams;
using audio::Mixer;

namespace {

// Mixes `frames` frames in chunks of `chunk` and returns the left channel.
std::vector<float> MixLeft(Mixer& m, int frames, int chunk = 480) {
  std::vector<float> buf(size_t(chunk) * 2), left;
  while (frames > 0) {
    // The last chunk may be short: 30000 frames in chunks of 4096 end with one of 1328. The clock
    // therefore moves by exactly the frames asked for.
    int n = std::min(frames, chunk);
    m.Mix(buf.data(), n);
    for (int i = 0; i < n; ++i) left.push_back(buf[size_t(2 * i)]);
    frames -= n;
  }
  return left;
}

// Returns the index of the first non-zero sample, or the size when there is none, so silence over
// 50 frames shows up as a result of 50.
size_t FirstSound(const std::vector<float>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) return i;
  return s.size();
}

TEST(Mixer, ScheduledStartLandsOnItsFrameWhateverTheChunking) {
  AudioClip clip = test::FlatClip("c", 100, 0.5f);
  // The starts sit around chunk edges: with chunks of 480, frame 479 is the last of the first
  // chunk and 480 the first of the second. Frame 777 falls inside a 4096 chunk.
  struct Case {
    uint64_t start;
    int chunk;
  } cases[] = {{0, 480}, {1, 480}, {479, 480}, {480, 480}, {24000, 512}, {24001, 1}, {777, 4096}};
  for (const Case& c : cases) {
    Mixer m;
    auto ch = m.CreateChannel();
    m.Play(ch, &clip, c.start);
    std::vector<float> out = MixLeft(m, 30000, c.chunk);
    EXPECT_EQ(FirstSound(out), c.start) << "start " << c.start << " chunk " << c.chunk;
    // The clip has 100 samples, so offset 99 is its last and offset 100 must already be silent.
    EXPECT_EQ(out[c.start + 99], 0.5f);
    EXPECT_EQ(out[c.start + 100], 0.0f);
    EXPECT_EQ(m.clock(), 30000u);
  }
}

TEST(Mixer, AStartAlreadyMixedPlaysAtOnce) {
  AudioClip clip = test::FlatClip("c", 10, 0.5f);
  Mixer m;
  auto ch = m.CreateChannel();
  // Run only to move the clock to 1000, past the start requested below.
  MixLeft(m, 1000);
  m.Play(ch, &clip, 200);
  std::vector<float> out = MixLeft(m, 100);
  // The clip has to play from its beginning. If the 800 late frames were skipped, its 10 samples
  // would be over and the output silent.
  EXPECT_EQ(FirstSound(out), 0u);
}

TEST(Mixer, VolumeGainsAndMasterScaleTheSamples) {
  AudioClip clip = test::FlatClip("c", 1000, 0.8f);
  struct Case {
    float volume, left, right, master, scale;
    bool oneShot;
  } cases[] = {
      {1, 1, 1, 1, 1, false},    {0.5f, 1, 1, 1, 1, false}, {1, 0.25f, 1, 1, 1, false},
      {1, 1, 1, 0.5f, 1, false}, {1, 1, 1, 0, 1, false},    {0.5f, 1, 1, 1, 0.5f, true},
  };
  for (const Case& c : cases) {
    Mixer m;
    auto ch = m.CreateChannel();
    ChannelParams p;
    p.volume = c.volume;
    p.gainLeft = c.left;
    p.gainRight = c.right;
    m.SetParams(ch, p);
    m.SetMasterVolume(c.master);
    // Only a one-shot takes a scale, which multiplies the channel volume: the last row gives 0.8 *
    // 0.5 * 0.5 = 0.2. The other rows keep scale at 1 so that one formula fits both calls.
    if (c.oneShot)
      m.PlayOneShot(ch, &clip, c.scale);
    else
      m.Play(ch, &clip, 0);
    std::vector<float> buf(200);
    m.Mix(buf.data(), 100);
    // Samples 20 and 21 are the left and right of frame 10.
    EXPECT_FLOAT_EQ(buf[20], 0.8f * c.volume * c.left * c.master * c.scale);
    EXPECT_FLOAT_EQ(buf[21], 0.8f * c.volume * c.right * c.master * c.scale);
  }
}

TEST(Mixer, PitchResamplesByLinearInterpolation) {
  AudioClip ramp;
  ramp.name = "ramp";
  // Sample i holds i / 1000, so an output value reveals the position it was read from. At pitch
  // 1.5, frame 101 reads position 151.5 and gets 0.1515, midway between two samples.
  for (int i = 0; i < 1000; ++i) ramp.samples.push_back(float(i) / 1000.0f);
  struct Case {
    float pitch;
    size_t expectLength;
  } cases[] = {{1, 1000}, {2, 500}, {0.5f, 2000}, {1.5f, 667}};
  for (const Case& c : cases) {
    Mixer m;
    auto ch = m.CreateChannel();
    ChannelParams p;
    p.pitch = c.pitch;
    m.SetParams(ch, p);
    m.Play(ch, &ramp, 0);
    std::vector<float> out = MixLeft(m, 3000);
    size_t last = 0;
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i] != 0) last = i;
    // The expected length is 1000 / pitch, which need not be whole: pitch 1.5 gives 666.7, hence
    // the tolerance of one frame.
    EXPECT_NEAR(double(last + 1), double(c.expectLength), 1.0) << "pitch " << c.pitch;
    // Frame i reads clip position i * pitch.
    EXPECT_NEAR(out[101], 101 * c.pitch / 1000.0f, 1e-5f) << "pitch " << c.pitch;
    // The 3000 mixed frames outlast even the slowest case, which needs 2000.
    EXPECT_FALSE(m.IsPlaying(ch));
  }
}

TEST(Mixer, PitchZeroHoldsTheVoiceSilentUntilItMovesAgain) {
  AudioClip clip = test::FlatClip("c", 100, 0.5f);
  Mixer m;
  auto ch = m.CreateChannel();
  ChannelParams p;
  p.pitch = 0;
  m.SetParams(ch, p);
  m.Play(ch, &clip, 0);
  EXPECT_EQ(FirstSound(MixLeft(m, 1000)), 1000u);
  // A voice at pitch 0 is silent but has not ended, unlike a paused one, which reports that it is
  // not playing.
  EXPECT_TRUE(m.IsPlaying(ch));
  p.pitch = 1;
  m.SetParams(ch, p);
  std::vector<float> out = MixLeft(m, 200);
  EXPECT_EQ(FirstSound(out), 0u);
  EXPECT_EQ(out[100], 0.0f);
}

TEST(Mixer, OwnVoiceIsReplacedOneShotsStackAndStopEndsBoth) {
  // These levels are exact in binary and differ, so the sum shows which voices are sounding.
  AudioClip a = test::FlatClip("a", 1000, 0.25f), b = test::FlatClip("b", 1000, 0.125f);
  Mixer m;
  auto ch = m.CreateChannel();
  m.Play(ch, &a, 0);
  m.Play(ch, &a, 0);  // replaces: still 0.25, not 0.5
  m.PlayOneShot(ch, &b, 1);
  m.PlayOneShot(ch, &b, 1);
  std::vector<float> out = MixLeft(m, 10);
  EXPECT_FLOAT_EQ(out[5], 0.25f + 0.125f + 0.125f);
  // One-shots started later do not change what the channel reports as its own clip.
  EXPECT_EQ(m.CurrentClip(ch), &a);
  EXPECT_EQ(m.voiceCount(), 3);
  m.Stop(ch);
  EXPECT_EQ(m.voiceCount(), 0);
  EXPECT_FALSE(m.IsPlaying(ch));
}

TEST(Mixer, LoopWrapsAndPauseFreezesThePosition) {
  AudioClip clip;
  clip.name = "steps";
  clip.samples = {0.1f, 0.2f, 0.3f, 0.4f};
  Mixer m;
  auto ch = m.CreateChannel();
  ChannelParams p;
  p.loop = true;
  m.SetParams(ch, p);
  m.Play(ch, &clip, 0);
  std::vector<float> out = MixLeft(m, 10);
  // Frame 4 wraps to sample 0, and frame 9 reads sample 9 mod 4 = 1. The next one due is sample 2,
  // which the resume check below expects.
  EXPECT_FLOAT_EQ(out[4], 0.1f);
  EXPECT_FLOAT_EQ(out[9], 0.2f);
  p.paused = true;
  m.SetParams(ch, p);
  EXPECT_FALSE(m.IsPlaying(ch));
  EXPECT_EQ(FirstSound(MixLeft(m, 50)), 50u);
  p.paused = false;
  m.SetParams(ch, p);
  EXPECT_FLOAT_EQ(MixLeft(m, 1)[0], 0.3f);  // resumes where it stopped
}

TEST(Mixer, DestroyedChannelIsSilentAndItsIdIsReused) {
  AudioClip clip = test::FlatClip("c", 100, 0.5f);
  Mixer m;
  auto a = m.CreateChannel();
  m.Play(a, &clip, 0);
  m.DestroyChannel(a);
  auto b = m.CreateChannel();
  EXPECT_EQ(a, b);
  // Reusing the id must not hand the old voice to the new owner, even though that voice had not
  // played a single frame.
  EXPECT_FALSE(m.IsPlaying(b));
  EXPECT_EQ(FirstSound(MixLeft(m, 100)), 100u);
}

}  // namespace

// A headless run advances instead of mixing: every voice must end, loop and report its
// position exactly as mixing leaves it, whatever the pitch, loop, start or chunking.
TEST(Mixer, AdvanceMovesTheVoicesExactlyAsMixing) {
  // At pitch 1 the short clip ends or wraps early in the run and the long one only after 30011
  // frames, so both happen at different points within the 40000.
  AudioClip shortClip = test::FlatClip("short", 1000, 0.5f);
  AudioClip longClip = test::FlatClip("long", 30011, 0.5f);
  struct Case {
    float pitch;
    bool loop;
    uint64_t start;
    double offset;
    int chunk;
  } cases[] = {
      {1, false, 0, 0, 480},   {1, false, 300, 0, 512},  {1, true, 0, 0, 700},
      {2, true, 10, 0, 333},   {3, false, 0, 0, 1},      {0.5f, false, 0, 0, 480},
      {1.37f, true, 5, 0, 97}, {1, false, 0, 0.25, 480}, {0.83f, false, 2000, 0, 1024},
      {1, true, 0, 999, 4096},
  };
  for (const Case& c : cases) {
    for (const AudioClip* clip : {&shortClip, &longClip}) {
      Mixer mixed, advanced;
      ChannelParams p;
      p.pitch = c.pitch;
      p.loop = c.loop;
      Mixer::ChannelId a = 0, b = 0;
      for (Mixer* m : {&mixed, &advanced}) {
        Mixer::ChannelId ch = m->CreateChannel();
        m->SetParams(ch, p);
        m->Play(ch, clip, c.start, c.offset);
        // Adds a second voice, so the voice count compared below covers more than the channel's
        // own.
        m->PlayOneShot(ch, &shortClip, 1);
        (m == &mixed ? a : b) = ch;
      }
      std::vector<float> buf(size_t(c.chunk) * 2);
      // The final chunk may run past 40000, but both mixers take the same step, so they stay
      // comparable.
      for (int done = 0; done < 40000; done += c.chunk) {
        mixed.Mix(buf.data(), c.chunk);
        advanced.Advance(c.chunk);
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " loop " << c.loop << " clip "
                                        << clip->name << " at " << done);
        ASSERT_EQ(advanced.clock(), mixed.clock());
        ASSERT_EQ(advanced.IsPlaying(b), mixed.IsPlaying(a));
        // Being close is not enough: a pitch such as 1.37 has no exact binary form, so both paths
        // must accumulate the same rounding.
        ASSERT_EQ(advanced.PlaybackFrames(b), mixed.PlaybackFrames(a));  // bit for bit
        ASSERT_EQ(advanced.voiceCount(), mixed.voiceCount());
      }
    }
  }
}
