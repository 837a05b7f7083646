// The mode panel, the mission screen and the training list as their prefabs build them,
// driven through their own buttons.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/platform/analytics.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_library.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/frontend/level_manager.hpp"
#include "game/frontend/level_selection.hpp"
#include "game/frontend/mode_selection.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Stored() passes this as the default of Prefs::GetInt, so a key that was never written reads back
// as -99. No case stores or expects -99 as a real value, which lets an expected kAbsent assert
// that the screen left the key alone.
constexpr int kAbsent = -99;

struct Menu : frontend_test::Game {
  eng::GameObject* canvas = nullptr;

  Menu() {
    eng::Analytics::ClearMemory();
    game::LevelManager::trainingChosen = false;
    canvas = world.CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
  }
  // Puts the prefab under the canvas and runs one frame, so its components have started before the
  // test looks at them. An unknown prefab records a failure and returns null without ending the
  // test, so a caller that goes on to use the result asserts on it first.
  eng::GameObject* Show(const std::string& prefab) {
    eng::GameObject* t = library().Prefab(prefab);
    EXPECT_NE(t, nullptr) << prefab;
    eng::GameObject* go = t ? world.Instantiate(t, &canvas->transform()) : nullptr;
    Frames(1);
    return go;
  }
  // A stand-in for one of the menu's panels, hidden inside a hidden container.
  eng::GameObject* HiddenPanel(const std::string& name) {
    // With both levels inactive, activeInHierarchy() on the returned panel turns true only if the
    // code under test activates the container as well. A route that set just the panel's own flag
    // would still fail that check.
    auto* box = world.CreateObject(name + " Box", &canvas->transform());
    auto* p = world.CreateObject(name, &box->transform());
    box->SetActive(false);
    p->SetActive(false);
    return p;
  }
  // Paths start at the canvas's children, so the first part is the name of the prefab's root
  // object ("LevelPanel"), not the prefab's own name ("MenuLevelPanel").
  eng::GameObject* At(const std::string& path) {
    eng::Transform* t = canvas->transform().Find(path);  // hidden objects too
    eng::GameObject* go = t ? t->gameObject() : nullptr;
    EXPECT_NE(go, nullptr) << path;
    return go;
  }
  // Calls the button directly instead of sending pointer input, which is why interactable is
  // asserted by hand first. A failed ASSERT leaves only this helper, so the calling test carries
  // on. The frame at the end lets the effects of the click settle before the next check.
  void Click(const std::string& path) {
    eng::GameObject* go = At(path);
    auto* b = go ? go->GetComponent<eng::Button>() : nullptr;
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->interactable) << path;
    b->Click();
    Frames(1);
  }
  // Compares whole event names against everything logged since the constructor cleared the log,
  // including what Show() caused. It proves that an event happened, not when or how often.
  bool Logged(const std::string& event) {
    for (auto& e : eng::Analytics::events())
      if (e == event) return true;
    return false;
  }
};

int Stored(const std::string& key) {
  return eng::Prefs::GetInt(key, kAbsent);
}

// One row of the mission screen table: `stored` is written to the prefs, the screen is shown,
// `choose` is clicked unless it is -1, and the rest is compared. A stored "SelectMode" of 1 makes
// it a team row, where `choose` means a map card; without it the row is about missions and
// `choose` is an environment tab.
struct LevelCase {
  const char* name;
  std::map<std::string, int> stored;  // before the screen shows
  int choose;                         // environment tab or map card clicked; -1 none
  // -1 means that all twenty entries are locked.
  int lastOpen;                       // entries 0..lastOpen open, the rest locked
  // Index of the one lit entry in LevelGlows. It does not depend on lastOpen: the shut environment
  // with 2 completed levels locks everything and still glows at 2.
  int glow;
  std::map<std::string, int> expect;  // kAbsent: not stored
  bool playable;                      // NEXT / FIND MATCH usable
  // Has to turn up somewhere in the log after the screen is shown and the choice, if there is one,
  // is clicked.
  const char* event;
};

