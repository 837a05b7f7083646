/*
 * Turns JSON scene and prefab files into detached object trees and reports what is wrong with them
 * as text. Scenes enter through Build and prefabs through Prefab; both read with ParseFile, create
 * objects recursively in BuildObject, then resolve references in Finish once the tree exists.
 * BuildObject calls back into Prefab for instances, so the two recurse into each other, with
 * prefabStack_ and nestingExceeded_ as their shared guard. Errors collect in a context while work
 * goes on, and a tree with errors is discarded whole. CheckAll runs the same path over the content
 * folder with the field checks switched on.
 */
#include "engine/scene/scene_library.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/codec.hpp"
#include "engine/platform/content.hpp"
#include "engine/platform/paths.hpp"

namespace eng {

namespace fs = std::filesystem;

namespace {
// The list is created on the first call, so another file can register a check during static
// initialisation without depending on which file is initialised first. It is shared by all
// SceneLibrary objects in the process.
std::vector<std::function<std::vector<std::string>(const fs::path&)>>& ExtraChecks() {
  static std::vector<std::function<std::vector<std::string>(const fs::path&)>> v;
  return v;
}
std::vector<SceneLibrary::FieldCheck>& FieldChecks() {
  static std::vector<SceneLibrary::FieldCheck> v;
  return v;
}

// A stem that cannot leave its folder ("a/../b", "..", "x\\y" are refused before any lookup).
bool PlainName(const std::string& name) {
  // The ".." test is a substring search, so a name such as "a..b" is refused as well.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::optional<std::string> ReadWhole(const fs::path& p) {
  return ReadContent(p);
}

// Paths carry no leading slash: "" and "Player" give "Player", then "Player" and "Gun" give
// "Player/Gun". FindIn takes the same form.
std::string JoinPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}

// For "Player/Arm/Gun" the root must be named "Player" and its transform is asked for "Arm/Gun".
// If that root has no such child the search goes on to the next root of the same name; a path
// without a slash returns the first match.
GameObject* FindIn(const std::vector<GameObject*>& roots, const std::string& path) {
  size_t slash = path.find('/');
  std::string first = path.substr(0, slash);
  for (GameObject* r : roots) {
    if (!r || r->name != first) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform().Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}
}  // namespace

// The world is held by reference and templates are built into it, so it must stay alive for as
// long as anything is loaded through this library.
SceneLibrary::SceneLibrary(World& world, fs::path contentDir)
    : world_(world), contentDir_(std::move(contentDir)) {}

// Prebuilt roots still belong to the library and are dropped here. Prefab templates were handed to
// the world by AdoptPrefab and are left alone.
SceneLibrary::~SceneLibrary() {
  DropPrebuilt();
}

void SceneLibrary::AddContentCheck(std::function<std::vector<std::string>(const fs::path&)> fn) {
  ExtraChecks().push_back(std::move(fn));
}
void SceneLibrary::AddFieldCheck(FieldCheck fn) {
  FieldChecks().push_back(std::move(fn));
}

// The library is declared after the scratch world it refers to, so it is destroyed first.
void SceneLibrary::ForEachContentTree(const fs::path& contentDir, const TreeVisitor& visit) {
  World scratch;
  SceneLibrary lib(scratch, contentDir);
  std::vector<fs::path> files;
  // With an error_code, a missing folder counts as "not a directory" and is skipped instead of
  // throwing.
  std::error_code ec;
  for (const char* sub : {"prefabs", "scenes"}) {
    if (!fs::is_directory(contentDir / sub, ec)) continue;
    for (auto& e : fs::directory_iterator(contentDir / sub, ec)) files.push_back(e.path());
  }
  // Directory iteration has no specified order; sorting gives visitors the same sequence on each
  // run.
  std::sort(files.begin(), files.end());
  // Gives "Crate" for "Crate.prefab.json" and the suffix ".prefab.json". The result is empty both
  // when the suffix does not match and when nothing precedes it, so callers read empty as "not
  // this kind of file".
  auto stem = [](const std::string& name, const std::string& suffix) {
    bool has = name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return has ? name.substr(0, name.size() - suffix.size()) : std::string();
  };
  for (const fs::path& f : files) {
    const std::string fn = f.filename().string();
    std::vector<std::string> errors;  // the loader's own check reports these
    if (std::string name = stem(fn, ".prefab.json"); !name.empty()) {
      // The template stays in the library's cache because later files may instantiate it, so it is
      // not discarded after the visit.
      if (GameObject* root = lib.Prefab(name, &errors)) visit(f, {root}, false);
    } else if (std::string scene = stem(fn, ".scene.json"); !scene.empty()) {
      std::vector<GameObject*> roots;
      if (!lib.Build(scratch, scene, roots, errors)) continue;
      visit(f, roots, true);
      // Scene roots live only for the visit; a visitor must not keep pointers into them.
      for (GameObject* r : roots) scratch.DiscardDetached(r);
    }
  }
}

fs::path SceneLibrary::ScenePath(const std::string& name) const {
  return contentDir_ / "scenes" / (name + ".scene.json");
}
fs::path SceneLibrary::PrefabPath(const std::string& name) const {
  return contentDir_ / "prefabs" / (name + ".prefab.json");
}

// buildList_ is replaced only after the whole file has passed, so a failed reload leaves the
// earlier list in place.
bool SceneLibrary::LoadBuildList(std::string& error) {
  fs::path p = contentDir_ / "build.json";
  auto resolved = ResolveContentPath(contentDir_, "build.json");
  std::optional<std::string> text = resolved ? ReadWhole(*resolved) : std::nullopt;
  if (!text) {
    error =
        p.string() + ": cannot read the build list (it must be a file inside the content folder)";
    return false;
  }
  // No exceptions: a number past double range or a bad byte is just malformed here.
  Json j = Json::parse(*text, nullptr, false);
  // The order matters: j is not const, so indexing "scenes" before knowing the key exists would
  // insert a null entry.
  if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()) {
    error = p.string() + ": expected {\"scenes\": [\"Name\", ...]}";
    return false;
  }
  std::vector<std::string> names;
  for (const auto& s : j["scenes"]) {
    if (!s.is_string()) {
      error = p.string() + ": scene names must be strings";
      return false;
    }
    names.push_back(s.get<std::string>());
  }
  buildList_ = std::move(names);
  return true;
}

