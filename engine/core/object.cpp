/*
 * Implements the scene tree and the parts of the component lifecycle that run inside a call. World
 * poses are not cached: each query walks up the parents, and world setters convert to local values
 * that the local setters check again. The active flag is cached per object and refreshed down the
 * tree before the world is told to run callbacks. The world is told of changes only for registered
 * objects, so one still being built changes quietly. Destructors clear the shared anchor, so
 * whoever still holds it can see that the target is gone.
 */
#include "engine/core/object.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "engine/core/reflect.hpp"
#include "engine/core/world.hpp"

namespace eng {

// ---- Transform ---------------------------------------------------------------

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= childCount()) return nullptr;
  return children_[static_cast<size_t>(i)];
}

// Walks one path segment at a time, so "Arm/Hand" looks for "Arm" here and then "Hand" under it.
// Among siblings with the same name the first wins, and a missing segment ends the search with
// nullptr.
Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  // The <= lets a trailing slash through as a last, empty segment, which only matches a child with
  // an empty name.
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_) {
      if (c->owner_->name == part) {
        next = c;
        break;
      }
    }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& v = parent_->children_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

// The index counts positions after this transform was taken out: in A, B, C, moving A to 1 gives
// B, A, C. Does nothing without a parent.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  v.erase(std::find(v.begin(), v.end(), this));
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
  if (owner_->registered_) owner_->world().HierarchyChanged(owner_);
}

void Transform::SetAsLastSibling() {
  // Relies on the clamp in SetSiblingIndex to turn any oversized index into the last place.
  SetSiblingIndex(1 << 30);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

// One line for an object's first refusal: a broken value usually comes every frame.
bool Transform::Refuse(const char* what) const {
  if (!refusalLogged_)
    spdlog::warn(
        "\"{}\": refused a {} that is not finite; it keeps the old one (further "
        "refusals are not logged)",
        owner_ ? owner_->name : std::string(), what);
  refusalLogged_ = true;
  return false;
}

// Refuse returns false, so the || gives the verdict and logs only on failure.
bool Transform::Accept(const vec3& v, const char* what) const {
  return math::IsFinite(v) || Refuse(what);
}
// Callers normalise first. The length test catches input that is finite but still did not come out
// as a unit quaternion, for example after its squared length overflowed.
bool Transform::Accept(const quat& q) const {
  return (std::isfinite(q.w) && math::IsFinite(vec3(q.x, q.y, q.z)) &&
          std::fabs(glm::dot(q, q) - 1.0f) < 1e-3f) ||
         Refuse("rotation");
}

glm::mat4 Transform::localToWorld() const {
  // translate * rotate * scale written out: the same values (the products only added
  // zeros), without two full matrix products per level; world queries walk this a lot.
  glm::mat4 m = glm::mat4_cast(localRotation_);
  // Scaling the columns applies the scale before the rotation, along the object's own axes.
  m[0] *= localScale_.x;
  m[1] *= localScale_.y;
  m[2] *= localScale_.z;
  m[3] = glm::vec4(localPosition_, 1.0f);
  return parent_ ? parent_->localToWorld() * m : m;
}
// A zero scale anywhere up the chain leaves the matrix without an inverse. When setPosition gets a
// non-finite result from it, setLocalPosition refuses the value.
glm::mat4 Transform::worldToLocal() const {
  return glm::inverse(localToWorld());
}

vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  // Only the parent's matrix is needed, because an object's own rotation and scale do not move its
  // origin.
  return vec3(parent_->localToWorld() * vec4(localPosition_, 1.0f));
}
void Transform::setPosition(const vec3& p) {
  if (!Accept(p, "position")) return;
  setLocalPosition(parent_ ? vec3(parent_->worldToLocal() * vec4(p, 1.0f)) : p);
}
quat Transform::rotation() const {
  // Normalising at each level keeps rounding errors from building up in deep trees.
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}
void Transform::setRotation(const quat& q) {
  quat n = glm::normalize(q);
  if (!Accept(n)) return;
  // The inverse cancels the parent's rotation, so that parent * local gives n again.
  setLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * n : n);
}
// Multiplies axis by axis and ignores rotation, so it is only an approximation when a rotated
// child sits under a parent with uneven scale.
vec3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}
// The two halves are independent: if one value is refused, the other is still applied.
void Transform::SetPositionAndRotation(const vec3& p, const quat& q) {
  setPosition(p);
  setRotation(q);
}

vec3 Transform::TransformPoint(const vec3& p) const {
  return vec3(localToWorld() * vec4(p, 1.0f));
}
vec3 Transform::InverseTransformPoint(const vec3& p) const {
  return vec3(worldToLocal() * vec4(p, 1.0f));
}
vec3 Transform::TransformDirection(const vec3& d) const {
  return rotation() * d;
}
vec3 Transform::InverseTransformDirection(const vec3& d) const {
  return glm::inverse(rotation()) * d;
}
// With w = 0 the matrix's translation drops out, unlike in TransformPoint, where w = 1 keeps it.
vec3 Transform::TransformVector(const vec3& v) const {
  return vec3(localToWorld() * vec4(v, 0.0f));
}

