// Field types of a game's own, with codecs written against the data:: accessors only:
// this header and custom_field.cpp compile without the JSON library.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace customfield {

// The values double as indexes into kGradeNames, so both lists must keep the same order and
// length. The 3 and the 2 in the codec's Read depend on that length too.
enum class Grade { Bronze, Silver, Gold };
inline const char* const kGradeNames[] = {"bronze", "silver", "gold"};

// In data: a number (both ends) or {"min": a, "max": b}.
struct Span {
  float min = 0;
  float max = 0;
  bool operator==(const Span&) const = default;
};

class Medal : public eng::Behaviour {
  SL_COMPONENT(Medal)
 public:
  Grade grade = Grade::Bronze;
  std::vector<Grade> history;
  Span span;
  static void Reflect(eng::Reflector<Medal>& r);
};

}  // namespace customfield

namespace eng {

// "gold" or 2.
template <>
struct FieldCodec<customfield::Grade> {
  // Takes an integer from 0 to 2 or an exact lower-case name. Anything else records an error and
  // leaves v as it was.
  static void Read(customfield::Grade& v, const Json& j, LoadContext& ctx) {
    using customfield::Grade;
    if (data::IsInteger(j) && data::GetInt(j) >= 0 && data::GetInt(j) <= 2) {
      v = static_cast<Grade>(data::GetInt(j));
      return;
    }
    if (data::IsString(j)) {
      for (int i = 0; i < 3; ++i) {
        if (data::GetString(j) == customfield::kGradeNames[i]) {
          v = static_cast<Grade>(i);
          return;
        }
      }
    }
    ctx.Error("expected bronze, silver or gold");
  }
  static void Write(const customfield::Grade& v, Json& out) {
    // Indexes the name table directly, so v must be one of the three enumerators.
    data::SetString(out, customfield::kGradeNames[static_cast<int>(v)]);
  }
  static void Copy(customfield::Grade& d, const customfield::Grade& s, CopyContext&) { d = s; }
};

template <>
struct FieldCodec<customfield::Span> {
  static void Read(customfield::Span& v, const Json& j, LoadContext& ctx) {
    if (data::IsNumber(j)) {
      v.min = v.max = static_cast<float>(data::GetNumber(j));
      return;
    }
    // Both keys are required before either is read, so {"min": 1} fails without changing v.
    if (!data::IsObject(j) || !data::Find(j, "min") || !data::Find(j, "max")) {
      ctx.Error("expected a number or {\"min\": a, \"max\": b}");
      return;
    }
    data::ForEachMember(j, [&](const std::string& key, const Json& value) {
      // An unknown key is reported but does not stop the loop; min and max are still read.
      if (key != "min" && key != "max")
        ctx.Error("unknown key \"" + key + "\"");
      else
        FieldCodec<float>::Read(key == "min" ? v.min : v.max, value, ctx);
    });
  }
  // The short form is not kept: a span read from 2 is written with min and max both 2.0.
  static void Write(const customfield::Span& v, Json& out) {
    data::SetObject(out);
    data::SetNumber(data::Member(out, "min"), v.min);
    data::SetNumber(data::Member(out, "max"), v.max);
  }
  static void Copy(customfield::Span& d, const customfield::Span& s, CopyContext&) { d = s; }
};

}  // namespace eng