int SceneLibrary::IndexOf(const std::string& name) const {
  // A name listed twice gives its first position.
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

std::string SceneLibrary::NameAt(int index) const {
  // The range is tested while the index is still signed, since a negative value cast to size_t
  // would become a huge one.
  if (index < 0 || index >= static_cast<int>(buildList_.size())) return "";
  return buildList_[static_cast<size_t>(index)];
}

bool SceneLibrary::SceneExists(const std::string& name) const {
  // Names are file stems; refuse anything that could leave the scenes folder.
  if (!PlainName(name)) return false;
  auto p = ResolveContentPath(contentDir_, "scenes/" + name + ".scene.json");
  return p && ContentExists(*p);
}

// The stages run in order (path, read, syntax, format, version) and the first failure adds one
// error and stops. `out` may already hold the parsed JSON when a later stage fails, so callers
// must go by the return value.
bool SceneLibrary::ParseFile(const std::string& relative, const fs::path& shown, const char* format,
                             Json& out, std::vector<std::string>& errors) {
  auto resolved = ResolveContentPath(contentDir_, relative);
  if (!resolved) {
    errors.push_back(shown.string() + ": refused: the file is not inside the content folder");
    return false;
  }
  std::optional<std::string> text = ReadWhole(*resolved);
  if (!text) {
    errors.push_back(shown.string() + ": cannot read the file");
    return false;
  }
  // parse_error derives from Json::exception, so its handler has to come first. Unlike
  // LoadBuildList, this parse throws, which supplies the library's message for the report.
  try {
    out = Json::parse(*text);
  } catch (const Json::parse_error& e) {
    errors.push_back(shown.string() + ": syntax error: " + e.what());
    return false;
  } catch (const Json::exception& e) {
    // Valid syntax the reader cannot hold, such as 1e400.
    errors.push_back(shown.string() + ": unreadable value: " + e.what());
    return false;
  }
  // A "format" that is not a string simply compares unequal and gets the same message.
  if (!out.is_object() || !out.contains("format") || out["format"] != format) {
    errors.push_back(shown.string() + ": not a " + format + " file (\"format\" must be \"" +
                     format + "\")");
    return false;
  }
  int v = 0;
  if (!out.contains("version") || !out["version"].is_number_integer()) {
    errors.push_back(shown.string() + ": \"version\" is missing");
    return false;
  }
  // v is looked at only after ToInteger has succeeded. With kSceneFormatVersion at 1, version 1
  // passes while 0 and 2 are refused.
  if (!data::ToInteger(out["version"], v) || v > kSceneFormatVersion || v < 1) {
    errors.push_back(shown.string() + ": format version " + out["version"].dump() +
                     " is not supported (this build reads " + std::to_string(kSceneFormatVersion) +
                     ")");
    return false;
  }
  return true;
}

// A bad field is reported and the loop moves on, so one load lists the problems of all the fields.
// The component may be left partly filled, which is acceptable because an error makes Finish fail
// and the tree is then discarded.
void SceneLibrary::ApplyComponentFields(Component* c, const Json& j, LoadContext& ctx,
                                        bool isOverride) {
  const TypeInfo& t = c->Type();
  std::string where = ctx.objectPath;
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    ctx.field = t.name + "." + key;
    // In an override the class comes from the surrounding key, so "type" gets no special treatment
    // there and is looked up like a field.
    if (!isOverride && key == "type") {
      // The class itself may need a file (a Text needs the UI font).
      if (checking_)
        for (auto& check : FieldChecks()) check(t.name, key, it.value(), ctx);
      continue;
    }
    // This switch is set on the component itself, not through the class's field table, and it
    // skips the registered field checks.
    if (key == "enabled") {
      if (it.value().is_boolean())
        c->SetEnabled(it.value().get<bool>());
      else
        ctx.Error("expected true or false");
      continue;
    }
    const FieldInfo* f = t.FindField(key);
    if (!f) {
      ctx.Error("unknown field of " + t.name);
      continue;
    }
    // The checks below receive the raw JSON value and run even when this read has reported an
    // error.
    f->read(c, it.value(), ctx);
    if (checking_)
      for (auto& check : FieldChecks()) check(t.name, key, it.value(), ctx);
  }
  ctx.field.clear();
  ctx.objectPath = where;
}

