#include "engine/platform/content.hpp"

#include <SDL2/SDL_rwops.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {
std::mutex gRootMutex;
fs::path gRoot = "content";

struct RwCloser {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using Rw = std::unique_ptr<SDL_RWops, RwCloser>;

Rw Open(const fs::path& file) {
  std::error_code ec;
  // stdio opens a folder for reading and fails only at the first read.
  if (fs::is_directory(file, ec)) return nullptr;
#if defined(__ANDROID__)
  // Assets have no absolute names: SDL looks them up relative to the APK's assets folder.
  const std::string name = ContentAssetName(ContentRoot(), file);
#else
  const std::string name = file.string();
#endif
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  return Rw(SDL_RWFromFile(name.c_str(), "rb"));
}
}  // namespace

void SetContentRoot(const fs::path& root) {
  std::lock_guard lock(gRootMutex);
  gRoot = root;
}

fs::path ContentRoot() {
  std::lock_guard lock(gRootMutex);
  return gRoot;
}

std::string ContentAssetName(const fs::path& root, const fs::path& file) {
  std::error_code ec;
  const fs::path r = fs::absolute(root, ec).lexically_normal();
  const fs::path f = fs::absolute(file, ec).lexically_normal();
  if (ec) return file.generic_string();
  const fs::path rel = f.lexically_relative(r);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return file.generic_string();
  return rel.generic_string();
}

std::optional<std::string> ReadContent(const fs::path& file, size_t limit) {
  Rw rw = Open(file);
  if (!rw) return std::nullopt;
  std::string bytes;
  // The size is only a hint: a device or a pipe has none (or a nonsense one), and reading
  // stops at the limit.
  constexpr uint64_t kMaxHint = 1ull << 30;
  if (const Sint64 size = SDL_RWsize(rw.get()); size > 0 && uint64_t(size) <= kMaxHint)
    bytes.reserve(size_t(std::min<uint64_t>(uint64_t(size), limit)));
  char chunk[64 * 1024];
  while (bytes.size() < limit) {
    const size_t want = std::min(sizeof chunk, limit - bytes.size());
    const size_t got = SDL_RWread(rw.get(), chunk, 1, want);
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

std::optional<uint64_t> ContentSize(const fs::path& file) {
  Rw rw = Open(file);
  if (!rw) return std::nullopt;
  const Sint64 size = SDL_RWsize(rw.get());
  if (size < 0) return std::nullopt;
  return uint64_t(size);
}

bool ContentExists(const fs::path& file) {
  return Open(file) != nullptr;
}

}  // namespace eng
