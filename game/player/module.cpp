/*
 * Registers the player-side components with the engine, adds the pickup content check, and
 * publishes two run summaries. The summary lambdas look up the controller, world and player when
 * they are called, so they hold no pointer from install time. Without a controller the counts read
 * 0.
 */
#include "game/player/module.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/world.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/fps_player.hpp"
#include "game/mission/game_controller.hpp"
#include "game/player/pickups.hpp"
#include "game/player/trigger_controller.hpp"

namespace game::player {
void Install(eng::EngineContext& ctx) {
  eng::Register<CustomCharacterController>();
  eng::Register<PickupItem>();
  eng::Register<AmmoPickup>();
  eng::Register<HealthPickup>();
  eng::Register<CoinPickup>();
  eng::Register<PickupCoins>();
  eng::Register<BulletsAllpickup>();
  eng::Register<CollectedTextTimer>();
  eng::Register<MinimapMarker>();
  eng::Register<RandomDrop>();
  // The simple level flow's controller lives with the missions; the final destination here
  // is its only caller so far.
  eng::Register<GameController>();
  // A second Install must not add the same check again, or each negative amount would be reported
  // twice.
  static bool checkAdded = false;
  if (!checkAdded) {
    checkAdded = true;
    eng::SceneLibrary::AddContentCheck(CheckPickupContent);
  }

  ctx.summary["pickups"] = [] {
    CustomCharacterController* c = CustomCharacterController::instance;
    nlohmann::json j;
    j["medic_kits"] = c ? c->totalMedicKitsAvailable : 0;
    j["coin_pickups"] = c ? c->totalCoinsPickedUp : 0;
    j["flags_captured"] = c ? c->flagsCaptured : 0;
    int left = 0;
    // Items already marked for destruction are left out, so a just collected item no longer
    // counts.
    if (eng::World* w = eng::World::current())
      for (PickupItem* item : w->FindObjectsOfType<PickupItem>())
        if (!item->gameObject()->destroyPending()) ++left;
    j["items_left"] = left;
    return j;
  };
  // Without a player the value is JSON null, not 0.
  ctx.summary["player_max_hit_points"] = [] {
    FPSPlayer* p = FPSPlayer::Find();
    return p ? nlohmann::json(p->maximumHitPoints) : nlohmann::json(nullptr);
  };
}
}  // namespace game::player
