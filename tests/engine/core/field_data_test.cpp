// Every built-in field type read from data, written back and copied.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core_test_support.hpp"
#include "custom_field.hpp"

using namespace eng;
using Json = nlohmann::json;

namespace {

// Stored in data as its number, so C is 2 and the string "C" is refused.
enum class Mode { A, B, C };

// A plain struct with its own Reflect, used both as a single field and as a vector element to
// exercise nested error paths such as "presets[1].steps[1]".
struct Tuning {
  float gain = 1;
  std::vector<int> steps;
  bool operator==(const Tuning&) const = default;
  static void Reflect(Reflector<Tuning>& r) {
    r.Field("gain", &Tuning::gain).Field("steps", &Tuning::steps);
  }
};

// Holds one field of each type under test. The names given to Reflect are the keys that the JSON
// in the tests uses.
class AllFields : public Behaviour {
  SL_COMPONENT(AllFields)
 public:
  bool flag = false;
  int count = 0;
  uint32_t bits = 0;
  int64_t big = 0;
  float speed = 0;
  double precise = 0;
  Mode mode = Mode::A;
  std::string label;
  vec2 v2{0};
  vec3 v3{0};
  vec4 v4{0};
  quat turn{1, 0, 0, 0};
  Color tint;
  Ref<GameObject> target;
  Ref<AllFields> peer;
  Event onHit;
  Value constant;
  std::vector<vec3> path;
  Tuning tuning;
  std::vector<Tuning> presets;

  // Does nothing when called; it gives the onHit bindings a method name that can be resolved.
  void Ping(int) {}
  static void Reflect(Reflector<AllFields>& r) {
    r.Field("flag", &AllFields::flag)
        .Field("count", &AllFields::count)
        .Field("bits", &AllFields::bits)
        .Field("big", &AllFields::big)
        .Field("speed", &AllFields::speed)
        .Field("precise", &AllFields::precise)
        .Field("mode", &AllFields::mode)
        .Field("label", &AllFields::label)
        .Field("v2", &AllFields::v2)
        .Field("v3", &AllFields::v3)
        .Field("v4", &AllFields::v4)
        .Field("turn", &AllFields::turn)
        .Field("tint", &AllFields::tint)
        .Field("target", &AllFields::target)
        .Field("peer", &AllFields::peer)
        .Field("onHit", &AllFields::onHit)
        .Field("constant", &AllFields::constant)
        .Field("path", &AllFields::path)
        .Field("tuning", &AllFields::tuning)
        .Field("presets", &AllFields::presets)
        .Method("Ping", &AllFields::Ping);
  }
};

// Reads `data` into c field by field, the way the scene loader does; returns the errors.
std::vector<std::string> ReadFields(Component& c, const Json& data, World& w) {
  // Each call starts with a fresh context, so the returned errors belong to this call alone.
  // Values already read into c stay there even when another field fails.
  LoadContext ctx;
  ctx.file = "test";
  ctx.findPath = [&w](const std::string& p) { return w.Find(p); };
  for (auto it = data.begin(); it != data.end(); ++it) {
    // Set before each read because the messages name the field being read, as in "test: field
    // \"count\": expected an integer".
    ctx.field = it.key();
    const FieldInfo* f = c.Type().FindField(it.key());
    if (!f)
      ctx.Error("unknown field");
    else
      f->read(&c, it.value(), ctx);
  }
  ctx.field.clear();
  // Fixups wait until all the fields have been read, and validators wait for the fixups, so a
  // validator sees whatever the fixups have filled in.
  for (auto& fix : ctx.fixups) fix();
  for (auto& v : ctx.validators) v();
  return ctx.errors;
}

Json WriteFields(const Component& c) {
  Json out = Json::object();
  // Indexing with a new name adds a null entry, which the field's writer then fills.
  // nlohmann::json keeps object keys sorted by default, so the dumped text does not depend on the
  // order in which Reflect lists the fields.
  for (const FieldInfo& f : c.Type().fields) f.write(&c, out[f.name]);
  return out;
}

class FieldDataTest : public ::testing::Test {
 protected:
  World w;
};

}  // namespace

