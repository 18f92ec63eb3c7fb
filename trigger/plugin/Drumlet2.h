// Drumlet2 as every format delivers it: the effect with its editor. The engine knows no editor;
// this is where the two are put together.
#pragma once

#include <memory>

#include "trigger/engine/TriggerEffect.h"

// Null when memory runs out; then nothing is left behind.
std::unique_ptr<TriggerEffect> makeDrumlet2();
