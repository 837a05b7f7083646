/*
 * Runs the game in an SDL2 window: it opens the window and GL context, turns SDL events into calls
 * on the input service, paces and times the frames, and swaps the finished picture onto the
 * screen. CreateBackend hands over an SdlBackend only once Open has succeeded. From then on
 * PumpEvents tells whether to keep running, NextFrameTime waits and returns the step in seconds,
 * and Present swaps. Measured frame times feed a probe whose verdict changes how later frames are
 * paced. Pointer positions are scaled by sizes that UpdateScreenSize reads in Open and again when
 * the window changes size.
 */
#include <SDL2/SDL.h>
#include <spdlog/spdlog.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "engine/input/input_system.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/device_info.hpp"
#include "engine/platform/lifecycle.hpp"
#include "engine/render/gl_device.hpp"
#include "engine/render/render_system.hpp"
#include "engine/window/frame_pacing.hpp"
#include "engine/window/module.hpp"

namespace eng::window {

namespace {

// Applied twice: to the size asked for at creation and, through SDL, to later resizing by the
// user.
constexpr int kMinWidth = 160, kMinHeight = 90;

// Holds the context's world and options by reference, so both must outlive it. It owns the window,
// the GL context and the opened controllers; the GL device goes to the render system but still
// depends on the context kept here.
class SdlBackend : public PlatformBackend {
 public:
  SdlBackend(EngineContext& ctx) : world_(ctx.world), options_(ctx.options) {}
  ~SdlBackend() override;
  bool Open(std::string& error);
  bool PumpEvents() override;
  float NextFrameTime() override;
  void Present() override;

 private:
  bool MakeWindow(bool es, std::string& error);
  void UpdateScreenSize();
  void ApplyCursor();
  // SDL reports the mouse in window units, while the input service works in drawable pixels. With
  // a ratio of 2, (100, 50) becomes (200, 100).
  vec2 ToPixels(float x, float y) const { return vec2(x * pixelRatio_.x, y * pixelRatio_.y); }
  void TakeScreenshot();
  input::InputSystem* input() const { return world_.GetSystem<input::InputSystem>(); }

