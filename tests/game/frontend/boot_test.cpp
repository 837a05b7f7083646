// The boot path and the loaders, driven through the real scenes.
#include "game/frontend/boot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/platform/application.hpp"
#include "engine/render/quality.hpp"
#include "engine/ui/ui.hpp"
#include "frontend_test_support.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/placeholders.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

using frontend_test::Game;
using game::ZarvoSoundManager;

namespace {
// The store as "key=value" lines in the order List gives them, so comparing whole vectors also
// checks that order.
std::vector<std::string> Keys(const eng::PrefStore& s) {
  std::vector<std::string> out;
  for (const auto& e : s.List()) out.push_back(e.key + "=" + e.value);
  return out;
}
bool IsTip(const std::string& s) {
  const auto& tips = game::DefaultTips();
  return std::find(tips.begin(), tips.end(), s) != tips.end();
}
}  // namespace

TEST(Boot, GoesFromTheBootSceneThroughTheSplashToTheMenuWithItsMusic) {
  Game g;
  g.Load("Boot");
  g.Frames(20);
  EXPECT_EQ(g.world.activeSceneName(), "Boot");
  ASSERT_TRUE(g.RunUntilScene("Splash", 1.0));
  // The switch comes half a second in, give or take the frames the scene change itself takes.
  EXPECT_NEAR(g.world.time().time, 0.5, 2 * g.dt);
  EXPECT_EQ(g.world.activeSceneIndex(), 1);

  g.Frames(1);
  EXPECT_EQ(eng::Application::targetFrameRate(), 60);
  // Exact contents, not just presence: an extra key written this early would fail too.
  EXPECT_EQ(Keys(*g.store),
            (std::vector<std::string>{"0Complete_Level=1", "OnceEnvironment0=1",
                                      "UnlockedEnvironment0=1", "isPlayedFirstTimeKey=1"}));
  // Taken in the splash scene and tested again in the menu, so it shows that this very object
  // outlived the scene change, not that a new one took its place.
  eng::Ref<ZarvoSoundManager> manager = ZarvoSoundManager::_instance;
  ASSERT_TRUE(manager);
  ASSERT_TRUE(game::GameConfiguration::instance);

  eng::GameObject* loading = g.Get<game::SplashScreen>("Splash")->_LoadingScreen.get();
  ASSERT_NE(loading, nullptr);
  EXPECT_FALSE(loading->activeSelf());
  ASSERT_TRUE(g.RunUntil([&] { return loading->activeSelf(); }, 3.0));
  EXPECT_FALSE(g.world.Find("Canvas/SplashImage"));
  // One more frame lets the loading screen, only just made active, fill in its tip and percentage.
  g.Frames(1);
  EXPECT_TRUE(IsTip(g.Get<eng::Text>("Canvas/LoadingScreen/Tip")->text));
  EXPECT_EQ(g.Get<eng::Text>("Canvas/LoadingScreen/Percent")->text, "0%");

  ASSERT_TRUE(g.RunUntilScene("MainMenu", 4.0));
  EXPECT_EQ(g.world.activeSceneIndex(), 7);
  g.Frames(2);
  ASSERT_TRUE(manager) << "the sound manager survives";
  EXPECT_EQ(manager->_audioSourceMusic->clip, "Music_MainMenu");
  EXPECT_TRUE(manager->_audioSourceMusic->isPlaying());
  EXPECT_FLOAT_EQ(manager->_audioSourceMusic->volume, 0.5f);
  // The first-run keys, the privacy notice's "OnlyOnce" and the profile dialog's
  // "ShowUserProfile".
  EXPECT_EQ(Keys(*g.store).size(), 6u) << "the boot writes nothing else";
}

