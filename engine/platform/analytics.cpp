/*
 * Keeps the names of logged events in memory and, while a file is open, also appends each one to
 * it as a line of JSON. All state sits in one AnalyticsState reached through S(), and the calls
 * that change it hold its mutex. No order is required: events logged before Open or after Close
 * just stay in memory.
 */
#include "engine/platform/analytics.hpp"

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

namespace eng {
namespace {

double WallClock() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

struct AnalyticsState {
  std::mutex mutex;
  std::FILE* file = nullptr;
  std::filesystem::path path;
  bool writeFailed = false;
  std::vector<std::string> events;
  std::function<double()> clock = WallClock;
};

AnalyticsState& S() {
  static AnalyticsState s;
  return s;
}

// The caller must hold the mutex, which cannot be locked twice by one thread. Clearing the pointer
// makes a repeated close harmless.
void CloseLocked(AnalyticsState& s) {
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

}  // namespace

void Analytics::Open(const std::filesystem::path& dataDir) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  s.path = dataDir / "analytics.jsonl";
  s.writeFailed = false;
  s.file = std::fopen(s.path.c_str(), "a");
  if (!s.file)
    spdlog::warn("analytics: cannot open {}; events are kept in memory only", s.path.string());
}

void Analytics::Close() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  CloseLocked(s);
}

void Analytics::LogEvent(const std::string& name) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.events.push_back(name);
  if (!s.file) return;
  nlohmann::ordered_json line;
  // The clock runs under the mutex, so it must not call back into a function here that locks.
  line["t"] = s.clock();
  line["event"] = name;
  // Event names may come from content; bad UTF-8 is replaced rather than thrown on.
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  // fwrite may only fill the buffer; the flush brings a full disk to light at this event.
  const bool ok =
      std::fwrite(text.data(), 1, text.size(), s.file) == text.size() && std::fflush(s.file) == 0;
  // Warns at the first failure after each Open, which resets the flag.
  if (!ok && !s.writeFailed)
    spdlog::warn("analytics: cannot write to {}; later failures are not logged", s.path.string());
  s.writeFailed = s.writeFailed || !ok;
}

const std::vector<std::string>& Analytics::events() {
  return S().events;
}

void Analytics::ClearMemory() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.events.clear();
}

void Analytics::SetClock(std::function<double()> clock) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  s.clock = clock ? std::move(clock) : WallClock;
}

}  // namespace eng
