/*
 * The bought flag is tested before the store, so a null store still reports a weapon owned from
 * the start; the shorter overload supplies the shared list.
 */
#include "game/kit/weapon_ownership.hpp"

#include "engine/prefs/pref_store.hpp"
#include "game/frontend/weapons_data.hpp"

namespace game::kit {

bool IsWeaponOwned(const eng::PrefStore* prefs, const WeaponsData& list, int g) {
  const WeaponsData::Weapons* w = list.At(g - 1);
  if (!w) return false;
  return w->isBought || (prefs && prefs->GetInt(w->weaponName, 0) == 1);
}

bool IsWeaponOwned(const eng::PrefStore* prefs, int g) {
  return IsWeaponOwned(prefs, WeaponsData::Shared(), g);
}

}  // namespace game::kit
