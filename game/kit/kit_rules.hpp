// Small shared rules of the kit: mode, sound and name look-ups that several classes use.
#pragma once

#include <string>

namespace eng {
class GameObject;
class Transform;
}  // namespace eng

namespace game::kit {

// Stored "SelectMode" is 1.
bool TeamMode();
// The sound manager is live and its sound switch is on.
bool SoundOn();
// The name a soldier shows in the kill feed: its CustomAIController's playerName when it
// has one, else its object name.
std::string SoldierName(const eng::GameObject* soldier);
// Adds to the stored coin balance (read, add, write).
void AddCash(int amount);

}  // namespace game::kit
