/*
 * Maps a file name from content to a canonical path under the content root, or to nullopt. The
 * name is checked as text first, then compared with the root once both are canonical.
 */
#include "engine/platform/picture.hpp"

#include <algorithm>
#include <iterator>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

std::optional<fs::path> ResolveContentPath(const fs::path& contentRoot,
                                           const std::string& relative) {
  if (relative.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
  const fs::path rel(relative);
  if (rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  // Only a whole ".." part is refused: "a/../b" fails here, "a..b" does not.
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;

  std::error_code ec;
  const fs::path root = fs::weakly_canonical(fs::absolute(contentRoot, ec), ec);
  if (ec) return std::nullopt;
  const fs::path full = fs::weakly_canonical(root / rel, ec);
  if (ec) return std::nullopt;
  // Compare whole components: "/content2" is not inside "/content".
  auto [rootEnd, fullIt] = std::mismatch(root.begin(), root.end(), full.begin(), full.end());
  // Stopping before the root's end means a part differed or the path ran out.
  if (rootEnd != root.end()) {
    // weakly_canonical keeps a trailing empty component for "dir/"; it matches anything.
    if (!(std::next(rootEnd) == root.end() && rootEnd->empty())) return std::nullopt;
  }
  return full;
}

}  // namespace eng
