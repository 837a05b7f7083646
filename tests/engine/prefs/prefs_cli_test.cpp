/*
 * Calls RunPrefsCommand in-process on stores in scratch folders and checks the exit code, both
 * output streams and what the store holds afterwards. The command grammar is covered by the rows
 * of kCases, which one loop seeds, runs and compares after reopening the store. In those rows 0
 * means success, 1 an absent key and 2 a refused or malformed command. Separate tests cover the
 * wording of help and of the reset refusal, the exactness of printed floats, and a store that
 * cannot be opened.
 */
#include "engine/prefs/prefs_cli.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/prefs/pref_store.hpp"
#include "tests/support/test_support.hpp"

namespace eng {
namespace {

using Kind = PrefStore::Kind;
using test::ScratchDir;

// The value is text in the form List gives, so one type serves both to seed a store and to state
// what it should hold. An expected value must be spelled as List prints it: setting -1.5e3 is
// expected back as -1500.
struct Stored {
  std::string key;
  Kind kind;
  std::string value;
};

// Goes through the typed setters, so each entry gets its real kind. std::stoi and std::stof throw
// on text that is not a number, so int and float entries must hold parseable values.
void Seed(PrefStore& s, const std::vector<Stored>& entries) {
  for (const auto& e : entries) {
    if (e.kind == Kind::Int) s.SetInt(e.key, std::stoi(e.value));
    if (e.kind == Kind::Float) s.SetFloat(e.key, std::stof(e.value));
    if (e.kind == Kind::String) s.SetString(e.key, e.value);
  }
}

// Rows fill the fields by position, so a new or moved field means changing every row. An absent
// optional skips its check, while an empty one is a real expectation: out as "" demands silence on
// stdout, and after as kEmpty demands a store without keys.
struct CliCase {
  const char* name;
  std::vector<Stored> before;
  std::vector<std::string> args;
  int exit;
  std::optional<std::string> out;            // exact stdout, when given
  std::string errHas;                        // substring of stderr ("" = stderr must be empty)
  std::optional<std::vector<Stored>> after;  // whole store afterwards, when given
};

// These stay above kCases because its rows copy them while static data is initialized, which
// follows the order of definition within a file.
const std::vector<Stored> kEmpty;
const std::vector<Stored> kThree = {  // in key order, as List gives them
    {"fov", Kind::Float, "0.1"},
    {"name", Kind::String, "ace pilot"},
    {"volume", Kind::Int, "80"}};

// Refused commands repeat their starting entries as the expected result, which proves that they
// changed nothing. Number rows sit on the limits: 2147483647 is stored and 2147483648 refused, and
// 1e39 is beyond the largest float, about 3.4e38. The escaping row turns a tab, a newline and a
// backslash into two characters each, so a listed entry stays on one line with two real tabs.
const CliCase kCases[] = {
    {"no command", {}, {}, 2, "", "usage:", kEmpty},
    {"unknown command", kThree, {"frobnicate"}, 2, "", "usage:", kThree},
    {"help", {}, {"help"}, 0, std::nullopt, "", kEmpty},

    {"list empty", {}, {"list"}, 0, "", "", kEmpty},
    {"list sorted with types",
     kThree,
     {"list"},
     0,
     "fov\tfloat\t0.1\nname\tstring\tace pilot\nvolume\tint\t80\n",
     "",
     kThree},
    {"list escapes separators",
     {{"a\tb", Kind::String, "line1\nline2\\"}},
     {"list"},
     0,
     "a\\tb\tstring\tline1\\nline2\\\\\n",
     "",
     std::nullopt},
    {"list takes no arguments", kThree, {"list", "x"}, 2, "", "usage:", kThree},

    {"get int", kThree, {"get", "volume"}, 0, "80\n", "", kThree},
    {"get float", kThree, {"get", "fov"}, 0, "0.1\n", "", kThree},
    {"get string", kThree, {"get", "name"}, 0, "ace pilot\n", "", kThree},
    {"get absent", kThree, {"get", "nope"}, 1, "", "no key 'nope'", kThree},
    {"get without key", kThree, {"get"}, 2, "", "usage:", kThree},
    {"get with two keys", kThree, {"get", "a", "b"}, 2, "", "usage:", kThree},

    {"set int min",
     {},
     {"set", "k", "int", "-2147483648"},
     0,
     "",
     "",
     std::vector<Stored>{{"k", Kind::Int, "-2147483648"}}},
    {"set int max",
     {},
     {"set", "k", "int", "2147483647"},
     0,
     "",
     "",
     std::vector<Stored>{{"k", Kind::Int, "2147483647"}}},
    {"set int overflow", {}, {"set", "k", "int", "2147483648"}, 2, "", "32-bit", kEmpty},
    {"set int underflow", {}, {"set", "k", "int", "-2147483649"}, 2, "", "32-bit", kEmpty},
    {"set int trailing junk", {}, {"set", "k", "int", "12abc"}, 2, "", "32-bit", kEmpty},
    {"set int fraction", {}, {"set", "k", "int", "1.5"}, 2, "", "32-bit", kEmpty},
    {"set int leading space", {}, {"set", "k", "int", " 5"}, 2, "", "32-bit", kEmpty},
    {"set int hex", {}, {"set", "k", "int", "0x10"}, 2, "", "32-bit", kEmpty},
    {"set int empty", {}, {"set", "k", "int", ""}, 2, "", "32-bit", kEmpty},
    {"set float",
     {},
     {"set", "k", "float", "0.1"},
     0,
     "",
     "",
     std::vector<Stored>{{"k", Kind::Float, "0.1"}}},
    {"set float exponent",
     {},
     {"set", "k", "float", "-1.5e3"},
     0,
     "",
     "",
     std::vector<Stored>{{"k", Kind::Float, "-1500"}}},
    {"set float too large", {}, {"set", "k", "float", "1e39"}, 2, "", "finite float", kEmpty},
    {"set float nan", {}, {"set", "k", "float", "nan"}, 2, "", "finite float", kEmpty},
    {"set float inf", {}, {"set", "k", "float", "-inf"}, 2, "", "finite float", kEmpty},
    {"set float junk", {}, {"set", "k", "float", "1.5x"}, 2, "", "finite float", kEmpty},
    {"set float empty", {}, {"set", "k", "float", ""}, 2, "", "finite float", kEmpty},
    {"set string with spaces and quotes",
     {},
     {"set", "k", "string", "say \"hi\" it's"},
     0,
     "",
     "",
     std::vector<Stored>{{"k", Kind::String, "say \"hi\" it's"}}},
    {"set empty string",
     {},
     {"set", "k", "string", ""},
     0,
     "",
     "",
     std::vector<Stored>{{"k", Kind::String, ""}}},
    {"set replaces kind",
     kThree,
     {"set", "volume", "string", "loud"},
     0,
     "",
     "",
     std::vector<Stored>{{"fov", Kind::Float, "0.1"},
                         {"name", Kind::String, "ace pilot"},
                         {"volume", Kind::String, "loud"}}},
    {"set unknown type", {}, {"set", "k", "bool", "1"}, 2, "", "unknown type", kEmpty},
    {"set missing value", {}, {"set", "k", "int"}, 2, "", "usage:", kEmpty},
    {"set extra word", {}, {"set", "k", "int", "1", "2"}, 2, "", "usage:", kEmpty},

    {"reset refuses without --yes", kThree, {"reset"}, 2, "", "--yes", kThree},
    {"reset with --yes", kThree, {"reset", "--yes"}, 0, "deleted 3 key(s)\n", "", kEmpty},
    {"reset with another flag", kThree, {"reset", "--force"}, 2, "", "usage:", kThree},
};

TEST(PrefsCli, CommandsExitCodesAndEffects) {
  for (const CliCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    {
      // The scope closes this store before the command opens the same folder, so the command can
      // only find what was saved.
      auto store = PrefStore::Open(dir.path());
      ASSERT_TRUE(store);
      Seed(*store, c.before);
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand(c.args, dir.path(), out, err), c.exit) << err.str();
    if (c.out) {
      EXPECT_EQ(out.str(), *c.out);
    }
    // An empty errHas needs its own branch, because find("") succeeds on any text and would let
    // unexpected errors pass.
    if (c.errHas.empty()) {
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_NE(err.str().find(c.errHas), std::string::npos) << err.str();
    }

    // A new open shows what the command saved. The sizes are asserted first so that the loop
    // cannot index past the shorter list, and comparing by position requires after to be in key
    // order.
    if (c.after) {
      auto store = PrefStore::Open(dir.path());
      ASSERT_TRUE(store);
      const auto got = store->List();
      ASSERT_EQ(got.size(), c.after->size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, (*c.after)[i].key);
        EXPECT_EQ(got[i].kind, (*c.after)[i].kind) << got[i].key;
        EXPECT_EQ(got[i].value, (*c.after)[i].value) << got[i].key;
      }
    }
  }
}

TEST(PrefsCli, HelpAndRefusalsDescribeThemselves) {
  ScratchDir dir;
  std::ostringstream out, err;
  ASSERT_EQ(RunPrefsCommand({"help"}, dir.path(), out, err), 0);
  for (const char* word : {"list", "get KEY", "set KEY", "reset --yes"})
    EXPECT_NE(out.str().find(word), std::string::npos) << word;

  {
    // Two keys are stored so that the refusal has a count to report. It must name both the number
    // of keys at stake and the file that holds them.
    auto store = PrefStore::Open(dir.path());
    store->SetInt("a", 1);
    store->SetInt("b", 2);
  }
  // New streams keep the help text above from satisfying the checks on the refusal.
  std::ostringstream out2, err2;
  ASSERT_EQ(RunPrefsCommand({"reset"}, dir.path(), out2, err2), 2);
  EXPECT_NE(err2.str().find("2 key(s)"), std::string::npos) << err2.str();
  EXPECT_NE(err2.str().find((dir / "prefs.db").string()), std::string::npos) << err2.str();
}

// Whatever list prints for a float must parse back to the very same float.
TEST(PrefsCli, ListedFloatsReadBackExactly) {
  // Values that fixed or short formatting would spoil. With six decimals, for example, 1e-7f would
  // print as 0.000000 and read back as zero.
  const float values[] = {0.1f,
                          1.0f / 3.0f,
                          -0.0f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::denorm_min(),
                          16777216.0f,
                          1e-7f};
  ScratchDir dir;
  {
    auto store = PrefStore::Open(dir.path());
    for (size_t i = 0; i < std::size(values); ++i)
      store->SetFloat(test::Numbered("f", i), values[i]);
  }
  std::ostringstream out, err;
  ASSERT_EQ(RunPrefsCommand({"list"}, dir.path(), out, err), 0);
  // The listing was captured before the loop, so the copy key stored below adds no line to it.
  std::istringstream lines(out.str());
  size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // A line is key, type and value separated by tabs. Neither the key nor the float text contains
    // one, so the first and last tabs mark the fields.
    const auto tab1 = line.find('\t'), tab2 = line.rfind('\t');
    // List sorts by key, so a line's position need not match the array. The index is read from the
    // key instead, after its one-letter prefix.
    const size_t index = std::stoul(line.substr(1, tab1 - 1));
    ASSERT_EQ(line.substr(tab1 + 1, tab2 - tab1 - 1), "float");
    const std::string text = line.substr(tab2 + 1);
    float back = 0;
    // Ending at the last character proves that the whole text is a number, with no suffix left
    // over.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
    // Compared as bits so that -0.0f must keep its sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(values[index])) << text;

    // The CLI's own set accepts what list printed.
    std::ostringstream o, e;
    EXPECT_EQ(RunPrefsCommand({"set", "copy", "float", text}, dir.path(), o, e), 0) << e.str();
  }
  // Without this, an empty or short listing would pass, as the loop checks only the lines it gets.
  EXPECT_EQ(count, std::size(values));
}

TEST(PrefsCli, StoreThatCannotOpenIsAStoreError) {
  ScratchDir dir;
  // A regular file stands where the data folder should be, so opening a store under it fails even
  // for root, which permission bits would not stop.
  test::WriteBytes(dir / "file", "x");
  // Each command is complete and valid, and reset carries --yes, so none can stop early with the
  // usage code 2 before it tries to open the store.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"list"}, {"get", "k"}, {"set", "k", "int", "1"}, {"reset", "--yes"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(RunPrefsCommand(args, dir / "file", out, err), kPrefsStoreError) << args[0];
    EXPECT_NE(err.str().find("cannot open"), std::string::npos);
  }
}

}  // namespace
}  // namespace eng
