// The menu's message box: a title, one line of text and OK. Screens hand it what went wrong
// (not enough coins, a purchase that could not be saved) and it shows it over them.
#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/text.hpp"

namespace game {

class GenericPopup : public eng::Behaviour {
  SL_COMPONENT(GenericPopup)
 public:
  static inline eng::Ref<GenericPopup> instance;

  // The dialog itself; this component sits on an object that stays active so it registers.
  eng::Ref<eng::GameObject> popup;
  eng::Ref<eng::Text> title, message;
  // The title a "Failed" message gets; other types show their own name.
  std::string failedTitle = "NOT POSSIBLE";

  // Shows `message` under the title its type gives. Without a popup in the scene the
  // message only reaches the log.
  static void SetMessageText(const std::string& type, const std::string& message);
  // The OK button, a tap on the dimmed surround, Esc and B.
  void Close();
  bool shown() const;
  // What the popup shows now, "" while it is hidden (the summary line's "popup").
  std::string ShownMessage() const;

  void Awake() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<GenericPopup>& r) {
    r.Field("popup", &GenericPopup::popup)
        .Field("title", &GenericPopup::title)
        .Field("message", &GenericPopup::message)
        .Field("failedTitle", &GenericPopup::failedTitle)
        .Method("Close", &GenericPopup::Close);
  }

 private:
  void Show(const std::string& type, const std::string& text);
};

}  // namespace game
