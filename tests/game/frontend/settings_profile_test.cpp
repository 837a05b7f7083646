// The settings switches and slider, the profile dialog's first run and its bad input, and
// both rating prompts, each on the few objects that show the rule.
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/settings_panel.hpp"
#include "tests/support/test_support.hpp"

using game::RateUs;
using game::RateUsPanelNew;
using game::SettingsPanel;
using game::UserProfileInfo;

namespace {

// One frame at 60 per second, about 0.0167 s.
constexpr float kFrame = 1 / 60.f;

// Gives each test its own in-memory store and an empty world. The current store and the listener
// volume are global, so both are set on the way in and put back on the way out.
class Front : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Prefs::SetCurrent(store.get());
    eng::AudioListener::volume = 1;
  }
  void TearDown() override {
    // The world goes first, while the store is still current, so a component that reads or writes
    // prefs as it is destroyed still finds one.
    w.reset();
    eng::Prefs::SetCurrent(nullptr);
    eng::AudioListener::volume = 1;
  }
  eng::GameObject* Obj(const std::string& name, bool active, eng::GameObject* parent = nullptr) {
    eng::GameObject* go = w->CreateObject(name, parent ? &parent->transform() : nullptr);
    go->SetActive(active);
    return go;
  }
  // A settings root with its panel (first child), the two ticks, the faces and the slider.
  SettingsPanel* Settings() {
    // The root stays inactive until each field is assigned, so the component does not start with
    // null references. Activating it and running a frame then starts it fully wired.
    eng::GameObject* root = Obj("Settings", false);
    auto* s = root->AddComponent<SettingsPanel>();
    eng::GameObject* panel = Obj("Panel", false, root);
    s->aimTick = Obj("AimTick", true, panel);
    s->autoFireTick = Obj("AutoFireTick", true, panel);
    s->Sound_child_Img = Obj("Sound", true, panel)->AddComponent<eng::Image>();
    s->Music_child_Img = Obj("Music", true, panel)->AddComponent<eng::Image>();
    s->smoothMouse = Obj("Slider", true, panel)->AddComponent<eng::ui::Slider>();
    root->SetActive(true);
    w->Frame(kFrame);
    return s;
  }
  std::unique_ptr<eng::PrefStore> store = eng::PrefStore::InMemory();
  std::unique_ptr<eng::World> w = std::make_unique<eng::World>();
};

