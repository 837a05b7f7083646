// Reading the game's content: one path for every loader, through SDL's file abstraction. On
// Linux that opens files in the content folder; in the APK the content folder is packaged as
// assets, and SDL reads those by their name relative to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace eng {

// The folder the loaders' paths start from (the one given to ResolveContentPath). Only the
// APK build needs it, to turn a full path back into an asset name; "content" until set.
void SetContentRoot(const std::filesystem::path& root);
std::filesystem::path ContentRoot();

// `file` as the APK names it: its path relative to `root` in '/' form when it lies under it
// (lexically, both made absolute), else `file` unchanged.
std::string ContentAssetName(const std::filesystem::path& root, const std::filesystem::path& file);

inline constexpr size_t kReadWhole = SIZE_MAX;

// The bytes of a content file (paths checked by ResolveContentPath first: this does not
// confine them), at most `limit` of them; nullopt when it is missing, a folder or unreadable.
std::optional<std::string> ReadContent(const std::filesystem::path& file,
                                       size_t limit = kReadWhole);
// Its size in bytes without reading it; nullopt as for ReadContent.
std::optional<uint64_t> ContentSize(const std::filesystem::path& file);
// True when ReadContent would open it.
bool ContentExists(const std::filesystem::path& file);

}  // namespace eng
