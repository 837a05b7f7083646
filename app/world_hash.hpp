// A fingerprint of the world's state, folded every 60 frames: the clock, every active object's
// position, and the player's and soldiers' hit points and ammunition. Two runs with the same
// seed, content and build must end on the same value; the first frame they part is within 60
// frames of the first fold that differs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/world.hpp"

namespace app {

class WorldHash : public eng::System {
 public:
  static constexpr uint64_t kEvery = 60;  // frames between folds

  explicit WorldHash(eng::World& world);
  ~WorldHash() override;
  const char* name() const override { return "world_hash"; }
  void EndFrame() override;

  // Folds the state as it is now, whatever the frame.
  void Fold();
  uint64_t value() const { return hash_; }
  uint64_t folds() const { return folds_; }
  // 16 hex digits: what the summary lines print.
  std::string text() const;

  // FNV-1a over 64-bit words.
  static uint64_t Mix(uint64_t hash, uint64_t word);
  // Millimetres (or thousandths): small float noise that never reaches game rules stays out,
  // anything a player could see is in.
  static int64_t Quantise(double v);

  // With STRIKELINE_TRACE=FILE, every frame writes the random sequence's state and every
  // active object's exact place, rotation and data fields to FILE: two runs that part are told
  // apart by the first line of a diff, which names the frame, the object and the field.
  void Trace();

 private:
  eng::World& world_;
  uint64_t hash_ = 0xcbf29ce484222325ull;
  uint64_t folds_ = 0;
  std::FILE* trace_ = nullptr;
};

}  // namespace app
