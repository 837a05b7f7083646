/*
 * Runs one held weapon: it links to the player's components, keeps firing state per frame and
 * poses the model. Start applies upgrades and bounds the ammunition, and InitializeWeapon readies
 * the weapon for a draw. Update then works in numbered steps, where Readiness settles canShoot
 * before the click, fire-mode and trigger steps read it. Plain trigger pulls, hold-and-release
 * shots and off-hand strikes end in Fire, with doReleaseFire and meleeActive passing control
 * between the steps. The reloading flag, the grenade flags and the hands belong to other
 * components, so a weapon that is interrupted or put away has to reset what it left there.
 * LateUpdate adds the roll on top of the animated pose.
 */
#include "game/weapons/weapon_behavior.hpp"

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
#include "engine/render/light.hpp"
#include "engine/render/renderers.hpp"
#include "engine/ui/ui.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/kit_rules.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/walker.hpp"
#include "game/match/game_stat.hpp"
#include "game/state/game_configuration.hpp"
#include "game/weapons/input_control.hpp"
#include "game/weapons/smooth_mouse_look.hpp"

namespace game {

namespace {
// Level of upgrade item `item` when it is unlocked; -1 when it is not.
int UpgradeLevel(int item) {
  // A stored 1 is the one value that counts as unlocked.
  if (GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemUnlockedKey(item), 0) != 1)
    return -1;
  // An unlocked item may still be at level 0, which is why locked needs its own value of -1:
  // callers test for lvl >= 0 before they record the level.
  return GameConfiguration::GetIntegerKeyValue(GameConfiguration::ItemLevelKey(item), 0);
}
// Levels count from 1 and the table from 0, so level 3 of {15, 30, 45, 60} gives 45. A level
// outside 1..N, such as 0 or 5 here, gives T{}, which is zero for the int and float tables in use
// and so means no change.
template <class T, size_t N>
T ByLevel(int level, const T (&table)[N]) {
  return level >= 1 && level <= static_cast<int>(N) ? table[level - 1] : T{};
}
}  // namespace

using W = WeaponBehavior;