// Serves new objects, prefab instances and children reached through overrides. An absent key
// changes nothing, so an instance keeps the template's value.
void SceneLibrary::ApplyObjectHeader(GameObject* go, const Json& j, LoadContext& ctx,
                                     bool isPrefabInstance) {
  auto readVec = [&](const char* key, auto apply) {
    if (!j.contains(key)) return;
    ctx.field = key;
    vec3 v{0, 0, 0};
    // The reader reports failure only by adding to ctx.errors, so comparing the count before and
    // after tells whether v can be used. A failed or non-finite vector never reaches the
    // transform.
    size_t before = ctx.errors.size();
    FieldCodec<vec3>::Read(v, j[key], ctx);
    if (ctx.errors.size() == before) {
      if (!math::IsFinite(v))
        ctx.Error("must be finite");
      else
        apply(v);
    }
    ctx.field.clear();
  };
  if (j.contains("tag")) {
    ctx.field = "tag";
    if (j["tag"].is_string())
      go->tag = j["tag"].get<std::string>();
    else
      ctx.Error("expected a string");
  }
  if (j.contains("layer")) {
    ctx.field = "layer";
    // Layers 0 and 31 pass; -1 and 32 are refused, and so is 3.0, which JSON parsing stores as a
    // floating-point number.
    int layer = -1;
    if (j["layer"].is_number_integer() && data::ToInteger(j["layer"], layer) && layer >= 0 &&
        layer <= 31)
      go->layer = layer;
    else
      ctx.Error("expected an integer from 0 to 31");
  }
  if (j.contains("active")) {
    ctx.field = "active";
    if (j["active"].is_boolean())
      go->SetActive(j["active"].get<bool>());
    else
      ctx.Error("expected true or false");
  }
  readVec("position", [&](const vec3& v) { go->transform().setLocalPosition(v); });
  readVec("rotation", [&](const vec3& v) { go->transform().setLocalRotation(math::Euler(v)); });
  readVec("scale", [&](const vec3& v) { go->transform().setLocalScale(v); });
  ctx.field.clear();
  (void)isPrefabInstance;
}

