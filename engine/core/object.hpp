// Scene objects, transforms and components.
//
// The world owns every object; code holds raw pointers only for the duration of a
// call and keeps Ref<> handles across frames. Components are created with
// AddComponent<T>() or by the scene loader; their callbacks (Awake, OnEnable, Start,
// FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy, ...) are run by the world
// in the order documented in world.hpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/value.hpp"

namespace eng {

class World;
class GameObject;
class Component;
struct TypeInfo;
class Collider;    // physics
struct Collision;  // physics

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept (local pose recomputed).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Child by path relative to this transform ("Arm/Hand"); active or not.
  Transform* Find(const std::string& path) const;
  Transform* root();
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;  // true for itself too

  vec3 localPosition() const { return localPosition_; }
  // Every setter refuses a value that is not finite (or a rotation that cannot be made a
  // unit one): the old value stays, and the first refusal is logged.
  void setLocalPosition(const vec3& p) {
    if (Accept(p, "position")) localPosition_ = p;
  }
  quat localRotation() const { return localRotation_; }
  void setLocalRotation(const quat& q) {
    if (quat n = glm::normalize(q); Accept(n)) localRotation_ = n;
  }
  vec3 localScale() const { return localScale_; }
  void setLocalScale(const vec3& s) {
    if (Accept(s, "scale")) localScale_ = s;
  }
  vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void setLocalEulerAngles(const vec3& e) { setLocalRotation(math::Euler(e)); }

  vec3 position() const;
  void setPosition(const vec3& p);
  quat rotation() const;
  void setRotation(const quat& q);
  vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  void setEulerAngles(const vec3& e) { setRotation(math::Euler(e)); }
  vec3 lossyScale() const;
  void SetPositionAndRotation(const vec3& p, const quat& q);

  vec3 forward() const { return rotation() * math::kForward; }
  vec3 right() const { return rotation() * math::kRight; }
  vec3 up() const { return rotation() * math::kUp; }
  void setForward(const vec3& f) { setRotation(math::LookRotation(f)); }

  glm::mat4 localToWorld() const;
  glm::mat4 worldToLocal() const;
  vec3 TransformPoint(const vec3& p) const;
  vec3 InverseTransformPoint(const vec3& p) const;
  vec3 TransformDirection(const vec3& d) const;  // rotation only
  vec3 InverseTransformDirection(const vec3& d) const;
  vec3 TransformVector(const vec3& v) const;  // rotation and scale

  void Translate(const vec3& delta, bool worldSpace = false);
  // Rotates by Euler degrees, about local axes unless worldSpace.
  void Rotate(const vec3& eulerDegrees, bool worldSpace = false);
  void Rotate(const vec3& axis, float degrees, bool worldSpace = false);
  void RotateAround(const vec3& point, const vec3& axis, float degrees);
  void LookAt(const vec3& target, const vec3& up = math::kUp);

 private:
  friend class World;
  bool Accept(const vec3& v, const char* what) const;
  bool Accept(const quat& unit) const;
  bool Refuse(const char* what) const;
  GameObject* owner_;
  mutable bool refusalLogged_ = false;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  vec3 localPosition_{0, 0, 0};
  quat localRotation_{1, 0, 0, 0};
  vec3 localScale_{1, 1, 1};
};