// The strings are the names by which the fields and methods are known outside C++. "Reload" is
// also the name that InitializeWeapon and OffhandStrike pass to StopCoroutine, so it has to change
// in those places together. "CheckForReload" is bound to a differently named member,
// CheckForReloadBound.
void WeaponBehavior::Reflect(eng::Reflector<WeaponBehavior>& r) {
  r.Field("PlayerModelAnim", &W::PlayerModelAnim)
      .Field("tpPistolAnim", &W::tpPistolAnim)
      .Field("tpShotgunAnim", &W::tpShotgunAnim)
      .Field("tpBowAnim", &W::tpBowAnim)
      .Field("weaponDropObj", &W::weaponDropObj)
      .Field("weaponMesh", &W::weaponMesh)
      .Field("haveWeapon", &W::haveWeapon)
      .Field("cycleSelect", &W::cycleSelect)
      .Field("droppable", &W::droppable)
      .Field("addsToTotalWeaps", &W::addsToTotalWeaps)
      .Field("weaponNumber", &W::weaponNumber)
      .Field("ammo", &W::ammo)
      .Field("bulletsLeft", &W::bulletsLeft)
      .Field("bulletsPerClip", &W::bulletsPerClip)
      .Field("bulletsToReload", &W::bulletsToReload)
      .Field("maxAmmo", &W::maxAmmo)
      .Field("damage", &W::damage)
      .Field("force", &W::force)
      .Field("range", &W::range)
      .Field("fireRate", &W::fireRate)
      .Field("projectileCount", &W::projectileCount)
      .Field("projectilePoolIndex", &W::projectilePoolIndex)
      .Field("projSpawnForward", &W::projSpawnForward)
      .Field("projectileForce", &W::projectileForce)
      .Field("pullProjectileForce", &W::pullProjectileForce)
      .Field("minimumProjForce", &W::minimumProjForce)
      .Field("projRotUp", &W::projRotUp)
      .Field("projRotSide", &W::projRotSide)
      .Field("fireOnRelease", &W::fireOnRelease)
      .Field("doCamReleaseAnim1", &W::doCamReleaseAnim1)
      .Field("doCamReleaseAnim2", &W::doCamReleaseAnim2)
      .Field("doCamPullAnim1", &W::doCamPullAnim1)
      .Field("doCamPullAnim2", &W::doCamPullAnim2)
      .Field("CamReleaseAnim1speed", &W::CamReleaseAnim1speed)
      .Field("CamReleaseAnim2speed", &W::CamReleaseAnim2speed)
      .Field("CamPullAnim1speed", &W::CamPullAnim1speed)
      .Field("CamPullAnim2speed", &W::CamPullAnim2speed)
      .Field("useWeaponKick", &W::useWeaponKick)
      .Field("pullTime", &W::pullTime)
      .Field("releaseTime", &W::releaseTime)
      .Field("maxHoldTime", &W::maxHoldTime)
      .Field("pullBackAmt", &W::pullBackAmt)
      .Field("fuseTime", &W::fuseTime)
      .Field("fireModeSelectable", &W::fireModeSelectable)
      .Field("semiAuto", &W::semiAuto)
      .Field("burstFire", &W::burstFire)
      .Field("burstAndAuto", &W::burstAndAuto)
      .Field("burstShots", &W::burstShots)
      .Field("silentShots", &W::silentShots)
      .Field("fireableUnderwater", &W::fireableUnderwater)
      .Field("unarmed", &W::unarmed)
      .Field("doReload", &W::doReload)
      .Field("nonReloadWeapon", &W::nonReloadWeapon)
      .Field("showAimingCrosshair", &W::showAimingCrosshair)
      .Field("showZoomedCrosshair", &W::showZoomedCrosshair)
      .Field("meleeSwingDelay", &W::meleeSwingDelay)
      .Field("tpMeleeSwingDelay", &W::tpMeleeSwingDelay)
      .Field("offhandMeleeAttack", &W::offhandMeleeAttack)
      .Field("meleeAttackTime", &W::meleeAttackTime)
      .Field("offhandMeleeDelay", &W::offhandMeleeDelay)
      .Field("offhandMeleeRange", &W::offhandMeleeRange)
      .Field("offhandMeleeDamage", &W::offhandMeleeDamage)
      .Field("allowDownwardMelee", &W::allowDownwardMelee)
      .Field("meleeIfNoAmmo", &W::meleeIfNoAmmo)
      .Field("verticalDZUpper", &W::verticalDZUpper)
      .Field("verticalDZLower", &W::verticalDZLower)
      .Field("horizontalDZ", &W::horizontalDZ)
      .Field("canZoom", &W::canZoom)
      .Field("zoomIsBlock", &W::zoomIsBlock)
      .Field("canJumpZoom", &W::canJumpZoom)
      .Field("hitCancelsBlock", &W::hitCancelsBlock)
      .Field("slomoBackstab", &W::slomoBackstab)
      .Field("blockDefenseAmt", &W::blockDefenseAmt)
      .Field("blockCoverage", &W::blockCoverage)
      .Field("onlyBlockMelee", &W::onlyBlockMelee)
      .Field("shootFromBlock", &W::shootFromBlock)
      .Field("zoomFOV", &W::zoomFOV)
      .Field("zoomFOVTp", &W::zoomFOVTp)
      .Field("zoomFOVDz", &W::zoomFOVDz)
      .Field("zoomSensitivity", &W::zoomSensitivity)
      .Field("fpZoomForTp", &W::fpZoomForTp)
      .Field("dropWillDupe", &W::dropWillDupe)
      .Field("unzoomXPosition", &W::unzoomXPosition)
      .Field("unzoomYPosition", &W::unzoomYPosition)
      .Field("unzoomZPosition", &W::unzoomZPosition)
      .Field("zoomXPosition", &W::zoomXPosition)
      .Field("zoomYPosition", &W::zoomYPosition)
      .Field("zoomZPosition", &W::zoomZPosition)
      .Field("blockRoll", &W::blockRoll)
      .Field("backstabXPosition", &W::backstabXPosition)
      .Field("backstabYPosition", &W::backstabYPosition)
      .Field("backstabZPosition", &W::backstabZPosition)
      .Field("backstabRoll", &W::backstabRoll)
      .Field("crouchWalkYPosition", &W::crouchWalkYPosition)
      .Field("crouchYPosition", &W::crouchYPosition)
      .Field("crouchXPosition", &W::crouchXPosition)
      .Field("walkYPosition", &W::walkYPosition)
      .Field("sprintXPosition", &W::sprintXPosition)
      .Field("sprintYPosition", &W::sprintYPosition)
      .Field("sprintZPosition", &W::sprintZPosition)
      .Field("walkBobAngles", &W::walkBobAngles)
      .Field("walkBobPosition", &W::walkBobPosition)
      .Field("sprintBobAngles", &W::sprintBobAngles)
      .Field("sprintBobPosition", &W::sprintBobPosition)
      .Field("zoomBobAngles", &W::zoomBobAngles)
      .Field("zoomBobPosition", &W::zoomBobPosition)
      .Field("crouchBobAngles", &W::crouchBobAngles)
      .Field("crouchBobPosition", &W::crouchBobPosition)
      .Field("proneBobAngles", &W::proneBobAngles)
      .Field("proneBobPosition", &W::proneBobPosition)
      .Field("swayAmountUnzoomed", &W::swayAmountUnzoomed)
      .Field("swayAmountZoomed", &W::swayAmountZoomed)
      .Field("idleSwayAmt", &W::idleSwayAmt)
      .Field("swimIdleSwayAmt", &W::swimIdleSwayAmt)
      .Field("zoomIdleSwayAmt", &W::zoomIdleSwayAmt)
      .Field("PistolSprintAnim", &W::PistolSprintAnim)
      .Field("verticalWeapon", &W::verticalWeapon)
      .Field("rollSwayAmt", &W::rollSwayAmt)
      .Field("strafeRoll", &W::strafeRoll)
      .Field("strafeSideUnzoom", &W::strafeSideUnzoom)
      .Field("strafeSideZoom", &W::strafeSideZoom)
      .Field("strafeSideSprint", &W::strafeSideSprint)
      .Field("tpWeaponAnimType", &W::tpWeaponAnimType)
      .Field("tpUseShotgunAnims", &W::tpUseShotgunAnims)
      .Field("tpOffhandMeleeIsBash", &W::tpOffhandMeleeIsBash)
      .Field("tpSwingTimeL", &W::tpSwingTimeL)
      .Field("tpSwingTimeR", &W::tpSwingTimeR)
      .Field("bulletMask", &W::bulletMask)
      .Field("gunAnglesTarget", &W::gunAnglesTarget)
      .Field("reloadTime", &W::reloadTime)
      .Field("readyTime", &W::readyTime)
      .Field("offhandThrowReadyMod", &W::offhandThrowReadyMod)
      .Field("reloadLastTime", &W::reloadLastTime)
      .Field("shotOrigin", &W::shotOrigin)
      .Field("shotOriginDist", &W::shotOriginDist)
      .Field("muzzleFlash", &W::muzzleFlash)
      .Field("muzzleLightObj", &W::muzzleLightObj)
      .Field("muzzleLightDelay", &W::muzzleLightDelay)
      .Field("muzzleLightReduction", &W::muzzleLightReduction)
      .Field("TPmuzzleRenderer", &W::TPmuzzleRenderer)
      .Field("thirdPersonSmokePos", &W::thirdPersonSmokePos)
      .Field("useBarrelSmoke", &W::useBarrelSmoke)
      .Field("barrelSmokeShots", &W::barrelSmokeShots)
      .Field("smokeForward", &W::smokeForward)
      .Field("barrelSmokeParticles", &W::barrelSmokeParticles)
      .Field("barrelSmokeOffset", &W::barrelSmokeOffset)
      .Field("barrelSmokeDuration", &W::barrelSmokeDuration)
      .Field("useMuzzleSmoke", &W::useMuzzleSmoke)
      .Field("muzzleSmokeParticles", &W::muzzleSmokeParticles)
      .Field("muzzleSmokeOffset", &W::muzzleSmokeOffset)
      .Field("muzzleSmokeColor", &W::muzzleSmokeColor)
      .Field("muzzleSmokeAlpha", &W::muzzleSmokeAlpha)
      .Field("useTracers", &W::useTracers)
      .Field("tracerOffset", &W::tracerOffset)
      .Field("tracerDist", &W::tracerDist)
      .Field("tracerSwimDist", &W::tracerSwimDist)
      .Field("tracerDistTp", &W::tracerDistTp)
      .Field("tracerOrigin", &W::tracerOrigin)
      .Field("shadeWeapon", &W::shadeWeapon)
      .Field("manualShadingMode", &W::manualShadingMode)
      .Field("ignoreMeshShading", &W::ignoreMeshShading)
      .Field("updateInterval", &W::updateInterval)
      .Field("shotSpread", &W::shotSpread)
      .Field("kickUp", &W::kickUp)
      .Field("kickSide", &W::kickSide)
      .Field("kickRoll", &W::kickRoll)
      .Field("kickBackAmtUnzoom", &W::kickBackAmtUnzoom)
      .Field("kickBackAmtZoom", &W::kickBackAmtZoom)
      .Field("useViewClimb", &W::useViewClimb)
      .Field("viewClimbUp", &W::viewClimbUp)
      .Field("viewClimbSide", &W::viewClimbSide)
      .Field("viewClimbRight", &W::viewClimbRight)
      .Field("useRecoilIncrease", &W::useRecoilIncrease)
      .Field("shotsBeforeRecoil", &W::shotsBeforeRecoil)
      .Field("viewKickIncrease", &W::viewKickIncrease)
      .Field("aimDirRecoilIncrease", &W::aimDirRecoilIncrease)
      .Field("spawnShell", &W::spawnShell)
      .Field("shellRBPoolIndex", &W::shellRBPoolIndex)
      .Field("shellEjectDirection", &W::shellEjectDirection)
      .Field("shellEjectPosition", &W::shellEjectPosition)
      .Field("shellEjectPositionZoom", &W::shellEjectPositionZoom)
      .Field("shellEjectPositionTP", &W::shellEjectPositionTP)
      .Field("shellScale", &W::shellScale)
      .Field("shellEjectDelay", &W::shellEjectDelay)
      .Field("shellForce", &W::shellForce)
      .Field("shellUp", &W::shellUp)
      .Field("shellSide", &W::shellSide)
      .Field("shellForward", &W::shellForward)
      .Field("shellRotateUp", &W::shellRotateUp)
      .Field("shellRotateSide", &W::shellRotateSide)
      .Field("shellDuration", &W::shellDuration)
      .Field("fireSnd", &W::fireSnd)
      .Field("meleeSnd", &W::meleeSnd)
      .Field("reloadSnd", &W::reloadSnd)
      .Field("reloadLastSnd", &W::reloadLastSnd)
      .Field("noammoSnd", &W::noammoSnd)
      .Field("readySnd", &W::readySnd)
      .Field("pullSnd", &W::pullSnd)
      .Field("blockSound", &W::blockSound)
      .Field("fireVol", &W::fireVol)
      .Field("schedulingTime", &W::schedulingTime)
      .Field("firingPauseMinimumTime", &W::firingPauseMinimumTime)
      .Field("useLight", &W::useLight)
      .Field("lightBaseObj", &W::lightBaseObj)
      .Field("flipLightFacing", &W::flipLightFacing)
      .Field("useZoomSwitch", &W::useZoomSwitch)
      .Field("lightOn", &W::lightOn)
      .Field("lightConeMesh", &W::lightConeMesh)
      .Field("spot", &W::spot)
      .Field("point", &W::point)
      .Field("pointRange2Cam", &W::pointRange2Cam)
      .Field("pointRange1Cam", &W::pointRange1Cam)
      // Links, run state and the values set-up derives: saved and copied like the rest.
      .Field("playerObj", &W::playerObj)
      .Field("weaponObj", &W::weaponObj)
      .Field("ammoUiObj", &W::ammoUiObj)
      .Field("ammoUiObjShadow", &W::ammoUiObjShadow)
      .Field("AmmoText1", &W::AmmoText1)
      .Field("AmmoText2", &W::AmmoText2)
      .Field("mainCamObj", &W::mainCamObj)
      .Field("FPSWalkerComponent", &W::FPSWalkerComponent)
      .Field("PlayerWeaponsComponent", &W::PlayerWeaponsComponent)
      .Field("IronsightsComponent", &W::IronsightsComponent)
      .Field("FPSPlayerComponent", &W::FPSPlayerComponent)
      .Field("InputComponent", &W::InputComponent)
      .Field("MouseLookComponent", &W::MouseLookComponent)
      .Field("WeaponEffectsComponent", &W::WeaponEffectsComponent)
      .Field("CameraControlComponent", &W::CameraControlComponent)
      .Field("WeaponPivotComponent", &W::WeaponPivotComponent)
      .Field("CamAndWeapAnimsComponent", &W::CamAndWeapAnimsComponent)
      .Field("PlayerCharacterComponent", &W::PlayerCharacterComponent)
      .Field("initialWeaponMeshScale", &W::initialWeaponMeshScale)
      .Field("weaponMeshInitalPos", &W::weaponMeshInitalPos)
      .Field("thirdpersonState", &W::thirdpersonState)
      .Field("AnimatorComponent", &W::AnimatorComponent)
      .Field("WeaponAnimatorComponent", &W::WeaponAnimatorComponent)
      .Field("CameraAnimatorComponent", &W::CameraAnimatorComponent)
      .Field("damageAmt", &W::damageAmt)
      .Field("rangeAmt", &W::rangeAmt)
      .Field("hitCount", &W::hitCount)
      .Field("projectile", &W::projectile)
      .Field("projBody", &W::projBody)
      .Field("projectileForceAmt", &W::projectileForceAmt)
      .Field("fireOnReleaseState", &W::fireOnReleaseState)
      .Field("doReleaseFire", &W::doReleaseFire)
      .Field("pullTimer", &W::pullTimer)
      .Field("releaseTimer", &W::releaseTimer)
      .Field("fireHoldTimer", &W::fireHoldTimer)
      .Field("fireHoldMult", &W::fireHoldMult)
      .Field("pullAnimState", &W::pullAnimState)
      .Field("releaseAnimState", &W::releaseAnimState)
      .Field("fireModeState", &W::fireModeState)
      .Field("semiState", &W::semiState)
      .Field("burstState", &W::burstState)
      .Field("burstShotsFired", &W::burstShotsFired)
      .Field("burstHold", &W::burstHold)
      .Field("initialSilentShots", &W::initialSilentShots)
      .Field("waterFireState", &W::waterFireState)
      .Field("swingSide", &W::swingSide)
      .Field("shootStartTime", &W::shootStartTime)
      .Field("lastMeleeTime", &W::lastMeleeTime)
      .Field("meleeBlendState", &W::meleeBlendState)
      .Field("meleeActive", &W::meleeActive)
      .Field("weapRollAmt", &W::weapRollAmt)
      .Field("rollAngleVel", &W::rollAngleVel)
      .Field("weapRollAmtSmoothed", &W::weapRollAmtSmoothed)
      .Field("strafeSmoothed", &W::strafeSmoothed)
      .Field("hideAnimState", &W::hideAnimState)
      .Field("rollRot", &W::rollRot)
      .Field("rollNeutralAngle", &W::rollNeutralAngle)
      .Field("initialRollAngle", &W::initialRollAngle)
      .Field("liquidMask", &W::liquidMask)
      .Field("gunAngleVel", &W::gunAngleVel)
      .Field("gunAngles", &W::gunAngles)
      .Field("canShoot", &W::canShoot)
      .Field("shooting", &W::shooting)
      .Field("sprintAnimState", &W::sprintAnimState)
      .Field("sprintState", &W::sprintState)
      .Field("recoveryTime", &W::recoveryTime)
      .Field("horizontal", &W::horizontal)
      .Field("vertical", &W::vertical)
      .Field("bulletsNeeded", &W::bulletsNeeded)
      .Field("bulletsReloaded", &W::bulletsReloaded)
      .Field("reloadStartTime", &W::reloadStartTime)
      .Field("reloadState", &W::reloadState)
      .Field("sprintReloadState", &W::sprintReloadState)
      .Field("reloadEndTime", &W::reloadEndTime)
      .Field("readyTimeAmt", &W::readyTimeAmt)
      .Field("isOffhandThrow", &W::isOffhandThrow)
      .Field("recoveryTimeAmt", &W::recoveryTimeAmt)
      .Field("startTime", &W::startTime)
      .Field("reloadLastStartTime", &W::reloadLastStartTime)
      .Field("lastReload", &W::lastReload)
      .Field("cantFireState", &W::cantFireState)
      .Field("origin", &W::origin)
      .Field("direction", &W::direction)
      .Field("weaponRayOrigin", &W::weaponRayOrigin)
      .Field("weaponRayDirection", &W::weaponRayDirection)
      .Field("weaponLookDirection", &W::weaponLookDirection)
      .Field("lookDirection", &W::lookDirection)
      .Field("muzzleFlashReduction", &W::muzzleFlashReduction)
      .Field("muzzleFlashColor", &W::muzzleFlashColor)
      .Field("FPmuzzleRenderer", &W::FPmuzzleRenderer)
      .Field("muzzleRendererComponent", &W::muzzleRendererComponent)
      .Field("muzzleLightComponent", &W::muzzleLightComponent)
      .Field("muzzleSmokeComponent", &W::muzzleSmokeComponent)
      .Field("fireActive", &W::fireActive)
      .Field("muzzActive", &W::muzzActive)
      .Field("disableFiring", &W::disableFiring)
      .Field("bulletsJustFired", &W::bulletsJustFired)
      .Field("emitBarrelSmoke", &W::emitBarrelSmoke)
      .Field("barrelSmokeTime", &W::barrelSmokeTime)
      .Field("barrelSmokeActive", &W::barrelSmokeActive)
      .Field("capsule", &W::capsule)
      .Field("shaded", &W::shaded)
      .Field("sunLightObj", &W::sunLightObj)
      .Field("litPos", &W::litPos)
      .Field("meshRenderers", &W::meshRenderers)
      .Field("lastUpdate", &W::lastUpdate)
      .Field("shadeColor", &W::shadeColor)
      .Field("smoothedColor", &W::smoothedColor)
      .Field("initSpec", &W::initSpec)
      .Field("smoothedSpec", &W::smoothedSpec)
      .Field("shotSpreadAmt", &W::shotSpreadAmt)
      .Field("kickRotation", &W::kickRotation)
      .Field("kickRollState", &W::kickRollState)
      .Field("kickUpAmt", &W::kickUpAmt)
      .Field("kickSideAmt", &W::kickSideAmt)
      .Field("kickRollAmt", &W::kickRollAmt)
      .Field("randZkick", &W::randZkick)
      .Field("shell", &W::shell)
      .Field("shell2", &W::shell2)
      .Field("shellEjectPos", &W::shellEjectPos)
      .Field("aSources", &W::aSources)
      .Field("firefx", &W::firefx)
      .Field("otherfx", &W::otherfx)
      .Field("nextFireTime", &W::nextFireTime)
      .Field("lastFireTime", &W::lastFireTime)
      .Field("autoFireAsource1", &W::autoFireAsource1)
      .Field("autoFireAsource2", &W::autoFireAsource2)
      .Field("curAutofireAsource", &W::curAutofireAsource)
      .Field("firePitch", &W::firePitch)
      .Field("time", &W::time)
      .Field("oldTime", &W::oldTime)
      .Field("oldTimeChecked", &W::oldTimeChecked)
      .Field("audioDisabled", &W::audioDisabled)
      .Field("lightOnState", &W::lightOnState)
      .Field("ammoLvl", &W::ammoLvl)
      .Field("fireRateLvl", &W::fireRateLvl)
      .Field("reloadLvl", &W::reloadLvl)
      .Field("restingSize", &W::restingSize)
      .Field("maxSize", &W::maxSize)
      .Field("speed", &W::speed)
      .Field("currentSize", &W::currentSize)
      .Field("firing", &W::firing)
      .Method("Fire", &W::Fire)
      .Method("InitializeWeapon", &W::InitializeWeapon)
      .Method("CheckForReload", &W::CheckForReloadBound)
      .Coroutine("Reload", &W::Reload)
      .Coroutine("FireOneShot", &W::FireOneShot)
      .Order(10);
}

