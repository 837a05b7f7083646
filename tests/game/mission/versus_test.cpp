// The team-match intro as its prefab builds it: line-ups, the spoken count and the versus
// card, on the game's fixed frame time.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_system.hpp"
#include "engine/core/time.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/mission/versus_screen.hpp"
#include "game/mission/waiting_screen.hpp"
#include "tests/game/frontend/frontend_test_support.hpp"

using game::WaitingScreen;

namespace {

struct Intro : frontend_test::Game {
  eng::GameObject* root = nullptr;
  WaitingScreen* lineUps = nullptr;

  Intro() {
    auto* canvas = world.CreateObject("Canvas");
    canvas->AddComponent<eng::Canvas>();
    eng::GameObject* t = library().Prefab("VersusIntro");
    EXPECT_NE(t, nullptr);
    // Built hidden, so a test can set the store and the pools before the first showing.
    t->SetActive(false);
    root = world.Instantiate(t, &canvas->transform());
    t->SetActive(true);
    lineUps = root->GetComponent<WaitingScreen>();
  }
  ~Intro() { eng::Time::setTimeScale(1); }
  void ShowAgain() {
    root->SetActive(false);
    root->SetActive(true);
    Frames(1);
  }
  eng::GameObject* Part(const std::string& path) {
    eng::Transform* t = root->transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : nullptr;
  }
  std::vector<std::string> Pictures() const {
    std::vector<std::string> out;
    for (auto& i : lineUps->TeamImages) out.push_back(i->sprite);
    for (auto& i : lineUps->OpponentImages) out.push_back(i->sprite);
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& t : lineUps->Names) out.push_back(t->text);
    return out;
  }
};

bool Distinct(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return std::adjacent_find(v.begin(), v.end()) == v.end();
}

// "LV n" as n, or -1 when the label has another form.
int LevelOf(const std::string& label) {
  if (label.rfind("LV ", 0) != 0 || label.size() < 4) return -1;
  for (size_t i = 3; i < label.size(); ++i)
    if (label[i] < '0' || label[i] > '9') return -1;
  return std::stoi(label.substr(3));
}

// Every slot shows its own picture, name and level; women's portraits take women's names.
void ExpectFullLineUps(const Intro& in) {
  const WaitingScreen& w = *in.lineUps;
  auto pictures = in.Pictures();
  auto names = in.Names();
  EXPECT_TRUE(Distinct(pictures));
  EXPECT_TRUE(Distinct(names));
  for (size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(pictures[i]);
    EXPECT_FALSE(pictures[i].empty());
    EXPECT_FALSE(names[i].empty());
    int lv = LevelOf(w.levelNumber[i]->text);
    EXPECT_TRUE(lv >= 1 && lv <= 79) << w.levelNumber[i]->text;
    if (i == 0) continue;  // the player's own name
    const auto& pool = game::IsFemalePortrait(pictures[i]) ? w.FemaleNames : w.MaleNames;
    EXPECT_NE(std::find(pool.begin(), pool.end(), names[i]), pool.end()) << names[i];
  }
}

}  // namespace

TEST(LineUps, PlayerSlotFromTheStore) {
  struct Case {
    int avatar;  // -99: not stored
    const char* userName;
    const char* picture;
    const char* shown;
  };
  for (Case c : {Case{-99, nullptr, "ui/avatars/Player_0", "Player"},
                 Case{5, "Ace", "ui/avatars/Player_5", "Ace"},
                 Case{8, nullptr, "ui/avatars/Player_0", "Player"},  // past the pool
                 Case{-1, "Ace", "ui/avatars/Player_0", "Ace"}}) {
    SCOPED_TRACE(c.avatar);
    Intro in;
    if (c.avatar != -99) eng::Prefs::SetInt("UserProfileImage", c.avatar);
    if (c.userName) eng::Prefs::SetString("UserName", c.userName);
    in.ShowAgain();
    EXPECT_EQ(in.lineUps->TeamImages[0]->sprite, c.picture);
    EXPECT_EQ(in.lineUps->Names[0]->text, c.shown);
    ExpectFullLineUps(in);
    // A second showing draws from full pools again: no repeats, nothing blank.
    in.ShowAgain();
    EXPECT_EQ(in.lineUps->TeamImages[0]->sprite, c.picture);
    ExpectFullLineUps(in);
  }
}