// Reserves room for n objects or for none. With 49,990 counted, a prefab of 20 would make 50,010,
// so it is refused and the count stays at 49,990. Callers ask before creating anything, so an
// oversized copy is never made.
bool SceneLibrary::CountObjects(BuildContext& ctx, size_t n) {
  if (ctx.objects + n <= kMaxObjectsPerFile) {
    ctx.objects += n;
    return true;
  }
  static const std::string kTooMany =
      "builds more than " + std::to_string(kMaxObjectsPerFile) + " objects (prefabs included)";
  // Stored errors have the file and object put in front of the message, so a repeat is recognised
  // by its ending.
  if (std::none_of(ctx.errors.begin(), ctx.errors.end(),
                   [](const std::string& e) { return e.ends_with(kTooMany); }))
    ctx.Error(kTooMany);
  return false;
}

// Returns null when the entry cannot become an object at all. With lesser errors it still returns
// the object, so that its remaining parts are examined too; the caller learns of them from Finish.
// ctx.objectPath is back at the parent's path on every return, which keeps the messages of the
// next sibling right.
GameObject* SceneLibrary::BuildObject(const Json& j, Transform* parent, BuildContext& ctx,
                                      int depth) {
  // Once prefabs have nested too deep, the remaining siblings and children stop here, so the
  // failure unwinds quickly.
  if (nestingExceeded_) return nullptr;
  std::string parentPath = ctx.objectPath;
  if (!j.is_object()) {
    ctx.Error("an object entry must be a JSON object");
    return nullptr;
  }
  // Roots have depth 0, so with a limit of 64 an object at depth 64 is built and one at 65 is
  // refused. A prefab's own root starts again at 0.
  if (depth > kMaxObjectNesting) {
    // Every object past the limit would repeat it: one error a file.
    static const std::string kTooDeep =
        "objects nest more than " + std::to_string(kMaxObjectNesting) + " levels deep";
    if (std::none_of(ctx.errors.begin(), ctx.errors.end(),
                     [](const std::string& e) { return e.ends_with(kTooDeep); }))
      ctx.Error(kTooDeep);
    return nullptr;
  }
  static const char* kKeys[] = {"name",  "tag",        "layer",    "active", "position", "rotation",
                                "scale", "components", "children", "prefab", "overrides"};
  std::string name;
  if (j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  bool isInstance = j.contains("prefab");
  GameObject* go = nullptr;
  if (isInstance) {
    if (!j["prefab"].is_string()) {
      ctx.objectPath = JoinPath(parentPath, name.empty() ? "?" : name);
      ctx.Error("\"prefab\" must be a prefab name");
      ctx.objectPath = parentPath;
      return nullptr;
    }
    std::string pname = j["prefab"].get<std::string>();
    std::vector<std::string> perr;
    // May build the prefab now, recursing into this method with a separate context; after that the
    // cached template is returned.
    GameObject* templ = Prefab(pname, &perr);
    // The error is passed up as it is, without a "broken" message added at each level on the way
    // out.
    if (nestingExceeded_) {
      for (auto& e : perr) ctx.errors.push_back(e);
      return nullptr;
    }
    if (!templ) {
      ctx.objectPath = JoinPath(parentPath, name.empty() ? pname : name);
      ctx.field = "prefab";
      // A missing file needs only the one message, so perr is dropped. For a broken prefab the
      // causes are listed after it.
      if (!ContentExists(PrefabPath(pname))) {
        ctx.Error("unknown prefab \"" + pname + "\" (no file " + PrefabPath(pname).string() + ")");
      } else {
        ctx.Error("prefab \"" + pname + "\" is broken");
        for (auto& e : perr) ctx.errors.push_back(e);
      }
      ctx.field.clear();
      ctx.objectPath = parentPath;
      return nullptr;
    }
    ctx.objectPath = JoinPath(parentPath, name.empty() ? pname : name);
    // Prefab stores the size together with the template, so the entry exists here. It counts the
    // whole tree: an instance of a 12-object prefab adds 12.
    bool fits = CountObjects(ctx, prefabSizes_[pname]);
    ctx.objectPath = parentPath;
    if (!fits) return nullptr;
    // The instance gets its own copy, so the name, header and overrides applied below leave the
    // shared template unchanged.
    go = world_.CloneDetached(templ);
    if (!name.empty()) go->name = name;
  } else {
    if (name.empty()) {
      ctx.objectPath = JoinPath(parentPath, "?");
      ctx.Error("every object needs a \"name\"");
      ctx.objectPath = parentPath;
      return nullptr;
    }
    ctx.objectPath = JoinPath(parentPath, name);
    bool fits = CountObjects(ctx, 1);
    ctx.objectPath = parentPath;
    if (!fits) return nullptr;
    go = world_.NewDetachedObject(name);
  }
  ctx.objectPath = JoinPath(parentPath, go->name);
  // Only roots are passed to Discard, so a child must hang under its parent to be released along
  // with it.
  if (parent) go->transform().SetParent(parent, false);
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (std::find_if(std::begin(kKeys), std::end(kKeys),
                     [&](const char* k) { return it.key() == k; }) == std::end(kKeys)) {
      ctx.field = it.key();
      ctx.Error("unknown key");
      ctx.field.clear();
    }
  }
  ApplyObjectHeader(go, j, ctx, isInstance);

  if (j.contains("components")) {
    if (!j["components"].is_array()) {
      ctx.field = "components";
      ctx.Error("expected an array");
      ctx.field.clear();
    } else {
      for (const auto& cj : j["components"]) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
          ctx.field = "components";
          ctx.Error("a component needs a \"type\"");
          ctx.field.clear();
          continue;
        }
        std::string type = cj["type"].get<std::string>();
        const TypeInfo* t = ClassRegistry::Get().Find(type);
        // A class that is registered but has no create function is reported as unknown too.
        if (!t || !t->create) {
          ctx.field = "components";
          ctx.Error("unknown component \"" + type + "\"");
          ctx.field.clear();
          continue;
        }
        Component* c = go->AddComponent(*t);
        ApplyComponentFields(c, cj, ctx, false);
      }
    }
  }

  // Overrides run after "components" and before "children". They can therefore change a component
  // this same entry adds, but cannot reach children it lists.
  if (j.contains("overrides")) {
    const Json& ov = j["overrides"];
    if (!isInstance || !ov.is_object()) {
      ctx.field = "overrides";
      ctx.Error(isInstance ? "expected an object" : "only prefab instances take overrides");
      ctx.field.clear();
    } else {
      for (auto it = ov.begin(); it != ov.end(); ++it) {
        // A key is a component class on the root, or a child path holding class keys.
        GameObject* target = go;
        const Json* body = &it.value();
        // Holds pointers into the parsed JSON, not copies; j must stay unchanged while they are
        // used.
        std::vector<std::pair<std::string, const Json*>> entries;
        // A class name wins over a child of the same name. Otherwise a key such as "Arm/Gun"
        // selects that child; with the body {"active": false, "Light": {...}}, "active" goes to
        // ApplyObjectHeader and "Light" becomes an entry for the loop below.
        if (ClassRegistry::Get().Find(it.key())) {
          entries.emplace_back(it.key(), body);
        } else {
          Transform* t = go->transform().Find(it.key());
          if (!t || !body->is_object()) {
            ctx.field = "overrides." + it.key();
            ctx.Error("no component class or child of that name");
            ctx.field.clear();
            continue;
          }
          target = t->gameObject();
          for (auto c = body->begin(); c != body->end(); ++c) {
            // These keys are left to ApplyObjectHeader. Any other key, "name" included, is taken
            // for a component class.
            if (c.key() == "active" || c.key() == "tag" || c.key() == "layer" ||
                c.key() == "position" || c.key() == "rotation" || c.key() == "scale")
              continue;
            entries.emplace_back(c.key(), &c.value());
          }
          std::string save = ctx.objectPath;
          ctx.objectPath = ctx.objectPath + "/" + it.key();
          ApplyObjectHeader(target, *body, ctx, true);
          ctx.objectPath = save;
        }
        for (auto& [cls, cbody] : entries) {
          Component* c = target->GetComponent(cls);
          std::string save = ctx.objectPath;
          if (target != go) ctx.objectPath = ctx.objectPath + "/" + it.key();
          if (!c || !cbody->is_object()) {
            ctx.field = "overrides." + cls;
            ctx.Error(c ? "expected an object of fields" : "the prefab has no " + cls + " here");
            ctx.field.clear();
          } else {
            ApplyComponentFields(c, *cbody, ctx, true);
          }
          ctx.objectPath = save;
        }
      }
    }
  }

  if (j.contains("children")) {
    if (!j["children"].is_array()) {
      ctx.field = "children";
      ctx.Error("expected an array");
      ctx.field.clear();
    } else {
      // The result can be ignored: a child that failed has left an error in ctx or set
      // nestingExceeded_, and either one refuses the file.
      for (const auto& ch : j["children"]) BuildObject(ch, &go->transform(), ctx, depth + 1);
    }
  }
  ctx.objectPath = parentPath;
  return go;
}

