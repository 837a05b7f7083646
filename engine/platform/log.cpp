#include "engine/platform/log.hpp"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <system_error>
#include <vector>

namespace eng {
namespace {

constexpr const char* kLoggerName = "strikeline";
constexpr size_t kMaxLogBytes = 4 * 1024 * 1024;
constexpr size_t kKeptLogs = 3;

std::shared_ptr<spdlog::logger> StderrLogger() {
  return std::make_shared<spdlog::logger>(kLoggerName,
                                          std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
}

// spdlog's own default writes to stdout, where `strikeline prefs list` prints its answer.
[[maybe_unused]] const bool kStderrUntilInit = [] {
  spdlog::set_default_logger(StderrLogger());
  return true;
}();

std::optional<spdlog::level::level_enum> ParseLevel(const std::string& name) {
  using spdlog::level::level_enum;
  static const std::pair<const char*, level_enum> kNames[] = {
      {"trace", level_enum::trace},       {"debug", level_enum::debug},  {"info", level_enum::info},
      {"warn", level_enum::warn},         {"warning", level_enum::warn}, {"error", level_enum::err},
      {"critical", level_enum::critical}, {"off", level_enum::off},
  };
  for (const auto& [n, l] : kNames)
    if (name == n) return l;
  return std::nullopt;
}

}  // namespace

void InitLogging(const std::filesystem::path& dataDir, const std::string& level, bool toStderr) {
  std::vector<spdlog::sink_ptr> sinks;
  if (toStderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  std::string fileProblem;
  const auto file = dataDir / "strikeline.log";
  if (!dataDir.empty()) {
    try {
      std::error_code ec;
      std::filesystem::create_directories(dataDir, ec);
      sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          file.string(), kMaxLogBytes, kKeptLogs));
    } catch (const std::exception& e) {
      fileProblem = e.what();
    }
  }
  // Lines must go somewhere.
  if (sinks.empty()) sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
  auto logger = std::make_shared<spdlog::logger>(kLoggerName, sinks.begin(), sinks.end());
  const auto parsed = ParseLevel(level);
  logger->set_level(parsed.value_or(spdlog::level::info));
  // A crash must not eat the last lines before it.
  logger->flush_on(spdlog::level::trace);
  spdlog::set_default_logger(logger);
  if (!parsed) spdlog::warn("unknown log level '{}'; using info", level);
  if (!fileProblem.empty())
    spdlog::warn("cannot write log file {}: {}", file.string(), fileProblem);
}

void ShutdownLogging() {
  spdlog::default_logger()->flush();
  spdlog::set_default_logger(StderrLogger());
}

void Debug::Log(const std::string& message) {
  spdlog::info("{}", message);
}
void Debug::LogWarning(const std::string& message) {
  spdlog::warn("{}", message);
}
void Debug::LogError(const std::string& message) {
  spdlog::error("{}", message);
}

}  // namespace eng
