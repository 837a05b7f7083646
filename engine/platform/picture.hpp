// Content files are named by data (levels, mods); this keeps those names inside the content
// folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace eng {

// The canonical path of `relative` under contentRoot, or nullopt when it is empty, absolute,
// has a ".." part, or resolves (through symlinks) outside the root. The file need not exist.
std::optional<std::filesystem::path> ResolveContentPath(const std::filesystem::path& contentRoot,
                                                        const std::string& relative);

}  // namespace eng