// The digit in front of a key is the environment, so "2Level_Num" is the level kept for
// environment 2. A completion of n opens entries 0 to n, held within 0 to 19: 1 opens two entries,
// 25 ends at 19 and -4 at 0. Showing the missions stores the last open level, so "0Level_Num" goes
// from 4 to 9 when 9 are completed. Clicking another environment's tab stores no level for it,
// hence the kAbsent rows, while a team map stores its own index, as in "3Level_Num" = 3.
const LevelCase kLevelCases[] = {
    {"fresh install",
     {{"0Complete_Level", 1}},
     -1,
     1,
     1,
     {{"0Level_Num", 1}, {"SelectedEnvironment", 0}},
     true,
     "Selected_Environment_0_Selected_Level_1"},
    {"missions: open environment, nothing played there",
     {{"0Complete_Level", 9}, {"0Level_Num", 4}},
     2,
     0,
     0,
     {{"2Level_Num", kAbsent}, {"0Level_Num", 9}, {"SelectedEnvironment", 2}},
     true,
     "Mode_Selected_2"},
    {"missions: environment still shut",
     {{"0Complete_Level", 1}, {"1Complete_Level", 2}},
     1,
     -1,
     2,
     {{"1Level_Num", kAbsent}, {"SelectedEnvironment", 1}},
     false,
     "Mode_Selected_1"},
    {"missions: completion beyond the list",
     {{"0Complete_Level", 30}},
     0,
     19,
     19,
     {{"0Level_Num", 19}},
     true,
     "Mode_Selected_0"},
    {"team: map opened the first time",
     {{"SelectMode", 1}, {"0Complete_Level", 12}},
     3,
     0,
     0,
     {{"UnlockedEnvironment3", 1},
      {"OnceEnvironment3", 1},
      {"3Complete_Level", 1},
      {"3Level_Num", 3},
      {"SelectedEnvironment", 3}},
     true,
     "Selected_Environment_3_Selected_Level_1"},
    {"team: map opened before keeps its completion",
     {{"SelectMode", 1},
      {"0Complete_Level", 12},
      {"UnlockedEnvironment3", 1},
      {"3Complete_Level", 5}},
     3,
     0,
     0,
     {{"3Complete_Level", 5}, {"3Level_Num", 3}},
     true,
     "Mode_Selected_3"},
    {"team: map still shut",
     {{"SelectMode", 1}, {"0Complete_Level", 1}},
     2,
     -1,
     0,
     {{"UnlockedEnvironment2", kAbsent}, {"2Complete_Level", kAbsent}, {"2Level_Num", 2}},
     false,
     "Mode_Selected_2"},
    {"team: first map is always open",
     {{"SelectMode", 1}, {"0Complete_Level", 6}},
     0,
     0,
     0,
     {{"0Level_Num", 0}, {"UnlockedEnvironment0", kAbsent}},
     true,
     "Mode_Selected_0"},
    {"stored environment out of range plays the first",
     {{"SelectedEnvironment", 9}, {"0Complete_Level", 2}},
     -1,
     2,
     2,
     {{"SelectedEnvironment", 0}, {"0Level_Num", 2}},
     true,
     "Selected_Environment_0_Selected_Level_2"},
    {"completion above the last level is clamped",
     {{"0Complete_Level", 25}},
     -1,
     19,
     19,
     {{"0Level_Num", 19}},
     true,
     "Selected_Environment_0_Selected_Level_19"},
    {"completion below zero is clamped",
     {{"0Complete_Level", -4}},
     -1,
     0,
     0,
     {{"0Level_Num", 0}},
     true,
     "Selected_Environment_0_Selected_Level_0"},
};

}  // namespace