// References wait until the tree is complete, so an object may refer to one that comes later in
// the file. The lookups installed here capture `roots` and `ctx` by reference and must not be
// called after those are gone.
bool SceneLibrary::Finish(LoadContext& ctx, const std::vector<GameObject*>& roots) {
  ctx.findPath = [&roots](const std::string& path) { return FindIn(roots, path); };
  // A prefab being built is still on prefabStack_ at this point, so a reference leading back to it
  // is refused as a cycle, just like an instance would be.
  ctx.findPrefab = [this, &ctx](const std::string& name) {
    std::vector<std::string> perr;
    GameObject* p = Prefab(name, &perr);
    for (auto& e : perr) ctx.errors.push_back(e);
    return p;
  };
  // Fix-ups may add more (a component Ref resolves in two steps).
  for (size_t i = 0; i < ctx.fixups.size(); ++i) {
    // Copied before the call, because a fix-up that appends another can reallocate the vector and
    // destroy the function while it runs.
    auto f = ctx.fixups[i];
    f();
  }
  // Validators run last so that they see resolved references. The result below also covers errors
  // left by BuildObject.
  for (auto& v : ctx.validators) v();
  return ctx.errors.empty();
}

void SceneLibrary::Discard(const std::vector<GameObject*>& roots) {
  for (GameObject* r : roots)
    if (r) world_.DiscardDetached(r);
}

