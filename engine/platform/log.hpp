// Logging setup. Engine code logs through spdlog's default logger; linking this file makes
// that logger write to stderr (never stdout, which command-line tools own) until InitLogging.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

// Logs to stderr (optional) and to DATA/strikeline.log; an empty dataDir means no file.
// level is trace|debug|info|warn|error|off; anything else means info, with a warning.
// [limit: 4 MiB a log file; it then rotates, keeping 3 old files (strikeline.1.log newest)]
// Lines older than those are dropped; the first rotation after InitLogging is noted once, at
// the top of the new file.
void InitLogging(const std::filesystem::path& dataDir, const std::string& level,
                 bool toStderr = true);
// Flushes and closes the log file; later lines go to stderr.
void ShutdownLogging();

// Debug lines from game code. They are for people, never for behaviour.
struct Debug {
  static void Log(const std::string& message);
  static void LogWarning(const std::string& message);
  static void LogError(const std::string& message);
};

}  // namespace eng
