// One weapon under the player's weapon holder: its data sheet and its controller.
//
// The data sheet is every field below with its construction default. The controller runs
// the set-up once (upgrade levels, links, clamps), InitializeWeapon at every draw, the
// per-frame state machine (readiness, fire modes, pull and release, offhand strike,
// bursts), Fire() with its rate gate on the audio clock, the shot sequence (kick, spray,
// rays, melee sphere, pooled projectiles), HitObject by layer, and both kinds of reload.
// The code is split over weapon_behavior.cpp (data, set-up, frame), weapon_fire.cpp and
// weapon_reload.cpp.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/physics/layer_mask.hpp"

namespace eng {
class Animator;
class AudioSource;
class Collider;
class CapsuleCollider;
class Rigidbody;
class Renderer;
class Light;
struct RaycastHit;
}  // namespace eng

namespace game {

class FPSPlayer;
class FPSRigidBodyWalker;
class PlayerWeapons;
class Ironsights;
class InputControl;
class SmoothMouseLook;
class WeaponEffects;
class CameraControl;
class WeaponPivot;
class CamAndWeapAnims;
class PlayerCharacter;
class AmmoText;

class WeaponBehavior : public eng::Behaviour {
  SL_COMPONENT(WeaponBehavior)
 public:
  // Floors under the upgrade cuts: a faster gun or a quicker reload than this is not a
  // weapon any more.
  static constexpr float kMinFireRate = 0.05f;
  static constexpr float kMinReloadTime = 0.2f;
  static constexpr int kMaxProjectiles = 32;
  static constexpr int kWaterLayer = 18;

  // ---- links ----
  eng::Ref<eng::Animator> PlayerModelAnim;
  eng::Ref<eng::Animator> tpPistolAnim;
  eng::Ref<eng::Animator> tpShotgunAnim;
  eng::Ref<eng::Animator> tpBowAnim;
  eng::Ref<eng::GameObject> playerObj;
  eng::Ref<eng::GameObject> weaponObj;
  eng::Ref<eng::GameObject> ammoUiObj;
  eng::Ref<eng::GameObject> ammoUiObjShadow;
  eng::Ref<AmmoText> AmmoText1;
  eng::Ref<AmmoText> AmmoText2;
  eng::Ref<eng::GameObject> mainCamObj;
  eng::Ref<FPSRigidBodyWalker> FPSWalkerComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<Ironsights> IronsightsComponent;
  eng::Ref<FPSPlayer> FPSPlayerComponent;
  eng::Ref<InputControl> InputComponent;
  eng::Ref<SmoothMouseLook> MouseLookComponent;
  eng::Ref<WeaponEffects> WeaponEffectsComponent;
  eng::Ref<CameraControl> CameraControlComponent;
  eng::Ref<WeaponPivot> WeaponPivotComponent;
  eng::Ref<CamAndWeapAnims> CamAndWeapAnimsComponent;
  eng::Ref<PlayerCharacter> PlayerCharacterComponent;

  // ---- model and animators ----
  eng::Ref<eng::GameObject> weaponDropObj;
  eng::Ref<eng::GameObject> weaponMesh;
  eng::vec3 initialWeaponMeshScale{1};
  eng::vec3 weaponMeshInitalPos{0};
  bool thirdpersonState = false;
  eng::Ref<eng::Animator> AnimatorComponent;        // the weapon object's own
  eng::Ref<eng::Animator> WeaponAnimatorComponent;  // the model's
  eng::Ref<eng::Animator> CameraAnimatorComponent;  // the main camera's

  // ---- inventory ----
  bool haveWeapon = false;
  bool cycleSelect = true;
  bool droppable = true;
  bool addsToTotalWeaps = true;
  int weaponNumber = 0;

  // ---- ammunition ----
  int ammo = 150;
  int bulletsLeft = 0;
  int bulletsPerClip = 30;
  int bulletsToReload = 50;
  int maxAmmo = 999;

  // ---- damage and reach ----
  int damage = 10;
  float damageAmt = 0;
  int force = 200;
  float range = 100;
  float rangeAmt = 0;
  float fireRate = 0.097f;
  int projectileCount = 1;
  int hitCount = 0;