// Looks first among finished templates, then among recorded failures, whose messages are repeated
// to each caller. The returned template is shared, so instances must be cloned from it.
GameObject* SceneLibrary::Prefab(const std::string& name, std::vector<std::string>* errors) {
  auto it = prefabs_.find(name);
  if (it != prefabs_.end()) return it->second;
  std::vector<std::string> local;
  std::vector<std::string>& errs = errors ? *errors : local;
  if (auto f = failedPrefabs_.find(name); f != failedPrefabs_.end()) {
    errs.insert(errs.end(), f->second.begin(), f->second.end());
    return nullptr;
  }
  if (!PlainName(name)) {
    errs.push_back("invalid prefab name \"" + name + "\"");
    return nullptr;
  }
  if (std::find(prefabStack_.begin(), prefabStack_.end(), name) != prefabStack_.end()) {
    errs.push_back(PrefabPath(name).string() + ": prefab contains itself");
    return nullptr;
  }
  // With 16 prefabs already open, building a seventeenth is refused.
  if (prefabStack_.size() >= static_cast<size_t>(kMaxPrefabNesting)) {
    // Reported once, against the file at the top, naming the chain.
    if (!nestingExceeded_) {
      std::string chain;
      for (const auto& p : prefabStack_) chain += p + " > ";
      chain += name;
      errs.push_back(PrefabPath(prefabStack_.front()).string() +
                     ": prefab instances nest more than " + std::to_string(kMaxPrefabNesting) +
                     " deep (" + chain + ")");
    }
    nestingExceeded_ = true;
    return nullptr;
  }
  // `errs` may be the caller's list with older entries. If it held 3 and this build adds 2, only
  // entries 3 and 4 are recorded for this prefab.
  const size_t firstError = errs.size();
  fs::path path = PrefabPath(name);
  Json j;
  bool ok = ParseFile("prefabs/" + name + ".prefab.json", path, "strikeline-prefab", j, errs);
  if (ok && !j.contains("root")) {
    errs.push_back(path.string() + ": \"root\" is missing");
    ok = false;
  }
  GameObject* root = nullptr;
  size_t objects = 0;
  if (ok) {
    // The name stays on the stack through both BuildObject and Finish, so either can detect a
    // cycle. Each push needs the pop below, on failure as well.
    prefabStack_.push_back(name);
    BuildContext ctx;
    ctx.file = path.string();
    root = BuildObject(j["root"], nullptr, ctx, 0);
    std::vector<GameObject*> roots{root};
    ok = root && !nestingExceeded_ && Finish(ctx, roots);
    objects = ctx.objects;
    prefabStack_.pop_back();
    if (!ok) {
      for (auto& e : ctx.errors) errs.push_back(e);
      Discard(roots);
    }
  }
  if (!ok) {
    // A nesting failure is this prefab's own only when it is the outermost one.
    const bool outermost = prefabStack_.empty();
    // Inner prefabs of a chain that was too deep are not recorded as failed, since they may still
    // fit when used from a shallower place.
    if (!nestingExceeded_ || outermost)
      failedPrefabs_[name].assign(errs.begin() + static_cast<std::ptrdiff_t>(firstError),
                                  errs.end());
    // Cleared only by the outermost prefab; otherwise later, unrelated builds would give up at
    // once.
    if (outermost) nestingExceeded_ = false;
    return nullptr;
  }
  // The world takes the template over before it is published in the cache; the library keeps just
  // the pointer. prefabs_ and prefabSizes_ must be filled together, because BuildObject reads
  // both.
  world_.AdoptPrefab(root);
  prefabs_[name] = root;
  prefabSizes_[name] = objects;
  return root;
}

