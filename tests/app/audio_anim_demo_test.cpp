// The audio-and-animation demo scene, run headless with the mix recorded.
#include "app/demos/audio_anim_demo.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/demo.hpp"
#include "engine/anim/module.hpp"
#include "engine/audio/audio_system.hpp"
#include "engine/audio/module.hpp"
#include "engine/scene/scene_manager.hpp"
#include "tests/engine/audio/audio_test_support.hpp"

using namespace eng;

namespace {

TEST(AudioAnimDemo, ShotsStartExactly0097SecondsApartInTheRecording) {
  const char* src = STRIKELINE_SOURCE_DIR_PATH;
  test::TempDir dir;
  std::filesystem::path wav = dir / "demo.wav";
  std::vector<double> scheduled;
  std::set<std::string> states;
  {
    World world;
    EngineOptions options;
    options.contentDir = (std::filesystem::path(src) / "content").string();
    options.audioOut = wav.string();
    EngineContext ctx{world, options, {}, nullptr};
    std::string error;
    ASSERT_TRUE(scene::Install(ctx, error)) << error;
    audio::Install(ctx);
    anim::Install(ctx);
    app::InstallDemo(ctx);
    ASSERT_TRUE(world.LoadSceneNow("AudioAnimDemo", -1));
    auto* demo = world.FindObjectOfType<app::AudioAnimDemo>();
    ASSERT_NE(demo, nullptr);
    for (int f = 0; f < 60 * 7; ++f) {
      world.Frame(1.0f / 60.0f);
      states.insert(demo->animator->currentStateName());
    }
    scheduled = demo->shotTimes;
    EXPECT_GE(demo->stateChanges, 10);
  }
  EXPECT_EQ(states, (std::set<std::string>{"Idle", "Fire", "Reload", "Run", "Sprint"}));

  // Two bursts of 12 in 7 s; within a burst, exactly fireRate apart on the audio clock.
  ASSERT_EQ(scheduled.size(), 24u);
  for (size_t i = 1; i < 12; ++i)
    EXPECT_NEAR(scheduled[i] - scheduled[i - 1], 0.097, 1e-6);  // fireRate is a float

  test::Recording r;
  ASSERT_TRUE(test::ReadFloatWav(wav, r));
  EXPECT_EQ(r.frames(), 7u * 48000u);
  std::vector<size_t> onsets = test::ShotOnsets(r);
  // The reload click is a different sound: only the shots match the template.
  ASSERT_EQ(onsets.size(), 24u);
  for (size_t i = 0; i < onsets.size(); ++i) {
    EXPECT_EQ(onsets[i], size_t(std::llround(scheduled[i] * 48000))) << "shot " << i;
    if (i % 12) {
      EXPECT_EQ(onsets[i] - onsets[i - 1], 4656u) << "shot " << i;
    }
  }
}

}  // namespace
