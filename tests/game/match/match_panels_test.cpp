// The pause panel's switches and slider, the result buttons by outcome, and the respawn
// countdown, each on the smallest set of objects that shows the rule.
#include "game/match/match_panels.hpp"

#include <gtest/gtest.h>

#include "engine/audio/audio_system.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

using game::GameConfiguration;
using game::GamePlayPanel;
using game::GameStat;
using game::PausePanell;
using game::RebornCountdown;

namespace {

// The step for the single frame that SoundManager() and Build() run once their objects are wired.
// The countdown test uses its own step of 0.25, because it needs exact halves.
constexpr float kFrame = 0.1f;

// Gives each test a fresh in-memory store and a fresh world. The current store and the time scale
// are class-wide, so they outlive a test and have to be set again each time.
class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Prefs::SetCurrent(store.get());
    // Tests here leave the scale at 0 or 1, since pausing and failing both freeze time, so a new
    // test can't rely on what the last one left.
    eng::Time::setTimeScale(1);
  }
  void TearDown() override {
    // The world goes first, so a component that reads a preference while being destroyed still
    // finds the store.
    w.reset();
    eng::Prefs::SetCurrent(nullptr);
  }

  // Places the object at the root when parent is null. The active state is set before the caller
  // adds components, so whatever goes on a hidden object is added while it is inactive and meets
  // its first activation later, in the test.
  eng::GameObject* Obj(const std::string& name, bool active, eng::GameObject* parent = nullptr) {
    eng::GameObject* go = w->CreateObject(name, parent ? &parent->transform() : nullptr);
    go->SetActive(active);
    return go;
  }
  eng::Text* Label(const std::string& name, eng::GameObject* parent) {
    return Obj(name, true, parent)->AddComponent<eng::Text>();
  }

  // A live sound manager with its two outputs, music silent.
  game::ZarvoSoundManager* SoundManager() {
    eng::audio::AudioOptions options;
    options.contentDir = "/nonexistent";
    w->AddSystem(std::make_unique<eng::audio::AudioSystem>(*w, options));
    auto* go = Obj("ZarvoSoundManager", true);
    // Both sources are on the object before the manager joins them. With playOnAwake off, a source
    // found playing later must have been started by a call.
    for (int i = 0; i < 2; ++i) go->AddComponent<eng::AudioSource>()->playOnAwake = false;
    auto* m = go->AddComponent<game::ZarvoSoundManager>();
    // One frame lets the manager finish starting, so callers can use its music source and its
    // static switches straight away.
    w->Frame(kFrame);
    return m;
  }

  // The pause panel, hidden as the scene keeps it, with its faces, labels, slider and look.
  PausePanell* Pause() {
    // The look is never handed to the panel. The slider test relies on OnSensitivityChange
    // reaching it through the world.
    look = Obj("Camera", true)->AddComponent<game::SmoothMouseLook>();
    panel = Obj("PausePanel", false);
    auto* p = panel->AddComponent<PausePanell>();
    // Each tuple holds the addresses of two panel fields, so the loop fills the panel in place
    // with one image and one "State" label per switch.
    for (auto [face, label, name] : {std::tuple{&p->SoundBtn, &p->SoundTxt, "Sound"},
                                     std::tuple{&p->MusicBtn, &p->MusicTxt, "Music"},
                                     std::tuple{&p->TargetBtn, &p->TargetTxt, "Target"}}) {
      eng::GameObject* b = Obj(name, true, panel);
      *face = b->AddComponent<eng::Image>();
      *label = Label("State", b);
    }
    p->SmoothMouseSlider = Obj("Slider", true, panel)->AddComponent<eng::ui::Slider>();
    p->loadingPanel = Loader();
    return p;
  }

  // Starts hidden, because the tests read its active state as the sign that a load was asked for.
  // Each call points loading at the newest loader.
  eng::GameObject* Loader() {
    eng::GameObject* l = Obj("Loader", false);
    loading = l->AddComponent<game::LoadingScene>();
    loading->sceneStartDelay = 100;  // the tests look at where it would go, not the load
    return l;
  }

  // Declared before the world, so it is also destroyed after it.
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  std::unique_ptr<eng::World> w = std::make_unique<eng::World>();
  // These three point into the current world. Replacing w leaves them dangling until Pause() or
  // Loader() runs again.
  eng::GameObject* panel = nullptr;
  game::SmoothMouseLook* look = nullptr;
  game::LoadingScene* loading = nullptr;
};