// The frame step is chosen to add up exactly: six steps of 0.25 s make 1.5 s with no rounding,
// which is why the end time can be compared for equality. With the time scale at 0, a wait on
// scaled time would not end.
TEST(Boot, TheSplashShowsForOneAndAHalfSecondsOfRealTimeEvenWhileFrozen) {
  Game g;
  g.dt = 0.25f;
  g.Load("Splash");
  eng::Time::setTimeScale(0);
  eng::GameObject* loading = g.Get<game::SplashScreen>("Splash")->_LoadingScreen.get();
  g.Frames(1);  // the splash's first frame
  double shownFrom = g.world.time().realtimeSinceStartup + 1.5;
  EXPECT_TRUE(g.RunUntil([&] { return loading->activeSelf(); }, 3.0));
  EXPECT_DOUBLE_EQ(g.world.time().realtimeSinceStartup, shownFrom);
  EXPECT_EQ(eng::Time::timeScale(), 0);
  // The scale is still 0 at the moment the screen appears; the screen's own first frame sets it
  // back to 1.
  g.Frames(1);
  EXPECT_EQ(eng::Time::timeScale(), 1) << "the loading screen resumes time";
}

// Stored progress, including a completed level of 6 for environment 0, must come through the
// splash unchanged, or a later start would fall back to the first-run values.
TEST(Boot, ASecondBootChangesNoSavedValue) {
  Game g;
  game::GameConfiguration::SetCompleteLevel(0, 6);
  game::GameConfiguration::SetFirstTimePlay();
  auto before = Keys(*g.store);
  g.Load("Splash");
  g.Frames(3);
  EXPECT_EQ(Keys(*g.store), before);
}

// The table pins both sides of each limit: 3000 MB and up gives level 2, 1001 to 2999 level 1,
// 1000 and below level 0. A command line level wins over memory: 256 MB alone gives 0, but 2 when
// the command line says 2. There, -1 means that none was given.
TEST(Boot, QualityPresetFollowsTheDeviceMemory) {
  struct Case {
    const char* memoryMB;
    int commandLine;
    int level;
  } cases[] = {{"3000", -1, 2}, {"8192", -1, 2}, {"2999", -1, 1}, {"1001", -1, 1},
               {"1000", -1, 0}, {"256", -1, 0},  {"256", 2, 2}};
  Game g;
  g.Load("Splash");
  auto* splash = g.Get<game::SplashScreen>("Splash");
  for (const Case& c : cases) {
    setenv("STRIKELINE_FAKE_MEMORY_MB", c.memoryMB, 1);
    game::SplashScreen::commandLineQuality = c.commandLine;
    // Starts from a level that is not the expected one, 1 when 0 is expected and otherwise 0, so a
    // call that changes nothing cannot pass.
    eng::QualitySettings::SetQualityLevel(c.level == 0 ? 1 : 0);
    splash->SetQualitySettings();
    EXPECT_EQ(eng::QualitySettings::GetQualityLevel(), c.level) << c.memoryMB << " MB";
  }
  // The static level and the environment variable outlast this game, so later tests would inherit
  // them.
  game::SplashScreen::commandLineQuality = -1;
  unsetenv("STRIKELINE_FAKE_MEMORY_MB");
}

// The lines have fixed places, so the tests read them by index: 8 and 9 are the graphics memory
// and texture size, 14 the system memory.
TEST(Boot, DeviceLogHasFifteenLabelledLinesFromTheDevice) {
  const char* labels[] = {"deviceModel: ",          "deviceName: ",
                          "deviceType: ",           "graphicsDeviceID: ",
                          "graphicsDeviceName: ",   "graphicsDeviceType: ",
                          "graphicsDeviceVendor: ", "graphicsDeviceVersion: ",
                          "graphicsMemorySize: ",   "maxTextureSize: ",
                          "operatingSystem: ",      "processorCount: ",
                          "processorFrequency: ",   "processorType: ",
                          "systemMemorySize: "};
  Game g;
  game::DeviceReport report = game::CurrentDeviceReport();
  auto lines = game::DeviceLogLines("DEVICE INFO: ", report);
  ASSERT_EQ(lines.size(), std::size(labels));
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind(std::string("DEVICE INFO: ") + labels[i], 0), 0u) << lines[i];
  EXPECT_EQ(lines[2], "DEVICE INFO: deviceType: Desktop");
  EXPECT_EQ(lines[5], "DEVICE INFO: graphicsDeviceType: Null") << "headless";
  EXPECT_EQ(lines[9], "DEVICE INFO: maxTextureSize: 0 (unknown: no GL context)") << "headless";
  EXPECT_EQ(lines[11],
            "DEVICE INFO: processorCount: " + std::to_string(report.info.processorCount));
  EXPECT_GT(report.info.processorCount, 0);
  EXPECT_EQ(lines[14], "DEVICE INFO: systemMemorySize: " +
                           std::to_string(eng::QueryDeviceInfo().systemMemoryMB));
}

