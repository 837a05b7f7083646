// The "match found" line-ups before a team match: the player and his AI team mates against
// AI opponents, each with a portrait, a name and a level, drawn from scene pools.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng::ui {
class Image;
class Text;
}  // namespace eng::ui

namespace game {

class WaitingScreen : public eng::Behaviour {
  SL_COMPONENT(WaitingScreen)
 public:
  std::vector<eng::Ref<eng::ui::Image>> TeamImages;  // slot 0 is the player
  std::vector<eng::Ref<eng::ui::Image>> OpponentImages;
  std::vector<std::string> MaleNames;
  std::vector<std::string> FemaleNames;
  std::vector<std::string> PlayerSprites;
  std::vector<std::string> OpponentSprites;
  // The player's side first, then the opponents (index = team slots + opponent slot).
  std::vector<eng::Ref<eng::ui::Text>> Names;
  std::vector<eng::Ref<eng::ui::Text>> levelNumber;
  std::vector<eng::Ref<eng::GameObject>> PlayersObj;

  // Fills every slot. Each showing draws from its own copy of the scene's pools, so no
  // picture or name repeats within it and a later showing starts full again.
  void ShowLineUps();
  void OnEnable() override;

  static void Reflect(eng::Reflector<WaitingScreen>& r);
};

// Makes the content check refuse line-ups whose labels, pictures or names cannot fill every
// slot, and a count without a clip per second (once per process).
void AddVersusChecks();

// Pictures whose portraits are women: their names come from the female pool.
bool IsFemalePortrait(const std::string& sprite);

}  // namespace game
