// `strikeline prefs ...`: inspect and edit the preference store from a shell.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace eng {

// Exit codes of RunPrefsCommand.
enum PrefsExit : int {
  kPrefsOk = 0,
  kPrefsKeyAbsent = 1,
  kPrefsUsage = 2,
  kPrefsStoreError = 3,  // the store could not be opened or written
};

// args are the words after "prefs". Commands: list, get KEY, set KEY int|float|string VALUE,
// reset --yes.
int RunPrefsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err);

}  // namespace eng
