// Walks an agent back and forth along a route of way-points: on arrival at one it heads
// for the next, turning round at either end. Used by the demo scene.
#pragma once

#include <vector>

#include "engine/core/component.hpp"
#include "engine/nav/nav_agent.hpp"

namespace eng {

class NavPatrolDemo : public Behaviour {
  SL_COMPONENT(NavPatrolDemo)
 public:
  std::vector<Ref<GameObject>> waypoints;
  int firstWaypoint = 0;
  int arrivals = 0;  // way-points reached

  void Start() override;
  void Update() override;
  static void Reflect(Reflector<NavPatrolDemo>& r) {
    r.Field("waypoints", &NavPatrolDemo::waypoints)
        .Field("firstWaypoint", &NavPatrolDemo::firstWaypoint);
  }

 private:
  void Head(int index);
  Ref<NavMeshAgent> agent_;
  int current_ = 0;
  int step_ = 1;
  bool started_ = false;
};

}  // namespace eng