TEST(MissionScreen, EdgeCases) {
  for (const LevelCase& c : kLevelCases) {
    SCOPED_TRACE(c.name);
    Menu m;
    // Written before Show(), because the screen takes its state from the prefs as it comes up.
    for (auto& [k, v] : c.stored) eng::Prefs::SetInt(k, v);
    eng::GameObject* root = m.Show("MenuLevelPanel");
    ASSERT_NE(root, nullptr);
    auto* screen = root->GetComponent<game::NewLevelSelection>();
    // The count() test comes first because at() throws on a missing key. No stored "SelectMode"
    // means missions.
    bool team = c.stored.count("SelectMode") && c.stored.at("SelectMode") == 1;
    EXPECT_EQ(m.At("LevelPanel/Missions")->activeSelf(), !team);
    EXPECT_EQ(m.At("LevelPanel/Team")->activeSelf(), team);
    if (c.choose >= 0)
      m.Click(team ? "LevelPanel/Team/Map " + std::to_string(c.choose)
                   : "LevelPanel/Missions/Tabs/Env " + std::to_string(c.choose));

    // Asserted rather than expected, since the loop below indexes twenty entries and would run
    // past the end of a shorter list.
    ASSERT_EQ(screen->Levels.size(), 20u);
    for (int i = 0; i < 20; ++i) {
      const auto& e = screen->Levels[i];
      bool open = i <= c.lastOpen;
      SCOPED_TRACE(i);
      EXPECT_EQ(e.levelButton->GetComponent<eng::Button>()->interactable, open);
      // The tile picture sits on the button's first child, so putting another child before it in
      // the prefab breaks this lookup.
      EXPECT_EQ(
          e.levelButton->transform().GetChild(0)->gameObject()->GetComponent<eng::Image>()->sprite,
          open ? "ui/menu/tile_open" : "ui/menu/tile_locked");
      // Labels count from 1 and indexes from 0: entry 4 reads "LEVEL 5".
      EXPECT_EQ(e.levelNumber->text, open ? "LEVEL " + std::to_string(i + 1) : "LOCKED");
      EXPECT_EQ(e.levelHeading->text, open ? "Play This Mission" : "Open This Mission");
      EXPECT_EQ(e.lockIcon->activeSelf(), !open);
      EXPECT_EQ(e.unlockIcon->activeSelf(), open);
      // Checked for each entry, so a second glow left on fails as surely as a missing one.
      EXPECT_EQ(screen->LevelGlows[i]->activeSelf(), i == c.glow);
    }
    for (auto& [k, v] : c.expect) EXPECT_EQ(Stored(k), v) << k;
    // NEXT and FIND MATCH are both compared in both modes; At() also finds the one on the hidden
    // page.
    EXPECT_EQ(m.At("LevelPanel/Missions/Next")->GetComponent<eng::Button>()->interactable,
              c.playable);
    EXPECT_EQ(m.At("LevelPanel/Team/FindMatch")->GetComponent<eng::Button>()->interactable,
              c.playable);
    if (team) {
      int map = c.choose >= 0 ? c.choose : 0;
      for (int k = 0; k < 5; ++k)
        EXPECT_EQ(m.At("LevelPanel/Team/Map " + std::to_string(k) + "/Glow")->activeSelf(),
                  k == map);
      // The chosen card keeps its lock exactly when the match can't be started, as with map 2
      // after one completed level.
      EXPECT_EQ(m.At("LevelPanel/Team/Map " + std::to_string(map) + "/Lock")->activeSelf(),
                !c.playable);
    }
    EXPECT_TRUE(m.Logged(c.event)) << c.event;
  }
}

