/*
 * Converts bound arguments and fires events. A ValueAs overload that cannot convert returns false
 * and leaves out untouched. Invoke looks methods up in each component's TypeInfo, and the wrapper
 * found there converts the argument.
 */
#include "engine/core/value.hpp"

#include <spdlog/spdlog.h>

#include <limits>

#include "engine/core/object.hpp"
#include "engine/core/reflect.hpp"

namespace eng {

bool ValueAs(const Value& v, int& out) {
  if (auto* i = std::get_if<int>(&v)) return out = *i, true;
  if (auto* f = std::get_if<float>(&v)) {
    // Out of range or NaN would be undefined: saturate, NaN reads as 0.
    if (!(*f == *f)) return out = 0, true;
    // 2^31 is exact as a float, the largest int is not; 3e9 becomes 2147483647 here, avoiding an
    // undefined cast.
    if (*f >= 2147483648.0f) return out = std::numeric_limits<int>::max(), true;
    if (*f <= -2147483648.0f) return out = std::numeric_limits<int>::min(), true;
    return out = static_cast<int>(*f), true;
  }
  if (auto* b = std::get_if<bool>(&v)) return out = *b ? 1 : 0, true;
  return false;
}
bool ValueAs(const Value& v, float& out) {
  if (auto* f = std::get_if<float>(&v)) return out = *f, true;
  if (auto* i = std::get_if<int>(&v)) return out = static_cast<float>(*i), true;
  return false;
}
bool ValueAs(const Value& v, bool& out) {
  if (auto* b = std::get_if<bool>(&v)) return out = *b, true;
  if (auto* i = std::get_if<int>(&v)) return out = *i != 0, true;
  return false;
}
bool ValueAs(const Value& v, std::string& out) {
  if (auto* s = std::get_if<std::string>(&v)) return out = *s, true;
  return false;
}
bool ValueAs(const Value& v, GameObject*& out) {
  if (auto* r = std::get_if<Ref<GameObject>>(&v)) return out = r->get(), true;
  return false;
}

void Event::Invoke(const Value& dynamicArg) const {
  // Copy: a handler may change this event's bindings.
  auto bindings_copy = bindings;
  for (const Binding& b : bindings_copy) {
    GameObject* go = b.target.get();
    if (!go) continue;
    const Value& arg = b.hasArg ? b.arg : dynamicArg;
    bool called = false;
    std::vector<Ref<Component>> comps;
    // Handles rather than raw pointers, because a called method may destroy a sibling; its handle
    // then reads null.
    for (auto& c : go->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
      Component* c = r.get();
      if (!c) continue;
      if (!b.component.empty() && c->Type().name != b.component) continue;
      if (const MethodInfo* m = c->Type().FindMethod(b.method)) {
        m->call(*c, arg);
        called = true;
        // A named class stops at its first match; an empty name continues through every component.
        if (!b.component.empty()) break;
      }
    }
    if (!called) spdlog::warn("event: \"{}\" has no method \"{}\"", go->name, b.method);
  }
  // Copied after the bindings ran, so a listener they add is called now, but one added by a
  // listener waits for the next Invoke.
  auto listeners_copy = listeners_;
  for (auto& l : listeners_copy) l(dynamicArg);
}

}  // namespace eng
