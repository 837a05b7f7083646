#include "app/world_hash.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/object.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace app {

uint64_t WorldHash::Mix(uint64_t hash, uint64_t word) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (word >> (8 * i)) & 0xffu;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

int64_t WorldHash::Quantise(double v) {
  if (!std::isfinite(v)) return INT64_MIN;
  return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12) * 1000.0));
}

std::string WorldHash::text() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
  return buf;
}

void WorldHash::EndFrame() {
  if (world_.frame() % kEvery == 0) Fold();
}

void WorldHash::Fold() {
  auto mix = [this](int64_t v) { hash_ = Mix(hash_, static_cast<uint64_t>(v)); };
  auto mixVec = [&](const eng::vec3& p) {
    mix(Quantise(p.x));
    mix(Quantise(p.y));
    mix(Quantise(p.z));
  };
  ++folds_;
  mix(static_cast<int64_t>(world_.frame()));
  mix(Quantise(world_.time().time));
  mix(Quantise(world_.time().timeScale));

  // Every active object's place. Sorted, so only where things are counts, not the order the
  // world happens to keep them in.
  std::vector<std::array<int64_t, 3>> places;
  std::vector<const eng::Transform*> stack;
  for (eng::GameObject* root : world_.roots()) stack.push_back(&root->transform());
  while (!stack.empty()) {
    const eng::Transform* t = stack.back();
    stack.pop_back();
    if (!t->gameObject()->activeInHierarchy()) continue;
    const eng::vec3 p = t->position();
    places.push_back({Quantise(p.x), Quantise(p.y), Quantise(p.z)});
    for (const eng::Transform* c : t->children()) stack.push_back(c);
  }
  std::sort(places.begin(), places.end());
  mix(static_cast<int64_t>(places.size()));
  for (const auto& p : places)
    for (int64_t v : p) mix(v);

  if (game::FPSPlayer* player = game::FPSPlayer::Find()) {
    mixVec(player->transform().position());
    mix(Quantise(player->hitPoints));
    if (game::PlayerWeapons* inv = player->PlayerWeaponsComponent.get()) {
      for (const auto& w : inv->weaponOrder) {
        auto* b = w ? w->GetComponent<game::WeaponBehavior>() : nullptr;
        if (!b) continue;
        mix(b->bulletsLeft);
        mix(b->ammo);
        mix(b->shotsFired);
      }
    }
  }
  std::vector<std::array<int64_t, 5>> soldiers;
  for (game::AI* ai : world_.FindObjectsOfType<game::AI>()) {
    const eng::vec3 p = ai->transform().position();
    const game::CharacterDamage* d = ai->CharacterDamageComponent.get();
    soldiers.push_back({Quantise(p.x), Quantise(p.y), Quantise(p.z),
                        d ? Quantise(d->hitPoints) : -1, d && d->isDead ? 1 : 0});
  }
  std::sort(soldiers.begin(), soldiers.end());
  mix(static_cast<int64_t>(soldiers.size()));
  for (const auto& s : soldiers)
    for (int64_t v : s) mix(v);
}

}  // namespace app
