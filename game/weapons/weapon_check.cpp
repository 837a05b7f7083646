// The content check's look at every weapon's data sheet: values that make a weapon that
// cannot work, sounds that are not in the content, and weapons filed under the wrong number.
#include "game/weapons/weapon_check.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/scene/scene_library.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace fs = std::filesystem;

namespace {

// Whether the scene's pool hands out objects for entry `index`. A prefab has no pool of
// its own; the scenes it is placed in are checked instead.
bool PoolServes(const std::vector<eng::GameObject*>& roots, int index) {
  for (eng::GameObject* root : roots) {
    if (!root) continue;
    for (OrvObjectPool* pool : root->GetComponentsInChildren<OrvObjectPool>(true)) {
      // A shorter registry is passed over, so a later pool can still serve the entry. The cast to
      // size_t would wrap a negative index, which is why callers must pass 0 or more.
      if (index >= static_cast<int>(pool->objRegistry.size())) continue;
      const PoolEntry& e = pool->objRegistry[static_cast<size_t>(index)];
      if (e.prefab && e.poolSize > 0) return true;
    }
  }
  return false;
}

// Goes through each root twice: weapons on their own values, then inventories on their order.
// Nothing stops at the first problem, so one weapon can add several lines to `out`.
void CheckObjects(const fs::path& contentDir, const fs::path& file,
                  const std::vector<eng::GameObject*>& roots, bool scene,
                  std::vector<std::string>& out) {
  auto report = [&](const eng::GameObject* go, const std::string& field, const std::string& why) {
    std::string line = file.string();
    line += ": object \"";
    line += eng::PathOf(go);
    line += "\": WeaponBehavior.";
    line += field;
    line += ": ";
    line += why;
    out.push_back(line);
  };
  for (eng::GameObject* root : roots) {
    if (!root) continue;
    for (WeaponBehavior* w : root->GetComponentsInChildren<WeaponBehavior>(true)) {
      eng::GameObject* go = w->gameObject();
      // Written as a negated test so that a NaN rate is reported too; `fireRate <= 0` would let it
      // pass.
      if (!(w->fireRate > 0)) report(go, "fireRate", "must be above 0");
      if (w->doReload && !w->unarmed && w->bulletsPerClip < 1)
        report(go, "bulletsPerClip", "a weapon with a magazine needs at least 1");
      // A count of 0 is accepted and casts nothing. The text spells out 32, so it has to follow
      // any change to kMaxProjectiles.
      if (w->projectileCount < 0 || w->projectileCount > WeaponBehavior::kMaxProjectiles)
        report(go, "projectileCount", "must be 0 to 32");
      if (w->projectilePoolIndex < 0) report(go, "projectilePoolIndex", "must not be negative");
      // Entry 0 means the weapon launches no projectile and resolves its shots by ray or swing, so
      // it needs no pool. Negative values were reported just above.
      if (scene && w->projectilePoolIndex > 0 && !PoolServes(roots, w->projectilePoolIndex)) {
        std::string why = "the scene's object pool has no filled entry ";
        why += std::to_string(w->projectilePoolIndex);
        report(go, "projectilePoolIndex", why);
      }
      const std::pair<const char*, const std::string*> clips[] = {
          {"fireSnd", &w->fireSnd},     {"meleeSnd", &w->meleeSnd},
          {"reloadSnd", &w->reloadSnd}, {"reloadLastSnd", &w->reloadLastSnd},
          {"noammoSnd", &w->noammoSnd}, {"readySnd", &w->readySnd},
          {"pullSnd", &w->pullSnd},     {"blockSound", &w->blockSound}};
      for (const auto& [field, clip] : clips) {
        if (clip->empty()) continue;
        // With an error_code the file test does not throw; a path that cannot be read counts as a
        // missing clip.
        std::error_code ec;
        fs::path wav = contentDir / "audio" / (*clip + ".wav");
        if (!fs::is_regular_file(wav, ec)) report(go, field, "no clip \"" + *clip + "\"");
      }
    }
    for (PlayerWeapons* inv : root->GetComponentsInChildren<PlayerWeapons>(true)) {
      for (size_t i = 0; i < inv->weaponOrder.size(); ++i) {
        eng::GameObject* slot = inv->weaponOrder[i].get();
        WeaponBehavior* w = slot ? slot->GetComponent<WeaponBehavior>() : nullptr;
        // Slots that are empty or hold no weapon are no error. A weapon numbered 4 in slot 3 gives
        // "is number 4 but sits at 3".
        if (!w || w->weaponNumber == static_cast<int>(i)) continue;
        std::string why = "is number ";
        why += std::to_string(w->weaponNumber);
        why += " but sits at ";
        why += std::to_string(i);
        why += " in the inventory's weaponOrder";
        report(slot, "weaponNumber", why);
      }
    }
  }
}

}  // namespace

std::vector<std::string> CheckWeaponContent(const fs::path& contentDir) {
  std::vector<std::string> out;
  // The `scene` flag is handed on because the pool lookup is left out for prefabs.
  eng::SceneLibrary::ForEachContentTree(
      contentDir, [&](const fs::path& f, const std::vector<eng::GameObject*>& roots, bool scene) {
        CheckObjects(contentDir, f, roots, scene, out);
      });
  return out;
}

}  // namespace game
