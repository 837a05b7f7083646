// What a game component's source includes must not pull in the JSON library: it alone
// used to be half of every such file's parse time.
#include "engine/anim/animator.hpp"
#include "engine/core/module.hpp"
#include "engine/physics/layer_mask.hpp"
#include "engine/render/material.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/kit/camera_rig.hpp"
#include "game/kit/damage.hpp"
#include "game/kit/effects.hpp"
#include "game/kit/fps_player.hpp"
#include "game/kit/npc.hpp"
#include "game/kit/object_pool.hpp"
#include "game/kit/player_weapons.hpp"
#include "game/kit/ui_glue.hpp"
#include "game/kit/walker.hpp"

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "a header that game components include brings in <nlohmann/json.hpp>"
#endif