  // ---- projectiles ----
  int projectilePoolIndex = 0;
  float projSpawnForward = 0.5f;
  eng::Ref<eng::GameObject> projectile;
  eng::Ref<eng::Rigidbody> projBody;
  float projectileForce = 0;
  bool pullProjectileForce = false;
  float minimumProjForce = 1.5f;
  float projectileForceAmt = 0;
  float projRotUp = 0;
  float projRotSide = 0;

  // ---- pull and release ----
  bool fireOnRelease = false;
  bool fireOnReleaseState = false;
  bool doReleaseFire = false;
  bool doCamReleaseAnim1 = false, doCamReleaseAnim2 = false;
  bool doCamPullAnim1 = false, doCamPullAnim2 = false;
  float CamReleaseAnim1speed = 1, CamReleaseAnim2speed = 1;
  float CamPullAnim1speed = 1, CamPullAnim2speed = 1;
  bool useWeaponKick = true;
  float pullTime = 0.5f;
  float pullTimer = 0.5f;
  float releaseTime = 0.5f;
  float releaseTimer = 0.5f;
  float maxHoldTime = 3;
  float fireHoldTimer = 0;
  float fireHoldMult = 0;
  float pullBackAmt = 0;
  bool pullAnimState = false;
  bool releaseAnimState = false;
  float fuseTime = 2;

  // ---- fire modes ----
  bool fireModeSelectable = false;
  bool fireModeState = false;
  bool semiAuto = false;
  bool semiState = false;
  bool burstFire = false;
  bool burstAndAuto = false;
  int burstShots = 3;
  bool burstState = false;
  int burstShotsFired = 0;
  bool burstHold = false;

  // ---- firing conditions ----
  bool silentShots = false;
  bool initialSilentShots = false;
  bool fireableUnderwater = true;
  bool waterFireState = false;
  bool unarmed = false;
  bool doReload = true;
  bool nonReloadWeapon = false;
  bool swingSide = false;
  float shootStartTime = -16;
  bool showAimingCrosshair = true;
  bool showZoomedCrosshair = false;

  // ---- melee ----
  float meleeSwingDelay = 0;
  float tpMeleeSwingDelay = 1;
  bool offhandMeleeAttack = false;
  float meleeAttackTime = 0.3f;
  float offhandMeleeDelay = 0.15f;
  float offhandMeleeRange = 1.5f;
  float offhandMeleeDamage = 100;
  bool allowDownwardMelee = true;
  bool meleeIfNoAmmo = false;
  float lastMeleeTime = 0;
  bool meleeBlendState = false;
  bool meleeActive = false;

  // ---- zoom, block and dead-zone aiming (read by the kit) ----
  float verticalDZUpper = 31, verticalDZLower = 12, horizontalDZ = 48;
  bool canZoom = true;
  bool zoomIsBlock = false;
  bool canJumpZoom = false;
  bool hitCancelsBlock = true;
  bool slomoBackstab = true;
  float blockDefenseAmt = 0.5f;
  float blockCoverage = 0.45f;
  bool onlyBlockMelee = false;
  bool shootFromBlock = false;
  float zoomFOV = 55;
  float zoomFOVTp = 0;
  float zoomFOVDz = 53;
  float zoomSensitivity = 0.3f;
  bool fpZoomForTp = false;
  bool dropWillDupe = false;

