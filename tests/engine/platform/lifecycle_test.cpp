/*
 * Checks which AppSignal value an SDL event is turned into, and how a sleep timeout sets SDL's
 * screen saver switch. The mapping is tried first on events built by hand, then on events that
 * went through SDL's own queue. The queue test and the screen saver test start the SDL subsystem
 * they need and quit it at the end.
 */
#include "engine/platform/lifecycle.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace eng {
namespace {

// SDL_Event is a union, so the window field is filled in for window events alone; for another type
// those bytes belong to a different member.
SDL_Event Event(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_WINDOWEVENT) e.window.event = windowEvent;
  return e;
}

TEST(AppSignal, BackgroundPausesAndOnlyTheReturnResumes) {
  struct Case {
    const char* what;
    SDL_Event event;
    AppSignal want;
  };
  // Coming back sends two foreground events, and just the second may give Resume, so one return
  // resumes once. In the same way a restored window gives None and the focus it gains gives
  // Resume.
  const Case cases[] = {
      {"will enter background", Event(SDL_APP_WILLENTERBACKGROUND), AppSignal::Pause},
      {"did enter background", Event(SDL_APP_DIDENTERBACKGROUND), AppSignal::Pause},
      {"will enter foreground", Event(SDL_APP_WILLENTERFOREGROUND), AppSignal::None},
      {"did enter foreground", Event(SDL_APP_DIDENTERFOREGROUND), AppSignal::Resume},
      {"focus lost", Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST), AppSignal::Pause},
      {"minimised", Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED), AppSignal::Pause},
      {"focus gained", Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED), AppSignal::Resume},
      {"restored", Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED), AppSignal::None},
      {"resized", Event(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESIZED), AppSignal::None},
      {"quit", Event(SDL_QUIT), AppSignal::Quit},
      {"terminating", Event(SDL_APP_TERMINATING), AppSignal::Quit},
      {"low memory", Event(SDL_APP_LOWMEMORY), AppSignal::None},
      {"key", Event(SDL_KEYDOWN), AppSignal::None},
      {"finger", Event(SDL_FINGERDOWN), AppSignal::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AppSignalFor(c.event), c.want);
  }
}

TEST(AppSignal, EventsPushedThroughSdlArriveMapped) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  // The received signals are compared as a whole list, so an event left in the queue from start-up
  // would fail the test.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  SDL_Event back = Event(SDL_KEYDOWN);
  back.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
  // The events are copied out of the list because its elements are const and SDL_PushEvent takes a
  // non-const pointer. SDL copies the event again, so the loop variable may go away.
  for (SDL_Event e : {Event(SDL_APP_WILLENTERBACKGROUND), back, Event(SDL_APP_DIDENTERFOREGROUND)})
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  std::vector<AppSignal> got;
  std::string key;
  for (SDL_Event e; SDL_PollEvent(&e);) {
    got.push_back(AppSignalFor(e));
    if (e.type == SDL_KEYDOWN) key = SDL_GetScancodeName(e.key.keysym.scancode);
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  EXPECT_EQ(got, (std::vector<AppSignal>{AppSignal::Pause, AppSignal::None, AppSignal::Resume}));
  // The back key is a key like any other: the input service sees it under this name.
  EXPECT_EQ(key, BackKeyName());
  EXPECT_EQ(BackKeyName(), "AC Back");
}

TEST(ScreenSleep, KeptOnWhilePlayingAndHandedBackOtherwise) {
  // SDL picks the video driver during initialisation, so the hint has to come first. The dummy
  // driver needs no display.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // A negative timeout turns the screen saver off. The second 30 checks that repeating a value
  // changes nothing, and 0 is the edge that still counts as on.
  for (int timeout : {-1, 30, 30, -1, 0}) {
    SCOPED_TRACE(timeout);
    ApplyScreenSleep(timeout);
    EXPECT_EQ(SDL_IsScreenSaverEnabled() == SDL_TRUE, timeout >= 0);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
}  // namespace eng