  World& world_;
  EngineOptions& options_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  // The profile of the context that did open; GlDevice::Create is told it.
  bool es_ = true;
  vec2 pixelRatio_{1, 1};
  std::map<SDL_JoystickID, SDL_GameController*> controllers_;
  // SDL's finger ids mapped to the small ids given to the input service; an entry lives from
  // finger down to finger up.
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 0;
  Uint64 last_ = 0;
  // The interval last asked of SDL. PlanPacing yields only 0 or 1, so -2 makes the first frame set
  // it.
  int swapInterval_ = -2;
  int refreshHz_ = 60;
  bool vsyncWorks_ = true;
  // Null on drivers with no display, and again once vsync has been ruled out.
  std::unique_ptr<VsyncProbe> probe_;
  bool screenshotTaken_ = false;
  // What SDL was last told. ApplyCursor compares against these and calls SDL only on a change.
  bool relative_ = false, shown_ = true, textInput_ = false;
  bool sdlUp_ = false;
};

SdlBackend::~SdlBackend() {
  // The GL device must go while its context still exists.
  if (auto* r = world_.GetSystem<render::RenderSystem>()) r->SetDevice(nullptr);
  // Order matters: the context goes before its window, and SDL_Quit comes last. The guards let
  // this also clean up after an Open that failed half way.
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlUp_) SDL_Quit();
}

// Makes the window and its context for one profile: ES 3.0 or desktop 3.3 core. The attributes
// must be set before the window is created, because SDL chooses the window's pixel format from
// them. A failed try leaves no window behind, so Open can call again with the other profile.
bool SdlBackend::MakeWindow(bool es, std::string& error) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  int w = std::max(kMinWidth, options_.windowWidth),
      h = std::max(kMinHeight, options_.windowHeight);
  window_ = SDL_CreateWindow("Strikeline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    error = SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  es_ = es;
  return true;
}

// On false, whatever was already opened stays in the members and the destructor releases it.
bool SdlBackend::Open(std::string& error) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive as touches only
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SetPlatformHints();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    error = std::string("cannot start the window system: ") + SDL_GetError() +
            " (no display? run with --headless)";
    return false;
  }
  sdlUp_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  std::string d = driver ? driver : "";
  // SDL may settle on a driver without a display by itself. That is accepted only when the
  // environment variable names exactly this driver; otherwise the player would get a running game
  // and no window.
  if ((d == "offscreen" || d == "dummy") && !(asked && d == asked)) {
    const char* x = SDL_getenv("DISPLAY");
    std::string why = x && *x ? "cannot reach the display \"" + std::string(x) + "\""
                              : std::string("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    error = why +
            "; run with --headless, or set SDL_VIDEODRIVER=offscreen to render without a "
            "display";
    return false;
  }
  std::string esError, glError;
  const char* profile = SDL_getenv("STRIKELINE_GL");
  bool desktopOnly = profile && std::string(profile) == "desktop";
  if (desktopOnly) esError = "ES skipped (STRIKELINE_GL=desktop)";
  // ES is tried first, and success there skips the second call. With desktopOnly the ES call is
  // never made and only the desktop profile is tried. Both messages are kept, since the error
  // reports the two failures together.
  if (!(!desktopOnly && MakeWindow(true, esError)) && !MakeWindow(false, glError)) {
    error = "cannot open an OpenGL ES 3 or OpenGL 3.3 window on \"" + d + "\" (" + esError + "; " +
            glError + "); run with --headless to play without a window";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kMinWidth, kMinHeight);
  // GlDevice::Create looks up GL functions through SDL, which needs this context current.
  SDL_GL_MakeCurrent(window_, gl_);
  std::string why;
  auto device =
      render::GlDevice::Create([](const char* n) { return SDL_GL_GetProcAddress(n); }, es_, why);
  if (!device) {
    error = "the " + std::string(es_ ? "OpenGL ES" : "OpenGL") + " context cannot run the game (" +
            why + "); run with --headless to play without a window";
    return false;
  }
  spdlog::info("window: {} on {} ({}, {})", device->version, d, device->renderer, device->vendor);
  if (auto* r = world_.GetSystem<render::RenderSystem>()) r->SetDevice(std::move(device));
  UpdateScreenSize();
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &mode) == 0 &&
      mode.refresh_rate > 0)
    refreshHz_ = mode.refresh_rate;
  // These drivers have no display to wait for: their swap returns at once.
  vsyncWorks_ = d != "offscreen" && d != "dummy";
  // Only a driver that might wait for a display is worth measuring.
  if (vsyncWorks_) probe_ = std::make_unique<VsyncProbe>(refreshHz_);
  // Brings SDL into line with textInput_, which starts false; ApplyCursor would see no difference
  // and leave typing on.
  SDL_StopTextInput();
  // Frame timing starts here, so the first step does not include the time spent opening the
  // window.
  last_ = SDL_GetPerformanceCounter();
  return true;
}

// Refreshes the mouse scale and passes the drawable size and dpi to the input service and the
// platform's screen info. A window 800 wide with a drawable 1600 wide gives a ratio of 2. Sizes
// are raised to at least 1 to avoid dividing by zero, and dpi stays 96 when the display reports
// none.
void SdlBackend::UpdateScreenSize() {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  dw = std::max(1, dw);
  dh = std::max(1, dh);
  pixelRatio_ = vec2(float(dw) / std::max(1, ww), float(dh) / std::max(1, wh));
  float dpi = 96;
  int display = SDL_GetWindowDisplayIndex(window_);
  float ddpi = 0;
  if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
    dpi = ddpi;
  if (auto* in = input()) in->SetScreenSize(dw, dh, dpi);
  SetScreenInfo(dw, dh, dpi);
}

void SdlBackend::ApplyCursor() {
  input::InputSystem* in = input();
  if (!in) return;
  bool rel = in->lockState == CursorLockMode::Locked;
  if (rel != relative_) {
    SDL_SetRelativeMouseMode(rel ? SDL_TRUE : SDL_FALSE);
    relative_ = rel;
  }
  // A locked cursor is hidden whatever cursorVisible says.
  bool show = in->cursorVisible && !rel;
  if (show != shown_) {
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    shown_ = show;
  }
  if (in->textInputWanted != textInput_) {
    textInput_ = in->textInputWanted;
    textInput_ ? SDL_StartTextInput() : SDL_StopTextInput();
  }
}

