/*
 * Feeds LoadGltf small documents written to a scratch content folder. One valid triangle is the
 * base: a case changes something in it, loads it and checks either that one triangle arrives or
 * how the refusal is worded. The first test covers numbers and types within the document, the
 * second the paths it names, including symlinks and encoded names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/render/mesh.hpp"
#include "tests/support/test_support.hpp"

namespace eng::render {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Packs three bytes into 24 bits and writes them as four 6-bit characters; a group short of bytes
// is padded with '='. The single byte 0x4D becomes 0x4D0000, giving indices 19 and 16, so "TQ==".
std::string Base64(const std::string& in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    // Goes through uint8_t because char may be signed: the 0x80 byte in the float 1.0 would
    // otherwise extend its sign into the upper bits and index far outside the table.
    uint32_t v = uint32_t(uint8_t(in[i])) << 16;
    if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
    if (i + 2 < in.size()) v |= uint8_t(in[i + 2]);
    out += abc[v >> 18];
    out += abc[(v >> 12) & 63];
    out += i + 1 < in.size() ? abc[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? abc[v & 63] : '=';
  }
  return out;
}

// One triangle: three float positions (36 bytes), then three 16-bit indices (6 bytes, 2 pad).
std::string TriangleBytes(float x0 = 0) {
  // x0 lets a case put a NaN into the first position without disturbing the layout.
  const float p[9] = {x0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint16_t idx[4] = {0, 1, 2, 0};
  std::string b(44, '\0');
  std::memcpy(b.data(), p, 36);
  std::memcpy(b.data() + 36, idx, 8);
  return b;
}
std::string DataUri(const std::string& bytes) {
  return "data:application/octet-stream;base64," + Base64(bytes);
}

// View 0 covers bytes 0 to 35 for the positions and view 1 bytes 36 to 41 for the indices, which
// leaves the padding outside both. The accessors fill their views exactly, so a single element
// more already runs over.
json Triangle(const std::string& uri) {
  json d = json::parse(R"({"asset": {"version": "2.0"}, "scene": 0,
    "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
    "buffers": [{"byteLength": 44}]})");
  d["buffers"][0]["uri"] = uri;
  return d;
}

// root is built from scratch, so scratch must stay declared first.
struct Content {
  test::ScratchDir scratch;
  fs::path root = scratch / "content";
  Content() { fs::create_directories(root / "models"); }
  // Loads the document as content/models/case.gltf.
  bool Load(const json& doc, Mesh& m, std::string& error) {
    const fs::path file = root / "models" / "case.gltf";
    test::WriteBytes(file, doc.dump());
    return LoadGltf(fs::canonical(file).string(), root.string(), m, error);
  }
};

TEST(Gltf, EveryIndexAndSizeIsCheckedAgainstItsBuffer) {
  Content content;
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* error;  // nullptr: loads one triangle
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The sizes follow from the 44-byte buffer: a view of 45 bytes is one too long, and 4 positions
  // of 12 bytes need 48 where the view has 36. A count of 2^62 times 12 is 3 * 2^64, which wraps
  // to 0 in 64 bits and would pass a plain size comparison. The bad index is written at byte 40,
  // which is 36 plus two 16-bit indices.
  const Case cases[] = {
      {"sound file", [](json&) {}, nullptr},
      {"interleaved with a stride", [](json& d) { d["bufferViews"][0]["byteStride"] = 12; },
       nullptr},
      {"buffer view out of range", [](json& d) { d["accessors"][0]["bufferView"] = 7; },
       "accessor 0 names a buffer view that does not exist"},
      {"buffer out of range", [](json& d) { d["bufferViews"][0]["buffer"] = 3; },
       "buffer view 0 names no buffer"},
      {"view offset past the buffer", [](json& d) { d["bufferViews"][0]["byteOffset"] = 100; },
       "buffer view 0 runs past its buffer"},
      {"view length past the buffer", [](json& d) { d["bufferViews"][0]["byteLength"] = 45; },
       "buffer view 0 runs past its buffer"},
      {"accessor offset past the view", [](json& d) { d["accessors"][0]["byteOffset"] = 40; },
       "accessor 0 runs past its buffer view"},
      {"one element too many", [](json& d) { d["accessors"][0]["count"] = 4; },
       "accessor 0 runs past its buffer view"},
      {"count that wraps a size_t", [](json& d) { d["accessors"][0]["count"] = uint64_t(1) << 62; },
       "more than"},
      {"stride narrower than an element", [](json& d) { d["bufferViews"][0]["byteStride"] = 4; },
       "wider than their stride"},
      {"positions not float", [](json& d) { d["accessors"][0]["componentType"] = 5123; },
       "accessor 0 is not float"},
      {"unknown component type", [](json& d) { d["accessors"][0]["componentType"] = 5130; },
       "unknown component type"},
      {"positions of the wrong type", [](json& d) { d["accessors"][0]["type"] = "SCALAR"; },
       "accessor 0 has the wrong element type"},
      {"position accessor out of range",
       [](json& d) { d["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 9; },
       "accessor 9 does not exist"},
      {"float indices", [](json& d) { d["accessors"][1]["componentType"] = 5126; },
       "float indices"},
      {"index past the vertices",
       [](json& d) {
         // indices 0, 1, 3 of three vertices
         d["buffers"][0]["uri"] = DataUri(TriangleBytes().replace(40, 2, "\x03\x00", 2));
       },
       "an index is out of range"},
      {"sparse accessor",
       [](json& d) {
         d["accessors"][0]["sparse"] = {{"count", 1},
                                        {"indices", {{"bufferView", 1}, {"componentType", 5123}}},
                                        {"values", {{"bufferView", 0}}}};
       },
       "sparse"},
      {"not a finite position",
       [nan](json& d) { d["buffers"][0]["uri"] = DataUri(TriangleBytes(nan)); }, "not finite"},
      {"shared children without end",
       [](json& d) {
         d["nodes"] = json::array();
         // Node i lists node i + 1 twice, so the paths double at each step: the mesh in node 40
         // would be instanced 2^40 times from only 41 nodes. There is no cycle, so looking for
         // cycles alone would not catch it.
         for (int i = 0; i < 40; ++i) d["nodes"].push_back({{"children", {i + 1, i + 1}}});
         d["nodes"].push_back({{"mesh", 0}});
       },
       "node instances"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document per case keeps one change from leaking into the next.
    json doc = Triangle(DataUri(TriangleBytes()));
    c.change(doc);
    Mesh m;
    std::string error;
    const bool ok = content.Load(doc, m, error);
    if (!c.error) {
      ASSERT_TRUE(ok) << error;
      EXPECT_EQ(m.triangleCount(), 1u);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("case.gltf: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Gltf, FilesItNamesStayInsideTheContentFolder) {
  Content content;
  // The same valid bytes go to each place, so a refusal is about where the file lies and not what
  // it holds.
  const std::string tri = TriangleBytes();
  test::WriteBytes(content.root / "models" / "tri.bin", tri);
  fs::create_directories(content.root / "shared");
  test::WriteBytes(content.root / "shared" / "tri.bin", tri);
  test::WriteBytes(content.scratch / "outside.bin", tri);
  // Both links look like names inside the content folder; only following them shows that they lead
  // out.
  fs::create_symlink(content.scratch / "outside.bin", content.root / "models" / "link.bin");
  fs::create_directory_symlink(content.scratch.path(), content.root / "models" / "up");

  struct Case {
    const char* name;
    std::string uri;
    bool image;  // the name is an image's, not the buffer's
    bool loads;
  };
  // Names are relative to models, so one ".." reaches content and two reach the scratch folder
  // outside it. "%2E" decodes to a dot, which makes the encoded name the same escape.
  const Case cases[] = {
      {"next to the file", "tri.bin", false, true},
      {"another content folder", "../shared/tri.bin", false, true},
      {"data URI", DataUri(tri), false, true},
      {"absolute path", (content.scratch / "outside.bin").string(), false, false},
      {"system file", "/etc/passwd", false, false},
      {".. escape", "../../outside.bin", false, false},
      {"deep .. escape", "../../../../../../../../etc/passwd", false, false},
      {"percent-encoded escape", "%2E%2E/%2E%2E/outside.bin", false, false},
      {"symlinked file outside", "link.bin", false, false},
      {"symlinked folder outside", "up/outside.bin", false, false},
      {"image outside", "../../outside.bin", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An image case keeps a good buffer, so the refusal must come from the image's name.
    json doc = Triangle(c.image ? "tri.bin" : c.uri);
    if (c.image) doc["images"] = {{{"uri", c.uri}}};
    Mesh m;
    std::string error;
    EXPECT_EQ(content.Load(doc, m, error), c.loads) << error;
    if (c.loads) {
      EXPECT_EQ(m.triangleCount(), 1u);
    } else {
      EXPECT_NE(error.find("outside the content folder"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace eng::render
