// The menu scene as a player gets it: the real scene file, headless, in-process.
#include "game/frontend/main_menu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>

#include "engine/core/time.hpp"
#include "engine/input/input_system.hpp"
#include "engine/platform/analytics.hpp"
#include "engine/platform/application.hpp"
#include "engine/ui/ui.hpp"
#include "engine/ui/ui_system.hpp"
#include "frontend_test_support.hpp"
#include "game/frontend/countdown_mm.hpp"
#include "game/frontend/daily_reward.hpp"
#include "game/frontend/loading.hpp"
#include "game/frontend/top_bar.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "tests/support/test_support.hpp"

using frontend_test::Game;
using game::GameConfiguration;
using game::MainMenuController;

namespace {

// Every object under `root`, hidden ones included.
void Collect(eng::GameObject* root, std::vector<eng::GameObject*>& out) {
  out.push_back(root);
  for (eng::Transform* c : root->transform().children()) Collect(c->gameObject(), out);
}

// A game opened on the menu with a calendar the test controls. The clock lambda reads `day` when
// it is called, so a test moves time by assigning `day`, with no need to install the clock again.
struct Menu : Game {
  MainMenuController* menu = nullptr;
  explicit Menu(int days = 1000) {
    game::DailyRewards::clock = [this] { return day; };
    day = days;
    Open();
  }
  // The clock is static and its lambda holds `this`, so it must be dropped before the fixture goes
  // away.
  ~Menu() { game::DailyRewards::clock = nullptr; }
  int64_t day = 0;
  // Loads the menu again over the same preference store, which is how a test makes a second visit.
  // `menu` is fetched anew here; other component pointers taken from the earlier scene have to be
  // looked up again by the test.
  void Open() {
    Load("MainMenu");
    Frames(2);
    menu = MainMenuController::instance.get();
    ASSERT_TRUE(menu);
  }
  // Compares full paths over the whole tree, so a panel is found while it or a parent is inactive.
  // A missing path is recorded as a failure and gives null.
  eng::GameObject* Object(const std::string& path) {
    std::vector<eng::GameObject*> all;
    for (eng::GameObject* r : world.roots()) Collect(r, all);
    for (eng::GameObject* go : all)
      if (eng::PathOf(go) == path) return go;
    ADD_FAILURE() << "no object " << path;
    return nullptr;
  }
  // True only if the object and its parents are active; a panel switched on inside a hidden
  // container counts as not shown.
  bool Shown(const std::string& path) {
    eng::GameObject* go = Object(path);
    return go && go->activeInHierarchy();
  }
  // Calls the button directly, without pointer input, so the click does not depend on layout or on
  // what lies in front. The assertion leaves this helper only, and the test goes on.
  void Click(const std::string& path) {
    auto* b = Object(path)->GetComponent<eng::ui::Button>();
    ASSERT_TRUE(b) << path;
    b->Click();
  }
  // The first-visit dialogs out of the way.
  void Dismiss() {
    // The order matters: the OK of the profile dialog can open the daily reward, so the reward is
    // checked after it.
    if (Shown("Canvas/PrivacyNotice")) Click("Canvas/PrivacyNotice/Box/Ok");
    if (Shown("Canvas/ProfilePanel")) Click("Canvas/ProfilePanel/Ok");
    if (Shown("Canvas/DailyRewardPanel")) Click("Canvas/DailyRewardPanel/Box/Close");
    Frames(1);
  }
};

// The panels that tests switch off together before showing one. A panel missing from this list
// would stay as it was and disturb the checks made on the one in front.
const std::vector<std::string> kPanels = {
    "Canvas/MainPanel",        "Canvas/ModePanel",
    "Canvas/LevelPanel",       "Canvas/WeaponScreen/WeaponPanel",
    "Canvas/ShopPanel",        "Canvas/SquadPanel",
    "Canvas/TalentsPanel",     "Canvas/ProfilePanel",
    "Settings/SettingsPanel",  "Canvas/ExitPanel",
    "Canvas/DailyRewardPanel", "Canvas/RewardPanel",
    "Canvas/PrivacyNotice",    "Canvas/CountdownPanel",
    "Canvas/VersusIntro",      "TopBar/ExitPanel"};

// Shows exactly one panel of the menu (with the containers above it) in front.
void ShowOnly(Menu& m, const std::string& path) {
  for (const std::string& p : kPanels)
    if (eng::GameObject* go = m.Object(p)) go->SetActive(false);
  eng::GameObject* go = m.Object(path);
  // Activating the panel alone is not enough when its container is off, as WeaponScreen may be for
  // WeaponPanel, so each parent up to the root is switched on too.
  for (eng::Transform* t = &go->transform(); t; t = t->parent()) t->gameObject()->SetActive(true);
  // The countdown runs on by itself; what is measured is its first look.
  m.world.GetSystem<eng::ui::UISystem>()->Layout();
}

}  // namespace