  // ---- placement, bob, sway and roll (read by the kit; the roll is computed here) ----
  float unzoomXPosition = -0.02f, unzoomYPosition = 0.0127f, unzoomZPosition = 0;
  float zoomXPosition = -0.07f, zoomYPosition = 0.032f, zoomZPosition = 0;
  float blockRoll = 30;
  float backstabXPosition = -0.07f, backstabYPosition = 0.032f, backstabZPosition = 0;
  float backstabRoll = 30;
  float weapRollAmt = 1;
  float rollAngleVel = 0;
  float weapRollAmtSmoothed = 0;
  float strafeSmoothed = 0;
  float crouchWalkYPosition = -0.01f;
  float crouchYPosition = -0.005f, crouchXPosition = -0.005f;
  float walkYPosition = -0.008f;
  float sprintXPosition = 0.075f, sprintYPosition = 0.0075f, sprintZPosition = 0;
  eng::vec3 walkBobAngles{1}, walkBobPosition{1}, sprintBobAngles{1}, sprintBobPosition{1};
  eng::vec3 zoomBobAngles{1}, zoomBobPosition{1}, crouchBobAngles{1}, crouchBobPosition{1};
  eng::vec3 proneBobAngles{1}, proneBobPosition{1};
  float swayAmountUnzoomed = 1, swayAmountZoomed = 1, idleSwayAmt = 1, swimIdleSwayAmt = 1,
        zoomIdleSwayAmt = 1;
  bool PistolSprintAnim = false;
  bool verticalWeapon = false;
  bool hideAnimState = false;
  float rollRot = 0, rollNeutralAngle = 0, initialRollAngle = 0;
  float rollSwayAmt = 30;
  float strafeRoll = 0.5f;
  float strafeSideUnzoom = 0.5f, strafeSideZoom = 0.2f, strafeSideSprint = 0.2f;

  // ---- third-person body ----
  int tpWeaponAnimType = 0;  // 6 bow, 7 thrown
  bool tpUseShotgunAnims = false;
  bool tpOffhandMeleeIsBash = false;
  float tpSwingTimeL = 0.14f, tpSwingTimeR = 0.25f;

  // ---- layers ----
  eng::LayerMask bulletMask = eng::LayerMask::FromLayers({0, 1, 4, 13, 18});
  eng::LayerMask liquidMask{0};

  // ---- weapon angles ----
  eng::vec3 gunAngleVel{0}, gunAnglesTarget{0}, gunAngles{0};

  // ---- readiness and reload ----
  bool canShoot = true;
  bool shooting = false;
  bool sprintAnimState = false;
  bool sprintState = false;
  float recoveryTime = 0;
  float horizontal = 0, vertical = 0;
  int bulletsNeeded = 0;
  int bulletsReloaded = 0;
  float reloadTime = 1.75f;
  float reloadStartTime = 0;
  bool reloadState = false;
  bool sprintReloadState = false;
  float reloadEndTime = 0;
  float readyTime = 0.6f;
  float offhandThrowReadyMod = 0.4f;
  float readyTimeAmt = 0;
  bool isOffhandThrow = false;
  float recoveryTimeAmt = 0;
  float startTime = 0;
  float reloadLastTime = 1.2f;
  float reloadLastStartTime = 0;
  bool lastReload = false;
  bool cantFireState = false;

  // ---- aim ----
  eng::Ref<eng::GameObject> shotOrigin;
  eng::vec3 origin{0};
  eng::vec3 direction{0, 0, 1};
  float shotOriginDist = 0.5f;
  eng::vec3 weaponRayOrigin{0}, weaponRayDirection{0, 0, 1};
  eng::vec3 weaponLookDirection{0, 0, 1};
  eng::vec3 lookDirection{0, 0, 1};

