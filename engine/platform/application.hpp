// Process-wide platform services: frame cap, quit requests, identity, opening links.
#pragma once

#include <string>

namespace eng {

struct Application {
  static void setTargetFrameRate(int fps);  // 0 or less means uncapped
  static int targetFrameRate();             // -1 = uncapped (the default)
  static void Quit();                       // asks the main loop to stop
  static bool quitRequested();
  static void ClearQuit();
  static std::string identifier();           // "com.strikeline.game"
  static std::string platform();             // "Linux", "Android", ... from the compile target
  static void setSleepTimeout(int seconds);  // negative = never sleep (-1)
  static int sleepTimeout();
  // Opens an http://, https:// or mailto: address in the user's handler (xdg-open) without
  // waiting for it. Headless, it is only logged. False, with a log line, when refused.
  static bool OpenURL(const std::string& url);
  static void SetHeadless(bool headless);
};

// The addresses OpenURL accepts: http(s) with a host, or mailto with an address, made only of
// RFC 3986 characters (so no spaces or control characters) with well-formed %-escapes.
// [limit: 8192 characters; a longer address is refused (OpenURL logs the refusal)]
bool IsOpenableUrl(const std::string& url);

}  // namespace eng
