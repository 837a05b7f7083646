/*
 * Keeps one registered message box that other code reaches through the static SetMessageText,
 * which logs the message first and then shows it if a box exists.
 */
#include "game/frontend/generic_popup.hpp"

#include <spdlog/spdlog.h>

#include "game/frontend/sound_manager.hpp"

namespace game {

void GenericPopup::Awake() {
  // The first box to wake stays registered; a later one does not take over while it is there.
  if (!instance) instance = eng::Ref<GenericPopup>(this);
  if (popup) popup->SetActive(false);
}

void GenericPopup::OnDestroy() {
  if (instance.get() == this) instance = {};
}

void GenericPopup::SetMessageText(const std::string& type, const std::string& text) {
  spdlog::info("popup: {} {:?}", type, text);
  if (GenericPopup* p = instance.get()) p->Show(type, text);
}

void GenericPopup::Show(const std::string& type, const std::string& text) {
  if (title) title->text = type == "Failed" ? failedTitle : type;
  if (message) message->text = text;
  if (popup) popup->SetActive(true);
}

void GenericPopup::Close() {
  // Covers an unset popup as well, since shown() is false then and the call below needs the
  // object.
  if (!shown()) return;
  if (ZarvoSoundManager* s = ZarvoSoundManager::_instance.get()) s->PlayBackBtnClickSound();
  popup->SetActive(false);
}

bool GenericPopup::shown() const {
  return popup && popup->activeInHierarchy();
}

std::string GenericPopup::ShownMessage() const {
  return shown() && message ? message->text : std::string();
}

}  // namespace game