  // ---- muzzle, smoke and tracers (their effects are the shot-effects code's) ----
  eng::Ref<eng::GameObject> muzzleFlash;
  float muzzleFlashReduction = 6.5f;
  eng::Color muzzleFlashColor{1, 1, 1, 0};
  eng::Ref<eng::GameObject> muzzleLightObj;
  float muzzleLightDelay = 0.1f;
  float muzzleLightReduction = 100;
  eng::Ref<eng::Renderer> FPmuzzleRenderer;
  eng::Ref<eng::Renderer> TPmuzzleRenderer;
  eng::Ref<eng::Renderer> muzzleRendererComponent;
  eng::Ref<eng::Light> muzzleLightComponent;
  eng::Ref<eng::Renderer> muzzleSmokeComponent;
  eng::Ref<eng::GameObject> thirdPersonSmokePos;
  bool fireActive = false;
  bool muzzActive = true;
  bool disableFiring = false;
  bool holdFire = false;  // a companion component holds the trigger (a launcher cooling down)
  bool useBarrelSmoke = true;
  int barrelSmokeShots = 0;
  float smokeForward = 0.15f;
  eng::Ref<eng::GameObject> barrelSmokeParticles;
  eng::vec3 barrelSmokeOffset{0};
  int bulletsJustFired = 0;
  bool emitBarrelSmoke = false;
  float barrelSmokeTime = 0;
  float barrelSmokeDuration = 0.35f;
  bool barrelSmokeActive = false;
  bool useMuzzleSmoke = true;
  eng::Ref<eng::GameObject> muzzleSmokeParticles;
  eng::vec3 muzzleSmokeOffset{0};
  eng::Color muzzleSmokeColor{1, 1, 1, 1};
  float muzzleSmokeAlpha = 0.25f;
  bool useTracers = true;
  eng::vec3 tracerOffset{0};
  float tracerDist = 0, tracerSwimDist = 0, tracerDistTp = 0;
  eng::Ref<eng::GameObject> tracerOrigin;

  // ---- weapon shading ----
  eng::Ref<eng::CapsuleCollider> capsule;
  bool shadeWeapon = false;
  bool manualShadingMode = false;
  bool shaded = false;
  eng::Ref<eng::GameObject> sunLightObj;
  eng::vec3 litPos{0};
  eng::Ref<eng::Renderer> ignoreMeshShading;
  std::vector<eng::Ref<eng::Renderer>> meshRenderers;
  float updateInterval = 0.25f;
  float lastUpdate = 0;
  eng::Color shadeColor{0, 0, 0, 1};
  eng::Color smoothedColor{1, 1, 1, 1};
  float initSpec = 0, smoothedSpec = 0;

  // ---- spread and kick ----
  float shotSpread = 0;
  float shotSpreadAmt = 0;
  eng::quat kickRotation{1, 0, 0, 0};
  float kickUp = 7, kickSide = 2, kickRoll = 15;
  bool kickRollState = false;
  float kickUpAmt = 0, kickSideAmt = 0, kickRollAmt = 20;
  float kickBackAmtUnzoom = -0.025f, kickBackAmtZoom = -0.0175f;
  bool useViewClimb = false;
  float viewClimbUp = 1, viewClimbSide = 1, viewClimbRight = 0.75f;
  bool useRecoilIncrease = false;
  int shotsBeforeRecoil = 4;
  float viewKickIncrease = 1.75f;
  float aimDirRecoilIncrease = 2;
  float randZkick = 0;

  // ---- cartridge cases ----
  bool spawnShell = false;
  int shellRBPoolIndex = 0;
  eng::Ref<eng::GameObject> shell, shell2;
  eng::vec3 shellEjectDirection{0};
  eng::Ref<eng::GameObject> shellEjectPosition, shellEjectPositionZoom, shellEjectPositionTP,
      shellEjectPos;
  eng::vec3 shellScale{1};
  float shellEjectDelay = 0;
  float shellForce = 0.2f, shellUp = 0.75f, shellSide = 1, shellForward = 0.1f;
  float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
  int shellDuration = 5;

  // ---- audio ----
  std::vector<eng::Ref<eng::AudioSource>> aSources;
  eng::Ref<eng::AudioSource> firefx;   // source 0: shots
  eng::Ref<eng::AudioSource> otherfx;  // source 1: reload, clicks, pull, ready
  std::string fireSnd, meleeSnd, reloadSnd, reloadLastSnd, noammoSnd, readySnd, pullSnd, blockSound;
  float fireVol = 0.9f;
  double nextFireTime = 0, lastFireTime = 0;
  double schedulingTime = 0.1;
  double firingPauseMinimumTime = 0.05;
  eng::Ref<eng::AudioSource> autoFireAsource1;  // source 0
  eng::Ref<eng::AudioSource> autoFireAsource2;  // source 2
  bool curAutofireAsource = false;
  float firePitch = 0;
  double time = 0;
  double oldTime = 0;
  float oldTimeChecked = 0;
  bool audioDisabled = false;

