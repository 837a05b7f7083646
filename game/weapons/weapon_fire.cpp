// Fire(): the gates and the rate on the audio clock; the shot sequence; hit resolution.
#include <algorithm>
#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/time.hpp"
#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/log.hpp"
#include "engine/platform/random.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/light.hpp"
#include "engine/render/particles.hpp"
#include "engine/render/renderers.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/weapons/smooth_mouse_look.hpp"
#include "game/weapons/weapon_behavior.hpp"

namespace game {

namespace {
bool Finite(eng::vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// A zero vector comes back unchanged instead of being divided by its length of 0.
eng::vec3 Unit(eng::vec3 v) {
  float l = glm::length(v);
  return l > 0 ? v / l : v;
}
}  // namespace

// Runs the gates first, then the shot clock, then sound, hits and effects. Rounds are taken in
// GunShot, so a shot refused by a gate costs no ammunition. An offhand strike (meleeActive) skips
// the ammunition, reload and recovery gates but not the shared ones such as Ready().
void WeaponBehavior::Fire() {
  firing = true;
  if (GameStat* stat = GameStat::instance; stat && (stat->isGameComplete || stat->isGameOver))
    return;
  if (unarmed || holdFire) return;
  if (!meleeActive) {
    if (doReload && bulletsLeft <= 0) return;
    if (!doReload && ammo <= 0) return;
    if (semiAuto && semiState) return;
  }
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  if (rig && rig->rotating) return;
  if (disableFiring && tp) return;
  FPSRigidBodyWalker* walker = FPSWalkerComponent;
  // Under water the shot is refused unless the weapon is fireable there and not lowered for
  // swimming. The empty click plays once: cantFireState is cleared here, so a held trigger stays
  // quiet until the flag is set again.
  if (walker && walker->holdingBreath && !meleeActive &&
      !(fireableUnderwater && !walker->lowerGunForSwim)) {
    if (cantFireState) {
      if (otherfx && !noammoSnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(noammoSnd, 1);
      cantFireState = false;
      waterFireState = true;
    }
    return;
  }
  if (!meleeActive) {
    // A magazine weapon with doReload set cannot fire while reloading. A weapon loaded in steps
    // can break off its reload, but only between steps and with two steps' worth loaded: with
    // bulletsToReload at 1 that takes 2 rounds.
    if (MagazineWeapon()) {
      if (Reloading() && !(!doReload && ammo > 0)) return;
    } else if (Reloading()) {
      if (!(bulletsLeft >= 2 * bulletsToReload && ShellStepPassed())) return;
    } else if (doReload && bulletsLeft <= 0) {
      return;
    }
  }
  float now = Now();
  // A release shot or an offhand strike passes this gate and the recovery gate below. Third person
  // passes only the recovery gate.
  if (!((canShoot && !Switching()) || doReleaseFire || meleeActive)) return;
  if (!(now - recoveryTime > recoveryTimeAmt || tp || doReleaseFire || meleeActive)) return;
  if (!Ready()) return;

  // The shot rhythm lives on the audio clock, which never stutters with the frame rate;
  // when it stands still (no audio) game time stands in.
  double dsp = eng::AudioSettings::dspTime();
  // Weapons with a fireRate of 0.3 or more run on game time even when the audio clock moves. The
  // two clocks share no zero, so the first change to game time clears the stored times; stamps
  // from the other clock could block or free shots wrongly.
  if (dsp != oldTime && fireRate < 0.3f) {
    time = dsp;
    audioDisabled = false;
  } else {
    time = eng::Time::timeAsDouble();
    if (!audioDisabled) {
      lastFireTime = nextFireTime = 0;
      audioDisabled = true;
    }
  }
  // Two shots are never closer than 80% of fireRate on the chosen clock. With a fireRate of 0.1
  // and a last shot at 10.0, nothing passes before 10.08, however early the scheduling window
  // below opens.
  if (time < lastFireTime + 0.8 * fireRate) return;
  // After a pause the schedule is pulled up to the present. Otherwise nextFireTime would lie far
  // in the past and the next shots would hurry to catch up with it.
  if (time > lastFireTime + firingPauseMinimumTime) nextFireTime = time;
  if (eng::Time::timeScale() < 1 && now < shootStartTime + fireRate) return;
  // A shot is accepted up to schedulingTime ahead of its slot, which gives PlayScheduled time to
  // start the sound exactly on the slot.
  if (!(time > nextFireTime - schedulingTime)) return;

  firePitch = eng::Random::Range(0.96f, 1.0f);
  bool sound = kit::SoundOn();
  if (meleeActive) {
    if (firefx && !meleeSnd.empty() && sound) firefx->PlayOneShot(meleeSnd, fireVol);
    silentShots = true;
  } else {
    // At any time scale but 1 the sound is played at once, without a slot on the schedule.
    if (eng::Time::timeScale() != 1) {
      if (firefx && !fireSnd.empty() && sound) firefx->PlayOneShot(fireSnd, fireVol);
    } else {
      PlayerAltAutoFireSources(nextFireTime);
    }
    silentShots = initialSilentShots;
  }
  // Stores the slot and not the moment of acceptance, so early or late frames do not add up: a
  // shot taken at 10.09 for the slot 10.1 still puts the next one at 10.2.
  lastFireTime = nextFireTime;
  nextFireTime += fireRate;
  // A shot breaks off a step-by-step reload, so its count and times start afresh; the routine
  // itself is stopped below.
  if (!MagazineWeapon()) {
    bulletsReloaded = 0;
    reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
  }
  // A new shot replaces a swing still waiting for its hit. A gun's shot has nothing to
  // wait for, so it resolves here without a sequence.
  StopCoroutine("FireOneShot");
  if (meleeSwingDelay != 0 || meleeActive)
    StartCoroutine(FireOneShot(), "FireOneShot");
  else
    GunShot();
  StopCoroutine("Reload");
  // EffectsWait reads this flag, so it is cleared before MuzzFlash and SpawnShell are started.
  if (IronsightsComponent) IronsightsComponent->reloading = false;
  if (otherfx) otherfx->clip.clear();
  if (meleeSwingDelay == 0 && !meleeActive) {
    // Counted after GunShot has run, so spray and kick see the shots before this one. Counting
    // from 0 with shotsBeforeRecoil at 4, the sixth shot is the first to get the growing spread.
    // The barrel smoke test in MuzzFlash does include the current shot.
    ++bulletsJustFired;
    // The flash restarts with the new shot, but SpawnShell is not stopped, so a case still waiting
    // for its delay is ejected as well.
    StopCoroutine("MuzzFlash");
    StartCoroutine(MuzzFlash(), "MuzzFlash");
    if (spawnShell) StartCoroutine(SpawnShell(), "SpawnShell");
  }
  if (walker && walker->holdingObject) return;
  shootStartTime = now;
  shooting = true;
  doReleaseFire = false;
}

// Two sources take turns, so scheduling one shot does not cut off the tail of the one before. If
// the source whose turn it is does not exist, the other is used. The turn passes on even with
// sound off.
void WeaponBehavior::PlayerAltAutoFireSources(double playTime) {
  if (fireSnd.empty()) return;
  for (eng::AudioSource* s : {firefx.get(), autoFireAsource2.get()})
    if (s && s->clip != fireSnd) s->clip = fireSnd;
  eng::AudioSource* src = curAutofireAsource ? autoFireAsource1.get() : autoFireAsource2.get();
  if (!src) src = autoFireAsource1 ? autoFireAsource1.get() : autoFireAsource2.get();
  if (src) {
    src->volume = fireVol;
    if (kit::SoundOn()) src->PlayScheduled(playTime);
  } else {
    LogOnce("no audio source for shots");
  }
  curAutofireAsource = !curAutofireAsource;
}

// The swing as a sequence: an optional pause, the animation, the wait until the blow lands, then
// Pellets. Fire stops it by name when a new attack comes, which drops a hit not yet dealt.
eng::Routine WeaponBehavior::FireOneShot() {
  FPSRigidBodyWalker* walker = FPSWalkerComponent;
  // Read once at the start, so the choice of animation, delay and reach stays the same across the
  // waits even if meleeActive changes meanwhile.
  bool offhand = meleeActive;
  if (meleeSwingDelay == 0 && !offhand) {
    GunShot();
    co_return;
  }
  if (offhand && walker && walker->sprintActive) co_await eng::WaitForSeconds(0.15f);
  hitCount = 0;
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  FPSPlayer* player = FPSPlayerComponent;
  eng::Animator* cam = CameraAnimatorComponent;
  bool backstab = player && player->canBackstab;
  // Normal swings alternate through swingSide, starting left when it is false. A possible backstab
  // forces the right swing. An offhand strike uses the left camera motion and leaves swingSide
  // alone, so it does not disturb the alternation.
  if (offhand || (!swingSide && !backstab)) {
    if (cam) cam->speed = 1.6f;
    Trigger(cam, "CamMeleeSwingLeft");
    if (offhand) {
      Trigger(WeaponAnimatorComponent, "Melee");
      if (PlayerModelAnim) PlayerModelAnim->SetTrigger("OffhandMelee");
    } else {
      Trigger(WeaponAnimatorComponent, "MeleeSwingLeft");
      if (PlayerModelAnim) PlayerModelAnim->SetTrigger("SwingLeft");
      swingSide = true;
    }
  } else {
    if (cam) cam->speed = 1.7f;
    Trigger(cam, "CamMeleeSwingRight");
    Trigger(WeaponAnimatorComponent, "MeleeSwingRight");
    if (PlayerModelAnim) PlayerModelAnim->SetTrigger("SwingRight");
    swingSide = false;
  }
  float wait = offhand ? offhandMeleeDelay : tp ? tpMeleeSwingDelay : meleeSwingDelay;
  if (wait > 0) co_await eng::WaitForSeconds(wait);
  Pellets(offhand);
}

// Resolves a gun's shot at once. The kick comes before Pellets because it turns the first-person
// camera that Pellet reads for its aim; the other order would aim from the pose before the kick.
void WeaponBehavior::GunShot() {
  hitCount = 0;
  if (useWeaponKick) {
    WeaponKick();
    Trigger(WeaponAnimatorComponent, "Fire");
  }
  // One round per shot, whatever the number of pellets. doReload decides which counter pays, and
  // Fire's empty check tests the same one.
  if (doReload)
    --bulletsLeft;
  else
    --ammo;
  if (burstFire) ++burstShotsFired;
  if (PlayerModelAnim) PlayerModelAnim->SetTrigger("Fire");
  if (tpUseShotgunAnims && tpShotgunAnim && tpShotgunAnim->isInitialized())
    tpShotgunAnim->SetTrigger("Pump");
  if (tpPistolAnim && tpPistolAnim->isInitialized()) tpPistolAnim->SetTrigger("Fire");
  Pellets(false);
}

// Starts a new record of the shot: the pellets cast and the points they hit. The count is capped
// at kMaxProjectiles, and an offhand strike makes one cast even on a weapon with many pellets.
void WeaponBehavior::Pellets(bool offhand) {
  ++shotsFired;
  lastShotPellets = 0;
  lastShotPoints.clear();
  int pellets = std::min(projectileCount, kMaxProjectiles);
  for (int i = 0; i < pellets; ++i) {
    if (offhand && i > 0) break;
    Pellet(i, offhand);
  }
}

// True only in third person while the muzzle is not active and no reload runs. The effect routines
// poll it every frame, so in first person they go straight on.
bool WeaponBehavior::EffectsWait() const {
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  bool reloading = IronsightsComponent && IronsightsComponent->reloading;
  return !muzzActive && tp && !reloading;
}

// In third person the smoke anchor, if set, overrides all offsets. Otherwise the point is built
// from the camera: side and height along its axes if the flags allow, smokeForward along its view,
// and offset.z along the weapon's own look direction.
eng::vec3 WeaponBehavior::SmokePoint(eng::vec3 offset, bool xOffset, bool yOffset) const {
  CameraControl* rig = CameraControlComponent;
  if (rig && rig->thirdPersonActive && thirdPersonSmokePos)
    return thirdPersonSmokePos->transform().position();
  eng::Transform* cam = Cam();
  if (!cam) return transform().position();
  eng::vec3 p = cam->position();
  if (xOffset) p += cam->right() * offset.x;
  if (yOffset) p += cam->up() * offset.y;
  return p + cam->forward() * smokeForward + weaponLookDirection * offset.z;
}

void WeaponBehavior::SetTint(eng::Renderer* r, const eng::Color& c) {
  if (!r) return;
  if (!r->material().HasColor("_TintColor")) {
    LogOnce("a flash or smoke material without \"_TintColor\"");
    return;
  }
  r->material().SetColor("_TintColor", c);
}

namespace {

void EmitOnce(eng::GameObject* obj, float scale = 1) {
  auto* ps = obj ? obj->GetComponent<eng::ParticleSystem>() : nullptr;
  if (!ps) return;
  // The emission rate serves as a particle count for one call, rounded to the nearest whole: a
  // rate of 2.5 emits 3.
  ps->Emit(static_cast<int>(std::lround(ps->emissionRate * scale)));
}

}  // namespace

// Sets the effects to full strength; FadeFlash takes them down again. A weapon without muzzleFlash
// ends here and so gets no light and no smoke either.
eng::Routine WeaponBehavior::MuzzFlash() {
  while (EffectsWait()) co_await eng::NextFrame{};
  if (!muzzleFlash) co_return;
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  FPSRigidBodyWalker* walker = FPSWalkerComponent;
  bool underWater = walker && walker->holdingBreath;
  FPSPlayer* player = FPSPlayerComponent;
  bool zoomed = player && player->zoomed;
  // 1. Light and a puff of smoke, not under water.
  if (!underWater && !tp) {
    if (eng::Light* l = muzzleLightComponent) {
      l->SetEnabled(true);
      l->intensity = 8;
    }
    if (useMuzzleSmoke && muzzleSmokeParticles) {
      eng::Color c = muzzleSmokeColor;
      c.a = muzzleSmokeAlpha;
      SetTint(muzzleSmokeComponent, c);
      muzzleSmokeParticles->transform().setPosition(SmokePoint(muzzleSmokeOffset, !zoomed, true));
      EmitOnce(muzzleSmokeParticles.get());
    }
  }
  // 2. A long string of shots smokes the barrel.
  if (barrelSmokeParticles && bulletsJustFired >= barrelSmokeShots && !barrelSmokeActive) {
    // Set before the routine starts, so later shots of the same string do not start a second one.
    // BarrelSmoke clears it on its way out.
    barrelSmokeActive = true;
    StartCoroutine(BarrelSmoke(), "BarrelSmoke");
  }
  // 3. The flash.
  eng::Color c(1, 1, 1, 1);
  if (underWater && PlayerWeaponsComponent) {
    const eng::Color& w = PlayerWeaponsComponent->waterMuzzleFlashColor;
    c = eng::Color(w.r, w.g, w.b, 1);
  }
  // This alpha is the level FadeFlash counts down from, which is why the colour is kept in
  // muzzleFlashColor.
  c.a = eng::Random::Range(0.4f, 0.5f);
  muzzleFlashColor = c;
  if (eng::Renderer* r = muzzleRendererComponent) {
    SetTint(r, c);
    r->SetEnabled(true);
    // 4. A random spin about the muzzle axis.
    eng::Transform& t = r->transform();
    float spin = eng::Random::Range(0.0f, 359.99f);
    // In third person the spin is added to the rotation the flash already has, which keeps its
    // orientation on the model. In first person it replaces the rotation.
    if (tp)
      t.setLocalRotation(t.localRotation() * eng::math::AngleAxis(spin, eng::vec3(0, 0, 1)));
    else
      t.setLocalRotation(eng::math::AngleAxis(spin, eng::vec3(0, 0, 1)));
  }
}

// Fades in a straight line with time. An alpha of 0.45 and a reduction of 3 give 0.15 after a step
// of 0.1 s; the next such step is held at 0 and the renderer goes off. The light keeps its
// strength for muzzleLightDelay after the shot, and in third person it is switched off at once.
void WeaponBehavior::FadeFlash(float dt) {
  if (eng::Renderer* r = muzzleRendererComponent; r && r->enabled()) {
    muzzleFlashColor.a = std::max(0.0f, muzzleFlashColor.a - muzzleFlashReduction * dt);
    SetTint(r, muzzleFlashColor);
    if (muzzleFlashColor.a <= 0) r->SetEnabled(false);
  }
  eng::Light* l = muzzleLightComponent;
  if (!l) return;
  CameraControl* rig = CameraControlComponent;
  if (rig && rig->thirdPersonActive) {
    l->SetEnabled(false);
    l->intensity = 0;
  } else if (l->enabled() && l->intensity > 0 && Now() - shootStartTime > muzzleLightDelay) {
    l->intensity -= muzzleLightReduction * dt;
    if (l->intensity <= 0) l->SetEnabled(false);
  }
}

eng::Routine WeaponBehavior::BarrelSmoke() {
  while (!muzzActive && CameraControlComponent && CameraControlComponent->thirdPersonActive)
    co_await eng::NextFrame{};
  // The clock starts before the wait, so the wait counts toward the duration: a
  // barrelSmokeDuration of 2 leaves about 1.55 s of smoke, and 0.45 or less leaves none.
  barrelSmokeTime = Now();
  co_await eng::WaitForSeconds(0.45f);
  while (Now() < barrelSmokeTime + barrelSmokeDuration) {
    bool striking = meleeActive && Now() - lastMeleeTime < meleeAttackTime;
    bool sprinting = FPSWalkerComponent && FPSWalkerComponent->sprintActive;
    bool throwing = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
    // Leaves by break and not co_return, so that barrelSmokeActive is still cleared below; left
    // set, it would keep the barrel from smoking again.
    if (striking || sprinting || throwing) break;
    // Hides the member of the same name. Smoke holds back while the trigger is held and the last
    // shot is at most 0.1 s old, but the duration runs on.
    bool firing = FireHeld() && !Reloading() && Now() - shootStartTime <= 0.1f;
    if (!firing && barrelSmokeParticles) {
      FPSPlayer* player = FPSPlayerComponent;
      bool zoomed = player && player->zoomed;
      bool dz = WeaponPivotComponent && WeaponPivotComponent->deadzoneZooming;
      bool offsets = !zoomed || dz;
      barrelSmokeParticles->transform().setPosition(
          SmokePoint(barrelSmokeOffset, offsets, offsets));
      // Particles are emitted by hand each frame, so a stopped time scale has to be checked here
      // or they would pile up.
      if (eng::Time::timeScale() > 0) EmitOnce(barrelSmokeParticles.get());
    }
    co_await eng::NextFrame{};
  }
  barrelSmokeActive = false;
}

// The spread comes in by value and belongs to its own pellet. The look directions are members read
// after the wait, so they are the latest ones.
eng::Routine WeaponBehavior::EmitTracers(eng::vec3 tracerDirection) {
  while (EffectsWait()) co_await eng::NextFrame{};
  WeaponEffects* fx = WeaponEffectsComponent;
  if (!fx) co_return;
  CameraControl* rig = CameraControlComponent;
  if (rig && rig->thirdPersonActive) {
    eng::vec3 from =
        thirdPersonSmokePos ? thirdPersonSmokePos->transform().position() : transform().position();
    fx->BulletTracers(lookDirection + tracerDirection, from, tracerDistTp, 0, true);
    co_return;
  }
  FPSPlayer* player = FPSPlayerComponent;
  bool zoomed = player && player->zoomed;
  eng::vec3 from = SmokePoint(tracerOffset, !zoomed, true);
  fx->BulletTracers(weaponLookDirection + tracerDirection, from, tracerDist, tracerSwimDist, true);
}

eng::Routine WeaponBehavior::SpawnShell() {
  while (EffectsWait()) co_await eng::NextFrame{};
  if (shellEjectDelay > 0) co_await eng::WaitForSeconds(shellEjectDelay);
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  FPSPlayer* player = FPSPlayerComponent;
  bool dz = WeaponPivotComponent && WeaponPivotComponent->deadzoneZooming;
  // 2. The ejection point.
  if (tp && shellEjectPositionTP)
    shellEjectPos = shellEjectPositionTP;
  else if (shellEjectPositionZoom && player && player->zoomed && !dz)
    shellEjectPos = shellEjectPositionZoom;
  else
    shellEjectPos = shellEjectPosition;
  eng::GameObject* at = shellEjectPos ? shellEjectPos.get() : gameObject();
  // 3. A case from the pool.
  OrvObjectPool* pool = OrvObjectPool::instance;
  // The case is spawned after all waits, so it appears where the ejection point is now and not
  // where it was when the shot was fired.
  eng::GameObject* obj = pool ? pool->SpawnPooledObj(shellRBPoolIndex, at->transform().position(),
                                                     at->transform().rotation())
                              : nullptr;
  if (!obj) {
    LogOnce("no pool entry " + std::to_string(shellRBPoolIndex) + " for cases");
    co_return;
  }
  shell = obj;
  eng::vec3 scale = shellScale;
  // In third person a large case is shrunk and a small one enlarged: a shellScale.x of 4 becomes
  // 2.6, and 1 becomes 1.5.
  if (tp) scale *= shellScale.x > 3 ? 0.65f : 1.5f;
  obj->transform().setLocalScale(scale);
  // 4. Its links.
  auto* e = obj->GetComponent<ShellEjection>();
  auto* body = obj->GetComponent<eng::Rigidbody>();
  if (e) {
    // The case comes from a pool and may still run routines from its last use; they are ended
    // before its links are set anew.
    e->StopAllCoroutines();
    e->playerObj = playerObj;
    e->dzAiming = MouseLookComponent && MouseLookComponent->dzAiming;
    e->PlayerRigidbodyComponent = playerObj ? playerObj->GetComponent<eng::Rigidbody>() : nullptr;
    e->WeaponBehaviorComponent = this;
    e->RigidbodyComponent = body;
    e->FPSPlayerComponent = FPSPlayerComponent;
    e->gunObj = gameObject();
    e->RBPoolIndex = shellRBPoolIndex;
  }
  // 5. Placed by the ejection point, still.
  obj->SetActive(false);
  obj->transform().SetParent(nullptr, true);
  if (shellEjectPosition && shellEjectPosition->transform().parent())
    obj->transform().SetParent(shellEjectPosition->transform().parent(), true);
  obj->SetActive(true);
  if (body) {
    // A reused body can still carry its last motion, which would add to the new push. The spin
    // limit is raised before the torque is applied, so the torque is not cut short.
    body->setVelocity(eng::vec3(0));
    body->setAngularVelocity(eng::vec3(0));
    body->maxAngularVelocity = 1000;
  }
  // 6, 7. Out to the side and up.
  // One draw a statement: a call's arguments have no set order (last first keeps the x86-64
  // sequence).
  const float ejectForward = eng::Random::value();
  const float ejectUp = eng::Random::value();
  const float ejectSide = eng::Random::value();
  // Each part varies within a band: side 0.7 to 1.1, up 0.6 to 1.1 and forward 0.4 to 0.6 times
  // its setting. With shellSide at 2 and a draw of 0.5, the side part is 1.8.
  shellEjectDirection =
      eng::vec3(shellSide * (0.7f + 0.4f * ejectSide), shellUp * (0.6f + 0.5f * ejectUp),
                shellForward * (0.4f + 0.2f * ejectForward));
  if (body) {
    eng::vec3 push;
    if (tp)
      push = at->transform().TransformDirection(shellEjectDirection) * shellForce *
             (shellScale.x < 3 ? 1.5f : 1.0f);
    else
      push = transform().TransformDirection(shellEjectDirection) * shellForce;
    body->AddForce(push, eng::ForceMode::Impulse);
    const float spinSide = eng::Random::Range(-shellRotateSide, shellRotateSide);
    const float spinUp = eng::Random::Range(-shellRotateUp, shellRotateUp);
    body->AddRelativeTorque(eng::vec3(spinUp, spinSide, 0), eng::ForceMode::Impulse);
  }
  // 8.
  if (e) e->InitializeShell();
}

void WeaponBehavior::RecordPoint(eng::vec3 p) {
  lastShotPoints.push_back(p);
}

// Finds where the camera aims, then takes one of three ways: a ray for a gun with pool index 0, a
// thick cast for a swing or offhand strike, or a launched projectile. Without a camera nothing is
// cast.
void WeaponBehavior::Pellet(int index, bool offhand) {
  (void)index;
  eng::Transform* cam = Cam();
  if (!cam) return;
  direction = SprayDirection();
  // An aimDirRecoilIncrease of 0 can lead here: 1.2 / 0 is infinite in floating point, and so is
  // the spread it produces. Such a pellet is not counted in lastShotPellets.
  if (!Finite(direction)) {
    LogOnce("a non-finite spray direction; the pellet is not cast");
    return;
  }
  ++lastShotPellets;
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  bool dz = MouseLookComponent && MouseLookComponent->dzAiming;
  eng::vec3 camPos = cam->position();
  eng::vec3 camFwd = cam->forward();
  eng::Transform* body = playerObj ? &playerObj->transform() : nullptr;
  eng::vec3 shoulder = body ? body->position() + body->up() * 0.8f : camPos;
  // The aiming ray starts as far in front of the camera as the shoulder is away from it. In third
  // person this keeps it from catching things between camera and player.
  float shoulderDist = glm::length(shoulder - camPos);
  float nearDist = body ? 0.9f * glm::length(body->position() - camPos) : 0;
  eng::vec3 aimDir = camFwd + direction;
  eng::RaycastHit hit;
  // Stands in when the ray finds nothing. aimDir is a sum of two directions, so with camera and
  // weapon aligned it is about 2 long and the point lies about 40 units out.
  eng::vec3 aimPoint = camPos + aimDir * 20.0f;
  if (eng::Physics::Raycast(camPos + camFwd * shoulderDist, Unit(aimDir), hit, range, bulletMask))
    aimPoint = hit.point;
  lookDirection = Unit(aimPoint - shoulder);

  bool melee = meleeSwingDelay != 0 || offhand;
  if (projectilePoolIndex == 0 && !melee) {
    eng::vec3 passDir;
    bool got = false;
    if (tp) {
      // Two casts in third person. Something within 1.5 of the shoulder takes the shot even if the
      // camera looks past it. Otherwise the ray from the camera decides and overwrites `hit`. If
      // the shoulder ray meets nothing, there is no hit.
      if (eng::Physics::Raycast(shoulder, lookDirection, hit, range, bulletMask)) {
        if (hit.distance <= 1.5f) {
          passDir = lookDirection;
          got = true;
        } else if (eng::Physics::Raycast(camPos + camFwd * nearDist, Unit(aimDir), hit, range,
                                         bulletMask)) {
          passDir = aimDir;
          got = true;
        }
      }
    } else {
      eng::vec3 ray = dz ? weaponLookDirection + direction : direction;
      if (eng::Physics::Raycast(camPos, Unit(ray), hit, range, bulletMask)) {
        passDir = weaponLookDirection + direction;
        got = true;
      }
    }
    if (got) {
      RecordPoint(hit.point);
      HitObject(hit, passDir, false);
      // The water takes the hit and its effects, then a second ray over liquidMask looks for
      // something beneath. That hit is passed as a second cast, so it deals damage without
      // effects.
      if (hit.collider && hit.gameObject() && hit.gameObject()->CompareTag("Water")) {
        eng::RaycastHit below;
        // Start just under the surface so the water itself is not found again.
        eng::vec3 d = Unit(direction);
        if (eng::Physics::Raycast(hit.point + d * 0.01f, d, below, range, liquidMask))
          HitObject(below, passDir, true);
      }
    }
    // Started whether or not anything was hit, so a miss shows a tracer too.
    if (useTracers) StartCoroutine(EmitTracers(direction), "EmitTracers");
    return;
  }
  if (melee) {
    rangeAmt = offhand ? offhandMeleeRange : range;
    float heightMod = FPSWalkerComponent ? FPSWalkerComponent->playerHeightMod : 0;
    // A tenth of a unit and a half, 0.15, when there is no capsule to measure from.
    float radius = 0.3f * (capsule ? capsule->radius : 0.5f);
    float zoomDistance = rig ? rig->zoomDistance : 0;
    eng::vec3 dir = tp ? camFwd : Unit(weaponLookDirection + direction);
    // The cast starts at the camera, so third person adds the camera's distance. Body height
    // lengthens the reach: a range of 2 with a heightMod of 0.5 gives 2.5.
    float sphereReach = tp ? rangeAmt + zoomDistance + rangeAmt * heightMod * 0.5f
                           : rangeAmt + rangeAmt * heightMod * 0.5f;
    float rayReach = tp ? rangeAmt + zoomDistance : rangeAmt;
    bool got = eng::Physics::SphereCast(camPos, radius, dir, hit, sphereReach, bulletMask);
    // A thin ray gets a second try when the sphere finds nothing; it does without the extra reach
    // for body height.
    if (!got) got = eng::Physics::Raycast(camPos, dir, hit, rayReach, bulletMask);
    if (got) {
      RecordPoint(hit.point);
      HitObject(hit, tp ? camFwd : direction, false);
    }
    return;
  }
  LaunchProjectile(camPos, camFwd, cam->rotation());
}

// Takes a projectile from the pool, clears its old motion, hands it the charge held in
// fireHoldMult and pushes it off. In third person it appears at 0.9 of the camera's distance to
// the player, otherwise a short way ahead of the camera.
void WeaponBehavior::LaunchProjectile(eng::vec3 camPos, eng::vec3 camFwd, const eng::quat& camRot) {
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  bool dz = MouseLookComponent && MouseLookComponent->dzAiming;
  float spawnDist = dz ? 0.5f : projSpawnForward;
  if (tp && playerObj) spawnDist = 0.9f * glm::length(playerObj->transform().position() - camPos);
  OrvObjectPool* pool = OrvObjectPool::instance;
  eng::GameObject* obj =
      pool ? pool->SpawnPooledObj(projectilePoolIndex, camPos + camFwd * spawnDist, camRot)
           : nullptr;
  if (!obj) {
    LogOnce("no pool entry " + std::to_string(projectilePoolIndex) + " for projectiles");
    // The charge is used up even when the launch fails, so it does not carry over to the next
    // shot.
    fireHoldTimer = fireHoldMult = 0;
    return;
  }
  projectile = obj;
  // Done before the push, because the projectile starts close to the player's own capsule and
  // could strike it.
  if (capsule)
    for (eng::Collider* c : obj->GetComponentsInChildren<eng::Collider>(true))
      eng::Physics::IgnoreCollision(c, capsule.get(), true);
  if (auto* arrow = obj->GetComponent<ArrowObject>()) {
    // Called before the fields below are set, so the weapon's values stand over any the arrow
    // gives itself.
    arrow->InitializeProjectile();
    arrow->damage = float(damage);  // the bow's sheet sets the hit; the pool's arrow is shared
    arrow->damageAddAmt = arrow->damageAdd * fireHoldMult;
    arrow->velFactor = fireHoldMult;
    arrow->objectPoolIndex = projectilePoolIndex;
    eng::Camera* mc = eng::Camera::main();
    arrow->visibleDelay = ((mc && mc->nearClipPlane < 0.1f) || tp) && !dz ? 0.2f : 0;
  }
  projBody = obj->GetComponent<eng::Rigidbody>();
  if (eng::Rigidbody* rb = projBody) {
    rb->setVelocity({0, 0, 0});
    rb->setAngularVelocity({0, 0, 0});
    // With pullProjectileForce the charge scales the push above a fixed minimum: a force of 30,
    // half charge and a minimum of 5 give 20.
    projectileForceAmt =
        pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
    rb->AddForce((tp ? camFwd : Unit(direction)) * projectileForceAmt, eng::ForceMode::Impulse);
    if (projRotUp > 0 || projRotSide > 0) {
      rb->maxAngularVelocity = 10;
      rb->AddRelativeTorque({0, eng::Random::Range(projRotSide, 1.5f * projRotSide), 0});
      rb->AddRelativeTorque({eng::Random::Range(projRotUp, 1.5f * projRotUp), 0, 0});
    }
  }
  if (auto* grenade = obj->GetComponent<GrenadeObject>())
    grenade->fuseTimeAmt = fuseTime * (1 - fireHoldMult) + 0.2f;
  // Cleared last, since the arrow, the push and the fuse all read the charge. For the fuse, a
  // fuseTime of 4 held to 0.75 leaves 1.2 s, and a full hold leaves 0.2 s.
  fireHoldTimer = fireHoldMult = 0;
}

// Builds a direction with a forward part of 1 and random side and height parts, so the spread is
// an offset per unit of distance. A shotSpread of 0.06 on a zoomed gun switched to single shots
// becomes 0.012, and 0.009 when crouched. The result is not of unit length, so callers normalise
// it for casting.
eng::vec3 WeaponBehavior::SprayDirection() {
  FPSPlayer* p = FPSPlayerComponent;
  bool zoomedGun = p && p->zoomed && meleeSwingDelay == 0;
  bool single = fireModeSelectable && semiAuto;
  float base = zoomedGun ? (single ? shotSpread / 5 : shotSpread / 3)
                         : (single ? shotSpread * 0.5f : shotSpread);
  shotSpreadAmt = FPSWalkerComponent && FPSWalkerComponent->crouched ? base * 0.75f : base;
  float factor = 1;
  // Past shotsBeforeRecoil the spread grows with the string. With a limit of 4, 7 shots fired and
  // aimDirRecoilIncrease at 1.2, the factor is 4 to the power 1, so 4. Up to the limit it is 1.2.
  if (useRecoilIncrease)
    factor =
        bulletsJustFired > shotsBeforeRecoil
            ? std::pow(float(bulletsJustFired - shotsBeforeRecoil + 1), 1.2f / aimDirRecoilIncrease)
            : 1.2f;
  const float r1 = eng::Random::value();
  const float r2 = eng::Random::value();
  eng::vec3 local{factor * shotSpreadAmt * (1 - 2 * r1), factor * shotSpreadAmt * (1 - 2 * r2), 1};
  CameraControl* rig = CameraControlComponent;
  eng::Transform* cam = Cam();
  if (rig && rig->thirdPersonActive && cam) return cam->TransformDirection(local);
  return transform().TransformDirection(local);
}

// Pushes the body, deals damage by layer, then shows effects. The length of directionArg scales
// the push, so it matters whether a caller passes a unit vector.
void WeaponBehavior::HitObject(const eng::RaycastHit& hit, eng::vec3 directionArg,
                               bool isSecondCast) {
  eng::GameObject* go = hit.gameObject();
  if (!go) return;
  if (eng::Rigidbody* rb = hit.rigidbody(); rb && rb->useGravity && !rb->isKinematic) {
    // Dividing by the physics step keeps the momentum the same at any step length, as a force acts
    // for one step. At a step of 0.02 a force of 200 becomes 100.
    float k = static_cast<float>(force) / (eng::Time::fixedDeltaTime() * 100);
    rb->AddForceAtPosition(directionArg * k, hit.point);
  }
  damageAmt = meleeActive ? offhandMeleeDamage : static_cast<float>(damage);
  FPSPlayer* player = FPSPlayerComponent;
  eng::Transform* cam = Cam();
  eng::vec3 camPos = cam ? cam->position() : transform().position();
  eng::Transform* me = &transform();
  auto confirmed = [player] {
    if (player) player->UpdateHitTime();
  };

  // The layer decides which components are looked for. Hits on other layers do no damage but go on
  // to the effects below.
  switch (go->layer) {
    case 13: {
      auto* zone = go->GetComponent<LocationDamage>();
      bool zoneTakes =
          zone && zone->AIComponent && zone->AIComponent->enabled() && !zone->AIComponent->IsFriend;
      // A collider that carries both the body and a hit zone is damaged once, through the
      // zone (which scales the damage and scores head shots).
      auto* body = go->GetComponent<CharacterDamage>();
      AI* bodyAI = body ? body->AIComponent.get() : nullptr;
      if (body && bodyAI && bodyAI->enabled() && !zoneTakes) {
        eng::Debug::Log("Attack\t3");
        body->ApplyDamage(damageAmt, directionArg, camPos, me, true, false, nullptr, 0, false);
        confirmed();
      }
      if (zoneTakes) {
        zone->ApplyDamage(damageAmt, directionArg, camPos, me, true, false);
        confirmed();
      }
      break;
    }
    case 1:
      if (auto* b = go->GetComponent<BreakableObject>()) {
        b->ApplyDamage(damageAmt);
        confirmed();
      }
      break;
    case 0:
      // An AppleFall is damaged in addition to what follows. Of the breakable, explosive and mine
      // components, only the first one found takes the hit.
      if (auto* apple = go->GetComponent<AppleFall>()) {
        apple->ApplyDamage(damageAmt);
        confirmed();
      }
      if (auto* b = go->GetComponent<BreakableObject>()) {
        b->ApplyDamage(damageAmt);
        confirmed();
      } else if (auto* e = go->GetComponent<ExplosiveObject>()) {
        e->ApplyDamage(damageAmt);
        confirmed();
      } else if (auto* m = go->GetComponent<MineExplosion>()) {
        m->ApplyDamage(damageAmt);
        confirmed();
      }
      break;
    default:
      break;
  }
  if (isSecondCast) return;

  WeaponEffects* fx = WeaponEffectsComponent;
  bool melee = meleeSwingDelay != 0 || meleeActive;
  if (go->CompareTag("Flesh") || go->CompareTag("Companion")) {
    // Only the first few flesh hits of a shot get an effect: eight pellets in one body
    // would otherwise stack eight.
    if (++hitCount <= 3 && fx) {
      eng::vec3 back = Unit(camPos - hit.point) * 0.2f;
      fx->ImpactEffects(hit.collider, hit.point + back, false, melee, hit.normal);
    }
  } else if (fx) {
    fx->ImpactEffects(hit.collider, hit.point, false, melee, hit.normal);
    // Triggers get the impact effect but no lasting mark.
    if (!hit.collider->isTrigger) fx->BulletMarks(hit, melee);
  }
}

// Turns the camera a little at once and, for weapons with view climb, also adds to the recoil that
// the mouse look holds. Third person gets neither.
void WeaponBehavior::WeaponKick() {
  CameraControl* rig = CameraControlComponent;
  if (!useWeaponKick || (rig && rig->thirdPersonActive)) return;
  FPSPlayer* p = FPSPlayerComponent;
  FPSRigidBodyWalker* w = FPSWalkerComponent;
  bool gun = meleeSwingDelay == 0;
  bool prone = w && w->prone;
  if (((p && p->zoomed) || prone) && gun) {
    kickUpAmt = kickUp;
    kickSideAmt = kickSide;
    kickRollAmt = kickRoll;
  } else {
    kickRollAmt = kickRoll * 0.5f;
    // Away from zoom and prone the kick is stronger, most of all when moving while crouched, and
    // the roll is halved.
    float k = w && w->crouched && (horizontal != 0 || vertical != 0) ? 2.75f : 1.75f;
    kickUpAmt = kickUp * k;
    kickSideAmt = kickSide * k;
  }
  float side = eng::Random::Range(-2 * kickSideAmt, 2 * kickSideAmt);
  float up = eng::Random::Range(1.5f * kickUpAmt, 2 * kickUpAmt);
  SmoothMouseLook* look = MouseLookComponent;
  bool dz = look && look->dzAiming;
  if (!dz) {
    const bool right = eng::Random::value() < 0.5f;
    float roll;
    if (right)
      roll = eng::Random::Range(0.5f * kickRollAmt, kickRollAmt);
    else
      roll = eng::Random::Range(-kickRollAmt, -0.5f * kickRollAmt);
    // The draw is at least half of kickRollAmt in size; the factor 1.5 and the clamp then lift it
    // to between three quarters and the full amount. For 4 that is 3 to 4, to either side.
    // kickRollAmt must not be negative, since clamp needs its bounds in order.
    randZkick = std::clamp(1.5f * roll, -kickRollAmt, kickRollAmt);
  }
  if (eng::Transform* cam = Cam()) {
    eng::vec3 e = cam->localEulerAngles();
    kickRotation = eng::math::Euler({e.x - up, e.y - side, e.z});
    // Goes a tenth of the way to the kicked pose, so an `up` of 4 degrees tips the view by about
    // 0.4.
    cam->setLocalRotation(eng::math::Slerp(cam->localRotation(), kickRotation, 0.1f));
  }
  if (!useViewClimb || dz || !look) return;
  float d = 1;
  if (useRecoilIncrease) {
    if (bulletsJustFired > shotsBeforeRecoil && !prone)
      d = std::pow(float(bulletsJustFired - shotsBeforeRecoil + 1), 1.2f / viewKickIncrease);
    else
      d = prone ? 0.5f : 1.2f;
  }
  // An `up` of 4 with viewClimbUp at 1 adds 0.5. With useRecoilIncrease and d at 1.2 the factor is
  // 0.2, so 0.1 is added.
  if (viewClimbUp > 0) look->recoilY += up * 0.125f * viewClimbUp * (useRecoilIncrease ? d / 6 : 1);
  // `side` falls to both sides alike and evens out over many shots, while viewClimbRight is added
  // with the same sign each time and makes the view drift.
  if (viewClimbSide > 0 || viewClimbRight > 0)
    look->recoilX +=
        (side * 0.25f * viewClimbSide + viewClimbRight) * (useRecoilIncrease ? d * 0.5f : 1);
}

}  // namespace game