// Each name is sent straight to the controller and checked for its three possible effects: a
// panel, an analytics event and a quit request. The lowercase "exit" and the empty name show that
// matching is exact and that a miss has none of these effects.
TEST(MainMenu, ButtonNamesDispatchAndUnknownOnesDoNothing) {
  Menu m;
  m.Dismiss();
  struct Case {
    const char* name;
    const char* shows;  // a panel, or null
    const char* event;  // an analytics event, or null
    bool quits;
  };
  const Case cases[] = {
      {"Exit", "Canvas/ExitPanel", nullptr, false},
      {"Setting", "Settings/SettingsPanel", nullptr, false},
      {"UserProfile", "Canvas/ProfilePanel", nullptr, false},
      {"CPAD", nullptr, "CP_Ad_Clicked", false},
      {"RateUs", nullptr, nullptr, false},
      {"More", nullptr, nullptr, false},
      {"PrivacyPolicy", nullptr, nullptr, false},
      {"GameExit", nullptr, nullptr, true},
      {"exit", nullptr, nullptr, false},
      {"", nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    // Each case starts from the main panel alone, with no events and no quit request, so an effect
    // of the case before cannot pass for one of this case.
    for (const std::string& p : kPanels) m.Object(p)->SetActive(false);
    m.Object("Canvas/MainPanel")->SetActive(true);
    eng::Analytics::ClearMemory();
    eng::Application::ClearQuit();
    m.menu->OnButtonClicked(c.name);
    for (const std::string& p : kPanels) {
      if (p == "Canvas/MainPanel") continue;
      // The null check comes first because comparing a string with a null pointer is undefined;
      // with no expected panel, every other panel must stay hidden.
      EXPECT_EQ(m.Shown(p), c.shows && p == c.shows) << c.name << p;
    }
    EXPECT_EQ(eng::Analytics::events(),
              c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(eng::Application::quitRequested(), c.quits) << c.name;
  }
  // The quit request outlives the fixture, so it is cleared for the tests that follow.
  eng::Application::ClearQuit();
}

TEST(MainMenu, OpensOnTheLevelListWhenAMatchLeftTowardsIt) {
  for (int dummy : {0, 1}) {
    // Set before the fixture is built, because building it loads the menu and the choice of
    // opening panel has to be in place by then.
    game::GameStat::DummyVar = dummy;
    Menu m;
    m.Dismiss();
    EXPECT_EQ(m.Shown("Canvas/LevelPanel"), dummy == 1);
    EXPECT_EQ(m.menu->FrontPanelName(), dummy == 1 ? "LevelPanel" : "MainPanel");
    EXPECT_FALSE(m.Shown("Canvas/WeaponScreen/WeaponPanel"));
  }
  // The variable is static and the loop leaves it at 1, which would open later menus on the level
  // list.
  game::GameStat::DummyVar = 0;
}

TEST(MainMenu, ThePrivacyNoticeShowsOnTheFirstVisitOnly) {
  Menu m;
  EXPECT_TRUE(m.Shown("Canvas/PrivacyNotice"));
  EXPECT_EQ(GameConfiguration::GetIntegerKeyValue("OnlyOnce", 0), 1);
  // The store belongs to the fixture and survives the reload, so the OnlyOnce flag written by the
  // first visit is still there.
  m.Open();
  EXPECT_FALSE(m.Shown("Canvas/PrivacyNotice"));
  m.Open();
  EXPECT_FALSE(m.Shown("Canvas/PrivacyNotice"));
}

TEST(MainMenu, FlagButtonsMarkTheStoredFlagOrLayer58AndAClickMovesTheMark) {
  struct Case {
    const char* stored;  // null: nothing stored
    const char* marked;
  };
  for (Case c : {Case{nullptr, "Layer 58"}, Case{"Layer 23", "Layer 23"}}) {
    Menu m;
    // Stored after the scene has loaded, so a mark worked out at load time would be out of date;
    // the profile panel has to show the value current when it is opened below.
    if (c.stored) GameConfiguration::SetStringKeyValue("FlagSpriteName", c.stored);
    m.Dismiss();
    m.menu->OnButtonClicked("UserProfile");
    m.Frames(1);
    std::string flags = "Canvas/ProfilePanel/Flags/Flag ";
    for (const char* f : {"Layer 58", "Layer 23", "Layer 86"})
      EXPECT_EQ(m.Shown(flags + f + "/Selected"), std::string(f) == c.marked) << f;
    auto* country = m.Object("Canvas/ProfilePanel/Country")->GetComponent<eng::Image>();
    EXPECT_EQ(country->spriteName(), c.marked);

    // Layer 86 is the initial mark in neither case, so this click has to move the mark, the stored
    // name and the country picture together.
    m.Click(flags + "Layer 86");
    EXPECT_EQ(GameConfiguration::GetStringKeyValue("FlagSpriteName"), "Layer 86");
    EXPECT_TRUE(m.Shown(flags + "Layer 86/Selected"));
    EXPECT_FALSE(m.Shown(flags + c.marked + "/Selected"));
    EXPECT_EQ(country->spriteName(), "Layer 86");
  }
}

TEST(MainMenu, PlayFlashesTheLoadingScreenWithoutStartingALoad) {
  Menu m;
  m.Dismiss();
  eng::Analytics::ClearMemory();
  m.Click("Canvas/MainPanel/Play");
  m.Frames(1);
  EXPECT_TRUE(m.Shown("Canvas/ModePanel"));
  EXPECT_FALSE(m.Shown("Canvas/MainPanel"));
  EXPECT_FALSE(m.Shown("Canvas/LoadingScreen"));
  // The lookup also finds inactive objects, so the loader can be asked whether it started although
  // its screen is hidden.
  auto* loader = m.Object("Canvas/LoadingScreen/Loader")->GetComponent<game::LoadingScene>();
  EXPECT_FALSE(loader->started());
  EXPECT_EQ(eng::Analytics::events(), std::vector<std::string>{"MainMenu_PlayBtnClicked"});

  m.menu->ModeSelection(1);
  EXPECT_EQ(GameConfiguration::GetIntegerKeyValue("SelectMode", -1), 1);
  EXPECT_FALSE(m.Shown("Canvas/WeaponScreen/WeaponPanel/Mode0"));
  // The condition never holds, so this simply lets 5 s pass in 1/60 s frames. That gives a load
  // begun by mistake time to change the scene, and the level panel time to come up.
  m.RunUntil([] { return false; }, 5.0);
  EXPECT_EQ(m.world.activeSceneName(), "MainMenu");
  EXPECT_FALSE(loader->started()) << "a flash never loads";
  EXPECT_TRUE(m.Shown("Canvas/LevelPanel"));

  // The weapon screen shows with the container creation hid, with the chosen mode's badge.
  m.menu->ShowItemSelectionPanel(true);
  EXPECT_TRUE(m.Shown("Canvas/WeaponScreen/WeaponPanel"));
  EXPECT_TRUE(m.Shown("Canvas/WeaponScreen/WeaponPanel/Mode1"));
  EXPECT_FALSE(m.Shown("Canvas/WeaponScreen/WeaponPanel/Mode0"));
}

TEST(MainMenu, TheTrainingRouteLoadsTheTrainingSceneAndTheOthersTheEnvironment) {
  for (bool training : {false, true}) {
    Menu m;
    m.Dismiss();
    // The route is chosen before the weapon and shop screens, so the choice has to last through
    // both clicks until the load picks its scene.
    m.menu->ChooseTraining(training);
    m.menu->ShowItemSelectionPanel(true);
    m.Click("Canvas/WeaponScreen/WeaponPanel/Select");
    m.Click("Canvas/ShopPanel/Next");
    // Waits for any scene other than the menu, not for the expected one, so a wrong destination is
    // named by the next check instead of ending in a timeout.
    ASSERT_TRUE(m.RunUntil([&] { return m.world.activeSceneName() != "MainMenu"; }, 6.0));
    EXPECT_EQ(m.world.activeSceneName(), training ? "Training" : "Environment0");
  }
}

// Both rating panels draw their stars from the star pictures: a gold rim over a dark star
// while empty, the gold star over it once picked, up to the star pressed.
TEST(RatingStars, BothPanelsFillStarPicturesUpToThePick) {
  struct Case {
    const char* open;   // the main panel's button
    const char* stars;  // the stars' parent
  };
  for (const Case c : {Case{"Canvas/MainPanel/Settings", "Settings/SettingsPanel/RateUs"},
                       Case{"Canvas/MainPanel/Rate", "Canvas/RatePanel/Box"}}) {
    SCOPED_TRACE(c.stars);
    Menu m;
    m.Dismiss();
    m.Click(c.open);
    m.Frames(1);
    std::string star = c.stars;
    star += "/Star";
    // Counting starts at 0, so this presses the third star: stars 0, 1 and 2 must show their fill,
    // and 3 and 4 must not.
    m.Click(eng::test::Numbered(star, 2));
    m.Frames(1);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      const std::string path = eng::test::Numbered(star, size_t(i));
      ASSERT_TRUE(m.Shown(path));
      auto* face = m.Object(path)->GetComponent<eng::ui::Image>();
      auto* rim = m.Object(path + "/Rim")->GetComponent<eng::ui::Image>();
      auto* fill = m.Object(path + "/Fill")->GetComponent<eng::ui::Image>();
      EXPECT_EQ(face->sprite, "ui/pictures/star_filled");
      EXPECT_EQ(rim->sprite, "ui/pictures/star_empty");
      EXPECT_EQ(fill->sprite, "ui/pictures/star_filled");
      EXPECT_TRUE(m.Shown(path + "/Rim"));
      EXPECT_EQ(m.Shown(path + "/Fill"), i <= 2);
      // An empty star uses the filled picture for its face, tinted dark: the three colour channels
      // must add up to less than 0.3, for example 0.09 each.
      if (i > 2) {
        EXPECT_LT(face->color.r + face->color.g + face->color.b, 0.3f) << "a dark face";
      }
    }
  }
  // The sprite checks above compare names only, so a missing picture would pass them; here the
  // files behind the names are looked up.
  for (const char* picture : {"star_empty.png", "star_filled.png"}) {
    std::string file = STRIKELINE_SOURCE_DIR_PATH;
    file += "/content/ui/pictures/";
    file += picture;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
  }
}

TEST(DailyReward, TheGrantOnlyAddsToTheThreeCounters) {
  struct Case {
    const char* unit;
    int amount;
    const char* key;  // what should change
    int before, after;
  };
  // The rows cover plain additions, a sum that stops at INT_MAX instead of wrapping (INT_MAX - 1
  // plus 5), zero and negative amounts, keys outside the three counters, and a wrong letter case.
  // Rejected rows keep `before` equal to `after`.
  const Case cases[] = {
      {"Cash", 100, "Cash", 250, 350},
      {"TotalGernades", 2, "TotalGernades", 1, 3},
      {"TotalMedicKits", 1, "TotalMedicKits", 0, 1},
      {"Cash", 5, "Cash", INT_MAX - 1, INT_MAX},
      {"Cash", 0, "Cash", 250, 250},
      {"Cash", -40, "Cash", 250, 250},
      {"SelectMode", 1, "SelectMode", 0, 0},
      {"0Level_Num", 19, "0Level_Num", 1, 1},
      {"cash", 100, "Cash", 250, 250},
  };
  for (const Case& c : cases) {
    Game g;
    GameConfiguration::SetIntegerKeyValue(c.key, c.before);
    // Counted after the starting value is stored, so a valid grant adds no key either, and a
    // rejected unit such as "cash" cannot slip in a key of its own.
    size_t keys = eng::Prefs::current()->List().size();
    // The return value must say whether the counter moved: true for 250 to 350, false for 250 to
    // 250.
    EXPECT_EQ(game::GrantDailyReward(c.unit, c.amount), c.before != c.after) << c.unit;
    EXPECT_EQ(GameConfiguration::GetIntegerKeyValue(c.key, -1), c.after) << c.unit << c.amount;
    EXPECT_EQ(eng::Prefs::current()->List().size(), keys) << "no new key for " << c.unit;
  }
}

TEST(DailyReward, OneClaimADayAlongTheCalendarAndAMissedDayStartsAgain) {
  Menu m(20000);
  // The first run's profile dialog puts it off until its OK.
  EXPECT_FALSE(m.Shown("Canvas/DailyRewardPanel"));
  m.Click("Canvas/ProfilePanel/Ok");
  EXPECT_TRUE(m.Shown("Canvas/DailyRewardPanel")) << "opens by itself when due";
  auto* rewards = m.Object("Menu")->GetComponent<game::DailyRewards>();
  ASSERT_EQ(rewards->amounts.size(), 7u);
  ASSERT_EQ(rewards->units[0], "Cash");
  ASSERT_EQ(rewards->units[1], "Cash");
  // The amounts come from the scene, so the sums below still hold when the rewards are retuned, as
  // long as the first two days pay cash.
  const int day1 = rewards->amounts[0], day2 = rewards->amounts[1];
  auto cash = [] { return GameConfiguration::getTotalCash(); };
  m.Click("Canvas/DailyRewardPanel/Box/Claim");
  EXPECT_EQ(cash(), day1);
  EXPECT_FALSE(
      m.Object("Canvas/DailyRewardPanel/Box/Claim")->GetComponent<eng::Button>()->interactable);
  // Calls the component directly, since the button is already disabled; the claim itself must
  // refuse a second payment on the same day.
  rewards->Claim();
  EXPECT_EQ(cash(), day1) << "once a day";
  m.Open();
  EXPECT_FALSE(m.Shown("Canvas/DailyRewardPanel")) << "nothing due: stays shut";

  // The day after the last claim continues the calendar, so the second entry is marked and paid.
  m.day = 20001;
  m.Open();
  EXPECT_TRUE(m.Shown("Canvas/DailyRewardPanel"));
  EXPECT_TRUE(m.Shown("Canvas/DailyRewardPanel/Box/Day2/Today"));
  rewards = m.Object("Menu")->GetComponent<game::DailyRewards>();
  rewards->Claim();
  EXPECT_EQ(cash(), day1 + day2);

  m.day = 20003;  // a day missed
  // The last claim was on day 20001, so by 20003 the chain is broken and the index returns to 0,
  // the first reward. The scene is not reloaded, which shows that the date is read at the time of
  // the call.
  EXPECT_EQ(game::DailyRewards::DayToClaim(), 0);
  rewards->Claim();
  EXPECT_EQ(cash(), day1 + day2 + day1);
  EXPECT_EQ(m.Object("TopBar/Coins/Amount")->GetComponent<eng::Text>()->text,
            std::to_string(cash()));
}

TEST(CountDown, FourSecondsOfGameTimeThenTheWaitingScreenAtTimeScaleOne) {
  Game g;
  g.Load("MainMenu");
  eng::GameObject* screen = g.world.CreateObject("Lineup");
  screen->SetActive(false);
  eng::GameObject* go = g.world.CreateObject("Count");
  // Kept inactive while its fields are filled in, because activating it starts the count, and the
  // first picture and camera are checked straight after that.
  go->SetActive(false);
  auto* image = g.world.CreateObject("Picture", &go->transform())->AddComponent<eng::Image>();
  auto* count = go->AddComponent<game::CountDownMM>();
  count->counter = eng::Ref<eng::Image>(image);
  count->countingSprites = {"a", "b", "c", "d"};
  count->waitingScreen = eng::Ref<eng::GameObject>(screen);
  std::vector<eng::GameObject*> cams;
  for (int i = 0; i < 3; ++i) {
    cams.push_back(g.world.CreateObject("Cam"));
    cams.back()->SetActive(false);
    count->Cams.emplace_back(cams.back());
  }
  // At half speed the 4 s of game time take 4 / 0.5 = 8 s of real time, which tells a count in
  // game time from one in real time.
  eng::Time::setTimeScale(0.5f);
  go->SetActive(true);
  EXPECT_EQ(image->sprite, "a");
  EXPECT_TRUE(cams[0]->activeSelf());
  g.RunUntil([&] { return !go->activeSelf(); }, 20);
  // 4 s of game time at half speed.
  EXPECT_NEAR(g.world.time().realtimeSinceStartup, 8.0, 0.1);
  EXPECT_EQ(image->sprite, "d");
  EXPECT_FLOAT_EQ(g.world.time().timeScale, 1.0f);
  EXPECT_TRUE(screen->activeSelf()) << "the sequence runs on after hiding its own object";
  EXPECT_FALSE(cams[0]->activeSelf() || cams[1]->activeSelf());
  EXPECT_TRUE(cams[2]->activeSelf()) << "outside a match the last camera stays";
}

TEST(TopBar, OneBarSurvivesAndEachNewMenuGivesItsInterface) {
  Menu m;
  m.Dismiss();
  eng::Ref<game::TopBarGameplay> bar = game::TopBarGameplay::_instance;
  ASSERT_TRUE(bar);
  // The second menu must neither add another bar nor replace the first, yet the surviving bar has
  // to point at the interface of the new scene.
  m.Open();
  m.Frames(1);
  EXPECT_EQ(m.world.FindObjectsOfType<game::TopBarGameplay>().size(), 1u);
  EXPECT_EQ(game::TopBarGameplay::_instance.get(), bar.get());
  ASSERT_TRUE(bar->_UIRoot) << "the new menu's interface";
  // The bar hides the whole menu canvas while its own exit question is up, and answering no brings
  // the canvas back.
  bar->ExitBtnClick();
  EXPECT_FALSE(m.Shown("Canvas"));
  EXPECT_TRUE(m.Shown("TopBar/ExitPanel"));
  bar->OnExitNO();
  EXPECT_TRUE(m.Shown("Canvas/MainPanel"));
  // A match keeps it, with its coins.
  GameConfiguration::setTotalCash(75);
  m.Load("Environment0");
  m.Frames(2);
  EXPECT_TRUE(bar && bar->isActiveAndEnabled());
  bar->RefreshTotalCoinsTxt();
  EXPECT_EQ(bar->_TextCoinsTOtal->text, "75");
}

TEST(MenuLayout, EveryControlAndTextIsThumbSizedAt1280x720) {
  Menu m;
  // Set before the loop because ShowOnly runs the layout, and the rectangles measured below depend
  // on the screen size.
  m.world.GetSystem<eng::input::InputSystem>()->SetScreenSize(1280, 720);
  // Panels excused from the overlap check with the exit button. The substring match covers both
  // the menu's and the top bar's ExitPanel.
  auto modal = [](const std::string& p) {
    return p.find("ExitPanel") != std::string::npos || p == "Canvas/DailyRewardPanel" ||
           p == "Canvas/RewardPanel" || p == "Canvas/PrivacyNotice";
  };
  for (const std::string& panel : kPanels) {
    ShowOnly(m, panel);
    eng::GameObject* exit = m.world.Find("TopBar/ExitButton");
    std::vector<eng::GameObject*> all;
    Collect(m.Object(panel), all);
    int controls = 0;
    for (eng::GameObject* go : all) {
      // The collection includes hidden children, which are left out here, so only what is on
      // screen gets measured.
      if (!go->activeInHierarchy()) continue;
      const std::string path = eng::PathOf(go);
      if (auto* s = go->GetComponent<eng::Selectable>()) {
        eng::Rect r = go->GetComponent<eng::RectTransform>()->screenRect();
        EXPECT_GE(std::min(r.width, r.height), 96.0f - 0.01f) << path;
        // The top bar's exit button floats over every screen: nothing may sit under it.
        if (exit && exit->activeInHierarchy() && !modal(panel)) {
          eng::Rect x = exit->GetComponent<eng::RectTransform>()->screenRect();
          // Two rectangles are apart when one ends at or before the start of the other on either
          // axis. With x = 0 and width 96, a neighbour at x = 96 only touches and passes.
          bool apart = r.x >= x.x + x.width || x.x >= r.x + r.width || r.y >= x.y + x.height ||
                       x.y >= r.y + r.height;
          EXPECT_TRUE(apart) << path << " lies under the top bar's exit button";
        }
        ++controls;
        (void)s;
      }
      auto* t = go->GetComponent<eng::Text>();
      if (!t || t->text.empty()) continue;
      // The font size is in layout units, so it is scaled to pixels first: size 36 at 2/3 pixel
      // per unit is exactly the 24 allowed.
      EXPECT_GE(t->fontSize * go->GetComponent<eng::RectTransform>()->pixelsPerUnit().y,
                24.0f - 0.01f)
          << path;
    }
    if (panel == "Canvas/CountdownPanel" || panel == "Canvas/VersusIntro")
      continue;  // they end by themselves
    EXPECT_GT(controls, 0) << panel << " has no way out";
  }
}

TEST(MenuFocus, TabReachesEveryButtonOfThePanelInFrontAndEscGoesBack) {
  Menu m;
  auto* ui = m.world.GetSystem<eng::ui::UISystem>();
  auto* in = m.world.GetSystem<eng::input::InputSystem>();
  // Holds the key for one frame and releases it for one, so that the same key sent again counts as
  // a new press.
  auto key = [&](const char* k) {
    in->QueueKey(k, true);
    m.Frames(1);
    in->QueueKey(k, false);
    m.Frames(1);
  };
  for (const std::string& panel : kPanels) {
    if (panel == "Canvas/CountdownPanel" || panel == "Canvas/VersusIntro") continue;
    ShowOnly(m, panel);
    std::set<eng::Selectable*> want;
    std::vector<eng::GameObject*> all;
    Collect(m.Object(panel), all);
    for (eng::GameObject* go : all)
      if (auto* b = go->GetComponent<eng::Button>();
          b && b->interactable && go->activeInHierarchy())
        want.insert(b);
    std::set<eng::Selectable*> seen;
    ui->SetFocusedControl(nullptr);
    // The four extra presses leave room for stops that are not in `want`, which holds buttons
    // only: five buttons get nine presses.
    for (size_t i = 0; i < want.size() + 4; ++i) {
      key("Tab");
      if (ui->focusedControl()) seen.insert(ui->focusedControl());
    }
    for (eng::Selectable* b : want) {
      EXPECT_TRUE(seen.count(b)) << panel << ": Tab never reaches " << eng::PathOf(b->gameObject());
    }
  }
  // A dialog keeps the panel behind it out of reach.
  ShowOnly(m, "Canvas/ExitPanel");
  // Switched on again behind the dialog, so that its buttons would be there to reach if Tab were
  // not confined to the panel in front.
  m.Object("Canvas/MainPanel")->SetActive(true);
  ui->SetFocusedControl(nullptr);
  for (int i = 0; i < 6; ++i) {
    key("Tab");
    ASSERT_TRUE(ui->focusedControl());
    // A backward search from position 0 can match at the very start only, so this asks that the
    // path does not begin with the main panel's.
    EXPECT_EQ(eng::PathOf(ui->focusedControl()->gameObject()).rfind("Canvas/MainPanel", 0),
              std::string::npos);
  }
  // Esc presses the panel's BACK; arrows move along a row.
  ShowOnly(m, "Settings/SettingsPanel");
  m.Object("Canvas/MainPanel")->SetActive(true);
  key("Escape");
  EXPECT_FALSE(m.Shown("Settings/SettingsPanel"));
  ShowOnly(m, "Canvas/MainPanel");
  // Focus is set by hand so the arrows have a known start; the path from Squad to Talents to
  // Settings follows where the scene places these buttons.
  ui->SetFocusedControl(m.Object("Canvas/MainPanel/Squad")->GetComponent<eng::Button>());
  key("Right");
  EXPECT_EQ(eng::PathOf(ui->focusedControl()->gameObject()), "Canvas/MainPanel/Talents");
  key("Down");
  EXPECT_EQ(eng::PathOf(ui->focusedControl()->gameObject()), "Canvas/MainPanel/Settings");
  eng::Analytics::ClearMemory();
  ui->SetFocusedControl(m.Object("Canvas/MainPanel/Play")->GetComponent<eng::Button>());
  key("Return");
  EXPECT_TRUE(m.Shown("Canvas/ModePanel"));
}

TEST(CountDown, AtAMatchStartItHandsOverToTheMatchUiAndItsLastCamera) {
  Game g;
  game::GameConfiguration::SetIntegerKeyValue("SelectMode", 1);
  g.Load("Environment0");
  g.Frames(2);
  game::GameStat* stat = game::GameStat::instance.get();
  ASSERT_TRUE(stat && !stat->gameplayUI.empty());
  if (!stat->startingCam)
    stat->startingCam = eng::Ref<eng::GameObject>(g.world.CreateObject("Start"));
  // Hidden first, so that finding these objects active after the count proves that the count
  // showed them.
  for (auto& ui : stat->gameplayUI)
    if (ui) ui->SetActive(false);
  stat->startingCam->SetActive(true);
  eng::Time::setTimeScale(1);  // past the frozen start, which the level set-up decides
  eng::GameObject* go = g.world.CreateObject("Count");
  go->SetActive(false);
  auto* count = go->AddComponent<game::CountDownMM>();
  // The one setting that marks this as a match start. No counter picture, sprites or waiting
  // screen are assigned, so the sequence has to finish without them.
  count->isGameplay = true;
  std::vector<eng::GameObject*> cams;
  for (int i = 0; i < 3; ++i) {
    cams.push_back(g.world.CreateObject("Cam"));
    cams.back()->SetActive(false);
    count->Cams.emplace_back(cams.back());
  }
  go->SetActive(true);
  g.Frames(1);
  EXPECT_TRUE(stat->startingCam->activeSelf()) << "the intro cameras run first";
  ASSERT_TRUE(g.RunUntil([&] { return !go->activeSelf(); }, 5));
  for (auto& ui : stat->gameplayUI) EXPECT_TRUE(!ui || ui->activeSelf());
  EXPECT_FALSE(stat->startingCam->activeSelf());
  // Unlike the menu case, where the last camera stays on, a match start switches off all three
  // intro cameras.
  EXPECT_FALSE(cams[0]->activeSelf() || cams[1]->activeSelf() || cams[2]->activeSelf());
  EXPECT_FLOAT_EQ(g.world.time().timeScale, 1.0f);
}
