// The small scene pieces the walker reacts to: the footstep player on the camera, moving
// platforms and elevators, water zones and ladders. They only set the walker's fields; the
// walker decides what those fields do.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace game {

class FPSRigidBodyWalker;

// Plays a stride sound for the ground under the player while he walks.
class Footsteps : public eng::Behaviour {
  SL_COMPONENT(Footsteps)
 public:
  std::string materialType = "Dirt";  // the ground's tag, set by the walker
  bool onTerrain = false;             // terrain sounds like dirt
  std::string dirtLand = "land_dirt";
  std::string woodLand = "land_wood";
  std::string metalLand = "land_metal";
  std::string stoneLand = "land_stone";
  std::string waterLand = "land_water";
  // Seconds between strides by gait.
  float walkInterval = 0.5f;
  float sprintInterval = 0.32f;
  float crouchInterval = 0.7f;
  float proneInterval = 1.0f;
  float volume = 0.5f;
  eng::Ref<FPSRigidBodyWalker> walker;

  // Strides taken per surface this run.
  std::map<std::string, int> stepsByTag;

  // The surface a tag sounds like: one of "Dirt", "Wood", "Metal", "Stone", "Water";
  // anything else is dirt.
  static std::string Surface(const std::string& tag);
  // "footstep_<surface>_<foot>", foot 1 or 2.
  static std::string StepClip(const std::string& tag, int foot);
  // This player's landing clip for a ground tag.
  const std::string& LandClip(const std::string& tag) const;
  // The surface being walked on now.
  std::string CurrentSurface() const;
  // Seconds between strides for the walker's gait.
  float StrideInterval() const;

  void Start() override;
  void Update() override;

  static void Reflect(eng::Reflector<Footsteps>& r);

 private:
  float strideTime_ = 0;
  int foot_ = 1;
};

// Back and forth between two ends: 0 at the first end, 1 at the second, pausing `pause`
// seconds at each, `travel` seconds on the way.
float PingPongFraction(float t, float travel, float pause);

// A kinematic platform shuttling between two world points.
class MovingPlatform : public eng::Behaviour {
  SL_COMPONENT(MovingPlatform)
 public:
  eng::vec3 pointA{0};
  eng::vec3 pointB{0};
  float speed = 2;
  float pauseTime = 1;

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(eng::Reflector<MovingPlatform>& r);

 private:
  float time_ = 0;
};

// A kinematic lift between two heights, keeping its x and z.
class MovingElevator : public eng::Behaviour {
  SL_COMPONENT(MovingElevator)
 public:
  float lowHeight = 0;
  float highHeight = 4;
  float speed = 1.5f;
  float pauseTime = 2;

  void Start() override;
  void FixedUpdate() override;

  static void Reflect(eng::Reflector<MovingElevator>& r);

 private:
  float time_ = 0;
};

// A trigger volume of water (a box collider; its top is the surface). Sets the walker's
// water fields on every physics step he is inside, clears them when he leaves.
class WaterZone : public eng::Behaviour {
  SL_COMPONENT(WaterZone)
 public:
  // Water deeper than this above the feet floats the player.
  float swimDepth = 1.2f;

  float SurfaceHeight() const;

  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Reflect(eng::Reflector<WaterZone>& r);

 private:
  void Apply(FPSRigidBodyWalker& w);
  std::vector<eng::Ref<FPSRigidBodyWalker>> inside_;
};

// A trigger volume the player climbs while inside.
class Ladder : public eng::Behaviour {
  SL_COMPONENT(Ladder)
 public:
  void FixedUpdate() override;
  void OnTriggerEnter(eng::Collider& other) override;
  void OnTriggerStay(eng::Collider& other) override;
  void OnTriggerExit(eng::Collider& other) override;

  static void Reflect(eng::Reflector<Ladder>& r);

 private:
  std::vector<eng::Ref<FPSRigidBodyWalker>> inside_;
};

}  // namespace game