// Values the device tells print as numbers; one it cannot tell prints 0 and why.
TEST(Boot, DeviceLogSaysWhyAGraphicsValueIsUnknown) {
  struct Case {
    int memoryMB, maxTexture;
    std::string memoryWhy, textureWhy, memoryLine, textureLine;
  };
  // The two values are judged apart: in the last case the texture size is known while the memory
  // is not, so only the memory line gets a reason.
  const Case cases[] = {
      {2048, 16384, "", "", "graphicsMemorySize: 2048", "maxTextureSize: 16384"},
      {0, 0, "no GL context, and the DRM card shows no VRAM size", "no GL context",
       "graphicsMemorySize: 0 (unknown: no GL context, and the DRM card shows no VRAM size)",
       "maxTextureSize: 0 (unknown: no GL context)"},
      {0, 8192, "neither the GL driver nor the DRM card tells", "",
       "graphicsMemorySize: 0 (unknown: neither the GL driver nor the DRM card tells)",
       "maxTextureSize: 8192"},
  };
  for (const Case& c : cases) {
    game::DeviceReport r;
    r.info.graphicsMemoryMB = c.memoryMB;
    r.info.graphicsMemoryUnknown = c.memoryWhy;
    r.info.maxTextureSize = c.maxTexture;
    r.info.maxTextureSizeUnknown = c.textureWhy;
    auto lines = game::DeviceLogLines("", r);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[8], c.memoryLine);
    EXPECT_EQ(lines[9], c.textureLine);
  }
}

// Rounds to the nearest percent, not down: 0.426 gives 43%, while 0.994 stays at 99%.
TEST(Loading, ProgressShowsAsWholePercent) {
  const std::pair<float, const char*> cases[] = {{0.426f, "43%"}, {0.0f, "0%"},    {0.1f, "10%"},
                                                 {0.9f, "90%"},   {0.994f, "99%"}, {1.0f, "100%"}};
  for (auto [p, shown] : cases) EXPECT_EQ(game::FormatProgress(p), shown) << p;
}