// A local delta is turned but not scaled, so moving by 1 covers one world unit whatever the
// object's scale.
void Transform::Translate(const vec3& delta, bool worldSpace) {
  setPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}
void Transform::Rotate(const vec3& euler, bool worldSpace) {
  quat q = math::Euler(euler);
  // Multiplying on the left turns about the world axes, and on the right about the object's own.
  if (worldSpace)
    setRotation(q * rotation());
  else
    setLocalRotation(localRotation_ * q);
}
void Transform::Rotate(const vec3& axis, float degrees, bool worldSpace) {
  quat q = math::AngleAxis(degrees, axis);
  if (worldSpace)
    setRotation(q * rotation());
  else
    setLocalRotation(localRotation_ * q);
}
// Swings the offset from `point` and turns the object by the same amount: about the origin and up,
// (0, 0, 1) goes to (1, 0, 0) after 90 degrees.
void Transform::RotateAround(const vec3& point, const vec3& axis, float degrees) {
  quat q = math::AngleAxis(degrees, axis);
  vec3 p = position();
  setPosition(point + q * (p - point));
  setRotation(q * rotation());
}
void Transform::LookAt(const vec3& target, const vec3& up) {
  vec3 d = target - position();
  // With the target on the object itself there is no direction, so the old rotation stays;
  // LookRotation would reset it to identity.
  if (glm::length(d) < 1e-9f) return;
  setRotation(math::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  // The world pose and active state must be read before relinking, since they are computed through
  // the old parent.
  vec3 wp = position();
  quat wr = rotation();
  vec3 ws = lossyScale();
  bool wasActive = owner_->activeInHierarchy();
  World& w = owner_->world();
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::find(v.begin(), v.end(), this));
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Runs after parent_ has changed, because these setters convert world values through the new
  // parent. Without it the local values stay and the object moves into the new parent's space.
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    // The local scale is the old world scale over the parent's: 6 under a parent of 2 becomes 3.
    // An axis where the parent's scale is zero keeps the world value, as there is nothing to
    // divide by.
    vec3 ps = parent_ ? parent_->lossyScale() : vec3(1.0f);
    setLocalScale(vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  // The flags of the whole subtree must be right before the world activates or deactivates it
  // below.
  owner_->RefreshActiveInHierarchy();
  if (owner_->registered_) {
    w.HierarchyChanged(owner_);
    bool nowActive = owner_->activeInHierarchy();
    if (nowActive && !wasActive) w.ActivateHierarchy(owner_);
    if (!nowActive && wasActive) w.DeactivateHierarchy(owner_);
  }
}

// ---- GameObject --------------------------------------------------------------

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world) {
  anchor_ = std::make_shared<Anchor>();
  anchor_->ptr = this;
  anchor_->isObject = true;
}

GameObject::~GameObject() {
  if (anchor_) anchor_->ptr = nullptr;
}

// Reads the parent's cached flag, so it has to run from the top of a change downwards. The
// recursion sets each flag before visiting the children that read it.
void GameObject::RefreshActiveInHierarchy() {
  const Transform* p = transform_.parent();
  bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
  if (now == activeInHierarchy_) return;  // then nothing below changes either
  activeInHierarchy_ = now;
  for (Transform* ch : transform_.children()) ch->gameObject()->RefreshActiveInHierarchy();
}

// Under an inactive parent only activeSelf_ changes; the world is called only when the effective
// state flips.
void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  if (!registered_) return;
  bool now = activeInHierarchy();
  if (now && !was)
    world_->ActivateHierarchy(this);
  else if (!now && was)
    world_->DeactivateHierarchy(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
  // TypeOf leaves `create` empty for abstract classes, which therefore cannot be added.
  if (!type.create) return nullptr;
  std::unique_ptr<Component> c = type.create();
  Component* raw = c.get();
  raw->gameObject_ = this;
  raw->anchor_ = std::make_shared<Anchor>();
  raw->anchor_->ptr = raw;
  components_.push_back(std::move(c));
  // The owner and anchor are set by now, so the world receives a component whose accessors work.
  if (registered_) world_->OnComponentAdded(raw);
  return raw;
}

// Tries exact class names first, so an exact match wins over a derived component that comes
// earlier in the list.
Component* GameObject::GetComponent(const std::string& typeName) const {
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    if (c->Type().name == typeName) return c.get();
  }
  // Accept a base class name too (a derived component answers for its base).
  const TypeInfo* t = ClassRegistry::Get().Find(typeName);
  if (t && t->isInstance) {
    for (auto& c : components_)
      if (!c->destroyed_ && t->isInstance(c.get())) return c.get();
  }
  return nullptr;
}

