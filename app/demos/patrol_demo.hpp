// Walks an agent back and forth along a route of way-points: on arrival at one it heads
// for the next, turning round at either end. Each visit aims at a point up to `spread`
// from the way-point (fixed per agent and visit), so agents sharing a route do not all
// fight for one spot. Used by the demo scene.
#pragma once

#include <vector>

#include "engine/core/component.hpp"
#include "engine/nav/nav_agent.hpp"

namespace app {

class NavPatrolDemo : public eng::Behaviour {
  SL_COMPONENT(NavPatrolDemo)
 public:
  std::vector<eng::Ref<eng::GameObject>> waypoints;
  int firstWaypoint = 0;
  float spread = 0;
  int arrivals = 0;  // way-points reached

  void Start() override;
  void Update() override;
  static void Reflect(eng::Reflector<NavPatrolDemo>& r) {
    r.Field("waypoints", &NavPatrolDemo::waypoints)
        .Field("firstWaypoint", &NavPatrolDemo::firstWaypoint)
        .Field("spread", &NavPatrolDemo::spread);
  }

 private:
  void Head(int index);
  eng::Ref<eng::NavMeshAgent> agent_;
  int current_ = 0;
  int step_ = 1;
  uint32_t visits_ = 0;
  bool started_ = false;
};

}  // namespace app