// Cursor, text input and screen sleep wishes are applied first, then the queue is drained to its
// end, even after a quit. Returns false once a quit was seen.
bool SdlBackend::PumpEvents() {
  input::InputSystem* in = input();
  ApplyCursor();
  ApplyScreenSleep(Application::sleepTimeout());
  SDL_Event e;
  bool running = true;
  while (SDL_PollEvent(&e)) {
    // With no input service the events have nowhere to go, but the queue is still emptied and a
    // quit still works.
    if (!in) {
      if (e.type == SDL_QUIT) running = false;
      continue;
    }
    // The store commits every write as it happens, so a paused app has nothing left to save.
    if (const AppSignal signal = AppSignalFor(e); signal != AppSignal::None) {
      if (signal == AppSignal::Quit) {
        running = false;
      } else {
        // Pause queues focus lost and then paused; Resume queues focus gained and then not paused.
        in->QueueFocus(signal == AppSignal::Resume);
        in->QueuePause(signal == AppSignal::Pause);
      }
      continue;
    }
    switch (e.type) {
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            UpdateScreenSize();
            break;
          default:
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        const char* name = SDL_GetScancodeName(e.key.keysym.scancode);
        // Auto-repeat is dropped, so holding a key gives one press, and keys SDL has no name for
        // are ignored.
        if (!e.key.repeat && name && *name) in->QueueKey(name, down);
        // SDL's text events do not carry editing keys, so they are queued as characters. Backspace
        // keeps its repeats, so holding it goes on deleting; Return below counts once a press.
        if (down && e.key.keysym.scancode == SDL_SCANCODE_BACKSPACE) in->QueueText("\b");
        if (down && !e.key.repeat &&
            (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
             e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
          in->QueueText("\n");
        break;
      }
      case SDL_TEXTINPUT:
        in->QueueText(e.text.text);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        in->QueueMouseMotion(ToPixels(float(e.motion.x), float(e.motion.y)),
                             vec2(float(e.motion.xrel), float(e.motion.yrel)));
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        // SDL numbers the buttons left 1, middle 2, right 3; the input service gets left 0, right
        // 1, middle 2. Other buttons are ignored.
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
        if (b >= 0)
          in->QueueMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                               ToPixels(float(e.button.x), float(e.button.y)));
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int id;
        auto it = fingers_.find(e.tfinger.fingerId);
        // A finger down always takes a new id, while a move or an up from an unknown finger is
        // dropped. The mask keeps ids within 0 to 65535, so the one after 65535 is 0.
        if (e.type == SDL_FINGERDOWN || it == fingers_.end()) {
          if (e.type != SDL_FINGERDOWN) break;
          id = nextFinger_++ & 0xFFFF;
          fingers_[e.tfinger.fingerId] = id;
        } else {
          id = it->second;
        }
        // SDL gives touches as fractions of the window, so they are scaled by the screen size and
        // not by ToPixels: 0.5 on a screen 1280 wide is 640.
        vec2 p(std::clamp(e.tfinger.x, 0.0f, 1.0f) * in->screenWidth(),
               std::clamp(e.tfinger.y, 0.0f, 1.0f) * in->screenHeight());
        auto kind = e.type == SDL_FINGERDOWN ? input::PointerEvent::Kind::Down
                    : e.type == SDL_FINGERUP ? input::PointerEvent::Kind::Up
                                             : input::PointerEvent::Kind::Move;
        in->QueueTouch(id, kind, p);
        if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // Here `which` is a device index, but in the other controller events it is an instance id,
        // so the map is keyed by the instance id. A controller opened a second time is closed
        // again to balance SDL's open count.
        if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
          SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
          if (controllers_.count(id))
            SDL_GameControllerClose(c);
          else
            controllers_[id] = c;
          spdlog::info("input: game controller \"{}\" connected",
                       SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?");
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
          SDL_GameControllerClose(it->second);
          controllers_.erase(it);
        }
        in->QueueControllerRemoved(e.cdevice.which);
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (const char* n = SDL_GameControllerGetStringForAxis(
                static_cast<SDL_GameControllerAxis>(e.caxis.axis)))
          in->QueueControllerAxis(e.caxis.which, n,
                                  std::clamp(e.caxis.value / 32767.0f, -1.0f, 1.0f));
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const char* n = SDL_GameControllerGetStringForButton(
                static_cast<SDL_GameControllerButton>(e.cbutton.button)))
          in->QueueControllerButton(e.cbutton.which, n, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
      default:
        break;
    }
  }
  return running;
}

