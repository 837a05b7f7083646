// The one constant argument that scene data binds to a method, and the bindings
// themselves (a button's click list, a death event, an animation event).
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/ref.hpp"

namespace eng {

// No argument, int, float, bool, string or object reference.
using Value = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;

// Reads a Value as T, converting between int and float; false when it cannot.
bool ValueAs(const Value& v, int& out);
bool ValueAs(const Value& v, float& out);
bool ValueAs(const Value& v, bool& out);
bool ValueAs(const Value& v, std::string& out);
bool ValueAs(const Value& v, GameObject*& out);

// A method bound by name: `component` is a class name on `target` ("" = every component
// that has the method), `method` a registered method of that class.
struct Binding {
  Ref<GameObject> target;
  std::string component;
  std::string method;
  Value arg;  // the constant argument; monostate passes the event's own argument
  bool hasArg = false;
};

// A list of bindings from scene data plus listeners added in code.
class Event {
 public:
  std::vector<Binding> bindings;

  void AddListener(std::function<void(const Value&)> fn) { listeners_.push_back(std::move(fn)); }
  void AddListener(std::function<void()> fn) {
    listeners_.push_back([f = std::move(fn)](const Value&) { f(); });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }
  // Calls every binding (in order), then every listener. Dead targets are skipped.
  void Invoke(const Value& dynamicArg = {}) const;

 private:
  std::vector<std::function<void(const Value&)>> listeners_;
};

}  // namespace eng