// The clock for startTime, pullTimer, releaseTimer and lastMeleeTime. These hold moments, not
// countdowns, so a test has the form now > stamp + duration. EmptyClick's oldTime is the
// exception: it comes from the audio clock and can't be compared with this one.
float WeaponBehavior::Now() const {
  return eng::Time::time();
}

// The draw delay, counted from the startTime that InitializeWeapon stamps on a switch. With
// startTime 10 and readyTimeAmt 0.5 the weapon is ready just after 10.5. Update shortens
// readyTimeAmt in third person.
bool WeaponBehavior::Ready() const {
  return Now() > startTime + readyTimeAmt;
}

// Here and in the two queries below a missing link reads as "no", so a weapon without a player
// behaves as one whose trigger is up and that is neither switching nor reloading.
bool WeaponBehavior::FireHeld() const {
  return InputComponent && InputComponent->fireHold;
}

bool WeaponBehavior::Switching() const {
  return PlayerWeaponsComponent && PlayerWeaponsComponent->switching;
}

bool WeaponBehavior::Reloading() const {
  return IronsightsComponent && IronsightsComponent->reloading;
}

// The linked camera object comes first, then whatever rig is the main one now. With neither the
// result is null, and the callers skip their camera work.
eng::Transform* WeaponBehavior::Cam() const {
  if (mainCamObj) return &mainCamObj->transform();
  if (CameraControl* rig = CameraControl::Main()) return &rig->transform();
  return nullptr;
}

// The full text is the key, kept per weapon and searched linearly. It can therefore be called from
// per-frame code, as long as the message has no changing number in it; each new text would be
// logged and stored again.
void WeaponBehavior::LogOnce(const std::string& what) {
  if (std::find(logged_.begin(), logged_.end(), what) != logged_.end()) return;
  logged_.push_back(what);
  eng::Debug::LogWarning(gameObject()->name + ": WeaponBehavior: " + what);
}

// Sends a trigger only if the animator has it. A missing animator is ignored and a missing
// parameter is logged once, so models with fewer animations still work. Before the animator is
// initialized its parameters are not checked and the trigger goes straight through.
void WeaponBehavior::Trigger(eng::Animator* a, const char* trigger) {
  if (!a) return;
  if (a->isInitialized() && !a->HasParameter(trigger)) {
    std::string msg = "no animator trigger \"";
    msg += trigger;
    msg += "\"";
    LogOnce(msg);
    return;
  }
  a->SetTrigger(trigger);
}

// The order of the audio sources on the weapon holder is a contract: 0 is the shot, 1 is
// everything else, 2 is the second auto-fire voice. Reordering those components swaps the sounds.
// firefx and autoFireAsource1 are the same source.
void WeaponBehavior::ResolveAudio() {
  aSources.clear();
  if (weaponObj)
    for (eng::AudioSource* s : weaponObj->GetComponents<eng::AudioSource>()) aSources.push_back(s);
  // A slot beyond the end gives null instead of reading past the list, so a holder with one source
  // still has its shot sound and the other pointers are empty.
  auto at = [&](size_t i) -> eng::AudioSource* {
    return i < aSources.size() ? aSources[i].get() : nullptr;
  };
  otherfx = at(1);
  firefx = at(0);
  autoFireAsource1 = at(0);
  autoFireAsource2 = at(2);
  if (aSources.size() < 3) LogOnce("the weapon holder has fewer than three audio sources");
  // The clip is assigned only when it differs. A weapon with no fireSnd leaves the holder's
  // current clip in place.
  if (firefx && !fireSnd.empty() && firefx->clip != fireSnd) firefx->clip = fireSnd;
}

