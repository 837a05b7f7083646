// The content check and the loaders it shares with the game, run through the real binary
// on a small content folder made here; each case breaks one thing in a fresh copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/run_game.hpp"
#include "tests/support/test_support.hpp"

namespace fs = std::filesystem;
using eng::test::ReadBytes;
using eng::test::ScratchDir;
using eng::test::ShellQuote;
using eng::test::WriteBytes;

namespace {

// The macro is a string literal, so the two pieces join at compile time. This is the game's real
// content folder: it is checked as it stands, and it also supplies the sound, picture, font and
// JSON files that would be awkward to spell out here.
const fs::path kGame = STRIKELINE_SOURCE_DIR_PATH "/content";

// Each name here must match a file made by MakeContent: "beep" is audio/beep.wav, "Plain" is
// materials/Plain.material.json and "Box" is prefabs/Box.prefab.json. The broken cases also search
// this text for exact spellings such as "name": "Thing", so a change of spacing here makes their
// replacements fail.
const char* kScene = R"({"format": "strikeline-scene", "version": 1, "objects": [
  {"name": "Thing", "components": [
    {"type": "MeshFilter", "mesh": "models/tri.obj"},
    {"type": "MeshRenderer", "material": "Plain"},
    {"type": "AudioSource", "clip": "beep"},
    {"type": "Animator", "controller": "Cam"}]},
  {"name": "Canvas", "components": [{"type": "Image", "sprite": "ui/dot.png"}, {"type": "Text"}]},
  {"prefab": "Box"}]})";

// Everything a scene can name, each once, all valid.
void MakeContent(const fs::path& d) {
  // The folders come first because copy_file does not create missing parents.
  for (const char* sub :
       {"scenes", "prefabs", "models", "materials", "audio", "anim", "input", "ui/fonts"})
    fs::create_directories(d / sub);
  WriteBytes(d / "build.json", R"({"scenes": ["Main"]})");
  WriteBytes(d / "scenes/Main.scene.json", kScene);
  WriteBytes(d / "prefabs/Box.prefab.json",
             R"({"format": "strikeline-prefab", "version": 1, "root": {"name": "Box"}})");
  WriteBytes(d / "models/tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // The material uses the same picture as the scene's Image, so the picture is reached by two
  // routes.
  WriteBytes(
      d / "materials/Plain.material.json",
      R"({"format": "strikeline-material", "version": 1, "shader": "Unlit", "texture": "ui/dot.png"})");
  // copy_file throws when the target already exists, so the folder passed in must be a fresh one.
  fs::copy_file(kGame / "audio/block.wav", d / "audio/beep.wav");
  fs::copy_file(kGame / "anim/Camera.controller.json", d / "anim/Cam.controller.json");
  fs::copy_file(kGame / "input/bindings.json", d / "input/bindings.json");
  fs::copy_file(kGame / "ui/pictures/circle.png", d / "ui/dot.png");
  fs::copy_file(kGame / "ui/fonts/DejaVuSans.ttf", d / "ui/fonts/DejaVuSans.ttf");
}

eng::test::GameRun Check(const fs::path& content) {
  return eng::test::RunBinary(STRIKELINE_BINARY_PATH,
                              "--check-content --content " + ShellQuote(content.string()));
}

// Changes the first match only. A failed ASSERT leaves this helper but not the calling test, which
// goes on to check an unbroken folder; the message names the text that was not found.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadBytes(file);
  auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  WriteBytes(file, text.replace(at, from.size(), to));
}

}  // namespace

// The small folder must pass untouched, otherwise a broken case could fail for a reason other than
// its own.
TEST(ContentCheck, TheGameAndTheSmallFolderPass) {
  EXPECT_EQ(Check(kGame).code, 0);
  ScratchDir s;
  MakeContent(s.path());
  auto r = Check(s.path());
  EXPECT_EQ(r.code, 0) << r.out;
}

