/*
 * Maps names to factories for state hooks; registering a name again replaces its factory.
 */
#include "engine/anim/state_behaviour.hpp"

#include <map>

namespace eng {

namespace {
// Built on first use, so registration works even during static initialisation.
std::map<std::string, StateBehaviourFactory>& Registry() {
  static std::map<std::string, StateBehaviourFactory> r;
  return r;
}
}  // namespace

void RegisterStateBehaviour(const std::string& name, StateBehaviourFactory make) {
  Registry()[name] = std::move(make);
}

bool IsStateBehaviourRegistered(const std::string& name) {
  return Registry().count(name) > 0;
}

// Null for an unregistered name.
std::unique_ptr<StateMachineBehaviour> MakeStateBehaviour(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second();
}

}  // namespace eng