// The slider runs from 0 to 1 and the stored value is three times that, so 1.5 shows 1.5 / 3 =
// 0.5. Results outside the range clamp to its ends, and the default position 0.2 stands for 0.6.
TEST_F(Panels, SliderShowsTheStoredSensitivityAndStoresThreeTimesItsValue) {
  struct Case {
    const char* name;
    float stored;  // NaN: absent
    float slider;
  };
  const Case cases[] = {
      {"1.5 shows a half", 1.5f, 0.5f},
      {"absent shows the default", std::nanf(""), 0.2f},
      {"negative clamps to the bottom", -4, 0},
      {"huge clamps to the top", 1e9f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w = std::make_unique<eng::World>();
    store->DeleteAll();
    // NaN marks the case without a key. It has to be tested with isnan, as NaN compares unequal
    // even to itself.
    if (!std::isnan(c.stored)) store->SetFloat("touchsmooths", c.stored);
    PausePanell* p = Pause();
    p->CheckSensivity();
    EXPECT_FLOAT_EQ(p->SmoothMouseSlider->value, c.slider);
    // Opening the panel must not turn a default or a clamped value into a stored one, so the key
    // exists afterwards exactly when the case put it there.
    EXPECT_EQ(store->HasKey("touchsmooths"), !std::isnan(c.stored)) << "showing wrote it";
  }
  // Moving the slider to the end: 3 stored, the camera as its own mapping gives for 3.
  w = std::make_unique<eng::World>();
  PausePanell* p = Pause();
  // Set without notifying, so the handler runs just once, through the direct call below.
  p->SmoothMouseSlider->SetValueWithoutNotify(1);
  p->OnSensitivityChange();
  EXPECT_FLOAT_EQ(store->GetFloat("touchsmooths"), 3);
  EXPECT_FLOAT_EQ(look->sensitivity, game::SmoothMouseLook::SensitivityFor(3));
}

TEST_F(Panels, SwitchFacesTellTheStoredStateOnOpeningAndFlipWithTheirSwitch) {
  game::ZarvoSoundManager* sound = SoundManager();
  store->SetInt("isSoundON", 0);
  store->SetInt("isMusicON", 0);
  PausePanell* p = Pause();
  // The faces are read from the store on activation, so both keys must be written before this
  // line.
  panel->SetActive(true);
  EXPECT_EQ(p->SoundTxt->text, "OFF");
  EXPECT_EQ(p->MusicTxt->text, "OFF");
  EXPECT_EQ(p->TargetTxt->text, "On") << "the absent target key counts as on";

  // Music back on in a match: stored on, no tune started.
  p->OnMusicBtnClick();
  EXPECT_EQ(p->MusicTxt->text, "ON");
  EXPECT_TRUE(game::ZarvoSoundManager::isMusicON());
  ASSERT_TRUE(sound->_audioSourceMusic);
  EXPECT_FALSE(sound->_audioSourceMusic->isPlaying());

  p->OnSoundBtnClick();
  EXPECT_EQ(p->SoundTxt->text, "ON");
  EXPECT_TRUE(game::ZarvoSoundManager::isSoundON());

  // The target switch on a fresh store turns crosshair and hit marker off.
  p->OnTargetBtnClick();
  // The fallback of -1 tells a missing key from a stored 0. An absent key counts as on, so the
  // first click stores 0 and the second stores 1.
  EXPECT_EQ(store->GetInt("IsTargetAssistOn", -1), 0);
  EXPECT_EQ(p->TargetTxt->text, "Off");
  p->OnTargetBtnClick();
  EXPECT_EQ(store->GetInt("IsTargetAssistOn", -1), 1);
  EXPECT_EQ(p->TargetTxt->text, "On");
}

TEST_F(Panels, ResumeHidesThePanelOncePerOpeningAndNextPlaysOnOnlyInTraining) {
  PausePanell* p = Pause();
  panel->SetActive(true);
  // Frozen as in a real pause, so the scale of 1 checked below must come from resuming.
  eng::Time::setTimeScale(0);
  p->OnResumeBtnClick();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(eng::Time::timeScale(), 1);
  // A second action of the same opening (HOME tapped in the same frame) does nothing.
  p->OnHomeBtnClick();
  EXPECT_FALSE(loading->gameObject()->activeSelf());

  // Outside the training ground NEXT touches neither the level nor the scene.
  panel->SetActive(true);
  store->SetInt("Level_Num", 4);
  p->OnNextBtnClick();
  EXPECT_EQ(store->GetInt("Level_Num"), 4);
  EXPECT_FALSE(loading->gameObject()->activeSelf());
  // HOME still works in this same opening, so a NEXT that does nothing must not use up the
  // opening's one action.
  p->OnHomeBtnClick();
  EXPECT_TRUE(loading->gameObject()->activeSelf());
  EXPECT_EQ(loading->next_Scene, "MainMenu");
}

// The match controller with the result panel, its buttons and the failure reason.
class Results : public Panels {
 protected:
  // Wires the whole match screen while it is hidden, then activates it and runs a frame, so the
  // controller starts with every reference in place. The stats panel stays hidden until a test
  // opens it after the outcome is known.
  GamePlayPanel* Build() {
    ui = Obj("MatchUI", false);
    g = ui->AddComponent<GameStat>();
    for (auto* f : {&g->PausePanel, &g->FailPanel, &g->CompletePanel, &g->StatsPanel})
      *f = Obj("panel", false, ui);
    auto* r = g->StatsPanel->AddComponent<GamePlayPanel>();
    r->nextBtn = Obj("Next", true, g->StatsPanel.get());
    r->replayWonBtn = Obj("Replay", true, g->StatsPanel.get());
    r->retryBtn = Obj("Retry", true, g->StatsPanel.get());
    r->reasonText = Label("Reason", g->FailPanel.get());
    r->loadingPanel = Loader();
    ui->SetActive(true);
    w->Frame(kFrame);
    return r;
  }
  eng::GameObject* ui = nullptr;
  GameStat* g = nullptr;
};

TEST_F(Results, ReplayAfterAWinSelectsTheLevelWonEvenAfterTheWrap) {
  struct Case {
    int won;
  };
  for (const Case c : {Case{5}, Case{18}, Case{0}}) {
    SCOPED_TRACE(c.won);
    w = std::make_unique<eng::World>();
    // The instance is class-wide and outlasts the world, so it is cleared before the next case
    // builds its own controller.
    GameStat::instance.reset();
    GameConfiguration::SetSelectedEnvironment(1);
    // The store is kept between cases, so each one overwrites both the selected and the completed
    // level.
    GameConfiguration::SetSelectedLevel(1, c.won);
    GameConfiguration::SetCompleteLevel(1, c.won);
    GamePlayPanel* r = Build();
    g->CompleteFun();
    // The outcome is set before the panel opens, because the buttons are checked right after
    // activation with no frame in between.
    g->StatsPanel->SetActive(true);
    EXPECT_TRUE(r->nextBtn->activeSelf());
    EXPECT_TRUE(r->replayWonBtn->activeSelf());
    EXPECT_FALSE(r->retryBtn->activeSelf());
    r->OnLevelCompleteReplay();
    // Whatever winning did to the selection, replay must bring back the level just won: 18 stays
    // 18 and 0 stays 0.
    EXPECT_EQ(GameConfiguration::GetSelectedLevel(1), c.won);
    EXPECT_TRUE(loading->gameObject()->activeSelf());
  }
}

TEST_F(Results, FailureShowsRetryAndTheReasonWithoutNextAndLevelsOpensTheList) {
  GamePlayPanel* r = Build();
  g->FailFun("Time");
  g->StatsPanel->SetActive(true);
  EXPECT_FALSE(r->nextBtn->activeSelf());
  EXPECT_FALSE(r->replayWonBtn->activeSelf());
  EXPECT_TRUE(r->retryBtn->activeSelf());
  EXPECT_EQ(r->reasonText->text, "Time is up");
  EXPECT_EQ(eng::Time::timeScale(), 0);

  // Class-wide and possibly left over from another test, so it is cleared to make sure the 1 comes
  // from the click.
  GameStat::DummyVar = 0;
  r->OnLevelsBtnClick();
  EXPECT_EQ(GameStat::DummyVar, 1) << "the menu opens on the level list";
  EXPECT_EQ(loading->next_Scene, "MainMenu");
  EXPECT_TRUE(loading->gameObject()->activeSelf());
  EXPECT_EQ(eng::Time::timeScale(), 1) << "a load from a failed match runs at normal speed";
}

// The label shows 3 minus the elapsed seconds, rounded with halves going to the even neighbour:
// 1.5 gives 2, 0.5 would give 0, and -1.5 gives -2. Nothing stops it at zero, and -0.5 reads "0"
// without a minus sign.
TEST_F(Panels, RebornCountdownReadsThreeTwoOneThenGoesNegative) {
  eng::GameObject* screen = Obj("RebornScreen", false);
  auto* c = screen->AddComponent<RebornCountdown>();
  c->text = Label("Countdown", screen);
  screen->SetActive(true);
  // The first number must be there on activation, before any frame has run.
  EXPECT_EQ(c->text->text, "3");
  struct Step {
    float after;  // seconds since shown
    const char* shows;
  };
  const Step steps[] = {{0.5f, "2"},  // 2.5 to the even neighbour
                        {1.0f, "2"},  {1.5f, "2"}, {2.0f, "1"}, {3.0f, "0"}, {3.5f, "0"},  // -0.5
                        {4.0f, "-1"}, {4.5f, "-2"}};
  float t = 0;
  for (const Step& s : steps) {
    // The time t carries on from step to step, so each row adds just the frames still missing,
    // such as two between 0.5 and 1.0.
    while (t < s.after) {
      w->Frame(0.25f);  // exact in binary, so the halves are true halves
      t += 0.25f;
    }
    SCOPED_TRACE(s.after);
    EXPECT_EQ(c->text->text, s.shows);
  }
  // Shown again: from 3 once more.
  screen->SetActive(false);
  screen->SetActive(true);
  EXPECT_EQ(c->text->text, "3");
}

}  // namespace
