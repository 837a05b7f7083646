// The profile dialog and the summary it keeps on the menu.
#include <spdlog/spdlog.h>

#include "engine/core/world.hpp"
#include "engine/platform/paths.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/main_menu.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/state/game_configuration.hpp"

namespace game {

namespace {

using Config = GameConfiguration;

// Gives null when the sound manager is missing or switched off, so each caller tests the result
// and stays silent.
ZarvoSoundManager* Manager() {
  ZarvoSoundManager* s = ZarvoSoundManager::_instance.get();
  return s && s->isActiveAndEnabled() ? s : nullptr;
}

const char* kFlagFolder = "ui/flags/";

}  // namespace

void UserProfileInfo::Reflect(eng::Reflector<UserProfileInfo>& r) {
  r.Field("UserName", &UserProfileInfo::UserName)
      .Field("UserProfileImage", &UserProfileInfo::UserProfileImage)
      .Field("userImageIndex", &UserProfileInfo::userImageIndex)
      .Field("selectedImage", &UserProfileInfo::selectedImage)
      .Field("selectedName", &UserProfileInfo::selectedName)
      .Field("selectedFlag", &UserProfileInfo::selectedFlag)
      .Field("countryImage", &UserProfileInfo::countryImage)
      .Field("dailyrewardPanel", &UserProfileInfo::dailyrewardPanel)
      .Field("dialog", &UserProfileInfo::dialog)
      .Field("isShowDailyReward", &UserProfileInfo::isShowDailyReward)
      .Field("btnClick", &UserProfileInfo::btnClick)
      .Method("Delay", &UserProfileInfo::Delay)
      .Method("SelectPlayer", &UserProfileInfo::SelectPlayer)
      .Method("OkBtn", &UserProfileInfo::OkBtn)
      .Method("SetUserProfile", &UserProfileInfo::SetUserProfile)
      .Method("Open", &UserProfileInfo::Open)
      .Method("Close", &UserProfileInfo::Close);
}

// Walks the text one UTF-8 sequence at a time and keeps up to kNameLimit characters, counted as
// sequences and not as bytes. Control characters and stray bytes are dropped and don't use up the
// limit. The result can be empty.
std::string UserProfileInfo::CleanName(const std::string& typed) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < typed.size();) {
    const auto c = static_cast<unsigned char>(typed[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so 0xC3 0xA9 is taken as two
    // bytes and one character. A byte that starts no sequence gets length 1 and is caught by the
    // stray test below.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + len > typed.size()) break;  // a cut sequence at the end
    // Besides the ASCII controls this drops U+0080 to U+009F, which UTF-8 writes as 0xC2 followed
    // by 0x80 to 0x9F. The length check above keeps the read of the second byte in bounds.
    const bool control = c < 0x20 || c == 0x7f ||
                         (len == 2 && c == 0xc2 && static_cast<unsigned char>(typed[i + 1]) < 0xa0);
    const bool stray = len == 1 && c >= 0x80;
    if (!control && !stray) {
      if (chars == size_t(kNameLimit)) break;
      out.append(typed, i, len);
      ++chars;
    }
    i += len;
  }
  return out;
}

// Falls back to 0 when the saved avatar is outside the list, leaving the stored value as it is.
// With an empty list it still returns 0, so a caller must check the size before indexing, as
// SetUserProfile does.
int UserProfileInfo::StoredAvatar() const {
  const int i = Config::GetIntegerKeyValue(ImageKey, 0);
  if (i < 0 || size_t(i) >= UserProfileImage.size()) {
    if (eng::Prefs::HasKey(ImageKey)) spdlog::warn("profile: no avatar {}; showing avatar 0", i);
    return 0;
  }
  return i;
}

std::string UserProfileInfo::FlagSprite(const std::string& name) {
  // The name has to be a plain file name inside the flag folder, so separators, ".." and an
  // embedded NUL are refused before the path is looked up.
  const bool escapes = name.empty() || name.find('/') != std::string::npos ||
                       name.find('\\') != std::string::npos ||
                       name.find("..") != std::string::npos || name.find('\0') != std::string::npos;
  std::string rel = kFlagFolder;
  rel += name;
  bool ok = !escapes;
  if (ok) {
    // Without a scene system there is no content folder to look in, and the name is judged by its
    // text alone.
    if (eng::SceneSystem* scenes = eng::SceneManager::system())
      ok = eng::ResolveContentPath(scenes->library().contentDir(), rel).has_value();
  }
  if (!ok) {
    // The {:?} format prints the name quoted and escaped, so control characters in it can't break
    // up the log line.
    spdlog::warn("profile: flag name {:?} is not a picture under {}; no flag shown", name,
                 kFlagFolder);
    return "";
  }
  return rel;
}

// Falls back to this object's first child when no dialog is assigned, so a scene that relies on
// this must keep the dialog first.
void UserProfileInfo::Dialog(bool open) {
  eng::GameObject* d = dialog.get();
  if (!d && transform().childCount() > 0) d = transform().GetChild(0)->gameObject();
  if (d) d->SetActive(open);
}

// The first child of each avatar entry is its selection mark. The pass turns on the one at index
// and turns off the others, so no earlier choice has to be remembered.
void UserProfileInfo::Marker(int index) {
  for (size_t i = 0; i < UserProfileImage.size(); ++i) {
    eng::GameObject* b = UserProfileImage[i].get();
    if (b && b->transform().childCount() > 0)
      b->transform().GetChild(0)->gameObject()->SetActive(int(i) == index);
  }
}

void UserProfileInfo::Start() {
  // Delay is named by a string here and in Reflect, so a rename must reach both.
  Invoke("Delay", 0.001f);
  if (UserName) {
    UserName->characterLimit = kNameLimit;
    // A stored name from before the limit, or typed elsewhere, shows cut.
    UserName->SetTextWithoutNotify(CleanName(
        eng::Prefs::HasKey(NameKey) ? Config::GetStringKeyValue(NameKey) : std::string("Player")));
  }
  userImageIndex = StoredAvatar();
  Marker(userImageIndex);
  SetUserProfile();
}

// Rebuilds the summary from the stored preferences and not from the dialog's fields, so a choice
// shows here only once it has been saved.
void UserProfileInfo::SetUserProfile() {
  const int avatar = StoredAvatar();
  if (selectedImage && size_t(avatar) < UserProfileImage.size() && UserProfileImage[avatar]) {
    if (auto* img = UserProfileImage[size_t(avatar)]->GetComponent<eng::Image>())
      selectedImage->sprite = img->sprite;
  }
  if (selectedName) {
    selectedName->text = eng::Prefs::HasKey(NameKey) ? CleanName(Config::GetStringKeyValue(NameKey))
                                                     : std::string("Player");
  }
  if (selectedFlag) {
    const std::string flag = eng::Prefs::HasKey(AssignClickListener::FlagKey)
                                 ? Config::GetStringKeyValue(AssignClickListener::FlagKey)
                                 : AssignClickListener::DefaultFlag;
    selectedFlag->sprite = FlagSprite(flag);
    // No picture: nothing drawn rather than a placeholder.
    selectedFlag->SetEnabled(!selectedFlag->sprite.empty());
  }
}

// Opens the dialog by itself once: an unset key counts as "true", and "false" is written before
// the dialog opens, so later calls return early. A daily reward panel that is already up is hidden
// meanwhile, and isShowDailyReward tells Close and OkBtn to bring it back.
void UserProfileInfo::Delay() {
  const std::string show =
      eng::Prefs::HasKey(ShowKey) ? Config::GetStringKeyValue(ShowKey) : std::string("true");
  if (show != "true") return;
  Config::SetStringKeyValue(ShowKey, "false");
  Dialog(true);
  if (dailyrewardPanel && dailyrewardPanel->activeSelf()) {
    dailyrewardPanel->SetActive(false);
    isShowDailyReward = true;
  }
}

void UserProfileInfo::Open() {
  if (UserName) UserName->SetTextWithoutNotify(CleanName(UserName->text));
  // Starts again from the saved avatar, dropping a pick that was never confirmed with OkBtn.
  userImageIndex = StoredAvatar();
  Marker(userImageIndex);
  Dialog(true);
}

void UserProfileInfo::Close() {
  if (auto* s = Manager()) s->PlayBackBtnClickSound();
  if (isShowDailyReward) {
    isShowDailyReward = false;
    if (dailyrewardPanel) dailyrewardPanel->SetActive(true);
  }
  Dialog(false);
}

// Changes only the pending choice and its mark; OkBtn stores it. An index outside the list is
// ignored, which keeps userImageIndex fit for saving.
void UserProfileInfo::SelectPlayer(int index) {
  if (index < 0 || size_t(index) >= UserProfileImage.size()) return;
  if (auto* s = Manager(); s && !btnClick.empty()) s->PlaySoundClip(btnClick);
  userImageIndex = index;
  Marker(index);
}

void UserProfileInfo::OkBtn() {
  if (auto* s = Manager()) s->PlaySoundClip(s->nextBtnClickClip);
  if (isShowDailyReward) {
    isShowDailyReward = false;
    if (dailyrewardPanel) dailyrewardPanel->SetActive(true);
  }
  // Both values must be stored before SetUserProfile, which reads them back from the preferences.
  if (UserName) Config::SetStringKeyValue(NameKey, CleanName(UserName->text));
  Config::SetIntegerKeyValue(ImageKey, userImageIndex);
  SetUserProfile();
  Dialog(false);
}

void ProfileBadge::Reflect(eng::Reflector<ProfileBadge>& r) {
  r.Field("avatar", &ProfileBadge::avatar)
      .Field("nameText", &ProfileBadge::nameText)
      .Field("avatarSprites", &ProfileBadge::avatarSprites);
}

void ProfileBadge::OnEnable() {
  using P = UserProfileInfo;
  if (nameText) {
    std::string name =
        eng::Prefs::HasKey(P::NameKey) ? P::CleanName(Config::GetStringKeyValue(P::NameKey)) : "";
    // A name that cleans down to nothing, or to one space, shows as "Player" just as an unset one
    // does.
    nameText->text = name.empty() || name == " " ? std::string("Player") : name;
  }
  if (avatar && !avatarSprites.empty()) {
    int i = Config::GetIntegerKeyValue(P::ImageKey, 0);
    // The index is checked against the badge's own sprite list, whose length need not match the
    // dialog's.
    if (i < 0 || size_t(i) >= avatarSprites.size()) i = 0;
    avatar->sprite = avatarSprites[size_t(i)];
  }
}

}  // namespace game
