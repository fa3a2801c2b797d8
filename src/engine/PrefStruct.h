#pragma once
// The front ends include the settings record from here; it lives in core/.
#include "core/PrefStruct.h"
