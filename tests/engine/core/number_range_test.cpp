// Numbers from data are range-checked before they are narrowed: nothing wraps or saturates
// silently on the way into a field.
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/core/codec.hpp"

namespace eng {
namespace {

enum class Tier : uint8_t { Low, High };

template <class V>
bool Reads(const char* text, V& out) {
  LoadContext ctx;
  FieldCodec<V>::Read(out, Json::parse(text), ctx);
  return ctx.errors.empty();
}

TEST(NumberRange, IntegersAreCheckedAgainstTheFieldTypeBeforeNarrowing) {
  const struct {
    const char* text;
    bool asInt, asUint8, asUint64, asTier;
  } cases[] = {
      {"4294967297", false, false, true, false},  // 2^32 + 1 must not read as 1
      {"-1", true, false, false, false},
      {"255", true, true, true, false},
      {"256", true, false, true, false},
      {"1", true, true, true, true},
      {"3.0", true, true, true, false},  // an enum takes integers only
      {"3.5", false, false, false, false},
      {"1e300", false, false, false, false},
      {"18446744073709551615", false, false, true, false},
      {"-9223372036854775808", false, false, false, false},
  };
  for (const auto& c : cases) {
    int i = 7;
    uint8_t u8 = 7;
    uint64_t u64 = 7;
    Tier t = Tier::Low;
    EXPECT_EQ(Reads(c.text, i), c.asInt) << c.text;
    EXPECT_EQ(Reads(c.text, u8), c.asUint8) << c.text;
    EXPECT_EQ(Reads(c.text, u64), c.asUint64) << c.text;
    EXPECT_EQ(Reads(c.text, t) && t <= Tier::High, c.asTier) << c.text;
    if (!c.asInt) {
      EXPECT_EQ(i, 7) << c.text << ": a refused value leaves the field";
    }
  }
}

TEST(NumberRange, FloatsAndValuesOutsideFloatRangeAreRefused) {
  float f = 1;
  EXPECT_FALSE(Reads("1e39", f));
  EXPECT_FALSE(Reads("-1e39", f));
  EXPECT_TRUE(Reads("3.4e38", f));
  vec3 v{1, 2, 3};
  EXPECT_FALSE(Reads("[0, 1e39, 0]", v));
  EXPECT_EQ(v, vec3(1, 2, 3)) << "nothing half-read";
  Value val;
  EXPECT_FALSE(Reads("4294967297", val));
  EXPECT_FALSE(Reads("1e39", val));
  EXPECT_TRUE(Reads("-5", val));
  // A bound float argument given to an int method saturates instead of overflowing.
  int n = 0;
  EXPECT_TRUE(ValueAs(Value(3e9f), n));
  EXPECT_EQ(n, 2147483647);
  EXPECT_TRUE(ValueAs(Value(-3e9f), n));
  EXPECT_EQ(n, -2147483647 - 1);
}

}  // namespace
}  // namespace eng
