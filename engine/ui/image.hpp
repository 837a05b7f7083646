// Pictures and text of the UI; see graphic.hpp.
#pragma once

#include "engine/ui/graphic.hpp"
