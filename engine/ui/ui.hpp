// Everything of the UI: canvases, layout, pictures, text, controls, touch controls and the
// immediate-mode pass.
#pragma once

#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/gui.hpp"
#include "engine/ui/input_monitor.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/ui/ui_system.hpp"
