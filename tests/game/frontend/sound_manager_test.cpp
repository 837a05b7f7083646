#include "game/frontend/sound_manager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/audio/audio_system.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

using game::ZarvoSoundManager;

namespace {

eng::AudioClip Flat(const std::string& name, float level, float seconds) {
  eng::AudioClip c;
  c.name = name;
  c.channels = 1;
  c.samples.assign(size_t(seconds * eng::audio::kOutputRate), level);
  return c;
}

// A manager with its two outputs over flat clips whose levels tell them apart when mixed.
struct Rig {
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  eng::World world;
  eng::audio::AudioSystem* audio = nullptr;
  ZarvoSoundManager* manager = nullptr;

  Rig() {
    eng::Prefs::SetCurrent(store.get());
    eng::audio::AudioOptions options;
    options.contentDir = "/nonexistent";  // every clip is made here
    audio = world.AddSystem(std::make_unique<eng::audio::AudioSystem>(world, options));
    audio->clips().Add(Flat("click", 0.01f, 2));
    audio->clips().Add(Flat("back", 0.02f, 2));
    audio->clips().Add(Flat("a", 0.1f, 2));
    audio->clips().Add(Flat("b", 0.2f, 2));
    audio->clips().Add(Flat("Music_MainMenu", 0.4f, 10));
    auto* go = world.CreateObject("ZarvoSoundManager");
    for (int i = 0; i < 2; ++i) go->AddComponent<eng::AudioSource>()->playOnAwake = false;
    manager = go->AddComponent<ZarvoSoundManager>();
    manager->_Clip_Btnclick = "click";
    manager->backBtnClickClip = "back";
    manager->audioClips = {"a", "b", "Music_MainMenu"};
    world.Frame(1 / 60.f);
  }
  ~Rig() { eng::Prefs::SetCurrent(nullptr); }

  // What the mix sounds like right now (left channel of the next output frame).
  float Heard() {
    world.Frame(1 / 60.f);
    float out[2] = {0, 0};
    audio->mixer().Mix(out, 1);
    return out[0];
  }
};

}  // namespace

TEST(SoundManager, SwitchesReadExactlyOneAsOn) {
  auto store = eng::PrefStore::InMemory();
  eng::Prefs::SetCurrent(store.get());
  // Absent reads as on; no live manager is needed.
  EXPECT_FALSE(ZarvoSoundManager::_instance);
  EXPECT_TRUE(ZarvoSoundManager::isSoundON());
  EXPECT_TRUE(ZarvoSoundManager::isMusicON());
  for (int v : {0, 2, -1}) {
    ZarvoSoundManager::setSoundValue(v);
    ZarvoSoundManager::setMusicValue(v);
    EXPECT_FALSE(ZarvoSoundManager::isSoundON()) << v;
    EXPECT_FALSE(ZarvoSoundManager::isMusicON()) << v;
  }
  ZarvoSoundManager::setSoundValue(1);
  EXPECT_TRUE(ZarvoSoundManager::isSoundON());
  EXPECT_EQ(store->GetInt("isSoundON", -9), 1);
  EXPECT_EQ(store->GetInt("isMusicON", -9), -1);
  eng::Prefs::SetCurrent(nullptr);
}

