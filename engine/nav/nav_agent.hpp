// An agent that walks its object over the navigation mesh (steering and avoidance by
// DetourCrowd, see NavSystem for when it moves). The object's colliders follow it.
//
// On enable the agent snaps to the nearest polygon within NavSystem::snapDistance; with
// none in reach it is not on the mesh and does nothing until it is warped or moved there.
// A destination is resolved on a later frame (pathPending until then); one off the mesh or
// in a part of the mesh it cannot reach leaves the agent without a path (hasPath false).
// When the remaining distance drops to stoppingDistance (or 5 cm) the agent stops there and
// keeps its path until the next destination or ResetPath.
#pragma once

#include <limits>

#include "engine/core/component.hpp"
#include "engine/nav/nav_mesh.hpp"

namespace eng {

class NavSystem;

class NavMeshAgent : public Behaviour {
  SL_COMPONENT(NavMeshAgent)
 public:
  float speed = 3.5f;
  float acceleration = 8;
  float angularSpeed = 120;  // degrees per second, turning to face the motion
  float stoppingDistance = 0;
  // [limit: 2 m; a larger radius is simulated as 2 m, logged once per agent]
  float radius = 0.5f;
  float height = 2.0f;
  float baseOffset = 0;  // the object's origin above the mesh surface
  bool updatePosition = true;
  bool updateRotation = true;
  // 0 none, 1 low, 2 medium, 3 good, 4 high quality avoidance of other agents.
  int obstacleAvoidanceType = 4;

  bool SetDestination(const vec3& target);
  vec3 destination() const { return destination_; }
  void Stop() { setIsStopped(true); }
  void Resume() { setIsStopped(false); }
  bool isStopped() const { return stopped_; }
  void setIsStopped(bool s);
  void ResetPath();
  bool Warp(const vec3& position);

  bool hasPath() const { return hasPath_; }
  // True from the frame the agent reached its destination until the next one is set.
  bool hasArrived() const { return arrived_; }
  bool pathPending() const { return pending_; }
  NavMeshPathStatus pathStatus() const { return status_; }
  // Along the path; infinity without a path or while it is pending.
  // [limit: the first 256 corners; a path with more reads short, logged once per World]
  float remainingDistance() const;
  bool isOnNavMesh() const;
  vec3 velocity() const;
  vec3 desiredVelocity() const;
  // The agent's simulated position (the transform's, unless updatePosition is off).
  vec3 nextPosition() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<NavMeshAgent>& r) {
    r.Field("speed", &NavMeshAgent::speed)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("angularSpeed", &NavMeshAgent::angularSpeed)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("baseOffset", &NavMeshAgent::baseOffset)
        .Field("updatePosition", &NavMeshAgent::updatePosition)
        .Field("updateRotation", &NavMeshAgent::updateRotation)
        .Field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType)
        .Method("Stop", &NavMeshAgent::Stop)
        .Method("Resume", &NavMeshAgent::Resume)
        .Method("ResetPath", &NavMeshAgent::ResetPath);
  }

 private:
  friend class NavSystem;
  NavSystem* system_ = nullptr;
  int crowdIndex_ = -1;  // -1: not on the mesh
  vec3 destination_{0};
  vec3 requested_{0};
  bool requestQueued_ = false;
  bool pending_ = false;
  bool hasPath_ = false;
  bool stopped_ = false;
  bool arrived_ = false;
  bool placeTried_ = false;
  vec3 placeTriedAt_{0};
  NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
  vec3 written_{0};  // position last written to the transform
  vec3 simPos_{0};
  float paramsKey_[6] = {-1, -1, -1, -1, -1, -1};
  mutable uint64_t remainingFrame_ = 0;
  mutable float remaining_ = std::numeric_limits<float>::infinity();
  mutable bool radiusLogged_ = false;
};

}  // namespace eng
