// Timed sequences: C++20 coroutines started on a component.
//
//   eng::Routine Blink() {
//     while (true) { Toggle(); co_await eng::WaitForSeconds(0.5f); }
//   }
//   StartCoroutine(Blink(), "Blink");
//
// A sequence runs synchronously up to its first wait. Waits: scaled seconds (frozen at
// time scale 0), real seconds, one frame (NextFrame), end of frame, next fixed step,
// and the end of another sequence (co_await a RoutineHandle, or co_await a Routine to
// run it as a child). A sequence dies with its owner's object being deactivated or
// destroyed; its frame (and every local) is destroyed then. A wait resumes no earlier
// than the next frame's sequence phase, except the fixed-step and end-of-frame waits.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <string>

namespace eng {

class Component;

enum class WaitKind : uint8_t {
  None,
  NextFrame,
  ScaledSeconds,
  RealSeconds,
  EndOfFrame,
  FixedStep,
  Sequence
};

struct WaitState {
  WaitKind kind = WaitKind::None;
  double until = 0;    // deadline for the timed waits
  uint64_t other = 0;  // sequence id for WaitKind::Sequence
  uint64_t frame = 0;  // frame in which the wait began
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    uint64_t id = 0;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  bool valid() const { return static_cast<bool>(h_); }
  Handle release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

  // `co_await Child();` starts the child on the same owner and waits for its end.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() &&;

 private:
  Handle h_{};
};

struct Routine::ChildAwaiter {
  Routine child;
  uint64_t childId = 0;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && {
  return ChildAwaiter{std::move(*this)};
}

// Result of StartCoroutine: identifies a running sequence.
struct RoutineHandle {
  uint64_t id = 0;
  bool await_ready() const noexcept;
  bool await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
  explicit operator bool() const { return id != 0; }
};

namespace detail {
// Records the wait in the awaiting coroutine's promise; defined by the world.
bool SuspendOn(Routine::Handle h, WaitKind kind, double seconds, uint64_t other);
}  // namespace detail

// Reusable wait objects: the deadline is taken when awaited, so one object can be
// awaited many times.
struct WaitForSeconds {
  float seconds = 0;
  explicit WaitForSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const {
    return detail::SuspendOn(h, WaitKind::ScaledSeconds, seconds, 0);
  }
  void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
  float seconds = 0;
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const {
    return detail::SuspendOn(h, WaitKind::RealSeconds, seconds, 0);
  }
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const {
    return detail::SuspendOn(h, WaitKind::NextFrame, 0, 0);
  }
  void await_resume() const noexcept {}
};
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const {
    return detail::SuspendOn(h, WaitKind::EndOfFrame, 0, 0);
  }
  void await_resume() const noexcept {}
};
struct WaitForFixedUpdate {
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) const {
    return detail::SuspendOn(h, WaitKind::FixedStep, 0, 0);
  }
  void await_resume() const noexcept {}
};

}  // namespace eng