TEST(ContentCheck, EveryKindOfBrokenFileIsReportedWithItsFileAndField) {
  ScratchDir outside;
  // These files are valid in themselves, so the link cases can be refused only for where the files
  // lie.
  WriteBytes(outside / "Away.scene.json", kScene);
  fs::copy_file(kGame / "anim/Camera.controller.json", outside / "Cam.controller.json");
  WriteBytes(outside / "Box.prefab.json",
             R"({"format": "strikeline-prefab", "version": 1, "root": {"name": "Box"}})");
  const std::string scene = "scenes/Main.scene.json";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> breakIt;
    std::string expect;  // a substring of one reported line
  };
  const Case cases[] = {
      {"number past double range",
       [&](const fs::path& d) {
         // 1e400 is well-formed JSON but exceeds the largest double, about 1.8e308.
         Replace(d / scene, "\"name\": \"Thing\"", "\"name\": \"Thing\", \"layer\": 1e400");
       },
       "Main.scene.json: unreadable value"},
      {"build list is a folder",
       [](const fs::path& d) {
         // The file has to go first, since a folder cannot be created under a name that a file
         // holds.
         fs::remove(d / "build.json");
         fs::create_directory(d / "build.json");
       },
       "build.json: cannot read the build list"},
      {"material version of the wrong type",
       [](const fs::path& d) {
         Replace(d / "materials/Plain.material.json", "\"version\": 1", "\"version\": \"1\"");
       },
       "Plain.material.json: expected \"version\": 1"},
      {"bindings of the wrong type",
       [](const fs::path& d) {
         Replace(d / "input/bindings.json", "\"version\": 1", "\"version\": \"1\"");
       },
       "bindings.json: version: expected 1"},
      {"controller number past double range",
       [](const fs::path& d) {
         Replace(d / "anim/Cam.controller.json", "\"version\": 1", "\"version\": 1e400");
       },
       "Cam.controller.json: not valid JSON"},
      {"missing mesh", [](const fs::path& d) { fs::remove(d / "models/tri.obj"); },
       "object \"Thing\": field \"MeshFilter.mesh\": mesh \"models/tri.obj\" is not a primitive"},
      {"broken mesh",
       [](const fs::path& d) { WriteBytes(d / "models/tri.obj", "v 0 0\nf 1 2 9\n"); },
       "field \"MeshFilter.mesh\": mesh \"models/tri.obj\": "},
      {"undecodable picture", [](const fs::path& d) { WriteBytes(d / "ui/dot.png", "not a png"); },
       "field \"Image.sprite\": picture \"ui/dot.png\" cannot be decoded"},
      {"material's picture missing",
       [](const fs::path& d) {
         // Only the material's reference changes. ui/dot.png stays, so Image.sprite is still good
         // and the error has to be traced from the scene's field through the material to the
         // picture.
         Replace(d / "materials/Plain.material.json", "ui/dot.png", "ui/gone.png");
       },
       "field \"MeshRenderer.material\": material \"Plain\": picture \"ui/gone.png\""},
      {"missing material",
       [](const fs::path& d) { fs::remove(d / "materials/Plain.material.json"); },
       "field \"MeshRenderer.material\": material \"Plain\" has no file"},
      {"truncated font",
       [](const fs::path& d) {
         // The first 400 bytes still list the font's tables, but the data they point to is cut
         // off.
         WriteBytes(d / "ui/fonts/DejaVuSans.ttf",
                    ReadBytes(d / "ui/fonts/DejaVuSans.ttf").substr(0, 400));
       },
       "field \"Text.type\": the UI font ui/fonts/DejaVuSans.ttf has a table past the end"},
      {"missing sound", [](const fs::path& d) { fs::remove(d / "audio/beep.wav"); },
       "field \"AudioSource.clip\": sound \"beep\" has no file"},
      {"missing controller", [](const fs::path& d) { fs::remove(d / "anim/Cam.controller.json"); },
       "field \"Animator.controller\": controller \"Cam\" has no file"},
      {"absolute controller path",
       [&](const fs::path& d) {
         // Appended, not added up: GCC 12 at -O3 misreads the sum as an overlapping copy.
         std::string quoted = "\"";
         quoted += (outside / "Cam").string();
         quoted += '"';
         // The search includes both quotes, so it matches the whole controller name and the result
         // is still a JSON string. Cam.controller.json really exists at that outside path, yet the
         // expected answer is that the controller has no file.
         Replace(d / scene, "\"Cam\"", quoted);
       },
       "field \"Animator.controller\": controller \"" + (outside / "Cam").string() +
           "\" has no file"},
      {"scene linked to outside",
       [&](const fs::path& d) {
         // create_symlink fails on an existing name, so the original scene is removed first.
         fs::remove(d / scene);
         fs::create_symlink(outside / "Away.scene.json", d / scene);
       },
       "Main.scene.json: refused: the file is not inside the content folder"},
      {"prefab linked to outside",
       [&](const fs::path& d) {
         fs::remove(d / "prefabs/Box.prefab.json");
         fs::create_symlink(outside / "Box.prefab.json", d / "prefabs/Box.prefab.json");
       },
       "Box.prefab.json: refused: the file is not inside the content folder"},
  };
  for (const Case& c : cases) {
    // A new folder for each case keeps one breakage from hiding or causing the next.
    ScratchDir s;
    MakeContent(s.path());
    c.breakIt(s.path());
    auto r = Check(s.path());
    // EXPECT rather than ASSERT lets the remaining cases run after one fails.
    EXPECT_EQ(r.code, 2) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.what << "\n" << r.out;
  }
}
