#include "engine/platform/paths.hpp"

#include <spdlog/spdlog.h>
#if defined(__ANDROID__)
#include <SDL2/SDL_system.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <iterator>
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
#if defined(__ANDROID__)
  // The app's private files folder: kept across updates, removed with the app, never shared.
  if (const char* internal = SDL_AndroidGetInternalStoragePath(); internal && *internal)
    return fs::path(internal);
#endif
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

std::optional<fs::path> ResolveContentPath(const fs::path& contentRoot,
                                           const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  const fs::path rel(relative);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;

  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(contentRoot, ec), ec);
  if (ec) return std::nullopt;
  const fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) return std::nullopt;
  // Compare whole components: "/content2" is not inside "/content".
  auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  if (rootEnd != root.end()) {
    // weakly_canonical keeps a trailing empty component for "dir/"; it matches anything.
    if (!(std::next(rootEnd) == root.end() && rootEnd->empty())) return std::nullopt;
  }
  // weakly_canonical stops at the first missing part; a dangling link there would still
  // send a write outside.
  fs::path walk = root;
  for (auto it = fullIt; it != full.end(); ++it) {
    walk /= *it;
    if (fs::is_symlink(fs::symlink_status(walk, ec))) return std::nullopt;
  }
  return full;
}

}  // namespace eng