TEST(Loading, PlayLoadsTheSelectedEnvironmentThroughTheLoadingScreenAndBackReturns) {
  Game g;
  g.Load("Splash");
  g.Frames(1);
  ASSERT_TRUE(g.RunUntilScene("MainMenu", 8.0));
  // Must be stored before the load starts, because the loader turns this number into a scene:
  // environment 1 is scene index 3.
  game::GameConfiguration::SetSelectedEnvironment(1);
  auto* menu = game::MainMenuController::instance.get();
  ASSERT_TRUE(menu);
  menu->ShowItemSelectionPanel(true);
  g.Get<eng::ui::Button>("Canvas/WeaponScreen/WeaponPanel/Select")->Click();
  g.Get<eng::ui::Button>("Canvas/ShopPanel/Next")->Click();
  auto* loader = g.Get<game::LoadingScene>("Canvas/LoadingScreen/Loader");
  ASSERT_TRUE(loader && loader->isGamePlay);
  g.Frames(1);
  EXPECT_FALSE(loader->canLoad);
  // The load starts after sceneStartDelay; the bar and the text follow its progress.
  ASSERT_TRUE(g.RunUntil([&] { return loader->canLoad; }, 3.5));
  g.Frames(1);
  float p = loader->ref_Loading_Sync.progress();
  EXPECT_GT(p, 0);
  EXPECT_FLOAT_EQ(g.Get<eng::Image>("Canvas/LoadingScreen/Loader/Bar/Fill")->fillAmount, p);
  EXPECT_EQ(g.Get<eng::Text>("Canvas/LoadingScreen/Loader/Percent")->text, game::FormatProgress(p));

  ASSERT_TRUE(g.RunUntil([&] { return g.world.activeSceneIndex() != 7; }, 1.0));
  EXPECT_EQ(g.world.activeSceneIndex(), 3);
  EXPECT_EQ(g.world.activeSceneName(), "Environment1");
  g.Frames(1);
  EXPECT_TRUE(g.world.Find("Mission UI/ObjectivePanel")->activeInHierarchy()) << "the mission";
  EXPECT_FALSE(ZarvoSoundManager::_instance->_audioSourceMusic->isPlaying()) << "matches are quiet";

  // Pause, then HOME: the loading screen takes the player back.
  g.Get<eng::ui::Button>("Match UI/HUD/PauseButton")->Click();
  g.Get<eng::ui::Button>("Match UI/PausePanel/Box/HomeButton")->Click();
  ASSERT_TRUE(g.RunUntilScene("MainMenu", 8.0));
  g.Frames(1);
  EXPECT_TRUE(ZarvoSoundManager::_instance->_audioSourceMusic->isPlaying());
}

// Valid environments are 0 to 4. Environment 1 is scene 3, so without the fallback the same offset
// of 2 would send 5 to scene 7, the menu, and -1 to scene 1, the splash.
TEST(Loading, AStoredEnvironmentOutsideTheFivePlaysTheFirst) {
  for (int stored : {-1, 5, 7, 1000}) {
    Game g;
    g.Load("MainMenu");
    g.Frames(1);
    game::GameConfiguration::SetSelectedEnvironment(stored);
    auto* loader = g.world.CreateObject("Loader")->AddComponent<game::LoadingScene>();
    loader->isGamePlay = true;
    // Called straight on a bare loader with no bar or text assigned, so the load must work without
    // them.
    loader->startnextScene();
    ASSERT_TRUE(g.RunUntil([&] { return g.world.activeSceneName() != "MainMenu"; }, 2.0));
    EXPECT_EQ(g.world.activeSceneName(), "Environment0") << stored;
  }
}

TEST(Loading, TheIntroAndExitButtonsGoWhereTheySay) {
  Game g;
  g.Load("Splash");
  g.Frames(1);
  ASSERT_TRUE(g.RunUntilScene("MainMenu", 8.0));
  g.Frames(1);
  g.Get<eng::ui::Button>("Canvas/MainPanel/Intro")->Click();
  g.Frames(1);
  EXPECT_EQ(g.world.activeSceneName(), "VideoScene");
  g.Frames(1);
  g.Get<eng::ui::Button>("Canvas/Skip")->Click();
  g.Frames(1);
  EXPECT_EQ(g.world.activeSceneName(), "MainMenu");

  g.Frames(1);
  // The quit request is a global flag: cleared here so an older one cannot count, and again at the
  // end so it does not leak into later tests.
  eng::Application::ClearQuit();
  g.Get<eng::ui::Button>("Canvas/MainPanel/Exit")->Click();
  EXPECT_FALSE(eng::Application::quitRequested()) << "EXIT asks first";
  g.Get<eng::ui::Button>("Canvas/ExitPanel/Box/Yes")->Click();
  EXPECT_TRUE(eng::Application::quitRequested());
  eng::Application::ClearQuit();
}