TEST_F(Front, SettingsSwitchesAndSlider) {
  // Each row prepares the store, opens the panel and presses one switch. The callbacks are plain
  // function pointers, so the lambdas in the table can't capture anything.
  struct Case {
    const char* name;
    void (*before)(eng::PrefStore&);
    void (*act)(SettingsPanel&);
    int autoFire, assist;  // stored afterwards; -1: absent
    bool autoTick, aimTick;
  };
  // Auto fire and aim assist exclude each other: turning one on stores 0 for the other. An absent
  // "AutoFire" counts as on, so in the last row one press stores 0, while "TargetAssist", which
  // the press does not concern, stays absent.
  const Case cases[] = {
      {"auto fire on with aim assist on",
       [](eng::PrefStore& p) {
         p.SetInt("TargetAssist", 1);
         p.SetInt("AutoFire", 0);
       },
       [](SettingsPanel& s) { s.AutoFireToggle(); }, 1, 0, true, false},
      {"aim assist on with auto fire on (absent)", [](eng::PrefStore&) {},
       [](SettingsPanel& s) { s.AimAssistToggle(); }, 0, 1, false, true},
      {"auto fire off alone", [](eng::PrefStore&) {}, [](SettingsPanel& s) { s.AutoFireToggle(); },
       0, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, since only one settings panel is kept per run and a second one
    // beside the old would not survive.
    w = std::make_unique<eng::World>();
    store->DeleteAll();
    c.before(*store);
    SettingsPanel* s = Settings();
    s->Open();
    c.act(*s);
    EXPECT_EQ(store->GetInt("AutoFire", -1), c.autoFire);
    EXPECT_EQ(store->GetInt("TargetAssist", -1), c.assist);
    EXPECT_EQ(s->autoFireTick->activeSelf(), c.autoTick);
    EXPECT_EQ(s->aimTick->activeSelf(), c.aimTick);
  }

  // Both sounds off, then the panel opens: silence; one switch back on: full volume.
  w = std::make_unique<eng::World>();
  store->DeleteAll();
  store->SetInt("isSoundON", 0);
  store->SetInt("isMusicON", 0);
  SettingsPanel* s = Settings();
  s->Open();
  // Opening the panel is enough to apply the stored switches; nothing has been pressed yet.
  EXPECT_EQ(eng::AudioListener::volume, 0);
  s->OnSoundBtnClick();
  EXPECT_EQ(eng::AudioListener::volume, 1);
  EXPECT_EQ(store->GetInt("isSoundON"), 1);

  // The slider: absent shows 0.2; 1.0 stores 3.0; a stored value past the end shows the end.
  EXPECT_FLOAT_EQ(s->smoothMouse->value, 0.2f);
  // Set without a notification, so the stored value can only come from the ChangeSensitivity()
  // call below.
  s->smoothMouse->SetValueWithoutNotify(1);
  s->ChangeSensitivity();
  EXPECT_FLOAT_EQ(store->GetFloat("touchsmooths"), 3);
  // The slider runs from 0 to 1 and the store from 0 to 3, so -5 is held at 0 and 1e9 at 1.
  for (float stored : {-5.0f, 1e9f}) {
    store->SetFloat("touchsmooths", stored);
    s->CheckSensivity();
    EXPECT_FLOAT_EQ(s->smoothMouse->value, stored < 0 ? 0 : 1);
  }
}

TEST_F(Front, OneSettingsPanelForTheRun) {
  SettingsPanel* first = Settings();
  Settings();  // a menu loaded again brings its own copy
  // A frame for the duplicate's removal to take effect before the panels are counted.
  w->Frame(kFrame);
  EXPECT_EQ(SettingsPanel::_instance.get(), first);
  EXPECT_EQ(w->FindObjectsOfType<SettingsPanel>(true).size(), 1u);
}

// The profile component on an always-shown object, the dialog and the daily reward beside it.
class Profile : public Front {
 protected:
  // Wires the component while its object is inactive, then activates it without running a frame,
  // so each test decides how much time passes. The reward panel starts shown, which lets a test
  // see it being hidden.
  UserProfileInfo* Build() {
    eng::GameObject* menu = Obj("Menu", false);
    auto* p = menu->AddComponent<UserProfileInfo>();
    dialog = Obj("ProfilePanel", false);
    p->dialog = dialog;
    daily = Obj("DailyRewardPanel", true);
    p->dailyrewardPanel = daily;
    p->UserName = Obj("Name", true, dialog)->AddComponent<eng::InputField>();
    for (int i = 0; i < 4; ++i) {
      eng::GameObject* a = Obj("Avatar", true, dialog);
      a->AddComponent<eng::Image>()->sprite = "ui/avatars/Player_" + std::to_string(i);
      // The mark is the avatar's first child, which is where Marked() looks for it.
      Obj("Selected", false, a);
      p->UserProfileImage.push_back(a);
    }
    p->selectedImage = Obj("SummaryAvatar", true)->AddComponent<eng::Image>();
    p->selectedName = Obj("SummaryName", true)->AddComponent<eng::Text>();
    p->selectedFlag = Obj("SummaryFlag", true)->AddComponent<eng::Image>();
    menu->SetActive(true);
    return p;
  }
  bool Marked(UserProfileInfo* p, int i) {
    return p->UserProfileImage[size_t(i)]->transform().GetChild(0)->gameObject()->activeSelf();
  }
  // Both objects belong to the world, so after `w` is replaced they are stale until Build() runs
  // again.
  eng::GameObject* dialog = nullptr;
  eng::GameObject* daily = nullptr;
};

TEST_F(Profile, FirstRunOpensOnceDefersTheDailyRewardAndOkKeepsTheAvatar) {
  // Not the default avatar, so pressing OK without a choice can be seen to keep it.
  store->SetInt("UserProfileImage", 3);
  UserProfileInfo* p = Build();
  // 0.0005 s is less than the wait, so the dialog is still hidden; the next frame of about 0.0167
  // s goes past it.
  w->Frame(0.0005f);  // start: the dialog waits 0.001 s
  EXPECT_FALSE(dialog->activeSelf());
  w->Frame(kFrame);
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_FALSE(daily->activeSelf()) << "the daily reward waits for the profile";
  // Written as soon as the dialog opens, before OK is pressed, so the first run counts as done
  // even if the player never confirms.
  EXPECT_EQ(store->GetString("ShowUserProfile"), "false");
  EXPECT_TRUE(Marked(p, 3));
  EXPECT_EQ(p->UserName->text, "Player");

  p->OkBtn();  // nothing chosen
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_TRUE(daily->activeSelf()) << "and comes back after OK";
  EXPECT_EQ(store->GetInt("UserProfileImage"), 3);
  EXPECT_EQ(store->GetString("UserName"), "Player");
  EXPECT_EQ(p->selectedImage->sprite, "ui/avatars/Player_3");

  // A second start on the same store opens nothing.
  w = std::make_unique<eng::World>();
  Build();
  for (int i = 0; i < 5; ++i) w->Frame(kFrame);
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_TRUE(daily->activeSelf());
}

TEST_F(Profile, BadNamesAvatarsAndFlagsShowSafely) {
  struct Name {
    const char* typed;
    const char* kept;
  };
  // Control characters are dropped and at most 12 characters are kept. The limit counts characters
  // and not bytes: the accented row is 3 characters in 5 bytes and stays whole.
  const Name names[] = {
      {"Nightwatch_Seven", "Nightwatch_S"},  // 16 typed, 12 kept
      {"ThirteenChars", "ThirteenChar"},
      {"Tab\tand\nbell\a", "Tabandbell"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // whole UTF-8 characters count once
      {"", ""},
  };
  for (const Name& n : names) EXPECT_EQ(UserProfileInfo::CleanName(n.typed), n.kept) << n.typed;

  const struct {
    const char* name;
    const char* sprite;
  } flags[] = {{"Layer 23", "ui/flags/Layer 23"},
               {"../../prefs", ""},
               {"..", ""},
               {"sub/Layer 23", ""},
               {"/etc/passwd", ""},
               {"", ""}};
  // A plain name gets the flag folder in front; a name with a slash, a bare ".." or an empty one
  // gives no sprite, so the result can't point outside that folder.
  for (const auto& f : flags) EXPECT_EQ(UserProfileInfo::FlagSprite(f.name), f.sprite) << f.name;

  // Stored out of range, too long, and a traversal flag: avatar 0, the name cut, no flag.
  store->SetInt("UserProfileImage", 9);
  store->SetString("UserName", "A_very_long_stored_name");
  store->SetString("FlagSpriteName", "../../../etc/passwd");
  UserProfileInfo* p = Build();
  w->Frame(kFrame);
  // Avatars run from 0 to 3, so the stored 9 falls back to the first.
  EXPECT_EQ(p->userImageIndex, 0);
  EXPECT_EQ(p->selectedImage->sprite, "ui/avatars/Player_0");
  EXPECT_EQ(p->selectedName->text, "A_very_long_");
  EXPECT_EQ(p->UserName->text, "A_very_long_");
  EXPECT_EQ(p->selectedFlag->sprite, "");
  // The image is switched off as well, so an empty sprite does not show as a blank box.
  EXPECT_FALSE(p->selectedFlag->enabled());
}

// The versus card's badge shows the profile as stored, cut and checked as the menu shows it,
// each time the card comes up.
TEST_F(Front, ProfileBadgeShowsTheStoredNameAndAvatar) {
  struct Case {
    const char* name;  // null: nothing stored
    // -100 skips the write, which leaves -1 free to be stored as a real out-of-range index. At the
    // other end, 4 is the first index past the four sprites.
    int avatar;        // -100: nothing stored
    const char* shownName;
    const char* shownAvatar;
  } cases[] = {
      {nullptr, -100, "Player", "ui/avatars/Player_0"},
      {"Nightwatch_Seven", 2, "Nightwatch_S", "ui/avatars/Player_2"},
      {"Ace\x01\tOne", 3, "AceOne", "ui/avatars/Player_3"},
      {"", 4, "Player", "ui/avatars/Player_0"},
      {"Bravo", -1, "Bravo", "ui/avatars/Player_0"},
  };
  eng::GameObject* card = Obj("Versus", false);
  auto* badge = card->AddComponent<game::ProfileBadge>();
  badge->avatar = Obj("Avatar", true, card)->AddComponent<eng::Image>();
  badge->nameText = Obj("Name", true, card)->AddComponent<eng::Text>();
  for (int i = 0; i < 4; ++i)
    badge->avatarSprites.push_back(eng::test::Numbered("ui/avatars/Player_", size_t(i)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownName);
    store->DeleteAll();
    if (c.name) store->SetString("UserName", c.name);
    if (c.avatar != -100) store->SetInt("UserProfileImage", c.avatar);
    // The same card is reused for each row, and no frame runs before the checks, so the badge has
    // to refresh during activation itself and not on a later update.
    card->SetActive(true);
    EXPECT_EQ(badge->nameText->text, c.shownName);
    EXPECT_EQ(badge->avatar->sprite, c.shownAvatar);
    card->SetActive(false);
  }
}

TEST_F(Front, RateUsStarsPickTheRateOrThanksButton) {
  eng::GameObject* root = Obj("RateUs", false);
  auto* r = root->AddComponent<RateUs>();
  // Buttons and fills are parallel lists: entry i of each belongs to star i, the order in which
  // StarsSpecs is read below.
  for (int i = 0; i < 5; ++i) {
    eng::GameObject* b = Obj("Star", true, root);
    b->AddComponent<eng::Image>();
    r->starButtons.push_back(b->AddComponent<eng::Button>());
    r->fillStarDummies.push_back(Obj("Fill", false, b));
  }
  r->rateUsBtn = Obj("Rate", false, root);
  r->thanksBtn = Obj("Thanks", false, root);
  root->SetActive(true);
  w->Frame(kFrame);
  struct Case {
    int index;
    int filled;  // a filled star pressed again empties, with all after it
    bool rate;
  };
  // The rows run in order on one panel, so each starts from the stars left by the one before.
  // Index 2 fills three and index 3 fills four. Index 0 is then already filled, so pressing it
  // empties them all, and index 4 fills five. The rate button takes over from thanks at four
  // stars.
  for (const Case c : {Case{2, 3, false}, Case{3, 4, true}, Case{0, 0, false}, Case{4, 5, true}}) {
    SCOPED_TRACE(c.index);
    r->ClickOnStars(c.index);
    for (int i = 0; i < 5; ++i) {
      const bool on = i < c.filled;
      EXPECT_EQ(r->StarsSpecs[size_t(i)].fillStarDummy->activeSelf(), on) << i;
      EXPECT_EQ(r->StarsSpecs[size_t(i)].StarButton->GetComponent<eng::Image>()->color,
                on ? eng::Color::white() : eng::Color::black())
          << i;
    }
    EXPECT_EQ(r->rateUsBtn->activeSelf(), c.rate);
    EXPECT_EQ(r->thanksBtn->activeSelf(), !c.rate);
  }
  // The same star again empties it.
  r->ClickOnStars(4);
  EXPECT_FALSE(r->StarsSpecs[4].isFill);
}

TEST_F(Front, RatingDialogRatesHighAndSendsMailForLow) {
  struct Case {
    int star;  // 0-based
    bool rated, thanks;
  };
  for (const Case c : {Case{4, true, false}, Case{3, true, false}, Case{1, false, true}}) {
    SCOPED_TRACE(c.star);
    w = std::make_unique<eng::World>();
    store->DeleteAll();
    eng::GameObject* box = Obj("Box", true);
    // The prompt hides itself once a star is picked, so the buttons and result panels are its
    // siblings under the box and can still be shown.
    eng::GameObject* prompt = Obj("Prompt", false, box);
    auto* r = prompt->AddComponent<RateUsPanelNew>();
    // Created shown, so the check after the first frame proves that the component empties the
    // stars at the start.
    for (int i = 0; i < 5; ++i) r->fillStars.push_back(Obj("Fill", true, box));
    r->yesBTN = Obj("Submit", false, box);
    r->noBTN = Obj("Later", false, box);
    r->thankYouPanel = Obj("ThankYou", false, box);
    r->panelBG = Obj("Rated", false, box);
    prompt->SetActive(true);
    w->Frame(kFrame);
    EXPECT_FALSE(r->fillStars[0]->activeSelf()) << "created empty";

    r->Check_Star_Count(c.star);
    // The argument counts from 0 and the total from 1: star 3 gives 4, enough to be rated, while
    // star 1 gives 2 and leads to the thank-you panel.
    EXPECT_EQ(r->totalStars, c.star + 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r->fillStars[size_t(i)]->activeSelf(), i <= c.star);
    EXPECT_TRUE(r->yesBTN->activeSelf() && r->noBTN->activeSelf());
    EXPECT_FALSE(prompt->activeSelf());
    r->SendEmail_Or_Open_PlayStore();
    // The key is written only for a high rating; a low one leaves it absent.
    EXPECT_EQ(store->HasKey("rated"), c.rated);
    EXPECT_EQ(r->panelBG->activeSelf(), c.rated);
    EXPECT_EQ(r->thankYouPanel->activeSelf(), c.thanks);
  }
  // The feedback mail: the address from the setting, subject and body percent-encoded, so
  // the link is one the platform opens.
  RateUsPanelNew& mail = *Obj("Mail", true)->AddComponent<RateUsPanelNew>();
  mail.email = "team@strikeline.example.com";
  mail.subject = "Rating: 2 stars";
  mail.body = "Fix this & that?\n";
  // An unencoded "&" in the body would begin a new parameter and cut the text short, so it becomes
  // %26. In the same way a space becomes %20, ":" %3A, "?" %3F and the line break %0A, while the
  // address itself is left as typed.
  EXPECT_EQ(mail.MailAddress(),
            "mailto:team@strikeline.example.com?subject=Rating%3A%202%20stars"
            "&body=Fix%20this%20%26%20that%3F%0A");
  EXPECT_TRUE(eng::IsOpenableUrl(mail.MailAddress()));
}

}  // namespace
