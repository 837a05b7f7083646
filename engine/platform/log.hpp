// Logging setup. Engine code logs through spdlog's default logger; linking this file makes
// that logger write to stderr (never stdout, which command-line tools own) until InitLogging.
#pragma once

#include <filesystem>
#include <string>

namespace eng {

// Logs to stderr (optional) and to DATA/strikeline.log, rotated at a few MB; an empty dataDir
// means no file. level is trace|debug|info|warn|error|off; anything else means info, with a
// warning.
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