// Works from the outside in: the camera rig names the player and the weapon holder, the player
// names its components, and the holder fills what is still empty. It runs again on
// InitializeWeapon, so links follow a player or rig that has changed since.
void WeaponBehavior::ResolveLinks() {
  // This comes first because the lookups below hang on playerObj and weaponObj. A rig that lacks
  // one of them leaves the value already set on the weapon.
  if (CameraControl* rig = CameraControl::Main()) {
    CameraControlComponent = rig;
    mainCamObj = rig->gameObject();
    if (rig->playerObj) playerObj = rig->playerObj;
    if (rig->weaponObj) weaponObj = rig->weaponObj;
    PlayerCharacterComponent = rig->PlayerCharacterComponent;
    CameraAnimatorComponent = rig->GetComponent<eng::Animator>();
  }
  // Without a rig the holder is found by walking up to the nearest parent with an inventory.
  if (!weaponObj) {
    if (auto* inv = gameObject()->GetComponentInParent<PlayerWeapons>())
      weaponObj = inv->gameObject();
  }
  // Two animators with separate jobs: this one sits on the weapon object, the next on the visible
  // model. SprintPose drives both, and the pull and ready triggers go to the model's.
  AnimatorComponent = GetComponent<eng::Animator>();
  WeaponAnimatorComponent = weaponMesh ? weaponMesh->GetComponent<eng::Animator>() : nullptr;
  // The search for a player runs only when no playerObj is known. A known playerObj without an
  // FPSPlayer gives null and does not fall back to the search.
  FPSPlayer* player = playerObj ? playerObj->GetComponent<FPSPlayer>() : FPSPlayer::Find();
  FPSPlayerComponent = player;
  // With no player found, these links keep their earlier values. With one, they are overwritten,
  // even by null, which is why the holder fallbacks have to come after this block.
  if (player) {
    FPSWalkerComponent = player->FPSWalkerComponent ? player->FPSWalkerComponent.get()
                                                    : player->GetComponent<FPSRigidBodyWalker>();
    IronsightsComponent = player->IronsightsComponent;
    InputComponent = player->InputComponent ? player->InputComponent.get()
                                            : player->GetComponent<InputControl>();
    MouseLookComponent = player->MouseLookComponent;
    WeaponEffectsComponent = player->WeaponEffectsComponent;
    WeaponPivotComponent = player->WeaponPivotComponent;
    ammoUiObj = player->ammoUiObj;
    ammoUiObjShadow = player->ammoUiObjShadow;
  }
  PlayerWeaponsComponent = weaponObj ? weaponObj->GetComponent<PlayerWeapons>() : nullptr;
  if (!IronsightsComponent && weaponObj)
    IronsightsComponent = weaponObj->GetComponent<Ironsights>();
  if (!WeaponEffectsComponent && weaponObj)
    WeaponEffectsComponent = weaponObj->GetComponent<WeaponEffects>();
  if (!MouseLookComponent && mainCamObj)
    MouseLookComponent = mainCamObj->GetComponent<SmoothMouseLook>();
  CamAndWeapAnimsComponent =
      IronsightsComponent ? IronsightsComponent->CamAndWeapAnimsComponent.get() : nullptr;
  if (!CamAndWeapAnimsComponent && weaponObj)
    CamAndWeapAnimsComponent = weaponObj->GetComponent<CamAndWeapAnims>();
  AmmoText1 = ammoUiObj ? ammoUiObj->GetComponent<AmmoText>() : nullptr;
  AmmoText2 = ammoUiObjShadow ? ammoUiObjShadow->GetComponent<AmmoText>() : nullptr;
  capsule = playerObj ? playerObj->GetComponent<eng::CapsuleCollider>() : nullptr;
  // Set even if some links came back null, so Update does not repeat the whole lookup every frame.
  // The code that uses the links checks each for null instead.
  linked_ = true;
}

// Changes the weapon's own numbers in place, so a second call would add the bonuses again; Start
// is the place for it. At ammo level 2, a weapon with 10 rounds of 100 becomes 40 of 130.
void WeaponBehavior::ApplyUpgrades() {
  static const int ammoBonus[] = {15, 30, 45, 60};
  static const float fireRateCut[] = {0.01f, 0.015f, 0.03f, 0.09f};
  static const float reloadCut[] = {0.5f, 1, 1.5f, 2};
  // Locked items fail this test and leave ammoLvl as it was. An unlocked level 0 is recorded but
  // adds nothing.
  if (int lvl = UpgradeLevel(2); lvl >= 0) {
    ammoLvl = lvl;
    eng::Debug::Log("Ammo Lvl : " + std::to_string(lvl));
    ammo += ByLevel(lvl, ammoBonus);
    maxAmmo += ByLevel(lvl, ammoBonus);
  }
  // The cuts were sized for slow guns; the floors keep every level a working weapon.
  if (int lvl = UpgradeLevel(3); lvl >= 0) {
    fireRateLvl = lvl;
    eng::Debug::Log("Fire Rate Lvl : " + std::to_string(lvl));
    // fireRate is the time between shots, so a cut makes the gun faster. Level 4 takes 0.09 off:
    // 0.15 becomes 0.06, or kMinFireRate if that is higher. Without the cut > 0 test, level 0
    // would still apply the floor and slow a gun that was set below it.
    if (float cut = ByLevel(lvl, fireRateCut); cut > 0)
      fireRate = std::max(kMinFireRate, fireRate - cut);
  }
  if (int lvl = UpgradeLevel(4); lvl >= 0) {
    reloadLvl = lvl;
    eng::Debug::Log("Reload Lvl : " + std::to_string(lvl));
    // Same scheme in seconds of reload: level 3 turns 3.5 into 2, bounded below by kMinReloadTime,
    // and a level without a cut leaves the time alone.
    if (float cut = ByLevel(lvl, reloadCut); cut > 0)
      reloadTime = std::max(kMinReloadTime, reloadTime - cut);
  }
}

// The order matters. Upgrades raise maxAmmo before ammo is clamped to it, links come before audio
// and shading, which need the holder and the inventory, and the muzzle parts are looked up before
// their renderers are taken from them.
void WeaponBehavior::Start() {
  ApplyUpgrades();
  ResolveLinks();
  if (weaponMesh) {
    // A model made from a weapon-model prefab brings its muzzle parts by name.
    auto part = [&](eng::Ref<eng::GameObject>& field, const char* path) {
      // A part assigned on the weapon wins over one found by name. A path the model doesn't have
      // leaves the field null, and later uses check for that.
      if (field) return;
      if (eng::Transform* t = weaponMesh->transform().Find(path)) field = t->gameObject();
    };
    part(muzzleFlash, "Muzzle/Flash");
    part(muzzleLightObj, "Muzzle/Light");
    part(muzzleSmokeParticles, "Muzzle/Smoke");
    part(barrelSmokeParticles, "Muzzle/BarrelSmoke");
    part(shellEjectPosition, "ShellEject");
    // The resting position and scale are recorded here, before third person or the scope can
    // shrink the model. Update and ScopeView restore the scale from it, and LateUpdate measures
    // the kick against the position.
    weaponMeshInitalPos = weaponMesh->transform().localPosition();
    initialWeaponMeshScale = weaponMesh->transform().localScale();
  }
  ResolveAudio();
  if (PlayerWeapons* inv = PlayerWeaponsComponent) {
    shadeColor = inv->shadeColor;
    sunLightObj = inv->sunLightObj;
  }
  // Rebuilt from empty so that no renderer is listed twice. The ignoreMeshShading renderer is left
  // out and so keeps its own colour when Shading tints the rest.
  meshRenderers.clear();
  if (weaponMesh)
    for (eng::Renderer* rr : weaponMesh->GetComponentsInChildren<eng::Renderer>(true))
      if (rr != ignoreMeshShading.get()) meshRenderers.push_back(rr);
  if (InputControl* in = InputComponent) {
    restingSize = in->restingSize;
    maxSize = in->maxSize;
    speed = in->speed;
  }
  FPmuzzleRenderer = muzzleFlash ? muzzleFlash->GetComponent<eng::Renderer>() : nullptr;
  muzzleLightComponent = muzzleLightObj ? muzzleLightObj->GetComponent<eng::Light>() : nullptr;
  muzzleSmokeComponent =
      muzzleSmokeParticles ? muzzleSmokeParticles->GetComponent<eng::Renderer>() : nullptr;
  // Bare hands need no magazine, flash or mask, so those fields keep their defaults. Update and
  // LateUpdate make the same unarmed test before they use the weapon angles and the roll.
  if (unarmed) return;
  // A nonzero swing delay is what marks a melee weapon throughout this class. It gets a full
  // magazine, so its count does not read as empty.
  if (meleeSwingDelay != 0) {
    bulletsLeft = bulletsPerClip;
  } else {
    // The flash starts hidden. Its tint is remembered only if the material has that colour;
    // otherwise muzzleFlashColor keeps its default.
    if (eng::Renderer* fp = FPmuzzleRenderer) {
      fp->SetEnabled(false);
      if (fp->material().HasColor("_TintColor"))
        muzzleFlashColor = fp->material().GetColor("_TintColor");
    }
    if (eng::Renderer* tp = TPmuzzleRenderer) tp->SetEnabled(false);
    if (eng::Light* l = muzzleLightComponent) l->SetEnabled(false);
    // std::clamp is undefined when the upper bound is below the lower one, hence the inner max.
    // With a clip of 30, a saved 40 becomes 30; with a clip of -1 the result is 0.
    bulletsLeft = std::clamp(bulletsLeft, 0, std::max(0, bulletsPerClip));
  }
  // Several projectiles take precedence over the fire mode, so a semi-automatic shotgun gets 2 and
  // not 3.5.
  muzzleFlashReduction = projectileCount >= 2 ? 2.0f : semiAuto ? 3.5f : 6.5f;
  // The bullet mask with the water bit cleared. If the water layer were 4, binary 10110 would
  // become 00110; the other layers stay as they are.
  liquidMask = eng::LayerMask(bulletMask.value & ~(1u << kWaterLayer));
  // One second before time zero, so that a weapon with a fireRate below 1 passes the "now -
  // shootStartTime > fireRate" tests from the very first frame.
  shootStartTime = -1;
  shotSpreadAmt = shotSpread;
  gunAngles = gunAnglesTarget;
  if (weaponMesh) initialRollAngle = weaponMesh->transform().localEulerAngles().z;
  transform().setLocalEulerAngles(gunAngles);
  initialSilentShots = silentShots;
  // Has to follow ApplyUpgrades: clamping against the old maxAmmo would throw away part of a
  // bonus.
  ammo = std::clamp(ammo, 0, std::max(0, maxAmmo));
  bulletsToReload = std::clamp(bulletsToReload, 0, std::max(0, bulletsPerClip));
  recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
}

