// ResolveContentPath moved to paths.hpp; kept so older includes still build.
#pragma once

#include "engine/platform/paths.hpp"
