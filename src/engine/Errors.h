#pragma once
// The front ends include the engine's error types from here; it lives in core/.
#include "core/Errors.h"
