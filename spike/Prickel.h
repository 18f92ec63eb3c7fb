// Prickel as every format delivers it: the effect with its editor, put together here.
#pragma once

#include <memory>

#include "spike/SpikeEffect.h"

// Null when memory runs out; then nothing is left behind.
std::unique_ptr<SpikeEffect> makePrickel();