  // ---- weapon light ----
  bool useLight = false;
  eng::Ref<eng::GameObject> lightBaseObj;
  bool flipLightFacing = false;
  bool lightOnState = false;
  bool useZoomSwitch = false;
  bool lightOn = false;
  eng::Ref<eng::GameObject> lightConeMesh;
  eng::Ref<eng::GameObject> spot;
  eng::Ref<eng::GameObject> point;
  float pointRange2Cam = 8, pointRange1Cam = 0.2f;

  // ---- upgrades and crosshair ----
  int ammoLvl = 0, fireRateLvl = 0, reloadLvl = 0;
  float restingSize = 0, maxSize = 0, speed = 0;
  float currentSize = 0;
  bool firing = false;

  // ---- run counters (the headless summary reads them) ----
  int shotsFired = 0;
  int reloadsDone = 0;
  int lastShotPellets = 0;
  std::vector<eng::vec3> lastShotPoints;  // hit points of the last shot's pellets
  // The farthest the model's shot pose has taken it from its rest, in units: a kick pose
  // that throws the gun about shows here.
  float maxKickOffset = 0;

  // Whether this weapon loads a magazine at once (not shell by shell).
  bool MagazineWeapon() const { return bulletsToReload == bulletsPerClip; }
  bool Reloading() const;
  // A shell-by-shell reload's step time has passed since the last shell went in. Time
  // stamps are floats; at the frame a step falls due, the frame's own checks come first.
  bool ShellStepPassed() const;

  void Fire();
  void PlayerAltAutoFireSources(double playTime);
  eng::Routine FireOneShot();
  // The shot of a gun: kick, one round, every pellet (FireOneShot without the waits).
  void GunShot();
  // Shot effects; their looks belong to WeaponEffects and ShellEjection.
  eng::Routine MuzzFlash();
  eng::Routine BarrelSmoke();
  eng::Routine EmitTracers(eng::vec3 tracerDirection);
  eng::Routine SpawnShell();
  // The flash and muzzle light fading out, once a frame.
  void FadeFlash(float dt);
  eng::vec3 SprayDirection();
  void HitObject(const eng::RaycastHit& hit, eng::vec3 directionArg, bool isSecondCast);
  void WeaponKick();
  void InitializeWeapon();
  void CancelWeaponPull(bool neutralAnim);
  bool CheckForReload();
  eng::Routine Reload();

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDisable() override;

  static void Reflect(eng::Reflector<WeaponBehavior>& r);

 private:
  void CheckForReloadBound() { CheckForReload(); }
  void ResolveLinks();
  void ResolveAudio();
  void ApplyUpgrades();
  bool Ready() const;  // past the draw's ready time
  bool FireHeld() const;
  bool Switching() const;
  float Now() const;
  void Trigger(eng::Animator* a, const char* trigger);
  void LogOnce(const std::string& what);
  // Frame steps.
  void Readiness();
  void EmptyClick();
  void FireModeSwitch();
  void SprintPose();
  void ScopeView(bool scoped);
  void PullAndRelease();
  void OffhandStrike();
  void TriggerHandling();
  void ReloadSupervision();
  void CancelReload();
  void FinishMagazine();
  void Shading();
  void WeaponLight();
  void StartReload();
  void Pellets(bool offhand);
  // One pellet of a shot.
  void Pellet(int index, bool offhand);
  void LaunchProjectile(eng::vec3 camPos, eng::vec3 camFwd, const eng::quat& camRot);
  void RecordPoint(eng::vec3 p);
  eng::Transform* Cam() const;
  // Where muzzle smoke, barrel smoke and tracers start (offsets by kind).
  eng::vec3 SmokePoint(eng::vec3 offset, bool xOffset, bool yOffset) const;
  bool EffectsWait() const;  // the effect sequences hold while this is true
  void SetTint(eng::Renderer* r, const eng::Color& c);

  bool linked_ = false;
  bool scopeView_ = false;  // the model and hands are shrunk under the scope picture
  std::vector<std::string> logged_;
};

}  // namespace game
