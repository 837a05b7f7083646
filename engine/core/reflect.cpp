/*
 * Backs name-based scene loading. LoadContext gathers located error messages rather than stopping,
 * and the TypeInfo lookups return null for an unknown name. The registry is one process-wide map
 * of pointers to type descriptions it does not own.
 */
#include "engine/core/reflect.hpp"

#include "engine/core/object.hpp"

namespace eng {

void LoadContext::Error(const std::string& message) {
  std::string e = file;
  if (!objectPath.empty()) e += ": object \"" + objectPath + "\"";
  if (!field.empty()) e += ": field \"" + field + "\"";
  e += ": " + message;
  errors.push_back(std::move(e));
}

std::string PathOf(const GameObject* go) {
  if (!go) return "";
  std::string p = go->name;
  for (const Transform* t = go->transform().parent(); t; t = t->parent())
    p = t->gameObject()->name + "/" + p;
  return p;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
  // Points into the fields vector, so a later Field or Base call that grows it invalidates the
  // result.
  for (const auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}
const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
  auto it = methods.find(n);
  return it == methods.end() ? nullptr : &it->second;
}
const RoutineInfo* TypeInfo::FindRoutine(const std::string& n) const {
  auto it = routines.find(n);
  return it == routines.end() ? nullptr : &it->second;
}

ClassRegistry& ClassRegistry::Get() {
  static ClassRegistry r;
  return r;
}
void ClassRegistry::Add(const TypeInfo& t) {
  // Only the address is kept, so t must outlive its use here; a repeated name replaces the earlier
  // entry.
  types_[t.name] = &t;
}
const TypeInfo* ClassRegistry::Find(const std::string& name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}
std::vector<const TypeInfo*> ClassRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : types_) out.push_back(t);
  return out;
}

}  // namespace eng
