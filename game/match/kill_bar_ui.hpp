// One kill-feed entry: killer in green, victim in red; the entry removes itself after
// 2 s of game time, so entries stand still while the match is paused.
#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace eng::ui {
class Text;
}  // namespace eng::ui

namespace game {

class KillBarUI : public eng::Behaviour {
  SL_COMPONENT(KillBarUI)
 public:
  eng::Ref<eng::ui::Text> killerText;
  eng::Ref<eng::ui::Text> killedText;

  void DisplayUI(std::string killerName, std::string killedName);

  static void Reflect(eng::Reflector<KillBarUI>& r);
};

}  // namespace game
