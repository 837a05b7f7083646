/*
 * Runs the `prefs` shell command on a preference store and turns each outcome into an exit status.
 * RunPrefsCommand picks the subcommand from the first argument and checks the argument count
 * before it opens the store, so a malformed call never creates or touches the file. Each
 * subcommand opens its own store and closes it on return. Results go to `out`, while problems and
 * the usage text that follows them go to `err`, which keeps piped output free of messages. Store
 * writes return nothing, so `set` and `reset` read the store again to learn whether they worked.
 */
#include "engine/prefs/prefs_cli.hpp"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/prefs/pref_store.hpp"

namespace eng {
namespace {

constexpr const char* kUsage =
    "usage: strikeline prefs <command>\n"
    "  list                            every key as KEY<TAB>TYPE<TAB>VALUE, sorted by key\n"
    "  get KEY                         print the value of KEY\n"
    "  set KEY int|float|string VALUE  store VALUE under KEY with that type\n"
    "  reset --yes                     delete every key\n"
    "list writes backslash, tab, newline and carriage return in keys and values as\n"
    "\\\\, \\t, \\n and \\r so that every key stays on one line.\n"
    "exit status: 0 ok, 1 key absent, 2 usage error, 3 store error\n";

// Returns the exit status so that a caller can report and leave in one statement.
int Usage(std::ostream& err, const std::string& problem) {
  err << "prefs: " << problem << "\n" << kUsage;
  return kPrefsUsage;
}

// One key per line, whatever the key or value holds.
std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      // Backslash must be escaped too, or a key holding a real tab and one holding a backslash
      // followed by `t` would print alike; they come out as `\t` and `\\t`.
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Succeeds only if the entire text is one number in range for T: "12abc" stops early with ptr
// short of end, and "3000000000" overflows a 32-bit int. from_chars also refuses leading spaces
// and a leading '+', and ignores the locale.
template <typename T>
std::optional<T> ParseWhole(const std::string& text) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return v;
}

// Uses Open rather than OpenOrDefaults: with the in-memory fallback, `set` would read its value
// back from memory and report success with nothing saved.
std::unique_ptr<PrefStore> OpenOrReport(const std::filesystem::path& dataDir, std::ostream& err) {
  auto store = PrefStore::Open(dataDir);
  if (!store)
    err << "prefs: cannot open the preference store in " << dataDir.string()
        << " (the log says why)\n";
  return store;
}

// Needs exactly four arguments, which the caller has checked: args[0] is the command itself.
int Set(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
        std::ostream& err) {
  const std::string& key = args[1];
  const auto kind = PrefStore::KindFromName(args[2]);
  const std::string& text = args[3];
  if (!kind) return Usage(err, "unknown type '" + args[2] + "' (int, float or string)");

  // At most one of these gets a value; both stay empty for a string, and the code below relies on
  // that to choose the setter and the comparison.
  std::optional<int> i;
  std::optional<float> f;
  if (*kind == PrefStore::Kind::Int) {
    i = ParseWhole<int>(text);
    if (!i) return Usage(err, "'" + text + "' is not a 32-bit integer");
  } else if (*kind == PrefStore::Kind::Float) {
    f = ParseWhole<float>(text);
    // from_chars accepts "inf" and "nan", so finiteness needs its own test.
    if (!f || !std::isfinite(*f)) return Usage(err, "'" + text + "' is not a finite float");
  }

  auto store = OpenOrReport(dataDir, err);
  if (!store) return kPrefsStoreError;
  if (i) store->SetInt(key, *i);
  if (f) store->SetFloat(key, *f);
  if (*kind == PrefStore::Kind::String) store->SetString(key, text);

  // Writes report failure only to the log; read back so the shell sees it too.
  const auto back = store->Find(key);
  // The defaults can't match by accident: ~*i differs from *i in every bit (0 gives -1), and NAN
  // compares unequal to everything.
  const bool stored = back && back->kind == *kind &&
                      (i   ? store->GetInt(key, ~*i) == *i
                       : f ? store->GetFloat(key, NAN) == *f
                           : back->value == text);
  if (!stored) {
    err << "prefs: could not store '" << key << "' (the log says why)\n";
    return kPrefsStoreError;
  }
  return kPrefsOk;
}

}  // namespace

int RunPrefsCommand(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                    std::ostream& out, std::ostream& err) {
  if (args.empty()) return Usage(err, "missing command");
  const std::string& cmd = args[0];
  const size_t n = args.size();

  if (cmd == "help" || cmd == "--help" || cmd == "-h") {
    out << kUsage;
    return kPrefsOk;
  }
  if (cmd == "list") {
    if (n != 1) return Usage(err, "list takes no arguments");
    auto store = OpenOrReport(dataDir, err);
    if (!store) return kPrefsStoreError;
    for (const auto& e : store->List())
      out << Escape(e.key) << '\t' << PrefStore::KindName(e.kind) << '\t' << Escape(e.value)
          << '\n';
    return kPrefsOk;
  }
  if (cmd == "get") {
    if (n != 2) return Usage(err, "get takes one KEY");
    auto store = OpenOrReport(dataDir, err);
    if (!store) return kPrefsStoreError;
    const auto e = store->Find(args[1]);
    if (!e) {
      err << "prefs: no key '" << args[1] << "'\n";
      return kPrefsKeyAbsent;
    }
    // Printed raw, unlike in `list`, so a value with newlines spans several lines.
    out << e->value << '\n';
    return kPrefsOk;
  }
  if (cmd == "set") {
    if (n != 4) return Usage(err, "set takes KEY TYPE VALUE");
    return Set(args, dataDir, err);
  }
  if (cmd == "reset") {
    if (n > 2 || (n == 2 && args[1] != "--yes")) return Usage(err, "reset takes only --yes");
    auto store = OpenOrReport(dataDir, err);
    if (!store) return kPrefsStoreError;
    // Counted before deletion because both the warning and the final message need the number.
    const size_t count = store->List().size();
    if (n == 1) {
      err << "prefs: reset would delete all " << count << " key(s) in " << store->file().string()
          << "; run 'strikeline prefs reset --yes' to do it\n";
      return kPrefsUsage;
    }
    store->DeleteAll();
    if (!store->List().empty()) {
      err << "prefs: could not delete the keys (the log says why)\n";
      return kPrefsStoreError;
    }
    out << "deleted " << count << " key(s)\n";
    return kPrefsOk;
  }
  return Usage(err, "unknown command '" + cmd + "'");
}

}  // namespace eng
