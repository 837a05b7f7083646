// Buttons, sliders and text fields; see controls.hpp.
#pragma once

#include "engine/ui/controls.hpp"
