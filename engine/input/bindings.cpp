/*
 * Turns the JSON text of an input mapping into a Bindings value and supplies the built-in mapping
 * through the same parser. ParseBindings walks the top level and hands each named entry to
 * ReadButton or ReadAxis, which check single values with StringList and Number. Mistakes inside a
 * readable document are added to the caller's error list and reading goes on, so one pass can
 * report several of them. The caller's Bindings is replaced only when that list did not grow.
 */
#include "engine/input/bindings.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/codec.hpp"
#include "engine/input/names.hpp"
#include "engine/platform/content.hpp"

namespace eng::input {

namespace {

#include "default_bindings.inc"

using Json = nlohmann::json;

// Keeps a reference to the caller's error list, so it must not outlive that list. Each message
// reads "file: place: problem".
struct Reader {
  std::string file;
  std::vector<std::string>& errors;
  void Error(const std::string& where, const std::string& what) {
    errors.push_back(file + ": " + where + ": " + what);
  }
};

std::string LineColumn(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// Appends the valid names and reports the others one by one, so `out` may have grown even when the
// result is false. ReadButton, ReadAxis and ParseBindings ignore the result; the error count
// decides in the end.
bool StringList(Reader& r, const std::string& where, const Json& j, std::vector<std::string>& out,
                bool (*valid)(std::string_view), const char* what) {
  if (!j.is_array()) {
    r.Error(where, "expected a list of names");
    return false;
  }
  bool ok = true;
  for (const Json& e : j) {
    if (!e.is_string()) {
      r.Error(where, "expected a list of names");
      ok = false;
      continue;
    }
    std::string s = e.get<std::string>();
    if (!valid(s)) {
      r.Error(where, "unknown " + std::string(what) + " \"" + s + "\"");
      ok = false;
      continue;
    }
    out.push_back(s);
  }
  return ok;
}

// On failure `out` keeps its old value, which for an axis field is the default from AxisBinding.
bool Number(Reader& r, const std::string& where, const Json& j, float& out, float lo, float hi) {
  float v = 0;
  if (!j.is_number() || !data::ToFloat(j, v)) {
    r.Error(where, "expected a number");
    return false;
  }
  // Written as a negated range test so that NaN is refused too: each comparison with NaN is false.
  if (!(v >= lo && v <= hi)) {
    r.Error(where, fmt::format("must be between {:g} and {:g}", lo, hi));
    return false;
  }
  out = static_cast<float>(v);
  return true;
}

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

// Reads one button's entry into `b`; an unknown entry is an error, so a misspelled field does not
// pass unnoticed, while "comment" may hold any value.
void ReadButton(Reader& r, const std::string& name, const Json& j, ButtonBinding& b) {
  std::string where = "buttons " + Quote(name);
  if (!j.is_object()) {
    r.Error(where, "expected an object");
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    std::string w = where + " " + Quote(k);
    if (k == "keys") {
      StringList(r, w, it.value(), b.keys, IsKeyName, "key");
    } else if (k == "controller") {
      StringList(r, w, it.value(), b.controller, IsControllerButton, "controller button");
    } else if (k == "mouse") {
      std::vector<std::string> names;
      StringList(
          r, w, it.value(), names, [](std::string_view s) { return MouseButtonIndex(s) >= 0; },
          "mouse button");
      // StringList let through only names with an index of 0 or more, so no -1 gets into the list.
      for (auto& n : names) b.mouse.push_back(MouseButtonIndex(n));
    } else if (k != "comment") {
      r.Error(where, "unknown entry " + Quote(k));
    }
  }
}

// Fields that the entry leaves out keep the defaults of AxisBinding, for example a keyValue of 1
// and a deadzone of 0.15.
void ReadAxis(Reader& r, const std::string& name, const Json& j, AxisBinding& a) {
  std::string where = "axes " + Quote(name);
  if (!j.is_object()) {
    r.Error(where, "expected an object");
    return;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    std::string w = where + " " + Quote(k);
    if (k == "positive") {
      StringList(r, w, v, a.positive, IsKeyName, "key");
    } else if (k == "negative") {
      StringList(r, w, v, a.negative, IsKeyName, "key");
    } else if (k == "keyValue") {
      Number(r, w, v, a.keyValue, 0, 1);
    } else if (k == "boostValue") {
      Number(r, w, v, a.boostValue, 0, 1);
    } else if (k == "mouse") {
      if (!v.is_string() || (v != "x" && v != "y"))
        r.Error(w, "expected \"x\" or \"y\"");
      else
        a.mouse = v.get<std::string>();
    } else if (k == "mouseScale") {
      Number(r, w, v, a.mouseScale, -100, 100);
    } else if (k == "controller") {
      if (!v.is_string())
        r.Error(w, "expected a controller stick or trigger name");
      else if (!IsControllerAxis(v.get<std::string>()))
        r.Error(w, "unknown controller axis " + Quote(v.get<std::string>()));
      else
        a.controller = v.get<std::string>();
    } else if (k == "invert") {
      if (!v.is_boolean())
        r.Error(w, "expected true or false");
      else
        a.invert = v.get<bool>();
    } else if (k == "deadzone") {
      // The upper limit keeps 1 - deadzone at 0.05 or more; ShapeStick in input_system.cpp divides
      // by it.
      Number(r, w, v, a.deadzone, 0, 0.95f);
    } else if (k == "sensitivity") {
      Number(r, w, v, a.sensitivity, 0, 1000);
    } else if (k == "gravity") {
      Number(r, w, v, a.gravity, 0, 1000);
    } else if (k != "comment") {
      r.Error(where, "unknown entry " + Quote(k));
    }
  }
}

}  // namespace

bool ParseBindings(const std::string& text, const std::string& fileName, Bindings& out,
                   std::vector<std::string>& errors) {
  // The list may already hold errors from an earlier file, so success is judged by growth and not
  // by emptiness.
  size_t before = errors.size();
  Reader r{fileName, errors};
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // The library counts the failing byte from 1, LineColumn takes an offset from 0; a count of 0
    // stays 0 instead of wrapping around.
    errors.push_back(fileName + ": " + LineColumn(text, e.byte > 0 ? e.byte - 1 : 0) +
                     ": not valid JSON");
    return false;
  } catch (const Json::exception& e) {
    // Reached for text that is well formed but holds a value the library cannot store, such as the
    // number 1e999. The parse_error handler has to stand first, because that class derives from
    // this one.
    errors.push_back(fileName + ": a value cannot be read (" + e.what() + ")");
    return false;
  }
  if (!root.is_object()) {
    r.Error("top level", "expected an object");
    return false;
  }
  // A wrong format or version is recorded without returning, so mistakes further down are still
  // reported in the same pass.
  if (!root.contains("format") || root["format"] != "strikeline-bindings")
    r.Error("format", "expected \"strikeline-bindings\"");
  int version = 0;
  if (!root.contains("version") || !root["version"].is_number_integer())
    r.Error("version", "expected 1");
  else if (!data::ToInteger(root["version"], version) || version > 1)
    r.Error("version", "version " + root["version"].dump() + " is newer than this game reads");
  // Filled apart from `out`, so a refused file leaves the caller's mapping as it was.
  Bindings b;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    if (k == "format" || k == "version" || k == "comment") continue;
    if (k == "buttons" || k == "axes") {
      if (!v.is_object()) {
        r.Error(k, "expected an object of names");
        continue;
      }
      for (auto e = v.begin(); e != v.end(); ++e) {
        if (e.key().empty()) {
          r.Error(k, "a name is empty");
          continue;
        }
        // Indexing creates the entry before it is read, so a button given as {} still ends up in
        // the mapping, with nothing bound to it.
        if (k == "buttons")
          ReadButton(r, e.key(), e.value(), b.buttons[e.key()]);
        else
          ReadAxis(r, e.key(), e.value(), b.axes[e.key()]);
      }
    } else if (k == "boost") {
      if (!v.is_object()) {
        r.Error(k, "expected an object");
        continue;
      }
      for (auto e = v.begin(); e != v.end(); ++e) {
        if (e.key() == "keys")
          StringList(r, "boost \"keys\"", e.value(), b.boostKeys, IsKeyName, "key");
        else if (e.key() == "controller")
          StringList(r, "boost \"controller\"", e.value(), b.boostController, IsControllerButton,
                     "controller button");
        else
          r.Error("boost", "unknown entry " + Quote(e.key()));
      }
    } else {
      r.Error("top level", "unknown entry " + Quote(k));
    }
  }
  if (errors.size() != before) return false;
  out = std::move(b);
  return true;
}

// Parsed on the first call and kept for the rest of the run; the language makes that first
// initialisation thread-safe. Should the built-in text be refused, the errors are logged and the
// mapping returned is empty.
const Bindings& DefaultBindings() {
  static const Bindings defaults = [] {
    Bindings b;
    std::vector<std::string> errors;
    if (!ParseBindings(kDefaultBindingsJson, "built-in bindings", b, errors)) {
      for (auto& e : errors) spdlog::error("{}", e);
    }
    return b;
  }();
  return defaults;
}

// An unreadable file gives one error and leaves `out` alone; otherwise the path doubles as the
// file name in the parser's messages.
bool LoadBindingsFile(const std::string& path, Bindings& out, std::vector<std::string>& errors) {
  const auto text = ReadContent(path);
  if (!text) {
    errors.push_back(path + ": cannot be read");
    return false;
  }
  return ParseBindings(*text, path, out, errors);
}

}  // namespace eng::input
