#include "game/player/module.hpp"

#include "game/player/pickups.hpp"
#include "game/player/trigger_controller.hpp"

namespace game::player {
void Install(eng::EngineContext& ctx) {
  (void)ctx;
  eng::Register<CustomCharacterController>();
  eng::Register<PickupItem>();
  eng::Register<AmmoPickup>();
  eng::Register<HealthPickup>();
  eng::Register<CoinPickup>();
  eng::Register<PickupCoins>();
  eng::Register<BulletsAllpickup>();
}
}  // namespace game::player
