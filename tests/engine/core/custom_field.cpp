#include "custom_field.hpp"

#include "engine/core/codec.hpp"
#include "engine/core/reflect.hpp"
#include "engine/core/world.hpp"

// The field templates are instantiated here, in a file that never sees the JSON library.
#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "the component and reflection headers must not include <nlohmann/json.hpp>"
#endif

namespace customfield {

void Medal::Reflect(eng::Reflector<Medal>& r) {
  r.Field("grade", &Medal::grade).Field("history", &Medal::history).Field("span", &Medal::span);
}

}  // namespace customfield
