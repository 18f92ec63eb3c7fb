// The module's entry points: the factory for every platform, and the load and unload calls Linux
// hosts insist on and Windows hosts may make. Nothing is kept per load, so the calls only count.
#include <atomic>

#include "vst3/adapter/Factory.h"

namespace {
std::atomic<int> loads{0};
}

#define VST3_ENTRY extern "C" __attribute__((visibility("default")))

// Without arguments the function is called alike under the 32-bit Windows conventions; what
// matters to the host is the plain exported name.
VST3_ENTRY vst3::IPluginFactory* GetPluginFactory() {
    vst3::Factory& factory = vst3::Factory::instance();
    factory.addRef();
    return &factory;
}

VST3_ENTRY bool ModuleEntry(void*) {
    loads.fetch_add(1);
    return true;
}

VST3_ENTRY bool ModuleExit() {
    loads.fetch_sub(1);
    return true;
}

VST3_ENTRY bool InitDll() { return ModuleEntry(nullptr); }
VST3_ENTRY bool ExitDll() { return ModuleExit(); }
