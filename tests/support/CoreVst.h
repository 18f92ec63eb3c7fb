// A plug-in core behind its VST 2.x adapter in the test's own process: a test drives the adapter as
// a VST 2.x host does and reaches the core's own operations through core().
#pragma once

#include <memory>

#include "host/CoreEffect.h"

template <class Core>
class CoreVst : public CoreEffect {
public:
    CoreVst(audioMasterCallback host, std::unique_ptr<Core> made) : CoreEffect(host, std::move(made)) {}
    Core& core() const { return static_cast<Core&>(plugin()); }
};