// Waits as the pacing plan asks, then measures the time since the previous call, wait included.
float SdlBackend::NextFrameTime() {
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const int cap = Application::targetFrameRate();
  PacingPlan plan = PlanPacing(cap, options_.fixedFrameTime, vsyncWorks_, refreshHz_);
  while (plan.minFrameSeconds > 0) {
    double elapsed = (SDL_GetPerformanceCounter() - last_) / freq;
    if (elapsed >= plan.minFrameSeconds) break;
    double left = plan.minFrameSeconds - elapsed;
    // Sleeping can overrun, so it stops 1 ms early and the rest is spent yielding. At a cap of 60,
    // 5 ms into a 16.7 ms frame, it sleeps about 10.7 ms and then yields to the end.
    if (left > 0.002)
      std::this_thread::sleep_for(std::chrono::duration<double>(left - 0.001));
    else
      std::this_thread::yield();
  }
  Uint64 now = SDL_GetPerformanceCounter();
  double dt = (now - last_) / freq;
  last_ = now;
  // Only frames paced by the swap tell whether it waits for the display.
  if (probe_ && swapInterval_ == 1 && plan.swapInterval == 1 && !options_.fixedFrameTime) {
    probe_->Feed(dt);
    if (probe_->decided() && !probe_->works()) {
      spdlog::info("window: the swap does not wait for the display; pacing at {} frames/s",
                   refreshHz_);
      vsyncWorks_ = false;
      probe_.reset();
    }
  }
  // Replaced only after the probe has seen the measured time.
  if (options_.fixedFrameTime) dt = options_.frameTime;
  if (plan.swapInterval != swapInterval_) {
    if (SDL_GL_SetSwapInterval(plan.swapInterval) != 0 && plan.swapInterval == 1) {
      vsyncWorks_ = false;  // paced by the clock from the next frame on
      probe_.reset();
    }
    swapInterval_ = plan.swapInterval;
  }
  // The game never gets a zero step, and a long stall counts as at most 1 s; the fixed step is
  // clamped too.
  return static_cast<float>(std::clamp(dt, 1e-5, 1.0));
}

void SdlBackend::TakeScreenshot() {
  // Set before anything can fail, so a failed screenshot is not tried again every frame.
  screenshotTaken_ = true;
  auto* r = world_.GetSystem<render::RenderSystem>();
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  if (!r || !r->device().ReadPixels(w, h, px)) {
    spdlog::error("window: the screenshot could not be read back");
    return;
  }
  // Pixels are four bytes each with alpha last, hence the start at 3 and the step of 4.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;  // the window has no transparency
  if (!stbi_write_png(options_.screenshot.c_str(), w, h, 4, px.data(), w * 4))
    spdlog::error("window: cannot write the screenshot {}", options_.screenshot);
  else
    spdlog::info("window: screenshot {}x{} written to {}", w, h, options_.screenshot);
}

void SdlBackend::Present() {
  // Taken before the swap, because the back buffer's contents are undefined after it. A negative
  // screenshotAt counts as 0.
  if (!options_.screenshot.empty() && !screenshotTaken_ &&
      world_.time().realtimeSinceStartup >= std::max(0.0f, options_.screenshotAt))
    TakeScreenshot();
  SDL_GL_SwapWindow(window_);
}

}  // namespace

bool CreateBackend(EngineContext& ctx, std::string& error) {
  auto backend = std::make_unique<SdlBackend>(ctx);
  // On failure ctx.backend is left untouched and the half-opened backend is destroyed here.
  if (!backend->Open(error)) return false;
  ctx.backend = std::move(backend);
  return true;
}

}  // namespace eng::window