TEST_F(FieldDataTest, EveryTypeWritesWhatItReadAndCopiesTheSame) {
  GameObject* go = w.CreateObject("Box");
  GameObject* other = w.CreateObject("Other");
  // The peer reference names the object "Other" but must resolve to an AllFields component, so
  // that component has to exist before the data is read.
  other->AddComponent<AllFields>();
  auto* a = go->AddComponent<AllFields>();
  // Written the way the writer spells each type, so the text must come back unchanged.
  const Json data = Json::parse(R"({
    "flag": true, "count": -7, "bits": 4294967295, "big": 9000000000, "speed": 2.5,
    "precise": 0.1, "mode": 2, "label": "crate",
    "v2": [1.0, 2.0], "v3": [1.0, 2.0, 3.0], "v4": [1.0, 2.0, 3.0, 4.0],
    "turn": [0.0, 90.0, 0.0], "tint": [1.0, 0.5, 0.0, 1.0],
    "target": {"ref": "Other"}, "peer": {"ref": "Other"},
    "onHit": [{"target": {"ref": "Box"}, "component": "AllFields", "method": "Ping", "arg": 3},
              {"target": {"ref": "Other"}, "method": "Ping"}],
    "constant": "go", "path": [[0.0, 0.0, 1.0], [0.0, 0.5, 2.0]],
    "tuning": {"gain": 0.25, "steps": [1, 2, 3]},
    "presets": [{"gain": 1.0, "steps": []}, {"gain": 2.0, "steps": [4]}]
  })");
  // Comparing with an empty list, rather than checking a flag, makes a failure print the messages.
  ASSERT_EQ(ReadFields(*a, data, w), std::vector<std::string>{});
  EXPECT_EQ(a->peer.get(), other->GetComponent<AllFields>());
  EXPECT_EQ(a->mode, Mode::C);
  // 4294967295 is the largest uint32_t and does not fit a signed 32-bit integer, so this catches a
  // read that goes through int.
  EXPECT_EQ(a->bits, 0xFFFFFFFFu);

  Json written = WriteFields(*a);
  // The quaternion goes through Euler angles: compare it within rounding.
  ASSERT_EQ(written["turn"].size(), 3u);
  EXPECT_NEAR(written["turn"][1].get<float>(), 90.0f, 1e-3f);
  Json expected = data;
  // The written angles replace the expected ones, so rounding in the quaternion cannot fail the
  // exact comparison below. The 90 degree check above covers the angle that matters.
  expected["turn"] = written["turn"];
  // Comparing text is stricter than comparing Json values, which treat 1 and 1.0 as equal. The
  // float fields hold values such as 2.5 and 0.25 that are exact in binary; 0.1 is used only for
  // the double, since a float would come back with extra digits.
  EXPECT_EQ(written.dump(), expected.dump());

  auto* copy = w.CreateObject("Copy")->AddComponent<AllFields>();
  CopyContext cc;
  // Each field is copied with a context that has had no objects added to it, so references keep
  // their targets. The copy's onHit must still name "Box", the source object, for the texts to
  // match.
  for (const FieldInfo& f : a->Type().fields) f.copy(copy, a, cc);
  EXPECT_EQ(WriteFields(*copy).dump(), written.dump());
  EXPECT_EQ(copy->tuning, a->tuning);
}