bool GameObject::SendMessage(const std::string& method, const Value& arg) {
  bool any = false;
  // A receiver may destroy this object. The handle then turns empty and the loop stops before
  // using anything else.
  Ref<GameObject> self = ref();
  // Copy the list: a receiver may add or remove components.
  std::vector<Ref<Component>> targets;
  for (auto& c : components_) targets.emplace_back(c.get());
  for (auto& r : targets) {
    if (!self) break;
    Component* c = r.get();
    if (!c || c->destroyed_) continue;
    if (const MethodInfo* m = c->Type().FindMethod(method)) {
      any = true;
      m->call(*c, arg);
    }
  }
  return any;
}

bool GameObject::SendMessageUpwards(const std::string& method, const Value& arg) {
  bool any = false;
  Ref<GameObject> cur = ref();
  while (cur) {
    Transform* p = cur->transform().parent();
    // The next parent is taken before sending, because a receiver may destroy or re-parent the
    // current object. As a handle, it also ends the walk if that parent is destroyed meanwhile.
    Ref<GameObject> next = p ? p->gameObject()->ref() : Ref<GameObject>();
    // SendMessage stands on the left so that it runs even when an earlier object already answered.
    any = cur->SendMessage(method, arg) || any;
    cur = next;
  }
  return any;
}

Ref<GameObject> GameObject::ref() const {
  return Ref<GameObject>(const_cast<GameObject*>(this));
}

// ---- Component ---------------------------------------------------------------

namespace detail {
// Numbers classes 0, 1, 2 and so on in the order they are first asked for, so a slot can differ
// between runs and must not be saved. The lock allows calls from several threads.
uint32_t ClassSlotOf(const std::type_info& type) {
  static std::mutex mu;
  static std::unordered_map<std::type_index, uint32_t> slots;
  std::lock_guard lock(mu);
  return slots.try_emplace(type, uint32_t(slots.size())).first->second;
}
}  // namespace detail

uint32_t Component::classSlot() const {
  // Not kept from construction: the class is only complete once the constructors ran.
  if (classSlot_ == UINT32_MAX) classSlot_ = detail::ClassSlotOf(typeid(*this));
  return classSlot_;
}

Component::~Component() {
  if (anchor_) anchor_->ptr = nullptr;
}

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  // Here only the flag is stored; no callback runs while the object is unregistered or inactive,
  // or once the component is destroyed.
  if (!gameObject_->registered_ || !gameObject_->activeInHierarchy() || destroyed_) return;
  if (e) {
    if (!awoken_) {
      // Set before the call, so that a SetEnabled inside Awake cannot run Awake a second time.
      awoken_ = true;
      Awake();
      // Awake may have disabled the component again, and then OnEnable must not follow.
      if (!enabled_) return;
    }
    // Awake may also have switched it off and on, in which case the inner call already ran
    // OnEnable. The flag keeps OnEnable and OnDisable strictly paired.
    if (!enableCalled_) {
      enableCalled_ = true;
      OnEnable();
    }
  } else if (enableCalled_) {
    enableCalled_ = false;
    OnDisable();
  }
}

RoutineHandle Component::StartCoroutine(Routine r, const std::string& name) {
  return world().StartRoutine(this, std::move(r), name);
}
RoutineHandle Component::StartCoroutine(const std::string& name, const Value& arg) {
  const RoutineInfo* info = Type().FindRoutine(name);
  // An unknown name gives a default handle and starts nothing.
  if (!info) return {};
  return world().StartRoutine(this, info->make(*this, arg), name);
}
void Component::StopCoroutine(const std::string& name) {
  world().StopRoutines(this, name);
}
void Component::StopCoroutine(RoutineHandle h) {
  world().StopRoutine(h.id);
}
void Component::StopAllCoroutines() {
  world().StopRoutinesOf(this);
}
// Only the handle's id is passed on, so this also answers for a routine that another component
// started.
bool Component::IsRunning(RoutineHandle h) const {
  return world().RoutineAlive(h.id);
}

void Component::Invoke(const std::string& method, float delay) {
  // Shares AddInvoke with InvokeRepeating, passing -1 where that one passes its rate.
  world().AddInvoke(this, method, delay, -1.0f);
}
void Component::InvokeRepeating(const std::string& method, float delay, float rate) {
  world().AddInvoke(this, method, delay, rate);
}
void Component::CancelInvoke(const std::string& method) {
  world().CancelInvokes(this, method);
}
void Component::CancelInvoke() {
  world().CancelInvokes(this, "");
}
bool Component::IsInvoking(const std::string& method) const {
  return world().HasInvoke(this, method);
}

}  // namespace eng