TEST(Loading, LoadsAtTheFirstEndOfFramePastOneSecondOfRealTimeWhileFrozen) {
  struct Case {
    const char* what;
    const char* from;
    std::function<eng::Routine(game::Loading&)> make;
    const char* target;
  };
  const Case cases[] = {
      {"by name", "MainMenu",
       [](game::Loading& l) { return l.LoadScene(std::string("VideoScene")); }, "VideoScene"},
      {"by index", "VideoScene", [](game::Loading& l) { return l.LoadScene(7); }, "MainMenu"},
  };
  for (const Case& c : cases) {
    Game g;
    g.dt = 0.25f;
    g.Load(c.from);
    g.Frames(1);
    auto* loading = g.world.CreateObject("Loader")->AddComponent<game::Loading>();
    eng::Time::setTimeScale(0);
    // The caller runs the sequence on a component of its own.
    auto* caller = g.world.CreateObject("Caller")->AddComponent<game::StartEvents>();
    caller->StartCoroutine(c.make(*loading), "LoadScene");
    g.Frames(3);  // 1.0 s counted: not more than one second yet
    EXPECT_EQ(g.world.activeSceneName(), c.from) << c.what;
    // This frame brings the count to 1.25 s. A limit that included exactly 1.0 would have switched
    // one frame earlier and failed the check above.
    g.Frames(1);
    EXPECT_EQ(g.world.activeSceneName(), c.target) << c.what;
  }
}

TEST(Loading, TipsComeFromTheListAndAnEmptyListLeavesTheText) {
  Game g;
  g.Load("MainMenu");
  auto* text = g.world.CreateObject("Tip")->AddComponent<eng::Text>();
  text->text = "unchanged";
  // The empty list goes first, while the text still holds its original value; the full list then
  // overwrites it.
  for (bool empty : {true, false}) {
    eng::GameObject* go = g.world.CreateObject("Loader");
    // Kept inactive during set-up, so the component starts with its text and list already in
    // place; otherwise it might pick a tip before the list is cleared.
    go->SetActive(false);
    auto* loading = go->AddComponent<game::Loading>();
    loading->TextforTips = eng::Ref<eng::Text>(text);
    if (empty) loading->AllTips.clear();
    go->SetActive(true);
    g.Frames(1);
    if (empty)
      EXPECT_EQ(text->text, "unchanged");
    else
      EXPECT_TRUE(IsTip(text->text)) << text->text;
  }
  // The loading screen tolerates an empty list too.
  eng::GameObject* screen = game::MainMenuController::instance->LoadingScreenObj.get();
  // The argument includes inactive children, which is needed because the screen is still switched
  // off here.
  auto* loader = screen->GetComponentInChildren<game::LoadingScene>(true);
  loader->AllTips.clear();
  loader->TextforTips->text = "kept";
  screen->SetActive(true);
  g.Frames(1);
  // Proves that the loader really ran; text left alone by a loader that did not start would mean
  // nothing.
  EXPECT_TRUE(loader->started());
  EXPECT_EQ(loader->TextforTips->text, "kept");
}

// The splash scene brings its own manager and configuration, so a second visit makes duplicates
// that must go and leave the first manager in use.
TEST(SoundManager, TheSplashLoadedAgainLeavesOneManagerPlayingMusic) {
  Game g;
  g.Load("Splash");
  g.Frames(1);
  ASSERT_TRUE(g.RunUntilScene("MainMenu", 8.0));
  g.Frames(1);
  eng::Ref<ZarvoSoundManager> first = ZarvoSoundManager::_instance;
  ASSERT_TRUE(first && first->_audioSourceMusic->isPlaying());

  g.Load("Splash");
  g.Frames(2);
  EXPECT_EQ(g.world.FindObjectsOfType<ZarvoSoundManager>().size(), 1u);
  EXPECT_EQ(g.world.FindObjectsOfType<game::GameConfiguration>().size(), 1u);
  // A count of one is not enough: the survivor must be the first manager, since a reference to it
  // is held across scenes.
  EXPECT_EQ(ZarvoSoundManager::_instance.get(), first.get());
  ASSERT_TRUE(g.RunUntilScene("MainMenu", 8.0));
  g.Frames(1);
  EXPECT_EQ(g.world.FindObjectsOfType<ZarvoSoundManager>().size(), 1u);
  EXPECT_TRUE(first->_audioSourceMusic->isPlaying());
}