TEST(LineUps, PoolsJustLargeEnoughServeEveryShowing) {
  Intro in;
  WaitingScreen& w = *in.lineUps;
  w.PlayerSprites = {"ui/avatars/Player_0", "ui/avatars/Player_1", "ui/avatars/Player_3",
                     "ui/avatars/Player_4"};
  w.OpponentSprites = {"ui/avatars/Opponent_0", "ui/avatars/Opponent_2", "ui/avatars/Opponent_3",
                       "ui/avatars/Opponent_5"};
  w.MaleNames = {"M1", "M2", "M3", "M4", "M5", "M6", "M7", "M8"};
  w.FemaleNames = {"F1", "F2"};
  for (int showing = 0; showing < 3; ++showing) {
    SCOPED_TRACE(showing);
    in.ShowAgain();
    ExpectFullLineUps(in);
  }
  // Short pools start over from the scene's list rather than leave a label blank.
  w.MaleNames = {"M1", "M2"};
  in.ShowAgain();
  for (auto& n : in.Names()) EXPECT_FALSE(n.empty());
}

TEST(LineUps, WithoutOpponentPicturesOpponentsTakeTheRestOfThePlayersInOrder) {
  Intro in;
  in.lineUps->OpponentSprites.clear();
  in.ShowAgain();
  ExpectFullLineUps(in);
  const auto& pool = in.lineUps->PlayerSprites;
  auto indexOf = [&](const std::string& s) {
    return std::find(pool.begin(), pool.end(), s) - pool.begin();
  };
  long last = -1;
  for (auto& img : in.lineUps->OpponentImages) {
    long i = indexOf(img->sprite);
    EXPECT_LT(i, static_cast<long>(pool.size())) << img->sprite;
    EXPECT_GT(i, last) << img->sprite;
    last = i;
  }
}

TEST(LineUps, LevelsRunFrom1To79) {
  Intro in;
  in.ShowAgain();
  int lo = 100, hi = -100;
  for (int i = 0; i < 300; ++i) {
    in.lineUps->ShowLineUps();
    for (auto& t : in.lineUps->levelNumber) {
      int lv = LevelOf(t->text);
      lo = std::min(lo, lv);
      hi = std::max(hi, lv);
    }
  }
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 79);
}

TEST(VersusIntro, CountsFiveSpokenSecondsThenHoldsTheVersusCardForFour) {
  Intro in;
  auto* audio = in.world.GetSystem<eng::audio::AudioSystem>();
  ASSERT_NE(audio, nullptr);
  auto* count = in.Part("Count");
  auto* label = in.Part("Count/Number")->GetComponent<eng::Text>();
  auto* versus = in.Part("Versus");
  int finished = 0;
  versus->GetComponent<game::versusScreenScript>()->onFinished.AddListener([&] { ++finished; });

  in.ShowAgain();
  double start = in.world.time().realtimeSinceStartup - in.dt;
  EXPECT_EQ(eng::Time::timeScale(), 0.f);  // the game behind stays frozen
  std::vector<std::string> shown;
  double versusAt = -1, goneAt = -1;
  while (in.world.time().realtimeSinceStartup - start < 11) {
    if (count->activeSelf() && (shown.empty() || shown.back() != label->text))
      shown.push_back(label->text);
    if (!count->activeSelf() && versusAt < 0) {
      // Hiding itself, the count still went on to show the card in the same step.
      EXPECT_TRUE(versus->activeSelf());
      versusAt = in.world.time().realtimeSinceStartup - start;
    }
    if (versusAt >= 0 && !versus->activeSelf() && goneAt < 0)
      goneAt = in.world.time().realtimeSinceStartup - start;
    in.Frames(1);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
  std::vector<std::string> clips;
  for (auto& r : audio->history())
    if (r.object == "Count") clips.push_back(r.clip);
  EXPECT_EQ(clips,
            (std::vector<std::string>{"count_5", "count_4", "count_3", "count_2", "count_1"}));
  EXPECT_NEAR(versusAt, 5, 0.05);
  EXPECT_NEAR(goneAt - versusAt, 4, 0.05);
  // The end gives the menu its clock back and clears the intro away.
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_FALSE(in.root->activeSelf());
  EXPECT_EQ(finished, 1);

  // Shown again in the same scene (a second team match), the intro runs again from 5 and
  // ends the same way.
  in.ShowAgain();
  count->SetActive(true);
  EXPECT_EQ(label->text, "5");
  in.Frames(6 * 60);
  EXPECT_TRUE(versus->activeSelf());
  in.Frames(5 * 60);
  EXPECT_FALSE(in.root->activeSelf());
  EXPECT_EQ(eng::Time::timeScale(), 1.f);
  EXPECT_EQ(finished, 2);
}