// Each row must give exactly one error with this exact text, so a second message for the same
// mistake fails the test as well.
TEST_F(FieldDataTest, WrongShapesAreReportedPerField) {
  struct Case {
    const char* data;
    const char* error;
  };
  const Case cases[] = {
      {R"({"flag": "yes"})", "test: field \"flag\": expected true or false"},
      {R"({"count": 1.5})", "test: field \"count\": expected an integer"},
      {R"({"mode": "C"})", "test: field \"mode\": expected an integer"},
      {R"({"speed": "fast"})", "test: field \"speed\": expected a number"},
      {R"({"label": 3})", "test: field \"label\": expected a string"},
      {R"({"v3": [1, 2]})", "test: field \"v3\": expected an array of 3 numbers"},
      {R"({"tint": "#12"})",
       "test: field \"tint\": expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]"},
      {R"({"target": {"ref": "Nowhere"}})",
       "test: field \"target\": dangling reference \"Nowhere\""},
      {R"({"path": [[0, 0, 0], [1, "x", 0]]})",
       "test: field \"path[1]\": expected an array of 3 numbers"},
      {R"({"tuning": {"gain": 1, "loud": true}})", "test: field \"tuning.loud\": unknown field"},
      {R"({"presets": [{}, {"steps": [1, false]}]})",
       "test: field \"presets[1].steps[1]\": expected an integer"},
      {R"({"onHit": [{"target": {"ref": "Box"}, "method": "Nope"}]})",
       "test: field \"onHit[0]\": \"Box\": any component has no bindable method \"Nope\""},
  };
  // The object has to be called "Box": the onHit row resolves that path and must fail on the
  // method name, not on the target. The component is shared by all rows, which is harmless because
  // the loop looks at the errors and not at the values.
  auto* a = w.CreateObject("Box")->AddComponent<AllFields>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(ReadFields(*a, Json::parse(c.data), w), std::vector<std::string>{c.error});
  }
  // A whole-number float is accepted where an integer is expected.
  EXPECT_EQ(ReadFields(*a, Json::parse(R"({"count": 4.0, "flag": 1})"), w),
            std::vector<std::string>{});
  EXPECT_EQ(a->count, 4);
  // The number 1 was accepted for a bool, although the string "yes" in the first row was not.
  EXPECT_TRUE(a->flag);
}

TEST_F(FieldDataTest, GameCodecsReadWriteAndCopyThroughTheAccessors) {
  using customfield::Grade;
  using customfield::Medal;
  using customfield::Span;
  auto* m = w.CreateObject("Podium")->AddComponent<Medal>();
  ASSERT_EQ(ReadFields(*m, Json::parse(R"({"grade": "gold", "history": [0, "silver"],
                                          "span": {"max": 3, "min": 1.5}})"),
                       w),
            std::vector<std::string>{});
  EXPECT_EQ(m->grade, Grade::Gold);
  EXPECT_EQ(m->history, (std::vector<Grade>{Grade::Bronze, Grade::Silver}));
  EXPECT_EQ(m->span, (Span{1.5f, 3}));
  // Values come back in the writer's form: the 0 in history becomes "bronze", the integer 3
  // becomes 3.0, and max precedes min because the keys are sorted.
  EXPECT_EQ(WriteFields(*m).dump(),
            R"({"grade":"gold","history":["bronze","silver"],"span":{"max":3.0,"min":1.5}})");

  auto* copy = w.CreateObject("Copy")->AddComponent<Medal>();
  CopyContext cc;
  for (const FieldInfo& f : m->Type().fields) f.copy(copy, m, cc);
  EXPECT_EQ(WriteFields(*copy), WriteFields(*m));

  ASSERT_EQ(ReadFields(*m, Json::parse(R"({"span": 2})"), w), std::vector<std::string>{});
  EXPECT_EQ(m->span, (Span{2, 2}));

  struct Case {
    const char* data;
    const char* error;
  };
  // The index in "history[1]" is added around the game's codec, whose own message has no position.
  // A bad max is reported under "span" alone, because the Span codec does not extend the field
  // path.
  const Case cases[] = {
      {R"({"grade": "tin"})", "test: field \"grade\": expected bronze, silver or gold"},
      {R"({"grade": 3})", "test: field \"grade\": expected bronze, silver or gold"},
      {R"({"history": [1, true]})", "test: field \"history[1]\": expected bronze, silver or gold"},
      {R"({"span": {"min": 1}})",
       "test: field \"span\": expected a number or {\"min\": a, \"max\": b}"},
      {R"({"span": {"min": 1, "max": 2, "mid": 0}})", "test: field \"span\": unknown key \"mid\""},
      {R"({"span": {"min": 1, "max": "x"}})", "test: field \"span\": expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(ReadFields(*m, Json::parse(c.data), w), std::vector<std::string>{c.error});
  }
}
