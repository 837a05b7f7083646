/*
 * Steers an agent from one way-point to the next. Start clamps the first index to the list. Update
 * waits until the agent is on the nav mesh, calls Head until a destination is accepted, then calls
 * it again when the agent has arrived or has no path.
 */
#include "app/demos/patrol_demo.hpp"

#include <cmath>

namespace app {

using eng::GameObject;
using eng::NavMeshAgent;
using eng::vec3;

namespace {
// A small deterministic mix for the per-visit offsets.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
}  // namespace

void NavPatrolDemo::Start() {
  agent_ = GetComponent<NavMeshAgent>();
  current_ = waypoints.empty()
                 ? 0
                 : std::max(0, std::min(firstWaypoint, static_cast<int>(waypoints.size()) - 1));
}

void NavPatrolDemo::Head(int index) {
  current_ = index;
  GameObject* wp = waypoints[static_cast<size_t>(index)].get();
  if (!wp) return;
  vec3 target = wp->transform().position();
  if (spread > 0) {
    // The low 16 bits give the angle and the high 16 the radius; the square root spreads the
    // points evenly over the disc instead of bunching them at its centre.
    uint32_t h = Mix(static_cast<uint32_t>(creationSeq()) * 2654435761U + visits_);
    float angle = static_cast<float>(h & 0xffff) / 65536.0f * 6.2831853f;
    float r = spread * std::sqrt(static_cast<float>(h >> 16) / 65536.0f);
    target += vec3(std::cos(angle) * r, 0, std::sin(angle) * r);
  }
  ++visits_;
  started_ = agent_->SetDestination(target);
}

void NavPatrolDemo::Update() {
  NavMeshAgent* agent = agent_.get();
  if (!agent || waypoints.empty() || !agent->isOnNavMesh()) return;
  if (!started_) {
    Head(current_);
    return;
  }
  if (agent->pathPending()) return;
  bool reached = agent->hasArrived();
  if (!reached && agent->hasPath()) return;
  if (reached) ++arrivals;
  // Arrived, or the point cannot be reached: on to the next one.
  int n = static_cast<int>(waypoints.size());
  if (n == 1) return;
  int next = current_ + step_;
  // With three way-points, going up from index 2 gives 3, so step_ becomes -1 and next is 1.
  if (next < 0 || next >= n) {
    step_ = -step_;
    next = current_ + step_;
  }
  Head(next);
}

}  // namespace app
