// Where the game keeps its per-user files (prefs, logs, analytics), and the gate that keeps
// file names coming from content inside the content folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace eng {

// $XDG_DATA_HOME/strikeline (absolute values only, as XDG asks), else
// $HOME/.local/share/strikeline, else ./strikeline-data. On Android: the app's internal
// storage folder (SDL_AndroidGetInternalStoragePath).
std::filesystem::path DefaultDataDir();

// overrideDir, or the default when it is empty; created if missing (failure is logged).
std::filesystem::path ResolveDataDir(const std::string& overrideDir);

// The one check for every file name that comes from content (levels, prefabs, meshes and the
// files they name, mods): the canonical path of `relative` under contentRoot, symlinks
// followed, or nullopt when it is empty, holds a NUL, is absolute, has a ".." part, or
// resolves through links outside the root (compared by whole path components, so "content2"
// is not inside "content"). The file need not exist.
std::optional<std::filesystem::path> ResolveContentPath(const std::filesystem::path& contentRoot,
                                                        const std::string& relative);

}  // namespace eng
