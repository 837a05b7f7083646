#include "engine/platform/paths.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {
const char* NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}
}  // namespace

fs::path DefaultDataDir() {
  if (const char* xdg = NonEmptyEnv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg) / "strikeline";
  if (const char* home = NonEmptyEnv("HOME"))
    return fs::path(home) / ".local" / "share" / "strikeline";
  return fs::path("strikeline-data");
}

fs::path ResolveDataDir(const std::string& overrideDir) {
  const fs::path dir = overrideDir.empty() ? DefaultDataDir() : fs::path(overrideDir);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec && !fs::is_directory(dir))
    spdlog::error("cannot create data folder {}: {}", dir.string(), ec.message());
  return dir;
}

}  // namespace eng
