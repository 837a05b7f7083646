// A simple player for unattended runs (`strikeline --autoplay`). It plays only through the
// player's named inputs, the same ones a thumb or an input script drives: it taps the
// objective panel's OK by its place on the screen, turns onto the nearest enemy it can see
// with the look axes and holds "Fire", and otherwise walks a navigation path towards the
// nearest enemy with the move axes. Of the soldiers it knows only where they are and
// whether they are alive and hostile. "Idle" taps OK and stands, invulnerable.
//
// It runs as a system, after the input service's frame start, so every reader of the
// inputs sees its choices in the same frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "engine/core/math.hpp"
#include "engine/core/world.hpp"

namespace app {

class Autoplayer : public eng::System {
 public:
  // How fast and how soon it reacts: a person's thumb, not an aim bot.
  static constexpr float kMaxTurnPerFrame = 0.9f;  // look-axis units a frame (about 3.6 degrees)
  static constexpr float kTurnGain = 0.22f;        // share of the error turned away per frame
  static constexpr float kReaction = 0.25f;        // seconds from sighting to the trigger
  static constexpr float kFireCone = 2.5f;         // degrees off the target that still fire
  static constexpr float kRepath = 0.5f;           // seconds between path queries
  static constexpr float kAimHeight = 0.9f;        // above a soldier's feet: the torso

  Autoplayer(eng::World& world, AutoplayMode mode) : world_(world), mode_(mode) {}
  const char* name() const override { return "autoplay"; }
  void BeginFrame() override;

  // The look-axis value that turns by `errorDegrees` this frame, at `sensitivity` degrees a
  // unit: a share of the error, held to the turn limit.
  static float TurnInput(float errorDegrees, float sensitivity);

 private:
  struct Target {
    eng::vec3 aim{0};
    float distance = 0;
    bool visible = false;
  };
  void TapObjectiveOk(float dt);
  std::vector<Target> Enemies(const eng::vec3& eye) const;
  void Look(float yawError, float pitchError);
  void Walk(const eng::vec3& from, const eng::vec3& to, float dt);
  void LetGo();

  eng::World& world_;
  AutoplayMode mode_;
  uint64_t owner_ = 0x4155544fu;  // its own source among the on-screen controls
  bool fingerDown_ = false;
  eng::vec2 tapAt_{0};
  float okWait_ = 0;
  float sighted_ = 0;  // seconds the current target has been in sight
  float repathIn_ = 0;
  std::vector<eng::vec3> path_;
  eng::vec3 lastPos_{0};
  float stuck_ = 0;
};

}  // namespace app