// Follows a choice made away from environment 0. Nine completed levels there make environment 1
// usable, and with no completion of its own only its first tile is open, so "Level 1" is the tile
// that can be clicked.
TEST(MissionScreen, ChoosingALevelStoresItForTheEnvironment) {
  Menu m;
  eng::Prefs::SetInt("0Complete_Level", 9);
  m.Show("MenuLevelPanel");
  m.Click("LevelPanel/Missions/Tabs/Env 1");  // open at 9 played levels, nothing played there
  m.Click("LevelPanel/Missions/Tiles/Level 1");
  // The tile named "Level 1" is index 0. The tab click alone leaves this key absent, so reading 0
  // and not kAbsent shows that the tile click wrote it.
  EXPECT_EQ(Stored("1Level_Num"), 0);
  EXPECT_EQ(Stored("SelectedEnvironment"), 1);
  EXPECT_TRUE(m.Logged("Selected_Environment_1_Selected_Level_0"));
  // RANDOM picks one of the first three environments.
  for (int i = 0; i < 30; ++i) {
    // Thirty draws make a pick outside 0 to 2 likely to show up. The loop checks the range only,
    // not that each environment comes up.
    m.Click("LevelPanel/Missions/Tabs/Random");
    int env = Stored("SelectedEnvironment");
    EXPECT_TRUE(env >= 0 && env <= 2) << env;
  }
}

TEST(MissionScreen, RoutesOnToTheirPanels) {
  Menu m;
  auto* weapons = m.HiddenPanel("Weapons");
  auto* counter = m.HiddenPanel("Counter");
  auto* modes = m.HiddenPanel("Modes");
  eng::GameObject* root = m.Show("MenuLevelPanel");
  auto* screen = root->GetComponent<game::NewLevelSelection>();
  screen->GunSelection = weapons;
  screen->counterScreen = counter;
  screen->modeSelectionPanel = modes;

  // Set to true first, so the check below proves that NEXT clears it; the false left by the Menu
  // constructor would pass even if NEXT did nothing.
  game::LevelManager::trainingChosen = true;
  m.Click("LevelPanel/Missions/Next");
  EXPECT_FALSE(root->activeSelf());
  EXPECT_TRUE(weapons->activeInHierarchy());  // its container too
  EXPECT_FALSE(game::LevelManager::trainingChosen);

  // Stored while the root is hidden, so team mode is already in place when the screen comes up
  // again.
  eng::Prefs::SetInt("SelectMode", 1);
  root->SetActive(true);
  m.Frames(1);
  m.Click("LevelPanel/Team/FindMatch");
  EXPECT_FALSE(root->activeSelf());
  EXPECT_TRUE(counter->activeInHierarchy());

  root->SetActive(true);
  m.Frames(1);
  m.Click("LevelPanel/Team/Back");
  EXPECT_FALSE(root->activeSelf());
  EXPECT_TRUE(modes->activeSelf());

  // Bound to the menu's own call, NEXT leaves the showing to it.
  eng::Prefs::SetInt("SelectMode", 0);
  // The first NEXT left this panel shown. Unless it is hidden again, the last check could not tell
  // whether this NEXT showed it.
  weapons->SetActive(false);
  int calls = 0;
  screen->onShowGunSelection.AddListener([&] { ++calls; });
  root->SetActive(true);
  m.Frames(1);
  m.Click("LevelPanel/Missions/Next");
  // With a listener bound, the event takes the place of the direct showing: it fires once per
  // click and the weapons panel stays hidden.
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(weapons->activeSelf());
}

