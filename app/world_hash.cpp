/*
 * Condenses the world's state into one running hash and, when asked, writes the full state of each
 * frame to a text file. EndFrame drives both: Trace runs on each frame while a trace file is open,
 * Fold on multiples of kEvery. Fold rounds its values through Quantise and sorts its lists before
 * Mix takes them in, while Trace keeps exact values in the world's own order. The hash is never
 * reset, so each fold builds on all the earlier ones.
 */
#include "app/world_hash.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"
#include "engine/platform/random.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace app {

// Takes the bytes lowest first by shifting, so the result does not depend on the machine's byte
// order. All eight count: 0x0102 mixes 02, 01 and six zeros, and each zero still multiplies the
// hash.
uint64_t WorldHash::Mix(uint64_t hash, uint64_t word) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (word >> (8 * i)) & 0xffu;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// 1.2344 becomes 1234 and 1.2346 becomes 1235. NaN and the infinities share one marker value and
// must be caught first, as llround has no defined result for them. The clamp keeps the product
// within 1e15, which fits in 64 bits.
int64_t WorldHash::Quantise(double v) {
  if (!std::isfinite(v)) return INT64_MIN;
  return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12) * 1000.0));
}

std::string WorldHash::text() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash_));
  return buf;
}

WorldHash::WorldHash(eng::World& world) : world_(world) {
  // An unset or empty variable, or a file that will not open, leaves trace_ null and the run goes
  // on without a trace.
  if (const char* path = std::getenv("STRIKELINE_TRACE"); path && *path)
    trace_ = std::fopen(path, "w");
}

WorldHash::~WorldHash() {
  if (trace_) std::fclose(trace_);
}

void WorldHash::EndFrame() {
  if (trace_) Trace();
  if (world_.frame() % kEvery == 0) Fold();
}

// Needs an open trace_; EndFrame checks that before calling.
void WorldHash::Trace() {
  const unsigned long long frame = world_.frame();
  const eng::Random::State r = eng::Random::state();
  // %a prints floating-point values in hexadecimal without rounding, so a difference in the last
  // bit still shows.
  std::fprintf(trace_, "%llu random %016llx %016llx time %a\n", frame,
               static_cast<unsigned long long>(r.state), static_cast<unsigned long long>(r.inc),
               world_.time().time);
  // Depth first in the world's own order, which two runs of one build share.
  std::vector<const eng::Transform*> stack;
  const std::vector<eng::GameObject*> roots = world_.roots();
  // Pushed in reverse, so the stack gives the first root back first; the children below are pushed
  // the same way.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back(&(*it)->transform());
  std::string line;
  while (!stack.empty()) {
    const eng::Transform* t = stack.back();
    stack.pop_back();
    const eng::GameObject* go = t->gameObject();
    // Skipping here leaves out the whole subtree, as its children are never pushed.
    if (!go->activeInHierarchy()) continue;
    const eng::vec3 p = t->localPosition();
    const eng::quat q = t->localRotation();
    // Local values, so a parent that moved differs on its own line and not on those of all its
    // children.
    std::fprintf(trace_, "%llu %s %a %a %a %a %a %a %a\n", frame, eng::PathOf(go).c_str(), p.x, p.y,
                 p.z, q.w, q.x, q.y, q.z);
    for (const auto& c : go->components()) {
      line.clear();
      // Fields come from the component's reflected type, so one that is not registered there does
      // not appear in the trace.
      for (const eng::FieldInfo& f : c->Type().fields) {
        nlohmann::json v;
        f.write(c.get(), v);
        line += ' ';
        line += f.name;
        line += '=';
        line += v.dump();
      }
      std::fprintf(trace_, "%llu %s %s%s\n", frame, eng::PathOf(go).c_str(), c->Type().name.c_str(),
                   line.c_str());
    }
    const auto& children = t->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  // The soldiers' aim, which their data fields do not show.
  auto vec = [&](const eng::vec3& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %a %a %a", v.x, v.y, v.z);
    line += buf;
  };
  for (game::AI* ai : world_.FindObjectsOfType<game::AI>()) {
    line.clear();
    // A soldier without a target gets "-", so the line keeps its columns.
    line += ai->target ? eng::PathOf(ai->target.get()) : "-";
    vec(ai->lastVisibleTargetPosition);
    vec(ai->targetPos);
    vec(ai->targetDirection);
    if (const game::NPCAttack* a = ai->gameObject()->GetComponent<game::NPCAttack>()) {
      vec(a->targetPos);
      vec(a->rayOrigin);
      vec(a->targetDir);
    }
    std::fprintf(trace_, "%llu %s aim %s\n", frame, eng::PathOf(ai->gameObject()).c_str(),
                 line.c_str());
  }
}

// The order of the mix calls is part of the result: moving, adding or dropping one changes the
// hash of an unchanged world.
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
  // The count goes ahead of the entries, so lists of different lengths cannot run into the values
  // that follow.
  mix(static_cast<int64_t>(places.size()));
  for (const auto& p : places)
    for (int64_t v : p) mix(v);

  if (game::FPSPlayer* player = game::FPSPlayer::Find()) {
    mixVec(player->transform().position());
    mix(Quantise(player->hitPoints));
    if (game::PlayerWeapons* inv = player->PlayerWeaponsComponent.get()) {
      // Weapons are mixed in slot order, unsorted. An empty slot or an object without a
      // WeaponBehavior adds nothing.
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
    // A soldier without a damage component gets -1 for hit points and counts as not dead.
    soldiers.push_back({Quantise(p.x), Quantise(p.y), Quantise(p.z),
                        d ? Quantise(d->hitPoints) : -1, d && d->isDead ? 1 : 0});
  }
  // Whole rows are sorted, so hit points stay with the position they belong to while the order of
  // the search does not matter.
  std::sort(soldiers.begin(), soldiers.end());
  mix(static_cast<int64_t>(soldiers.size()));
  for (const auto& s : soldiers)
    for (int64_t v : s) mix(v);
}

}  // namespace app