TEST(SoundManager, EffectsPlayOneAtATimeAndObeyTheSoundSwitch) {
  struct Case {
    const char* what;
    int soundKey;  // -100: absent
    std::function<void(ZarvoSoundManager&)> play;
    std::string clip;  // the effects output's clip afterwards
    float heard;
  };
  const std::vector<Case> cases = {
      {"named clip", -100, [](auto& m) { m.PlaySound("a"); }, "a", 0.1f},
      {"second in a frame wins", -100,
       [](auto& m) {
         m.PlaySound("a");
         m.PlaySound("b");
       },
       "b", 0.2f},
      {"button click", 1, [](auto& m) { m.PlayBtnClickSound(); }, "click", 0.01f},
      {"back click", 1, [](auto& m) { m.PlayBackBtnClickSound(); }, "back", 0.02f},
      {"given clip", 1, [](auto& m) { m.PlaySoundClip("b"); }, "b", 0.2f},
      {"sound off", 0, [](auto& m) { m.PlaySound("a"); }, "a", 0},
      {"2 is off", 2, [](auto& m) { m.PlaySound("a"); }, "a", 0},
      {"unknown name clears and stops", 1,
       [](auto& m) {
         m.PlaySound("b");
         m.PlaySound("A");
       },
       "", 0},
      {"missing clip field", 1,
       [](auto& m) {
         m.backBtnClickClip.clear();
         m.PlaySound("b");
         m.PlayBackBtnClickSound();
       },
       "", 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    if (c.soundKey != -100) ZarvoSoundManager::setSoundValue(c.soundKey);
    c.play(*rig.manager);
    EXPECT_EQ(rig.manager->_audioSourceSFX->clip, c.clip) << c.what;
    EXPECT_NEAR(rig.Heard(), c.heard, 1e-6) << c.what;
  }
}

TEST(SoundManager, MusicByName) {
  Rig rig;
  eng::AudioSource* music = rig.manager->_audioSourceMusic.get();
  ASSERT_NE(music, rig.manager->_audioSourceSFX.get());

  // Music off still takes the clip and the volume, but stays silent.
  ZarvoSoundManager::setMusicValue(0);
  rig.manager->PlayBGMusic("Music_MainMenu");
  EXPECT_EQ(music->clip, "Music_MainMenu");
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_EQ(rig.Heard(), 0);

  // Switching on needs another call; it plays at half volume.
  ZarvoSoundManager::setMusicValue(1);
  EXPECT_EQ(rig.Heard(), 0);
  rig.manager->PlayBGMusic("Music_MainMenu");
  EXPECT_NEAR(rig.Heard(), 0.2f, 1e-6);

  // The same name again restarts from the beginning.
  for (int i = 0; i < 30; ++i) rig.world.Frame(1 / 60.f);
  EXPECT_GT(music->time(), 0.4f);
  rig.manager->PlayBGMusic("Music_MainMenu");
  EXPECT_LT(music->time(), 0.01f);

  // Stopped, then a name not in the library: the previous track restarts at 0.5.
  rig.manager->StopBgMusic();
  EXPECT_FLOAT_EQ(music->volume, 0);
  EXPECT_EQ(rig.Heard(), 0);
  rig.manager->PlayBGMusic("No Such Track");
  EXPECT_EQ(music->clip, "Music_MainMenu");
  EXPECT_FLOAT_EQ(music->volume, 0.5f);
  EXPECT_NEAR(rig.Heard(), 0.2f, 1e-6);
}

TEST(SoundManager, MusicWithoutAnyClipChangesNothing) {
  Rig rig;
  rig.manager->PlayBGMusic("No Such Track");
  EXPECT_EQ(rig.manager->_audioSourceMusic->clip, "");
  EXPECT_FLOAT_EQ(rig.manager->_audioSourceMusic->volume, 1);
}

TEST(SoundManager, OneManagerSurvives) {
  Rig rig;
  ZarvoSoundManager* first = rig.manager;
  EXPECT_EQ(ZarvoSoundManager::Instance().get(), first);
  first->PlayBGMusic("Music_MainMenu");

  // A second manager (a scene holding one loaded again) and a copy of the live one both
  // go; the first keeps its outputs and its music.
  auto* go = rig.world.CreateObject("ZarvoSoundManager");
  for (int i = 0; i < 2; ++i) go->AddComponent<eng::AudioSource>()->playOnAwake = false;
  eng::Ref<ZarvoSoundManager> second(go->AddComponent<ZarvoSoundManager>());
  eng::Ref<eng::GameObject> copy(rig.world.Instantiate(first->gameObject()));
  EXPECT_EQ(ZarvoSoundManager::_instance.get(), first);
  EXPECT_NEAR(rig.Heard(), 0.2f, 1e-6);
  EXPECT_FALSE(second);
  EXPECT_FALSE(copy);
  EXPECT_EQ(ZarvoSoundManager::_instance.get(), first);
  EXPECT_TRUE(first->_audioSourceMusic->isPlaying());
}
