// Hooks bound to animator states by name in controller data ("behaviours": [...]).
//
//   class InjectionStateExit : public eng::StateMachineBehaviour {
//     void OnStateExit(eng::Animator&, const eng::AnimatorStateInfo&, int layer) override {...}
//   };
//   eng::RegisterStateBehaviour<InjectionStateExit>("InjectionStateExit");  // in Install
//
// Each animator makes its own instance per state that lists it. Enter runs when a pass
// through the state begins, Exit exactly once when that pass ends (a transition out, a
// transition back into the same state, Play() of another state, or the animator being
// disabled without keepStateOnDisable). Update runs on every other evaluation in between.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace eng {

class Animator;
struct AnimatorStateInfo;

class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layer) {}
  virtual void OnStateUpdate(Animator& animator, const AnimatorStateInfo& state, int layer) {}
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state, int layer) {}
};

using StateBehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

void RegisterStateBehaviour(const std::string& name, StateBehaviourFactory make);
template <class T>
void RegisterStateBehaviour(const std::string& name) {
  RegisterStateBehaviour(name, [] { return std::make_unique<T>(); });
}
bool IsStateBehaviourRegistered(const std::string& name);
std::unique_ptr<StateMachineBehaviour> MakeStateBehaviour(const std::string& name);

}  // namespace eng
