/*
 * Routes spdlog's default logger, which the Debug functions also write through. A static
 * initialiser points it at stderr, InitLogging swaps in a logger with the sinks asked for, and
 * ShutdownLogging swaps stderr back. Each swap replaces the whole logger, so callers go through
 * spdlog's default rather than hold on to one.
 */
#include "engine/platform/log.hpp"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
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

// Writes a note at the top of the file the first rotation opens, in the lines' own format.
// It runs inside the sink with its lock held, so it cannot log through spdlog.
spdlog::file_event_handlers RotationNote() {
  spdlog::file_event_handlers h;
  // Shared, so that copies of the handler still count the same file's opens.
  auto opens = std::make_shared<int>(0);
  h.after_open = [opens](const spdlog::filename_t&, std::FILE* f) {
    // Open 1 is the sink being built and open 2 the first rotation; later rotations add no note.
    if (++*opens != 2) return;
    const std::string text = fmt::format(
        "log: strikeline.log reached {} MiB and was rotated; older lines are in strikeline.1.log "
        "to strikeline.{}.log (noted once)",
        kMaxLogBytes >> 20, kKeptLogs);
    spdlog::details::log_msg note(kLoggerName, spdlog::level::info, text);
    spdlog::memory_buf_t buf;
    spdlog::pattern_formatter().format(note, buf);
    std::fwrite(buf.data(), 1, buf.size(), f);
  };
  return h;
}

// spdlog's own default writes to stdout, where `strikeline prefs list` prints its answer.
[[maybe_unused]] const bool kStderrUntilInit = [] {
  spdlog::set_default_logger(StderrLogger());
  return true;
}();

// Matches whole names and case: "warn" and "warning" both give warn, while "INFO" gives nullopt.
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
      // The folder error is dropped here because opening the file then throws, and the catch below
      // keeps that reason.
      std::error_code ec;
      std::filesystem::create_directories(dataDir, ec);
      sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
          file.string(), kMaxLogBytes, kKeptLogs, false, RotationNote()));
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
  // The new logger goes in before the two warnings, so that they reach its sinks.
  spdlog::set_default_logger(logger);
  if (!parsed) spdlog::warn("unknown log level '{}'; using info", level);
  if (!fileProblem.empty())
    spdlog::warn("cannot write log file {}: {}", file.string(), fileProblem);
}

void ShutdownLogging() {
  // Flushed first, since the swap drops the default's hold on the old logger and its file.
  spdlog::default_logger()->flush();
  spdlog::set_default_logger(StderrLogger());
}

void Debug::Log(const std::string& message) {
  // The message is passed as an argument, not as the format, so braces in it print as they are.
  spdlog::info("{}", message);
}
void Debug::LogWarning(const std::string& message) {
  spdlog::warn("{}", message);
}
void Debug::LogError(const std::string& message) {
  spdlog::error("{}", message);
}

}  // namespace eng
