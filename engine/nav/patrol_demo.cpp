/*
 * Update polls the agent and, when a leg ends, sends it on through Head. While started_ is false
 * it asks for the current way-point again instead of judging arrival.
 */
#include "engine/nav/patrol_demo.hpp"

namespace eng {

void NavPatrolDemo::Start() {
  agent_ = GetComponent<NavMeshAgent>();
  current_ = waypoints.empty()
                 ? 0
                 : std::max(0, std::min(firstWaypoint, static_cast<int>(waypoints.size()) - 1));
}

void NavPatrolDemo::Head(int index) {
  current_ = index;
  if (GameObject* wp = waypoints[static_cast<size_t>(index)].get())
    started_ = agent_->SetDestination(wp->transform().position());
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
  // With three way-points, stepping from 2 gives 3, so step_ becomes -1 and next is 1. The return
  // for n == 1 keeps the turned index in range.
  if (next < 0 || next >= n) {
    step_ = -step_;
    next = current_ + step_;
  }
  Head(next);
}

}  // namespace eng
