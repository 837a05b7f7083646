// Which of the kit's guns the player owns: the weapon list's entry g - 1 is kit weapon g.
#pragma once

namespace eng {
class PrefStore;
}

namespace game {
struct WeaponsData;

namespace kit {

// Owned when the entry's key reads 1 or the entry is owned from the start (even before a
// screen has stored it); a number past the list (or below 1) is never owned. A null store
// reads as empty.
bool IsWeaponOwned(const eng::PrefStore* prefs, const WeaponsData& list, int g);
// The same over the shared list.
bool IsWeaponOwned(const eng::PrefStore* prefs, int g);

}  // namespace kit
}  // namespace game
