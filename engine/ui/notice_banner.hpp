// A one-line notice across the top of the screen for a few seconds of real time (it keeps
// counting while the game is paused), drawn with immediate-mode calls over everything else.
// For things the player must know but can do nothing about right now, such as progress not
// being saved this run.
#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace eng::ui {

class NoticeBanner : public Behaviour {
  SL_COMPONENT(NoticeBanner)
 public:
  std::string text;
  float seconds = 12;  // real seconds it stays up from its first frame
  float fontSize = 22;
  bool showing() const { return shownFor_ < seconds; }
  void Update() override;
  void OnGUI() override;
  static void Reflect(Reflector<NoticeBanner>& r) {
    r.Field("text", &NoticeBanner::text)
        .Field("seconds", &NoticeBanner::seconds)
        .Field("fontSize", &NoticeBanner::fontSize);
  }

 private:
  float shownFor_ = 0;
};

}  // namespace eng::ui

namespace eng {
using ui::NoticeBanner;
}
