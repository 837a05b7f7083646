// The physics field types as scene data.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/layer_mask.hpp"
#include "engine/physics/physic_material.hpp"

namespace {

using eng::Json;

// Reads valid JSON text into v in place and returns the errors collected in the context. An empty
// result means that the value was accepted. The context's file name, "test", becomes the prefix of
// each message.
template <class V>
std::vector<std::string> Read(V& v, const char* text) {
  eng::LoadContext ctx;
  ctx.file = "test";
  eng::FieldCodec<V>::Read(v, Json::parse(text), ctx);
  return ctx.errors;
}

template <class V>
std::string Write(const V& v) {
  Json out;
  eng::FieldCodec<V>::Write(v, out);
  return out.dump();
}

TEST(PhysicsFieldData, LayerMasksReadAsBitsOrLayerListsAndWriteAsBits) {
  struct Case {
    const char* data;
    uint32_t value;  // when it reads
    const char* error;
  };
  // A plain integer is taken as the bits themselves, so -1 sets all 32. A list sets one bit per
  // layer: [0, 10, 13] gives 1 + 1024 + 8192 = 9217.
  const Case cases[] = {
      {"5", 5, nullptr},
      {"-1", 0xFFFFFFFFu, nullptr},
      {"[0, 10, 13]", (1u << 0) | (1u << 10) | (1u << 13), nullptr},
      {"[]", 0, nullptr},
      {"[31]", 1u << 31, nullptr},
      {"[32]", 0, "test: expected layer numbers 0-31"},
      {"[-1]", 0, "test: expected layer numbers 0-31"},
      {"[1, 2.5]", 0, "test: expected layer numbers 0-31"},
      {"\"all\"", 0, "test: expected a layer mask (an integer or an array of layer numbers)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // The starting value matches none of the expected ones, so both a missed write and a write
    // after an error are noticed.
    eng::LayerMask m(0xABu);
    auto errors = Read(m, c.data);
    if (c.error) {
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
      EXPECT_EQ(m.value, 0xABu);  // a refused value leaves the field alone
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{});
      EXPECT_EQ(m.value, c.value);
    }
  }
  // The mask is written as an unsigned number, not as -1; layers 0 and 3 give 1 + 8 = 9.
  EXPECT_EQ(Write(eng::LayerMask::Everything()), "4294967295");
  EXPECT_EQ(Write(eng::LayerMask::FromLayers({0, 3})), "9");
}

TEST(PhysicsFieldData, CombineModesReadByNameOrNumberAndWriteByName) {
  using eng::PhysicMaterialCombine;
  PhysicMaterialCombine v = PhysicMaterialCombine::Average;
  EXPECT_EQ(Read(v, "\"maximum\""), std::vector<std::string>{});
  EXPECT_EQ(v, PhysicMaterialCombine::Maximum);
  EXPECT_EQ(Read(v, "1"), std::vector<std::string>{});
  EXPECT_EQ(v, PhysicMaterialCombine::Minimum);
  // Numbers are range-checked on reading, so 4 gives one error.
  EXPECT_EQ(Read(v, "4").size(), 1u);
  EXPECT_EQ(Write(PhysicMaterialCombine::Multiply), "\"multiply\"");
  // A value without a name is written as its number instead of being lost.
  EXPECT_EQ(Write(static_cast<PhysicMaterialCombine>(7)), "7");
}

}  // namespace