bool SceneLibrary::Build(World& world, const std::string& sceneName,
                         std::vector<GameObject*>& roots, std::vector<std::string>& errors) {
  (void)world;
  // The prebuilt roots are moved out and the name cleared, so they are used once; a second Build
  // of the same scene reads the file again.
  if (!prebuiltName_.empty() && prebuiltName_ == sceneName) {
    roots = std::move(prebuilt_);
    prebuilt_.clear();
    prebuiltName_.clear();
    return true;
  }
  fs::path path = ScenePath(sceneName);
  auto resolved = PlainName(sceneName)
                      ? ResolveContentPath(contentDir_, "scenes/" + sceneName + ".scene.json")
                      : std::nullopt;
  // A plain name whose path does not resolve passes this test on purpose of the message: ParseFile
  // then reports it as refused, not as absent.
  if (!PlainName(sceneName) || (resolved && !ContentExists(*resolved))) {
    errors.push_back(path.string() + ": no such scene \"" + sceneName + "\"");
    return false;
  }
  Json j;
  if (!ParseFile("scenes/" + sceneName + ".scene.json", path, "strikeline-scene", j, errors))
    return false;
  if (!j.contains("objects") || !j["objects"].is_array()) {
    errors.push_back(path.string() + ": \"objects\" must be an array");
    return false;
  }
  // These errors go straight to `errors` and the build continues, so problems inside the objects
  // are reported in the same run.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it.key() != "format" && it.key() != "version" && it.key() != "objects" &&
        it.key() != "comment")
      errors.push_back(path.string() + ": unknown key \"" + it.key() + "\"");
  }
  BuildContext ctx;
  ctx.file = path.string();
  std::vector<GameObject*> built;
  for (const auto& o : j["objects"]) {
    if (GameObject* g = BuildObject(o, nullptr, ctx, 0)) built.push_back(g);
  }
  const bool tooDeep = nestingExceeded_;
  nestingExceeded_ = false;
  // `errors` must be empty on entry: an entry from an earlier file would make this scene fail too.
  // Here it catches the unknown top-level keys, which are not in ctx.
  if (tooDeep || !Finish(ctx, built) || !errors.empty()) {
    for (auto& e : ctx.errors) errors.push_back(e);
    Discard(built);
    return false;
  }
  roots = std::move(built);
  return true;
}

