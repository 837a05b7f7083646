// The level's object pool and the positional one-shot sound built on it.
//
// Entries are filled once, when the pool wakes; objects are then handed out strictly in
// turn, the oldest one taken over when all are in use. Nothing is created per shot.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace eng {
class AudioSource;
}

namespace game {

struct PoolEntry {
  eng::Ref<eng::GameObject> prefab;  // the template the entry is filled from
  int poolSize = 0;
  int nextActive = 0;
  bool ignorePlayerCollision = false;
  std::vector<eng::Ref<eng::GameObject>> pooledObjs;

  static void Reflect(eng::Reflector<PoolEntry>& r) {
    r.Field("prefab", &PoolEntry::prefab)
        .Field("poolSize", &PoolEntry::poolSize)
        .Field("nextActive", &PoolEntry::nextActive)
        .Field("ignorePlayerCollision", &PoolEntry::ignorePlayerCollision)
        .Field("pooledObjs", &PoolEntry::pooledObjs);
  }
};

class OrvObjectPool : public eng::Behaviour {
  SL_COMPONENT(OrvObjectPool)
 public:
  static inline eng::Ref<OrvObjectPool> instance;

  std::vector<PoolEntry> objRegistry;

  // The next object of entry `objRegIndex`, active and placed; null for an unknown or
  // empty entry.
  eng::GameObject* SpawnPooledObj(int objRegIndex, eng::vec3 spawnPosition,
                                  eng::quat spawnRotation);
  // Back under the pool, inactive.
  void RecyclePooledObj(int objRegIndex, eng::GameObject* obj);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  static void Reflect(eng::Reflector<OrvObjectPool>& r);

 private:
  void Fill(PoolEntry& entry);
};

// Holds a pooled sound object's source and puts the object away when its clip ends.
class TempAudioTimer : public eng::Behaviour {
  SL_COMPONENT(TempAudioTimer)
 public:
  eng::Ref<eng::AudioSource> aSource;

  // Waits the clip's length in scaled seconds, then deactivates the object.
  eng::Routine DeactivateTimer();

  void Awake() override;

  static void Reflect(eng::Reflector<TempAudioTimer>& r);
};

class PlayAudioAtPos {
 public:
  // Plays `clip` once at `pos` on the next sound object of pool entry 0; returns its
  // source, or null without a pool or sound objects.
  static eng::AudioSource* PlayClipAt(const std::string& clip, eng::vec3 pos, float vol,
                                      float blend, float pitch, float minDist, float maxDist);
};

}  // namespace game