TEST(ModePanel, ButtonsStoreTheModeAndShowTheirPanel) {
  struct Route {
    const char* button;
    // An empty string means that the value is not checked for this button.
    const char* infinite;  // stored "InfiniteMode" afterwards
    const char* shown;
  };
  for (Route r : {Route{"Missions", "No", "Levels"}, Route{"TeamMatch", "No", "Levels"},
                  Route{"Endless", "Yes", "Weapons"}, Route{"Back", "", "Main"}}) {
    SCOPED_TRACE(r.button);
    Menu m;
    // Starting from 1 makes the write of 0 by Endless visible; with nothing stored, a 0 could not
    // be told from a change of mode.
    eng::Prefs::SetInt("SelectMode", 1);  // a team match was played last
    // The keys match Route::shown, so one loop can check that the wanted panel is visible and the
    // other two are not.
    std::map<std::string, eng::GameObject*> panels = {{"Levels", m.HiddenPanel("Levels")},
                                                      {"Weapons", m.HiddenPanel("Weapons")},
                                                      {"Main", m.HiddenPanel("Main")}};
    eng::GameObject* root = m.Show("MenuModePanel");
    auto* modes = root->GetComponent<game::ModeSelection>();
    modes->LevelSelectionPanel = panels["Levels"];
    modes->ItemSelectionPanel = panels["Weapons"];
    modes->MainMenuPanel = panels["Main"];
    // Opens only the container of Main, so Back is asked to show the panel itself. The containers
    // of Levels and Weapons stay closed, and the other routes have to open them.
    panels["Main"]->transform().parent()->gameObject()->SetActive(true);
    m.Click(std::string("ModePanel/") + r.button);
    EXPECT_FALSE(root->activeSelf());
    for (auto& [name, p] : panels) EXPECT_EQ(p->activeInHierarchy(), name == r.shown) << name;
    if (*r.infinite) {
      EXPECT_EQ(eng::Prefs::GetString("InfiniteMode", ""), r.infinite);
    }
    // Endless is single-player whatever came before.
    EXPECT_EQ(Stored("SelectMode"), std::string(r.button) == "Endless" ? 0 : 1);
  }
}

// Here a count of n opens n buttons, held within 1 to 10: absent and 0 open one, 3 opens three and
// 50 opens ten. The mission tiles differ, since there a completion of n opens n + 1 entries.
TEST(TrainingList, OpensByCompletedLevels) {
  struct Case {
    int completed;  // kAbsent: not stored
    int open;       // buttons open, and the marked one (1-based)
  };
  for (Case c : {Case{kAbsent, 1}, Case{0, 1}, Case{3, 3}, Case{10, 10}, Case{50, 10}}) {
    SCOPED_TRACE(c.completed);
    Menu m;
    if (c.completed != kAbsent) eng::Prefs::SetInt("CompletedLevels", c.completed);
    eng::GameObject* root = m.Show("MenuTrainingPanel");
    auto* list = root->GetComponent<game::LevelManager>();
    // The static instance has to follow the newest list and not stay with the one from the
    // previous round's world.
    EXPECT_EQ(game::LevelManager::instance.get(), list);
    ASSERT_EQ(list->Levels.size(), 10u);
    for (int i = 0; i < 10; ++i) {
      eng::GameObject* b = list->Levels[i];
      EXPECT_EQ(b->GetComponent<eng::Image>()->sprite,
                i < c.open ? list->UnlockedImage : list->LockedImage)
          << i;
      // The first child of a button is its number and the second its mark, so the order of
      // children in the prefab matters here.
      EXPECT_EQ(b->transform().GetChild(0)->gameObject()->GetComponent<eng::Text>()->text,
                std::to_string(i + 1));
      // `open` counts from 1, so with three open the mark is on index 2.
      EXPECT_EQ(b->transform().GetChild(1)->gameObject()->activeSelf(), i == c.open - 1) << i;
    }
    EXPECT_EQ(Stored("Level_Num"), c.open);
  }
}

