// Where the game keeps its per-user files (prefs, logs, analytics).
#pragma once

#include <filesystem>
#include <string>

namespace eng {

// $XDG_DATA_HOME/strikeline (absolute values only, as XDG asks), else
// $HOME/.local/share/strikeline, else ./strikeline-data.
std::filesystem::path DefaultDataDir();

// overrideDir, or the default when it is empty; created if missing (failure is logged).
std::filesystem::path ResolveDataDir(const std::string& overrideDir);

}  // namespace eng