class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Cached: kept up to date by SetActive and re-parenting.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool CompareTag(const std::string& t) const { return tag == t; }
  // True once Destroy was asked for; the object is still live until the frame ends.
  bool destroyPending() const { return destroyPending_; }

  template <class T>
  T* AddComponent();
  Component* AddComponent(const TypeInfo& type);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  Component* GetComponent(const std::string& typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the registered method `method` on every component of this object that has it.
  // Returns whether any receiver was found.
  bool SendMessage(const std::string& method, const Value& arg = {});
  // The same on this object, then on each parent up to the root.
  bool SendMessageUpwards(const std::string& method, const Value& arg = {});

  Ref<GameObject> ref() const;
  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
  uint64_t id() const { return id_; }
  int sceneId() const { return sceneId_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  World* world_;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<Anchor> anchor_;
  uint64_t id_ = 0;
  // Recomputes the cached flag here and below, stopping where it did not change.
  void RefreshActiveInHierarchy();

  int sceneId_ = 0;  // 0 = the active scene, -1 = survives loads, -2 = prefab store
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool registered_ = false;  // false while a loader or copier is still building it
};

class Component {
 public:
  virtual ~Component();
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const TypeInfo& Type() const = 0;

  GameObject* gameObject() const { return gameObject_; }
  Transform& transform() const { return gameObject_->transform(); }
  const std::string& name() const { return gameObject_->name; }
  const std::string& tag() const { return gameObject_->tag; }
  World& world() const { return gameObject_->world(); }

  bool enabled() const { return enabled_; }
  // Runs OnEnable/OnDisable inside the call when the object is active.
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }
  bool started() const { return started_; }

  template <class T>
  T* GetComponent() const {
    return gameObject_->GetComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
  }

  // Lifecycle callbacks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Immediate-mode UI pass, once per rendered frame.
  virtual void OnGUI() {}
  // Physics callbacks, delivered on the fixed step where they happen.
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnTriggerStay(Collider& other) {}
  virtual void OnTriggerExit(Collider& other) {}
  virtual void OnCollisionEnter(const Collision& c) {}
  virtual void OnCollisionStay(const Collision& c) {}
  virtual void OnCollisionExit(const Collision& c) {}
  // Platform: the app went to the background / lost focus (true) or came back (false).
  virtual void OnApplicationPause(bool paused) {}

  // Timed sequences owned by this component (see routine.hpp).
  RoutineHandle StartCoroutine(Routine r, const std::string& name = {});
  // Starts a sequence registered with Reflector::Coroutine; nothing when unknown.
  RoutineHandle StartCoroutine(const std::string& name, const Value& arg = {});
  void StopCoroutine(const std::string& name);
  void StopCoroutine(RoutineHandle h);
  void StopAllCoroutines();
  bool IsRunning(RoutineHandle h) const;

  // Delayed calls of registered methods, in scaled seconds.
  void Invoke(const std::string& method, float delay);
  void InvokeRepeating(const std::string& method, float delay, float rate);
  void CancelInvoke(const std::string& method);
  void CancelInvoke();
  bool IsInvoking(const std::string& method) const;

  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
  uint64_t creationSeq() const { return seq_; }
  // A small number for this object's own class, the same for every instance of it: the
  // look-ups cache what each class answers to each query by it.
  uint32_t classSlot() const;

 private:
  friend class World;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  std::shared_ptr<Anchor> anchor_;
  uint64_t seq_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;
  // Where the world's look-up registry holds it; -1 = not listed.
  uint32_t bucket_ = 0;
  int32_t slot_ = -1;
  mutable uint32_t classSlot_ = UINT32_MAX;  // worked out at the first look-up
};

// Behaviours are components with callbacks; every component can have them here, so
// this name exists for readability in game code.
using Behaviour = Component;
using MonoBehaviour = Component;

template <class T>
std::shared_ptr<Anchor> Ref<T>::AnchorOf(T* p) {
  return p->anchor();
}

// ---- templates -------------------------------------------------------------

namespace detail {

uint32_t ClassSlotOf(const std::type_info& type);
inline constexpr uint32_t kClassSlots = 4096;

// dynamic_cast<T*>(c), remembered per class of c: a look-up runs every frame over every
// component of an object, and the cast walks the class tree (comparing names) each time.
// The cache holds, per class slot, 0 when not asked yet, 1 when the class is no T, or the
// T's offset in the object shifted left by two, plus 2.
template <class T>
T* ComponentAs(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    static std::atomic<int64_t> cache[kClassSlots];
    const uint32_t slot = c->classSlot();
    if (slot >= kClassSlots) return dynamic_cast<T*>(c);
    int64_t v = cache[slot].load(std::memory_order_relaxed);
    if (v == 0) {
      T* t = dynamic_cast<T*>(c);
      v = t ? int64_t(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c)) * 4 + 2 : 1;
      cache[slot].store(v, std::memory_order_relaxed);
      return t;
    }
    if (v == 1) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + (v >> 2));
  }
}

}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = detail::ComponentAs<T>(c.get())) return t;
  }
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
  }
  return out;
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* ch : transform_.children()) {
    if (auto* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* ch : transform_.children()) {
    for (T* t : ch->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  }
  return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  }
  return nullptr;
}

}  // namespace eng