// Uses the training list where it sits inside the mission screen, reached by its tab. Three
// completed levels open buttons 1 to 3 and mark the third, which gives one locked and one open
// button to try.
TEST(TrainingList, ChoosesOnlyOpenLevelsAndGoesBackToTheModes) {
  Menu m;
  eng::Prefs::SetInt("CompletedLevels", 3);
  eng::Prefs::SetInt("Cash", 420);
  auto* modes = m.HiddenPanel("Modes");
  auto* weapons = m.HiddenPanel("Weapons");
  eng::GameObject* root = m.Show("MenuLevelPanel");
  m.Click("LevelPanel/Missions/Tabs/Training");
  EXPECT_FALSE(m.At("LevelPanel/Missions")->activeSelf());
  ASSERT_TRUE(m.At("LevelPanel/Training")->activeSelf());
  auto* list = m.At("LevelPanel/Training")->GetComponent<game::LevelManager>();
  list->modeSelectionPanel = modes;
  list->ItemSelectionPanel = weapons;
  EXPECT_EQ(list->CashTxt->text, "420");
  // Returns the last marked index, or -1 for none. If a choice failed to clear the old mark on
  // index 2, the result after choosing Level 2 would be 2 instead of 1.
  auto marked = [&] {
    int n = -1;
    for (int i = 0; i < 10; ++i)
      if (list->Levels[i]->transform().GetChild(1)->gameObject()->activeSelf()) n = i;
    return n;
  };
  // Click() asserts that the button is interactable, so a locked training button still takes the
  // press and its handler has to refuse it. Locked mission tiles are not interactable at all.
  m.Click("LevelPanel/Training/Levels/Level 5");  // not open yet: nothing changes
  EXPECT_EQ(Stored("Level_Num"), 3);
  EXPECT_EQ(marked(), 2);
  m.Click("LevelPanel/Training/Levels/Level 2");
  EXPECT_EQ(Stored("Level_Num"), 2);
  EXPECT_EQ(marked(), 1);

  m.Click("LevelPanel/Training/Select");
  // This is the flag that NEXT on the missions page clears, so the two ways to the weapons panel
  // leave it in opposite states.
  EXPECT_TRUE(game::LevelManager::trainingChosen);
  EXPECT_TRUE(weapons->activeInHierarchy());

  // Back hides the whole mission screen, so the mode panel has to come up.
  m.Click("LevelPanel/Training/Back");
  EXPECT_FALSE(root->activeSelf());
  EXPECT_TRUE(modes->activeSelf());
  // Shown again, the screen opens on the missions.
  root->SetActive(true);
  m.Frames(1);
  EXPECT_TRUE(m.At("LevelPanel/Missions")->activeSelf());
  EXPECT_FALSE(m.At("LevelPanel/Training")->activeSelf());
}

// The limits are in screen pixels: 96 for the shorter side of a control and 24 for text. At the
// expected scale of 2/3, a control needs 144 canvas units and a font a size of 36, since 36 * 2/3
// = 24.
TEST(MenuPanels, ControlsAndTextsAreLargeEnoughAt1280x720) {
  for (const char* prefab :
       {"MenuModePanel", "MenuLevelPanel", "MenuTeamPanel", "MenuTrainingPanel", "VersusIntro"}) {
    SCOPED_TRACE(prefab);
    Menu m;
    eng::GameObject* root = m.Show(prefab);
    ASSERT_NE(root, nullptr);
    // Every part shown at once, so each is laid out.
    std::vector<eng::GameObject*> all{root};
    // Walks the tree breadth first by appending to the list it is reading. It uses indexes because
    // push_back may move the storage, which would invalidate iterators.
    for (size_t i = 0; i < all.size(); ++i)
      for (int k = 0; k < all[i]->transform().childCount(); ++k)
        all.push_back(all[i]->transform().GetChild(k)->gameObject());
    for (auto* go : all) go->SetActive(true);
    m.Frames(1);
    float scale = m.canvas->GetComponent<eng::Canvas>()->scaleFactor();
    EXPECT_NEAR(scale, 2.f / 3, 1e-3);
    int controls = 0;
    for (auto* go : all) {
      if (auto* b = go->GetComponent<eng::Selectable>()) {
        ++controls;
        // Measures the rectangle of the control's target, which may be a different object from the
        // one that carries the component.
        eng::Rect r = b->target()->screenRect();
        EXPECT_GE(std::min(r.width, r.height), 96.f) << eng::PathOf(go);
      }
      if (auto* t = go->GetComponent<eng::Text>()) {
        EXPECT_GE(t->fontSize * scale, 24.f) << eng::PathOf(go);
      }
    }
    // Without this count, a prefab whose controls were not found would pass with nothing measured.
    if (std::string(prefab) != "VersusIntro") {  // the intro has none
      EXPECT_GT(controls, 0);
    }
  }
}

