/*
 * Hands out ready-made objects by entry index and plays positional sounds through the objects of
 * entry 0. Awake claims the shared instance and fills the entries; Start then goes over the filled
 * lists to switch off collisions with the player's capsule, so the filling has to come first.
 * PlayClipAt reaches the pool through that instance, sets up the object it gets and leaves a named
 * timer coroutine to put it away.
 */
#include "game/kit/object_pool.hpp"

#include "engine/audio/audio.hpp"
#include "engine/audio/clip.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/walker.hpp"

namespace game {

void OrvObjectPool::Reflect(eng::Reflector<OrvObjectPool>& r) {
  r.Field("objRegistry", &OrvObjectPool::objRegistry);
}

void OrvObjectPool::Awake() {
  // A second pool destroys itself before filling, so it creates no objects and the first one stays
  // in charge.
  if (instance && instance.get() != this) {
    world().Destroy(gameObject());
    return;
  }
  instance = this;
  for (PoolEntry& e : objRegistry) Fill(e);
}

void OrvObjectPool::OnDestroy() {
  // A rejected duplicate also ends up here and must not clear the reference to the pool that is in
  // use.
  if (instance.get() == this) instance.reset();
}

void OrvObjectPool::Fill(PoolEntry& entry) {
  entry.nextActive = 0;
  // An entry that already lists objects keeps them whatever its poolSize; only the cursor is
  // reset.
  if (!entry.pooledObjs.empty() || !entry.prefab) return;
  for (int i = 0; i < entry.poolSize; ++i) {
    eng::GameObject* obj = world().Instantiate(entry.prefab.get(), &transform());
    if (!obj) break;
    obj->SetActive(false);
    entry.pooledObjs.emplace_back(obj);
  }
}

void OrvObjectPool::Start() {
  // Pooled projectiles and shells must not bump into the player who fired them.
  FPSPlayer* player = FPSPlayer::Find();
  FPSRigidBodyWalker* walker = player ? player->FPSWalkerComponent.get() : nullptr;
  eng::Collider* capsule = walker ? walker->capsule.get() : nullptr;
  if (!capsule) return;
  for (PoolEntry& e : objRegistry) {
    if (!e.ignorePlayerCollision) continue;
    for (auto& obj : e.pooledObjs) {
      if (!obj) continue;
      for (eng::Collider* c : obj->GetComponentsInChildren<eng::Collider>(true))
        eng::Physics::IgnoreCollision(c, capsule);
    }
  }
}

eng::GameObject* OrvObjectPool::SpawnPooledObj(int objRegIndex, eng::vec3 spawnPosition,
                                               eng::quat spawnRotation) {
  if (objRegIndex < 0 || objRegIndex >= static_cast<int>(objRegistry.size())) return nullptr;
  PoolEntry& e = objRegistry[static_cast<size_t>(objRegIndex)];
  if (e.pooledObjs.empty()) return nullptr;
  if (e.nextActive < 0 || e.nextActive >= static_cast<int>(e.pooledObjs.size())) e.nextActive = 0;
  eng::GameObject* obj = e.pooledObjs[static_cast<size_t>(e.nextActive)].get();
  // The cursor moves on before the null check, so a destroyed object costs one failed call instead
  // of blocking the entry. With three objects, cursor 2 becomes 3 and wraps to 0.
  if (++e.nextActive >= static_cast<int>(e.pooledObjs.size())) e.nextActive = 0;
  if (!obj) return nullptr;
  obj->SetActive(true);
  obj->transform().SetPositionAndRotation(spawnPosition, spawnRotation);
  return obj;
}

// The cursor is left alone, so a returned object is handed out again only when the turn comes
// round to it.
void OrvObjectPool::RecyclePooledObj(int objRegIndex, eng::GameObject* obj) {
  (void)objRegIndex;
  if (!obj) return;
  obj->transform().SetParent(&transform());
  obj->SetActive(false);
}

void TempAudioTimer::Reflect(eng::Reflector<TempAudioTimer>& r) {
  r.Field("aSource", &TempAudioTimer::aSource)
      .Coroutine("DeactivateTimer", &TempAudioTimer::DeactivateTimer);
}

void TempAudioTimer::Awake() {
  if (!aSource) aSource = GetComponent<eng::AudioSource>();
}

eng::Routine TempAudioTimer::DeactivateTimer() {
  float length = 0;
  if (aSource) {
    if (const eng::AudioClip* clip = eng::AudioClip::Find(aSource->clip)) length = clip->length();
  }
  co_await eng::WaitForSeconds(length);
  gameObject()->SetActive(false);
}

eng::AudioSource* PlayAudioAtPos::PlayClipAt(const std::string& clip, eng::vec3 pos, float vol,
                                             float blend, float pitch, float minDist,
                                             float maxDist) {
  if (!OrvObjectPool::instance) return nullptr;
  eng::GameObject* obj = OrvObjectPool::instance->SpawnPooledObj(0, pos, eng::math::Identity());
  TempAudioTimer* timer = obj ? obj->GetComponent<TempAudioTimer>() : nullptr;
  eng::AudioSource* src = timer ? timer->aSource.get() : nullptr;
  if (!src) return nullptr;
  src->clip = clip;
  src->spatialBlend = blend;
  src->minDistance = minDist;
  src->maxDistance = maxDist;
  src->volume = vol;
  src->pitch = pitch;
  src->Play();
  // The object may have been taken over while still sounding. If a 3 s clip is replaced after 2 s,
  // its old timer would switch the new sound off 1 s later.
  timer->StopCoroutine("DeactivateTimer");
  timer->StartCoroutine(timer->DeactivateTimer(), "DeactivateTimer");
  return src;
}

}  // namespace game