bool SceneLibrary::Prebuild(const std::string& sceneName, std::vector<std::string>& errors) {
  // At most one scene is held, and after a failed Prebuild there is none.
  DropPrebuilt();
  std::vector<GameObject*> roots;
  if (!Build(world_, sceneName, roots, errors)) return false;
  prebuilt_ = std::move(roots);
  prebuiltName_ = sceneName;
  return true;
}

void SceneLibrary::DropPrebuilt() {
  // If another world is current, the pointers are only forgotten. The test compares addresses and
  // does not touch the world's contents.
  if (World::current() == &world_) Discard(prebuilt_);
  prebuilt_.clear();
  prebuiltName_.clear();
}

// Also reloads buildList_ as a side effect. checking_ must be on while files are built, because
// ApplyComponentFields runs the field checks only then.
std::vector<std::string> SceneLibrary::CheckAll() {
  checking_ = true;
  std::vector<std::string> problems;
  std::string err;
  if (!LoadBuildList(err)) problems.push_back(err);
  for (const auto& s : buildList_) {
    if (!SceneExists(s))
      problems.push_back((contentDir_ / "build.json").string() + ": scene \"" + s +
                         "\" has no file " + ScenePath(s).string());
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (const char* sub : {"prefabs", "scenes"}) {
    fs::path dir = contentDir_ / sub;
    if (!fs::is_directory(dir, ec)) continue;
    for (auto& e : fs::directory_iterator(dir, ec)) files.push_back(e.path());
  }
  // Gives the report a stable order and puts "prefabs" ahead of "scenes".
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    std::string fn = f.filename().string();
    auto ends = [&](const std::string& suf) {
      // The strict comparison means a file called just ".prefab.json" has no usable name; it falls
      // through to the last branch and is reported.
      return fn.size() > suf.size() && fn.compare(fn.size() - suf.size(), suf.size(), suf) == 0;
    };
    if (ends(".prefab.json")) {
      std::string name = fn.substr(0, fn.size() - std::string(".prefab.json").size());
      Prefab(name, &problems);
    } else if (ends(".scene.json")) {
      std::string name = fn.substr(0, fn.size() - std::string(".scene.json").size());
      std::vector<GameObject*> roots;
      // A fresh list for each scene, since Build refuses a scene when the list it gets already has
      // entries.
      std::vector<std::string> errs;
      if (Build(world_, name, roots, errs)) Discard(roots);
      for (auto& e : errs) problems.push_back(e);
    } else if (f.extension() == ".json") {
      problems.push_back(f.string() + ": not a .scene.json or .prefab.json file");
    }
  }
  for (auto& check : ExtraChecks()) {
    for (auto& e : check(contentDir_)) problems.push_back(e);
  }
  checking_ = false;
  // A prefab that failed is reported once, however many scenes use it.
  std::vector<std::string> unique;
  // Keeps the first occurrence of each message, so the order of discovery is preserved.
  for (auto& p : problems)
    if (std::find(unique.begin(), unique.end(), p) == unique.end()) unique.push_back(p);
  return unique;
}

}  // namespace eng
