/*
 * Writes the names and colours into one kill-feed entry, skipping a text that is unassigned, then
 * schedules the entry's own removal.
 */
#include "game/match/kill_bar_ui.hpp"

#include "engine/core/world.hpp"
#include "engine/ui/text.hpp"

namespace game {

void KillBarUI::Reflect(eng::Reflector<KillBarUI>& r) {
  r.Field("killerText", &KillBarUI::killerText).Field("killedText", &KillBarUI::killedText);
}

void KillBarUI::DisplayUI(std::string killerName, std::string killedName) {
  if (killerText) {
    killerText->text = std::move(killerName);
    killerText->color = eng::Color::green();
  }
  if (killedText) {
    killedText->text = std::move(killedName);
    killedText->color = eng::Color::red();
  }
  // Runs whether or not the texts exist, so an entry without labels still goes away.
  world().Destroy(gameObject(), 2);
}

}  // namespace game