// Readies the weapon for use, and can run many times: it renews links and resets pull and draw
// state but leaves the ammunition alone. The draw clock restarts only on a real switch, further
// down.
void WeaponBehavior::InitializeWeapon() {
  ResolveLinks();
  ResolveAudio();
  if (eng::AudioSource* f = firefx) {
    f->spatialBlend = 0;
    f->panStereo = 0;
  }
  if (eng::AudioSource* s2 = autoFireAsource2; s2 && !fireSnd.empty() && s2->clip != fireSnd)
    s2->clip = fireSnd;
  // Copied from fireRate as it stands now, so a cut made by ApplyUpgrades is included once Start
  // has run.
  firingPauseMinimumTime = fireRate;
  // Drops a pull left over from the last time the weapon was out. It has to come before the ready
  // sound, because it stops otherfx, the source that sound plays on. No "Neutral" is sent, since
  // "Ready" follows below.
  CancelWeaponPull(false);
  muzzActive = true;
  if (FPSPlayer* p = FPSPlayerComponent; p && p->canvasObj) p->canvasObj->SetActive(true);
  // A weapon that neither reloads nor counts as nonReloadWeapon, and has nothing left, is drawn
  // with the hands lowered.
  if (!unarmed && !doReload && !nonReloadWeapon && ammo <= 0 && FPSWalkerComponent)
    FPSWalkerComponent->hideWeapon = true;
  if (useLight) {
    for (eng::GameObject* part : {lightConeMesh.get(), spot.get(), point.get()})
      if (part) part->SetActive(lightOn);
  }
  // A true switch with something to use. The two-second test keeps the weapon given at level start
  // from going through this branch.
  if (!unarmed && (ammo > 0 || doReload || meleeSwingDelay > 0) &&
      eng::Time::timeSinceLevelLoad() > 2 && Switching()) {
    StopCoroutine("Reload");
    // The stopped coroutine can no longer clear the flag itself. Ironsights holds it, not the
    // weapon, so left set it would make this weapon look as if it were reloading.
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    startTime = Now();
    // Snapped and not eased, so the draw does not begin from an angle left over from before.
    gunAngles = gunAnglesTarget;
    transform().setLocalEulerAngles(gunAngles);
  }
  // The flag serves for one draw. A throw uses a scaled delay, such as 0.8 × 0.5 = 0.4, and
  // returns before the ready sound and animation.
  if (isOffhandThrow) {
    isOffhandThrow = false;
    readyTimeAmt = readyTime * offhandThrowReadyMod;
    return;
  }
  readyTimeAmt = readyTime;
  if (!unarmed && !WeaponAnimatorComponent)
    LogOnce("no model animator; its animations are skipped");
  if (otherfx && !readySnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(readySnd, 1);
  // While an off-hand throw is running the sound above still plays, but the model gets no "Ready"
  // trigger that could interrupt it.
  bool offhandThrow = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
  if (!offhandThrow) Trigger(WeaponAnimatorComponent, "Ready");
}

// Returns the hold-and-release cycle to idle. Readiness calls it every frame while the weapon is
// hidden, so it must be harmless to repeat. Stopping otherfx ends the pull sound and whatever else
// that source is playing. doReleaseFire is not touched, and weapon number 0 gets no "Neutral".
void WeaponBehavior::CancelWeaponPull(bool neutralAnim) {
  fireOnReleaseState = false;
  pullAnimState = false;
  releaseAnimState = false;
  fireHoldTimer = 0;
  fireHoldMult = 0;
  if (otherfx) otherfx->Stop();
  if (neutralAnim && weaponNumber != 0) Trigger(WeaponAnimatorComponent, "Neutral");
}

// ---- per frame --------------------------------------------------------------

void WeaponBehavior::Update() {
  // Covers a weapon that reaches its first frame without having been linked by Start or
  // InitializeWeapon.
  if (!linked_) ResolveLinks();
  float dt = eng::Time::deltaTime();
  float now = Now();
  FPSPlayer* player = FPSPlayerComponent;
  FPSRigidBodyWalker* walker = FPSWalkerComponent;
  InputControl* in = InputComponent;
  CameraControl* rig = CameraControlComponent;

  // 1. Crosshair, also while paused: it eases on real time.
  {
    bool wide = firing || (in && in->moveY > 0.85f);
    // Moves by a share of the remaining gap: a 0.016 s frame at speed 10 covers 16% of it. The
    // clamp stops a long frame from shooting past the target size.
    currentSize = std::lerp(currentSize, wide ? maxSize : restingSize,
                            std::clamp(eng::Time::unscaledDeltaTime() * speed, 0.0f, 1.0f));
    // A prefab without crosshair sizes keeps the rectangle it was given.
    if (player && player->crosshairUiRect && (restingSize > 0 || maxSize > 0))
      player->crosshairUiRect->sizeDelta = {currentSize, currentSize};
    // A one-frame signal. The firing code has to raise it again for the crosshair to stay wide.
    firing = false;
  }

  float timeScale = eng::Time::timeScale();
  if (timeScale > 0 && dt > 0) {
    // 3. Walker input and the weapon ray.
    if (walker) {
      horizontal = walker->inputX;
      vertical = walker->inputY;
    }
    if (eng::Transform* cam = Cam()) {
      weaponRayOrigin = cam->position();
      eng::Transform* parent = transform().parent();
      // The ray starts at the camera but points where the weapon's parent points, so it follows
      // the holder. The camera's own direction serves only for a weapon without a parent.
      weaponRayDirection = parent ? parent->forward() : cam->forward();
      // The origin is the camera position, so the two cancel and the result is the ray direction
      // at length 20, brought back to length 1 below. The length test avoids dividing by zero.
      eng::vec3 aim = weaponRayOrigin + weaponRayDirection * 20.0f - cam->position();
      float len = glm::length(aim);
      weaponLookDirection = len > 0 ? aim / len : cam->forward();
    }
    // 4. Third person shrinks the model.
    if (rig && rig->thirdPersonActive) {
      // Done once, on the change of view. A tiny scale hides the model while its object stays
      // active.
      if (!thirdpersonState && weaponMesh) {
        weaponMesh->transform().setLocalScale({0.001f, 0.001f, 0.001f});
        thirdpersonState = true;
      }
      // Written every third-person frame, so it overrides what InitializeWeapon chose: a readyTime
      // of 0.5 becomes 0.1.
      readyTimeAmt = readyTime * 0.2f;
    } else if (thirdpersonState) {
      // The third-person state is settled before ScopeView runs below, because ScopeView reads it
      // to decide whether the model's scale is its to change.
      if (weaponMesh) weaponMesh->transform().setLocalScale(initialWeaponMeshScale);
      thirdpersonState = false;
    }
    {
      // The scope comes up to the eye in the picture's lens; once there, the view is its own.
      GameStat* stat = GameStat::instance;
      eng::GameObject* scope = stat ? stat->zoomImage.get() : nullptr;
      const eng::vec3 sights{zoomXPosition, zoomYPosition, zoomZPosition};
      // Within 0.02 units of the sight position counts as raised, since an eased movement may not
      // land on it exactly. Until then the model stays visible.
      const bool raised = glm::length(transform().localPosition() - sights) < 0.02f;
      ScopeView(scope && scope->activeInHierarchy() && raised && !thirdpersonState);
    }
    // 5. Out of throwables: lower the hands.
    if (!doReload && !nonReloadWeapon && ammo < 1 && walker && !unarmed) walker->hideWeapon = true;
    // 6. Shading.
    Shading();
    // 7. Where shots start.
    if (shotOrigin)
      origin = shotOrigin->transform().position();
    else if (muzzleFlash)
      origin =
          muzzleFlash->transform().position() - muzzleFlash->transform().forward() * shotOriginDist;
    // 8. Ammunition read-out.
    for (AmmoText* t : {AmmoText1.get(), AmmoText2.get()}) {
      if (!t) continue;
      // Without a magazine (the rocket launcher) the reserve is what is left to fire.
      t->ammoGui = nonReloadWeapon ? ammo : bulletsLeft;
      t->ammoGui2 = ammo;
      // Melee weapons and bare hands leave showMags as it was.
      if (meleeSwingDelay == 0 && !unarmed) t->showMags = doReload;
    }
    // 9. The running-only part.
    if (!unarmed && player && player->hitPoints >= 1) {
      lastReload = now < reloadLastStartTime + reloadLastTime;
      if (doReload && !meleeActive) ReloadSupervision();
      // Comes before the next two calls and SprintPose, which read the canShoot it sets. Run
      // later, they would act on the previous frame's answer.
      Readiness();
      EmptyClick();
      FireModeSwitch();
      // The run of shots counts as over once the gun has rested a little longer than one firing
      // interval: with a fireRate of 0.1, after 0.3 s.
      if (now - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;
    }
    // 10. Sprint pose.
    if (!unarmed) SprintPose();
  }

  // 12. Sound pitch follows the time scale.
  if (otherfx) otherfx->pitch = timeScale;
  // This is outside the running-only block, so a paused game sets the pitch to 0. Both auto-fire
  // voices take the same value and stay in tune with each other.
  if (firefx) {
    firefx->pitch = firePitch * timeScale;
    if (autoFireAsource1) autoFireAsource1->pitch = firefx->pitch;
    if (autoFireAsource2) autoFireAsource2->pitch = firefx->pitch;
  }
  // 13.
  if (timeScale <= 0) return;
  // 14. Which muzzle renderer is in use.
  if (rig && rig->thirdPersonActive) {
    // Chosen every frame, so a change of camera takes effect before FadeFlash runs. Switching the
    // first-person renderer off keeps a flash lit just before the change from staying on.
    muzzleRendererComponent = TPmuzzleRenderer;
    if (FPmuzzleRenderer) FPmuzzleRenderer->SetEnabled(false);
  } else {
    muzzleRendererComponent = FPmuzzleRenderer;
  }
  // 15.
  if (!unarmed && player && player->hitPoints > 0) {
    // 15.1
    FadeFlash(eng::Time::deltaTime());
    // 15.2 Manual reload.
    if (in && in->reloadPress && !Reloading() && ammo > 0 && doReload &&
        bulletsLeft < bulletsPerClip && now - shootStartTime > fireRate && !FireHeld()) {
      // Gets here only with rounds in reserve, room in the magazine, the last shot finished and
      // the trigger up, so a reload can't cut into firing.
      sprintReloadState = true;
      StartReload();
    }
    // The order of these three calls matters. PullAndRelease may raise doReleaseFire, and
    // OffhandStrike may raise meleeActive; TriggerHandling then reads both in the same frame, to
    // let the release shot go or to hold back an ordinary one.
    if (fireOnRelease) PullAndRelease();
    if (offhandMeleeAttack || meleeIfNoAmmo) OffhandStrike();
    TriggerHandling();
    if (now - shootStartTime > 0.2f) shooting = false;
  }
  // 16.
  if (player && player->hitPoints < 1 && doReleaseFire && PlayerWeaponsComponent)
    PlayerWeaponsComponent->offhandThrowActive = false;
  // 17. Weapon angles ease to their target.
  if (!unarmed && eng::Time::smoothDeltaTime() > 0) {
    // Each axis is eased on its own, with its speed kept in gunAngleVel between frames. Angle
    // smoothing takes the short way round, so 350 to 10 turns 20 degrees and not 340. Smoothing of
    // this kind divides by the time step, hence the test for a positive one.
    float sdt = eng::Time::smoothDeltaTime();
    eng::vec3 target = gunAnglesTarget;
    if (WeaponPivotComponent) target.y += WeaponPivotComponent->animOffsetTarg.y;
    for (int i = 0; i < 3; ++i)
      gunAngles[i] =
          eng::math::SmoothDampAngle(gunAngles[i], target[i], gunAngleVel[i], 0.14f, 1e9f, sdt);
    transform().setLocalEulerAngles(gunAngles);
  }
  // 18.
  if (useLight) WeaponLight();
}

// Finds out whether the weapon stands in shadow and fades its tint to match. The line test is
// throttled, while the fade runs every frame, so the colour glides between tests instead of
// jumping.
void WeaponBehavior::Shading() {
  float sdt = eng::Time::smoothDeltaTime();
  eng::Transform* cam = Cam();
  if (shadeWeapon && sunLightObj && cam) {
    if (Now() - lastUpdate >= updateInterval) {
      lastUpdate = Now();
      // Starts a little below the camera, near where the weapon is held. Anything on the bullet
      // mask between that point and the sun object counts as shade.
      litPos = cam->position() - cam->up() * 0.25f;
      // In manual mode the stored shaded value is left for other code to set.
      if (!manualShadingMode)
        shaded = eng::Physics::Linecast(litPos, sunLightObj->transform().position(), bulletMask);
    }
  } else if (!shadeWeapon) {
    // With shading on but no sun or camera, neither branch runs and the last answer stands.
    shaded = false;
  }
  eng::Color target = shaded && smoothedColor.r > shadeColor.r ? shadeColor : eng::Color::white();
  eng::Color before = smoothedColor;
  // At a step of 0.016 s this is 0.08, so a red of 1.0 heading for 0.4 becomes 0.952. The clamp
  // keeps frames longer than 0.2 s from overshooting.
  float k = std::clamp(sdt * 5, 0.0f, 1.0f);
  smoothedColor.r += (target.r - smoothedColor.r) * k;
  smoothedColor.g += (target.g - smoothedColor.g) * k;
  smoothedColor.b += (target.b - smoothedColor.b) * k;
  smoothedColor.a += (target.a - smoothedColor.a) * k;
  // Once the colour has settled, the material writes below are skipped. Only red, green and blue
  // are compared, so a change in alpha alone does not write.
  if (smoothedColor.r == before.r && smoothedColor.g == before.g && smoothedColor.b == before.b)
    return;
  for (auto& rr : meshRenderers)
    if (rr && rr->material().HasColor("_Color")) rr->material().SetColor("_Color", smoothedColor);
}

// Decides each frame whether the weapon may fire. Note the sense of sprintState: it is true when
// the weapon is out of sprint and false while running. Hidden weapons are handled first, then
// whatever breaks a sprint, and last the sprint or crawl itself.
void WeaponBehavior::Readiness() {
  FPSRigidBodyWalker* walker = FPSWalkerComponent;
  FPSPlayer* player = FPSPlayerComponent;
  Ironsights* sights = IronsightsComponent;
  PlayerWeapons* inv = PlayerWeaponsComponent;
  // Stamps recoveryTime only on the change from sprinting to ready. Stamping it every frame would
  // keep pushing the moment forward.
  auto becomeReady = [&] {
    if (!sprintState) {
      recoveryTime = Now();
      sprintState = true;
    }
    canShoot = true;
  };
  if (!walker) {
    becomeReady();
    return;
  }
  bool gun = meleeSwingDelay == 0;
  // A hidden weapon gives up its pull and clears the inventory's grenade flags, so an interrupted
  // throw does not carry on when the weapon returns. Only lowering for a climb blocks firing;
  // hidden for another reason, it still counts as ready.
  if (walker->hideWeapon) {
    CancelWeaponPull(false);
    hideAnimState = true;
    if (inv) inv->pullGrenadeState = inv->offhandThrowActive = inv->grenadeThrownState = false;
    if (walker->lowerGunForClimb) {
      // Melee weapons are moved down further than guns, -1.4 against -0.4.
      if (sights) sights->climbMove = gun ? -0.4f : -1.4f;
      canShoot = false;
      sprintState = false;
    } else {
      becomeReady();
    }
    return;
  }
  hideAnimState = false;
  if (sights) sights->climbMove = 0;
  bool zoomed = player && player->zoomed;
  bool reloading = Reloading();
  // A fall has to exceed 0.75 before it counts, so small steps and kerbs don't interrupt a sprint.
  bool airborne = (!walker->grounded && walker->jumping) || walker->fallingDistance > 0.75f;
  // One of these is enough to end the sprint. A reload ends it unless the walker may reload while
  // running, and holding fire ends it unless the player is prone. Prone gets past the first test
  // even without sprinting, so crawling is judged below.
  if ((!walker->sprintActive && !walker->prone) || (reloading && !walker->sprintReload) ||
      walker->crouched || (zoomed && gun) || walker->cancelSprint || airborne ||
      (FireHeld() && !walker->prone)) {
    becomeReady();
    sprintReloadState = false;
    return;
  }
  // Crawling is treated as sprinting, so moving while prone keeps the weapon down. With
  // forwardSprintOnly, strafing alone does not count for a standing player but does for a prone
  // one.
  bool sprinting = walker->forwardSprintOnly
                       ? (vertical != 0 || (horizontal != 0 && walker->prone))
                       : (walker->moving || (horizontal != 0 && walker->prone));
  if (sprinting) {
    // Clearing this arms becomeReady to stamp a fresh recoveryTime when the run ends.
    sprintState = false;
    canShoot = zoomed && gun && !(reloading && !walker->sprintReload);
  } else {
    becomeReady();
  }
}

// Plays the dry click once per press: cantFireState is set while the trigger is up and cleared by
// the click, so holding the trigger does not repeat it.
void WeaponBehavior::EmptyClick() {
  if (!FireHeld()) {
    cantFireState = true;
    waterFireState = false;
    // With the trigger up, the audio clock is sampled at most once every two seconds.
    if (Now() - oldTimeChecked >= 2) {
      oldTime = eng::AudioSettings::dspTime();
      oldTimeChecked = Now();
    }
    return;
  }
  // The action on layer 0 must be past 65% of its length, so the click does not cut into it. A
  // weapon with no animator passes.
  bool animDone = !AnimatorComponent || AnimatorComponent->normalizedTime(0) > 0.65f;
  // Magazine and reserve must both be empty; with rounds in reserve there is no click. A weapon
  // with meleeIfNoAmmo strikes instead, in OffhandStrike.
  if (cantFireState && canShoot && Ready() && bulletsLeft <= 0 && doReload && ammo <= 0 &&
      !meleeIfNoAmmo && animDone) {
    if (otherfx && !noammoSnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(noammoSnd, 1);
    shooting = false;
    cantFireState = false;
  }
}

// Takes one step per press. fireModeState is armed while the button is up, so a held button can't
// run through the modes.
void WeaponBehavior::FireModeSwitch() {
  InputControl* in = InputComponent;
  bool press = in && (in->fireModePress || in->xboxDpadUpPress);
  if (!press) {
    fireModeState = true;
    return;
  }
  bool animDone = !AnimatorComponent || AnimatorComponent->normalizedTime(0) > 0.65f;
  if (!fireModeState || !canShoot || Reloading() || !animDone) return;
  // Comes before the selectable test, so even a weapon with a fixed mode ends its burst and drops
  // a waiting release shot.
  burstState = false;
  burstShotsFired = 0;
  doReleaseFire = false;
  if (!fireModeSelectable) return;
  bool several = projectileCount > 1;
  // With burstAndAuto the cycle is semi, burst, auto and back to semi. Without it the press just
  // toggles semiAuto, and a gun that has burstFire set then goes between semi and burst.
  if (semiAuto) {
    semiAuto = false;
    if (burstAndAuto && !burstFire) {
      burstFire = true;
      muzzleFlashReduction = several ? 2.0f : 6.5f;
    } else {
      muzzleFlashReduction = several ? 2.0f : 6.5f;
    }
  } else if (burstAndAuto && burstFire) {
    burstFire = false;
    muzzleFlashReduction = several ? 2.0f : 3.5f;
  } else {
    semiAuto = true;
    muzzleFlashReduction = several ? 2.0f : 3.5f;
  }
  fireModeState = false;
  if (otherfx && !noammoSnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(noammoSnd, 1);
}

// sprintAnimState remembers which trigger was sent last, so the weapon's animator gets one trigger
// per change and not one per frame. A missing walker leaves the pose as it is.
void WeaponBehavior::SprintPose() {
  FPSRigidBodyWalker* w = FPSWalkerComponent;
  if (!w) return;
  // canShoot comes from Readiness in this same frame. The camera-height test catches a player
  // still rising to full height.
  bool outOfSprint = canShoot || w->hideWeapon || w->crouched ||
                     (w->midPos < w->standingCamHeight && w->proneRisen) || w->cancelSprint ||
                     !w->moving || Reloading();
  if (outOfSprint && sprintAnimState) {
    if (PlayerWeaponsComponent) PlayerWeaponsComponent->sprintSwitchTime = Now();
    Trigger(AnimatorComponent, "SprintingReverse");
    sprintAnimState = false;
  } else if (!outOfSprint && !sprintAnimState) {
    if (PlayerWeaponsComponent) PlayerWeaponsComponent->sprintSwitchTime = Now();
    Trigger(AnimatorComponent, "Sprinting");
    sprintAnimState = true;
  }
  // The model carries the pose. It follows the state rather than the edges: a weapon drawn
  // mid-run starts in sprint without "Sprinting", and a shot, reload or draw plays out first.
  eng::Animator* model = WeaponAnimatorComponent;
  // A model without this trigger gets no sprint pose of its own, and nothing is logged for it.
  if (!model || !model->isInitialized() || !model->HasParameter("Sprinting")) return;
  const std::string state = model->currentStateName();
  if (sprintAnimState && (state == "Idle" || state == "SprintingReverse")) {
    // A trigger stays set until a transition uses it. A leftover "SprintingReverse" would throw
    // the model straight back out of the run, so the opposite one is cleared first, here and
    // below.
    model->ResetTrigger("SprintingReverse");
    model->SetTrigger("Sprinting");
  } else if (!sprintAnimState && state == "Sprinting") {
    model->ResetTrigger("Sprinting");
    model->SetTrigger("SprintingReverse");
  }
}

// Under the scope picture the view is the scope's own: the rifle and the hands holding it
// would only block the lens, so they shrink away as the third-person model does.
void WeaponBehavior::ScopeView(bool scoped) {
  // Update calls this every frame, so only a change does any work. Without a model the state is
  // not recorded, and the change is made once a model exists.
  if (scoped == scopeView_ || !weaponMesh) return;
  scopeView_ = scoped;
  const eng::vec3 tiny{0.001f};
  // Third person keeps the model shrunk on its own account.
  if (!thirdpersonState)
    weaponMesh->transform().setLocalScale(scoped ? tiny : initialWeaponMeshScale);
  // The hands go back to scale 1, not to a recorded scale, so 1 has to be their resting size.
  AnimatorIK* hands = PlayerWeaponsComponent ? PlayerWeaponsComponent->handsIK.get() : nullptr;
  if (hands) hands->transform().setLocalScale(scoped ? tiny : eng::vec3(1));
}

void WeaponBehavior::OnDisable() {
  // A weapon put away while scoped would leave the inventory's hands shrunk for the next one, and
  // its own model shrunk for the next draw.
  ScopeView(false);
}

// Runs bows and throwables: hold to pull, let go to release, then fire. With pullTime 0.5 and
// releaseTime 0.2, a press at 10.0 let go at 10.3 waits until 10.5 for the release animation, and
// after 10.7 doReleaseFire is raised for TriggerHandling to turn into a shot.
void WeaponBehavior::PullAndRelease() {
  PlayerWeapons* inv = PlayerWeaponsComponent;
  FPSRigidBodyWalker* w = FPSWalkerComponent;
  CameraControl* rig = CameraControlComponent;
  if (ammo <= 0 || meleeActive || (rig && rig->rotating) || (inv && inv->displayingGrenade) ||
      (w && (w->holdingObject || w->hideWeapon)) || hideAnimState)
    return;
  float now = Now();
  bool offhandThrow = inv && inv->offhandThrowActive;
  // The inventory can ask for a pull without the fire button, but only the grenade weapon answers.
  // While an off-hand throw is active, the fire button itself is ignored.
  bool grenadePull = inv && weaponNumber == inv->grenadeWeapon && inv->pullGrenadeState;
  // A new pull has to wait for the last shot's interval and the last release to finish.
  bool pulling = ((FireHeld() && !offhandThrow) || grenadePull) &&
                 now - shootStartTime > fireRate && now > releaseTimer + releaseTime;
  bool magazineReload = doReload && Reloading();
  if (pulling) {
    // fireHoldMult is the charge from 0 to 1: 0.6 s of a 1.5 s maxHoldTime gives 0.4. The last
    // frame may carry the timer past the limit, so the value is capped.
    if (fireHoldTimer < maxHoldTime) {
      fireHoldTimer += eng::Time::deltaTime();
      fireHoldMult = maxHoldTime > 0 ? std::min(1.0f, fireHoldTimer / maxHoldTime) : 1.0f;
    }
    // Runs once per pull. The flags set at the end keep later frames of the same hold from
    // starting it over.
    if (!pullAnimState && !releaseAnimState) {
      Trigger(WeaponAnimatorComponent, "Pull");
      if (tpWeaponAnimType == 6 && PlayerModelAnim) {
        PlayerModelAnim->SetTrigger("BowPull");
        if (tpBowAnim && tpBowAnim->isInitialized() && !(w && w->prone))
          tpBowAnim->SetTrigger("BowPull");
      }
      if (eng::Animator* ca = CameraAnimatorComponent) {
        if (doCamPullAnim1) {
          ca->speed = CamPullAnim1speed;
          ca->SetTrigger("CamMeleeSwingRight");
        }
        if (doCamPullAnim2) {
          ca->speed = CamPullAnim2speed;
          ca->SetTrigger("CamSwitch");
        }
      }
      if (otherfx && !pullSnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(pullSnd, 1);
      pullTimer = now;
      // Each flag ends at a different point: fireOnReleaseState and pullAnimState when the release
      // begins, releaseAnimState when it ends. The last one marks that a shot is still owed.
      pullAnimState = releaseAnimState = fireOnReleaseState = true;
      doReleaseFire = false;
    }
    // Letting go of the grenade button withdraws the request, so the next frame falls through to
    // the release. A quick tap therefore still gets one full frame of pull.
    if (grenadePull && InputComponent && !InputComponent->grenadeHold)
      inv->pullGrenadeState = false;
    return;
  }
  if (fireOnReleaseState) {
    // A trigger let go early is not lost: the release waits here until the pull and the draw delay
    // have both run out.
    if (now > pullTimer + pullTime && now > startTime + readyTimeAmt) {
      pullAnimState = false;
      releaseTimer = now;
      // During a reload the state still moves on, but without the release animations.
      if (!magazineReload) {
        Trigger(WeaponAnimatorComponent, "Fire");
        if (tpWeaponAnimType == 7 && PlayerModelAnim) PlayerModelAnim->SetTrigger("Throw");
        if (tpBowAnim && tpBowAnim->isInitialized()) tpBowAnim->SetTrigger("Release");
        if (eng::Animator* ca = CameraAnimatorComponent) {
          if (doCamReleaseAnim1) {
            ca->speed = CamReleaseAnim1speed;
            ca->SetTrigger("CamMeleeSwingRight");
          }
          if (doCamReleaseAnim2) {
            ca->speed = CamReleaseAnim2speed;
            ca->SetTrigger("CamSwitch");
          }
        }
      }
      fireOnReleaseState = false;
    }
    return;
  }
  if (now > releaseTimer + releaseTime) {
    // The shot becomes due once the release animation has had its time. If a reload is running,
    // the owed shot is dropped, since releaseAnimState is cleared either way.
    if (releaseAnimState && !magazineReload) {
      doReleaseFire = true;
      if (otherfx) otherfx->Stop();
    }
    releaseAnimState = false;
    if (offhandThrow && inv && weaponNumber == inv->grenadeWeapon) inv->grenadeThrownState = true;
  }
}

// Starts and ends the melee strike of a weapon in the off hand. It covers the melee button and,
// with meleeIfNoAmmo, the fire button on an empty gun.
void WeaponBehavior::OffhandStrike() {
  FPSRigidBodyWalker* w = FPSWalkerComponent;
  CameraControl* rig = CameraControlComponent;
  SmoothMouseLook* look = MouseLookComponent;
  if ((w && (w->holdingObject || w->hideWeapon)) || (rig && rig->rotating)) return;
  // Looking down by 70 degrees or more blocks the strike unless the weapon allows it.
  if (look && look->inputY <= -70 && !allowDownwardMelee) return;
  float now = Now();
  InputControl* in = InputComponent;
  bool emptyStrike =
      meleeIfNoAmmo && meleeSwingDelay == 0 && ammo == 0 && bulletsLeft == 0 && in && in->firePress;
  bool offhandThrow = PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive;
  bool crawling = w && w->prone && w->moving;
  // A strike has to wait for the last shot and the last strike to end. It is also refused during a
  // throw, a charge, the draw, a crawl or a burst, so it can't overlap another action that is
  // using the weapon.
  if (((in && in->meleePress) || emptyStrike) && !meleeActive && now - shootStartTime > fireRate &&
      now > lastMeleeTime + meleeAttackTime && !offhandThrow && fireHoldMult == 0 && Ready() &&
      !crawling && !burstState) {
    meleeActive = true;
    lastMeleeTime = now;
    meleeBlendState = true;
    lastFireTime = nextFireTime = 0;
    // A strike interrupts a reload. The flag is cleared by hand because the stopped coroutine
    // won't get to do it.
    StopCoroutine("Reload");
    if (IronsightsComponent) IronsightsComponent->reloading = false;
    if (otherfx) otherfx->clip.clear();
    // meleeActive is already set at this point, so Fire can tell this call from a shot.
    Fire();
  }
  // The strike lasts meleeAttackTime. Until then meleeActive keeps TriggerHandling from firing a
  // weapon that shoots on press.
  if (meleeActive && now > lastMeleeTime + meleeAttackTime) {
    meleeActive = false;
    if (!MagazineWeapon()) meleeBlendState = false;
  }
}

// Turns the trigger into calls to Fire by mode: once per press for semi, a counted run for burst,
// and every frame for automatic. Weapons that fire on release come in with the trigger up and
// depend on doReleaseFire instead.
void WeaponBehavior::TriggerHandling() {
  bool held = FireHeld();
  if (held || fireOnRelease) {
    bool blocked = fireOnRelease ? (!doReleaseFire || waterFireState) : meleeActive;
    if (blocked) {
      // Clearing the latches here is what re-arms a release weapon. The reset further down leaves
      // such weapons out, so without this a semi-automatic bow would fire once and then not again.
      semiState = false;
      burstHold = false;
    } else if (!fireOnRelease || doReleaseFire) {
      if (semiAuto) {
        if (!semiState) {
          Fire();
          semiState = true;
        }
      } else if (burstFire) {
        // burstHold stays set until the trigger is let go, so one press gives one burst even if it
        // is held longer.
        if (!burstState && !burstHold && burstShotsFired < burstShots) {
          burstState = true;
          burstHold = true;
        }
      } else {
        Fire();
      }
    }
  }
  if (!held && !fireOnRelease) {
    semiState = false;
    burstHold = false;
  }
  // This runs outside the trigger test, so a burst goes on after the trigger is let go. With
  // burstShots at 3, Fire is called each frame until burstShotsFired reaches 3; the count is not
  // raised here.
  if (burstState && burstFire) {
    // A sprint, reload, switch or draw ends the burst for good, and the shots it had left are not
    // made up later.
    if (!canShoot || Reloading() || Switching() || !Ready()) {
      burstState = false;
      burstShotsFired = 0;
    } else if (burstShotsFired < burstShots) {
      Fire();
    }
    if (burstShotsFired >= burstShots) {
      burstState = false;
      burstShotsFired = 0;
    }
  }
}

// Places the spot light and handles its switch. The light is moved even while it is off, so it is
// in the right place when it comes on.
void WeaponBehavior::WeaponLight() {
  eng::Transform* cam = Cam();
  CameraControl* rig = CameraControlComponent;
  bool tp = rig && rig->thirdPersonActive;
  if (spot && cam) {
    FPSPlayer* p = FPSPlayerComponent;
    // Zoomed third person is treated like first person, with the light at the camera.
    if (!tp || (p && p->zoomed)) {
      spot->transform().setPosition(cam->position());
      // The position comes from the camera but the direction from lightBaseObj, if there is one,
      // so the beam follows the weapon's animation.
      eng::quat r = lightBaseObj ? lightBaseObj->transform().rotation() : cam->rotation();
      // Multiplied on the right, so the half turn is about the light's own vertical axis and not
      // the world's.
      if (flipLightFacing) r = r * eng::math::Euler({0, 180, 0});
      spot->transform().setRotation(r);
    } else if (playerObj) {
      eng::Transform& b = playerObj->transform();
      // Behind, above and to the right of the body. For a player at the origin facing along z with
      // x to the right, that is (0.5, 0.5, -1.2).
      spot->transform().setPosition(b.position() - b.forward() * 1.2f + b.up() * 0.5f +
                                    b.right() * 0.5f);
      spot->transform().setRotation(b.rotation());
    }
  }
  InputControl* in = InputComponent;
  if (in && (in->flashlightPress || (in->zoomPress && useZoomSwitch))) {
    if (otherfx && !noammoSnd.empty() && kit::SoundOn()) otherfx->PlayOneShot(noammoSnd, 1);
    // lightOn outlives the draw: InitializeWeapon applies it again to the same three parts.
    lightOn = !lightOn;
    for (eng::GameObject* part : {lightConeMesh.get(), spot.get(), point.get()})
      if (part) part->SetActive(lightOn);
  }
}

// Rolls the model about its muzzle on top of the pose already set for the frame. The target is
// summed anew each time, so nothing builds up from frame to frame.
void WeaponBehavior::LateUpdate() {
  float sdt = eng::Time::smoothDeltaTime();
  if (eng::Time::timeScale() <= 0 || eng::Time::deltaTime() <= 0 || sdt <= 0 || unarmed) return;
  FPSPlayer* p = FPSPlayerComponent;
  float target = 0;
  // While a shot or swing is in progress the target is 0, so the block or backstab tilt eases away
  // and returns afterwards. Backstab goes ahead of block.
  if (Now() - shootStartTime > fireRate) {
    if (p && p->canBackstab)
      target = backstabRoll;
    else if (zoomIsBlock && p && p->zoomed)
      target = blockRoll;
  }
  weapRollAmt = target;
  weapRollAmtSmoothed =
      eng::math::SmoothDampAngle(weapRollAmtSmoothed, weapRollAmt, rollAngleVel, 0.1f, 1e9f, sdt);
  float inputX = FPSWalkerComponent ? FPSWalkerComponent->inputX : 0;
  // Strafe input is eased at 7 per second: a 0.016 s frame covers about 11% of the gap.
  strafeSmoothed += (inputX - strafeSmoothed) * std::clamp(sdt * 7, 0.0f, 1.0f);
  Ironsights* sights = IronsightsComponent;
  // The absolute roll wanted for the model: its starting angle, the tilt, the sway, the pivot, the
  // strafe lean and the bob. A part whose component is missing counts as 0.
  rollRot = initialRollAngle + weapRollAmtSmoothed + (sights ? sights->side * rollSwayAmt : 0) +
            (WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.z : 0) -
            strafeSmoothed * strafeRoll -
            (CamAndWeapAnimsComponent && sights
                 ? CamAndWeapAnimsComponent->weapAngleAnim.z * sights->weapAngleBobAmt.z
                 : 0);
  // This comes after the smoothing, so the roll values keep moving even without a model.
  if (!weaponMesh) return;
  eng::Transform& model = weaponMesh->transform();
  // Read before the roll below moves it: this is the animator's pose of the shot.
  if (shotsFired > 0 && Now() - shootStartTime <= fireRate && !Reloading())
    maxKickOffset =
        std::max(maxKickOffset, glm::length(model.localPosition() - weaponMeshInitalPos));
  // The turn still needed, by the short way and with its sign: from 350 to 10 it is 20. Because it
  // is measured from the current angle, a model already at the target is not turned again.
  rollNeutralAngle = eng::math::DeltaAngle(model.localEulerAngles().z, rollRot);
  // While aiming, the model creeps towards its resting position at 0.05 units per second, which
  // takes out a little of the offset left by animation.
  if (p && p->zoomed && !zoomIsBlock)
    model.setLocalPosition(
        eng::math::MoveTowards(model.localPosition(), weaponMeshInitalPos, sdt * 0.05f));
  // The muzzle is the preferred centre and the shot origin the substitute. With neither, the model
  // is not rolled.
  eng::GameObject* pivot = muzzleFlash ? muzzleFlash.get() : shotOrigin.get();
  if (!pivot || rollNeutralAngle == 0) return;
  // Turning about the muzzle keeps that point still, so the roll tilts the gun without swinging
  // the barrel's end off its aim.
  model.RotateAround(pivot->transform().position(), model.forward(), rollNeutralAngle);
}

}  // namespace game
