/*
 * Answers the kit's shared questions from the stored configuration, the live sound manager and a
 * soldier's parent chain. It holds no state of its own.
 */
#include "game/kit/kit_rules.hpp"

#include "engine/core/object.hpp"
#include "engine/ui/ui.hpp"
#include "game/frontend/sound_manager.hpp"
#include "game/kit/npc.hpp"
#include "game/mission/mission_hud.hpp"
#include "game/state/game_configuration.hpp"

namespace game::kit {

bool TeamMode() {
  return GameConfiguration::GetIntegerKeyValue(GameConfiguration::KEY_MODE, 0) == 1;
}

bool SoundOn() {
  return ZarvoSoundManager::_instance && ZarvoSoundManager::isSoundON();
}

std::string SoldierName(const eng::GameObject* soldier) {
  if (!soldier) return {};
  // An empty playerName falls through to the AI's object name, so a soldier passed in as a child
  // part is not named after that part.
  if (auto* c = soldier->GetComponentInParent<CustomAIController>(); c && !c->playerName.empty())
    return c->playerName;
  if (auto* ai = soldier->GetComponentInParent<AI>()) return ai->gameObject()->name;
  return soldier->name;
}

void AddCash(int amount) {
  GameConfiguration::AddSaturating(GameConfiguration::CashKey, amount);
}

}  // namespace game::kit
