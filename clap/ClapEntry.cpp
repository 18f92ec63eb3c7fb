// The exported entry and the plug-in factory of a CLAP file.
#include "clap/ClapEntry.h"

#include <cstring>
#include <mutex>
#include <new>

#include "clap/ClapPlugin.h"

namespace clapadapter {

namespace {

// A process may load the library through a wrapper and a host at once, each calling init and
// deinit: only the first init and the last deinit count.
std::mutex entryLock;
int initCount = 0;

bool CLAP_CALL entryInit(const char* path) {
    if (!path) return false;
    const std::lock_guard<std::mutex> lock(entryLock);
    ++initCount;
    return true;
}

void CLAP_CALL entryDeinit() {
    const std::lock_guard<std::mutex> lock(entryLock);
    if (initCount > 0) --initCount;
}

std::uint32_t CLAP_CALL factoryCount(const clap_plugin_factory*) {
    std::uint32_t count = 0;
    clapPluginKinds(count);
    return count;
}

const clap_plugin_descriptor* CLAP_CALL factoryDescriptor(const clap_plugin_factory*, std::uint32_t index) {
    std::uint32_t count = 0;
    const ClapPluginKind* kinds = clapPluginKinds(count);
    return index < count ? kinds[index].descriptor : nullptr;
}

// Makes the instance without a call to the host, which it may call only from init on.
const clap_plugin* CLAP_CALL factoryCreate(const clap_plugin_factory*, const clap_host* host, const char* id) {
    if (!host || !id || !clapVersionIsCompatible(host->clap_version)) return nullptr;
    std::uint32_t count = 0;
    const ClapPluginKind* kinds = clapPluginKinds(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::strcmp(kinds[i].descriptor->id, id) != 0) continue;
        std::unique_ptr<core::PluginCore> made = kinds[i].make();
        if (!made) return nullptr;
        ClapPlugin* plugin = new (std::nothrow) ClapPlugin(host, kinds[i].descriptor, std::move(made));
        return plugin ? plugin->record() : nullptr;
    }
    return nullptr;
}

const clap_plugin_factory kFactory = {factoryCount, factoryDescriptor, factoryCreate};

const void* CLAP_CALL entryFactory(const char* id) {
    return id && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
}

}  // namespace

}  // namespace clapadapter

// A data record, declared extern "C" on its own so that the const object is exported and unmangled.
extern "C" __attribute__((visibility("default"))) const clap_plugin_entry clap_entry;
extern "C" const clap_plugin_entry clap_entry = {kClapVersion, clapadapter::entryInit, clapadapter::entryDeinit,
                                                 clapadapter::entryFactory};
