// A player for unattended runs (`strikeline --autoplay`). It plays only through the
// player's named inputs, the same ones a thumb or an input script drives: the move and look
// axes, Fire, Reload, Throw Grenade, Jump, and taps on the on-screen buttons (the panels'
// OK, NEXT, RETRY and RESTART, the medical kit, the weapon list) at their places on the
// screen. It reads the world as a player could: soldiers and pickups in view (of soldiers
// only where they are and whether they are alive and hostile), its health, ammunition,
// kits and grenades as the HUD shows them. "Idle" taps OK and stands, invulnerable.
//
// How well it plays is one number, 0 (a beginner) to 3 (a good player): how soon it reacts,
// how far off its first aim is and how fast that settles, and whether it takes cover and
// throws grenades. Its choices draw on its own seeded random sequence, never the game's,
// so a seed replays the same match.
//
// It runs as a system, after the input service's frame start, so every reader of the
// inputs sees its choices in the same frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/world.hpp"

namespace game {
class AI;
}

namespace app {

// What a skill level changes.
struct AutoplaySkill {
  float reactionMin = 0.2f;  // seconds from sighting a soldier to the first shot
  float reactionMax = 0.25f;
  float aimError = 2.5f;   // degrees off at first sight, on average
  float aimFloor = 0.3f;   // degrees it never settles under: the hand's shake
  float settle = 0.25f;    // seconds for the error to shrink by a factor e while tracking
  float turnGain = 0.22f;  // share of the look error turned away per frame
  float fireCone = 2.5f;   // degrees between the crosshair and where it aims that still fire
  bool takesCover = true;
  bool throwsGrenades = true;
  bool usesKits = true;
};

class Autoplayer : public eng::System {
 public:
  static constexpr int kMaxSkill = 3;
  // A person's thumb, not an aim bot: the most the look axis is pushed in one frame.
  static constexpr float kMaxTurnPerFrame = 0.9f;  // look-axis units (about 3.6 degrees)
  static constexpr float kTurnGain = 0.22f;        // share of the error turned away per frame
  static constexpr float kRepath = 0.5f;           // seconds between path queries
  static constexpr float kAimHeight = 0.9f;        // above a soldier's feet: the torso

  Autoplayer(eng::World& world, AutoplayMode mode, int skill = kMaxSkill, uint64_t seed = 1);
  const char* name() const override { return "autoplay"; }
  void BeginFrame() override;

  // ---- the pure rules, for tests ----
  // The level's settings; out-of-range levels are held to 0..3.
  static AutoplaySkill SkillFor(int skill);
  // The look-axis value that turns by `errorDegrees` this frame, at `sensitivity` degrees a
  // unit: a share `gain` of the error, held to the turn limit.
  static float TurnInput(float errorDegrees, float sensitivity, float gain = kTurnGain);
  // A reaction time for `uniform` in [0, 1): between the level's bounds.
  static float ReactionTime(const AutoplaySkill& s, float uniform);
  // Degrees the aim is off after tracking a soldier for `tracked` seconds, having started
  // `initial` degrees off: shrinking towards the level's floor, never below it.
  static float AimError(const AutoplaySkill& s, float initial, float tracked);
  // Its own random sequence (splitmix64): the next number in [0, 1).
  static float NextUniform(uint64_t& state);

 private:
  struct Target {
    eng::Ref<game::AI> ai;
    eng::vec3 aim{0};
    float distance = 0;
    bool visible = false;
  };
  enum class PickupKind { Health, Ammo, Coins, Flag };
  struct Pickup {
    eng::Ref<eng::GameObject> object;
    eng::vec3 position{0};
    PickupKind kind = PickupKind::Coins;
  };
  struct Hud {
    int magazine = -1;  // -1: the HUD shows no count
    int reserve = -1;
    float health = 1;  // share of the bar
    int kits = 0;
    int grenades = 0;
  };

  // Taps: one finger, down one frame and up the next, like a thumb.
  bool Tap(const eng::GameObject* button);
  bool TapPanels(float dt, bool endScreens);
  Hud ReadHud() const;
  std::vector<Target> Enemies(const eng::vec3& eye) const;
  bool Visible(const eng::vec3& eye, const eng::vec3& at, const eng::Transform* what) const;
  void SeePickups(const eng::vec3& eye);
  const Pickup* WantedPickup(const eng::vec3& feet, const Hud& hud) const;
  bool FindCover(const eng::vec3& feet, const std::vector<Target>& enemies, eng::vec3& out) const;
  // Reacts, aims and fires at `t`; standing still it may throw a grenade instead.
  void Engage(const Target& t, const std::vector<Target>& enemies, const eng::vec3& eye,
              const Hud& hud, float dt, bool standStill = true);
  bool ThrowAtGroup(const Target& t, const std::vector<Target>& enemies, const eng::vec3& eye,
                    const Hud& hud, float dt);
  void Look(float yawError, float pitchError);
  // False once it stands within `arrive` metres of the goal. `face`: it looks where it goes.
  bool Walk(const eng::vec3& from, const eng::vec3& to, float dt, float arrive = 0,
            bool face = true);
  void Stand();
  void LetGo();
  void Press(const char* button);

  eng::World& world_;
  AutoplayMode mode_;
  AutoplaySkill skill_;
  uint64_t random_;
  uint64_t owner_ = 0x4155544fu;  // its own source among the on-screen controls
  bool fingerDown_ = false;
  eng::vec2 tapAt_{0};
  float panelWait_ = 0;  // seconds the shown panel has been looked at
  const eng::GameObject* panelButton_ = nullptr;
  std::string pressed_;  // a button pressed this frame, let go the next

  // Aiming at one soldier.
  eng::Ref<game::AI> target_;
  float sighted_ = 0;  // seconds since it came into sight
  float reaction_ = 0;
  float lostFor_ = 0;  // seconds without any soldier in sight
  float errorStart_ = 0;
  float errorAngle_ = 0;  // direction of the aim error, radians
  float errorSpin_ = 0;   // its drift, radians a second

  // Grenades, cover, kits, weapons.
  float grenadeHeld_ = -1;  // seconds the grenade button has been held; -1 not held
  float grenadeWait_ = 0;
  bool inCover_ = false;
  eng::vec3 cover_{0};
  float coverFor_ = 0;
  float coverWait_ = 0;
  float kitWait_ = 0;
  float reloadWait_ = 0;
  float switchWait_ = 0;
  float emptyFor_ = 0;  // seconds the HUD has shown 0 / 0
  int lastGun_ = 0;
  int magFull_ = 0;  // the fullest magazine the HUD has shown for this gun

  std::vector<Pickup> known_;
  float dwell_ = 0;  // seconds standing on a pickup that stays

  float repathIn_ = 0;
  eng::vec3 pathGoal_{0};
  std::vector<eng::vec3> path_;
  eng::vec3 lastPos_{0};
  float stuck_ = 0;
};

}  // namespace app
