#include "engine/platform/application.hpp"

#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace eng {
namespace {

// Whether `program` is an executable on PATH. posix_spawnp may only learn of a missing
// program in the child (qemu's user mode, some C libraries) and then reports success.
bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (const char* p = path;; ++p) {
    const char* end = std::strchr(p, ':');
    const int len = static_cast<int>(end ? end - p : static_cast<std::ptrdiff_t>(std::strlen(p)));
    char candidate[4096];
    const int n = len > 0 ? std::snprintf(candidate, sizeof candidate, "%.*s/%s", len, p, program)
                          : std::snprintf(candidate, sizeof candidate, "./%s", program);
    if (n > 0 && n < static_cast<int>(sizeof candidate) && access(candidate, X_OK) == 0)
      return true;
    if (!end) return false;
    p = end;
  }
}

std::atomic<int> gTargetFrameRate{-1};
std::atomic<int> gSleepTimeout{-1};
std::atomic<bool> gQuit{false};
std::atomic<bool> gHeadless{false};

std::mutex gChildrenMutex;
std::vector<pid_t> gChildren;  // handlers we started and have not reaped yet

constexpr size_t kMaxUrlLength = 8192;

bool IsUrlChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != '\0';
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

void ReapFinishedChildren() {
  std::lock_guard lock(gChildrenMutex);
  std::erase_if(gChildren, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;  // reaped, or not ours any more
  });
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  for (size_t i = 0; i < url.size(); ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!IsUrlChar(c)) return false;
    if (c == '%' &&
        (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
         !std::isxdigit(static_cast<unsigned char>(url[i + 2]))))
      return false;
  }
  size_t rest = 0;
  if (StartsWithNoCase(url, "https://"))
    rest = 8;
  else if (StartsWithNoCase(url, "http://"))
    rest = 7;
  else if (StartsWithNoCase(url, "mailto:"))
    return url.size() > 7;
  else
    return false;
  // A host must follow: "http:///x" or "https://?q" would be handed on as something else.
  const size_t hostEnd = url.find_first_of("/?#", rest);
  return (hostEnd == std::string::npos ? url.size() : hostEnd) > rest;
}

void Application::setTargetFrameRate(int fps) {
  gTargetFrameRate = fps > 0 ? fps : -1;
}
int Application::targetFrameRate() {
  return gTargetFrameRate;
}
void Application::Quit() {
  gQuit = true;
}
bool Application::quitRequested() {
  return gQuit;
}
void Application::ClearQuit() {
  gQuit = false;
}
std::string Application::identifier() {
  return "com.strikeline.game";
}

std::string Application::platform() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__linux__)
  return "Linux";
#elif defined(_WIN32)
  return "Windows";
#elif defined(__APPLE__)
  return "macOS";
#else
  return "Unknown";
#endif
}

void Application::setSleepTimeout(int seconds) {
  gSleepTimeout = seconds < 0 ? -1 : seconds;
}
int Application::sleepTimeout() {
  return gSleepTimeout;
}
void Application::SetHeadless(bool headless) {
  gHeadless = headless;
}

bool Application::OpenURL(const std::string& url) {
  ReapFinishedChildren();
  if (!IsOpenableUrl(url)) {
    // Quoted via fmt's escaping so a hostile address cannot forge log lines.
    spdlog::warn("OpenURL: refused {:?}", url);
    return false;
  }
  if (gHeadless) {
    spdlog::info("OpenURL (headless): {}", url);
    return true;
  }
  // An argv array and no shell: the address reaches xdg-open as one untouched argument. It
  // starts with a scheme, so it can never be taken for an option.
  std::string program = "xdg-open";
  std::string arg = url;
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = 0;
  const int rc =
      OnPath("xdg-open") ? posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) : ENOENT;
  if (rc != 0) {
    spdlog::warn("OpenURL: cannot start xdg-open for {}: {}", url, std::strerror(rc));
    return false;
  }
  std::lock_guard lock(gChildrenMutex);
  gChildren.push_back(pid);
  spdlog::info("OpenURL: {}", url);
  return true;
}

}  // namespace eng
