// Local gameplay analytics: one JSON line per event in DATA/analytics.jsonl. Nothing leaves
// the machine.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Analytics {
 public:
  // Appends to DATA/analytics.jsonl from now on. Without Open events are only kept in memory.
  static void Open(const std::filesystem::path& dataDir);
  static void Close();
  // Writes {"t": <clock seconds>, "event": "<name>"} and flushes it.
  static void LogEvent(const std::string& name);
  static const std::vector<std::string>& events();  // names logged so far, oldest first
  static void ClearMemory();
  // Seconds for "t"; the default is Unix time. An empty function restores the default.
  static void SetClock(std::function<double()> clock);
};

}  // namespace eng
