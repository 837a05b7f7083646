#include "engine/platform/lifecycle.hpp"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_hints.h>
#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_video.h>

namespace eng {

AppSignal AppSignalFor(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      return AppSignal::Quit;
    // Android may stop the process any time after this one: pause now, not when it is gone.
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      return AppSignal::Pause;
    // WILLENTERFOREGROUND comes before the GL surface is back: wait for DID.
    case SDL_APP_DIDENTERFOREGROUND:
      return AppSignal::Resume;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          return AppSignal::Pause;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          return AppSignal::Resume;
        default:
          return AppSignal::None;
      }
    default:
      return AppSignal::None;
  }
}

std::string BackKeyName() {
  return SDL_GetScancodeName(SDL_SCANCODE_AC_BACK);
}

void SetPlatformHints() {
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
}

void ApplyScreenSleep(int sleepTimeout) {
  const bool keepOn = sleepTimeout < 0;
  // On Android SDL turns this into the window's keep-screen-on flag.
  if (keepOn == !SDL_IsScreenSaverEnabled()) return;
  keepOn ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

}  // namespace eng
