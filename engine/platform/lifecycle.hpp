// What the operating system's events mean for the game as a whole: a phone sending the app
// to the background (a call, the home button) pauses it like a lost window focus does.
#pragma once

#include <string>

union SDL_Event;

namespace eng {

enum class AppSignal { None, Pause, Resume, Quit };

// Pause for the app leaving the foreground (as soon as SDL says it will) and for a window
// losing focus or being minimised; Resume only once it is back (or refocused); Quit for a
// quit request or the system ending the app. None for everything else.
AppSignal AppSignalFor(const SDL_Event& e);

// The key name the back key (Android's, a remote's) reaches the input service under.
std::string BackKeyName();

// SDL settings the game needs before SDL starts: the back key delivered to the game as a key
// (not finishing the activity), landscape only.
void SetPlatformHints();

// Keeps the screen on while sleepTimeout is negative (playing); otherwise leaves sleeping to
// the system. Cheap enough for every frame.
void ApplyScreenSleep(int sleepTimeout);

}  // namespace eng
