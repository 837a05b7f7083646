#pragma once

#include <string>
#include <vector>

namespace app {

// The whole program: parses the command line and runs the chosen mode.
// Exit codes: 0 done, 1 a prefs key was absent, 2 usage or content error, 3 a prefs command
// could not use the store, 4 another game is running on the data folder.
int RunApp(const std::vector<std::string>& args);

}  // namespace app
