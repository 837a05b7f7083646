// Live-object handles.
//
// A Ref<T> names a scene object or a component without owning it. It tests false
// once its target is destroyed (its scene unloaded, or Destroy ran), and when it was
// never set. Always test before use: `if (GameStat::instance) GameStat::instance->Pause();`
#pragma once

#include <memory>
#include <type_traits>

namespace eng {

class GameObject;
class Component;

// Shared by a target and every handle to it; the target clears `ptr` when it dies.
struct Anchor {
  void* ptr = nullptr;
  bool isObject = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) {
    if (p) anchor_ = AnchorOf(p);
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : anchor_(other.anchor()) {}

  T* get() const {
    if (!anchor_ || !anchor_->ptr) return nullptr;
    if constexpr (std::is_base_of_v<Component, T> || std::is_same_v<Component, T>) {
      return static_cast<T*>(static_cast<Component*>(anchor_->ptr));
    } else {
      return static_cast<T*>(anchor_->ptr);
    }
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  operator T*() const { return get(); }

  void reset() { anchor_.reset(); }
  // True when the handle was set at some point, even if the target is gone now.
  bool wasSet() const { return anchor_ != nullptr; }
  const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
  void setAnchor(std::shared_ptr<Anchor> a) { anchor_ = std::move(a); }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  static std::shared_ptr<Anchor> AnchorOf(T* p);
  std::shared_ptr<Anchor> anchor_;
};

}  // namespace eng