// Copies real prefabs to a scratch directory and runs the content check on each twice, first
// intact and then with one list shortened. The message has to appear in the second round only,
// which ties it to the cut.
TEST(MenuPanels, ShortListsFailTheContentCheckNamingObjectAndField) {
  struct Cut {
    const char* prefab;
    const char* object;  // child path of the component's object, "" for the root
    const char* component;
    const char* field;
    // Entries kept from the front of the list, fewer than the check asks for in each row; 0
    // empties it.
    size_t keep;
    // Looked for as a part of a reported problem, so some rows name just the field and leave out
    // the object.
    const char* message;
  };
  const Cut cuts[] = {
      {"MenuLevelPanel", "", "NewLevelSelection", "LevelGlows", 19,
       "object \"LevelPanel\": field \"NewLevelSelection.LevelGlows\": needs 20 entries"},
      {"MenuLevelPanel", "", "NewLevelSelection", "Levels", 5,
       "object \"LevelPanel\": field \"NewLevelSelection.Levels\": needs 20 entries"},
      {"MenuLevelPanel", "", "NewLevelSelection", "levelsToPlayToUnlockNewEnvironment", 3,
       "field \"NewLevelSelection.levelsToPlayToUnlockNewEnvironment\": needs 5 entries"},
      {"VersusIntro", "Count", "CountDownScript", "countDownClips", 4,
       "object \"VersusIntro/Count\": field \"CountDownScript.countDownClips\": needs 5 entries"},
      {"VersusIntro", "", "WaitingScreen", "levelNumber", 7,
       "object \"VersusIntro\": field \"WaitingScreen.levelNumber\": needs 8 entries"},
      {"VersusIntro", "", "WaitingScreen", "PlayerSprites", 3,
       "field \"WaitingScreen.PlayerSprites\": needs 4 entries"},
      {"VersusIntro", "", "WaitingScreen", "FemaleNames", 0,
       "field \"WaitingScreen.FemaleNames\": needs 2 entries"},
  };
  // Reads from the source tree. A file that can't be opened makes parse() throw, which fails the
  // test rather than giving an empty prefab.
  auto read = [](const std::string& prefab) {
    std::ifstream in(std::string(STRIKELINE_SOURCE_DIR_PATH) + "/content/prefabs/" + prefab +
                     ".prefab.json");
    return nlohmann::json::parse(in);
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.field);
    Menu m;
    eng::test::ScratchDir dir;
    std::filesystem::create_directories(dir.path() / "prefabs");
    eng::test::WriteBytes(dir.path() / "build.json", R"({"scenes": []})");
    // Both are written uncut for every row. A row's own prefab is written afterwards, and only
    // that file differs between its two rounds.
    for (const char* p : {"MenuTeamPanel", "MenuTrainingPanel"})
      eng::test::WriteBytes(dir.path() / "prefabs" / (std::string(p) + ".prefab.json"),
                            read(p).dump());
    nlohmann::json prefab = read(c.prefab);
    // The intact prefab passes; cut one list and it fails.
    for (bool cut : {false, true}) {
      // A copy for each round, so the cut never reaches the parsed original.
      nlohmann::json j = prefab;
      // Starts at the root and steps down at most one level, to a direct child with the row's
      // name. The loop binds the children once, so moving obj inside it does not disturb the walk.
      nlohmann::json* obj = &j["root"];
      if (*c.object)
        for (auto& ch : (*obj)["children"])
          if (ch["name"] == c.object) obj = &ch;
      for (auto& comp : (*obj)["components"])
        if (comp["type"] == c.component && cut) {
          auto& list = comp[c.field];
          list.erase(list.begin() + c.keep, list.end());
        }
      eng::test::WriteBytes(dir.path() / "prefabs" / (std::string(c.prefab) + ".prefab.json"),
                            j.dump());
      // Made after the file is written, and anew each round, so no prefab loaded in the intact
      // round is carried into the cut one.
      eng::SceneLibrary lib(m.world, dir.path());
      bool found = false;
      for (auto& p : lib.CheckAll()) {
        found |= p.find(c.message) != std::string::npos;
      }
      EXPECT_EQ(found, cut);
    }
  }
}
