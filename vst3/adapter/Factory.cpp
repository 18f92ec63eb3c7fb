/*
 * Describes the module's single plugin class to the host and creates instances of it. The
 * information calls go through learnFacts, which builds a core once, reads its name, vendor and
 * version, and keeps them as strings. createInstance does without these strings: it makes a fresh
 * core, wraps it in a CoreComponent and returns the interface asked for. The factory is a static
 * object, so its reference count never deletes it and only decides when the host's context is
 * dropped.
 */
#include "vst3/adapter/Factory.h"

#include <cstdio>
#include <new>

#include "vst3/Text.h"
#include "vst3/adapter/CoreComponent.h"

namespace vst3 {

namespace {

// The interface version the declarations follow, as hosts read it from the class.
constexpr const char* kSdkVersion = "VST 3.7.14";

// The class infos and the check in createInstance both take the id from here, so what the host is
// told and what it can create agree.
Uid classUid() {
    const uint32* w = pluginClass().classId;
    return makeUid(w[0], w[1], w[2], w[3]);
}

}  // namespace

Factory& Factory::instance() {
    // Built at the first call; the language makes that initialization happen once even if threads
    // meet here.
    static Factory factory;
    return factory;
}

tresult Factory::queryInterface(const char* iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (offer<FUnknown>(this, iid, obj) || offer<IPluginFactory>(this, iid, obj) || offer<IPluginFactory2>(this, iid, obj) ||
        offer<IPluginFactory3>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

uint32 Factory::addRef() { return refs.fetch_add(1, std::memory_order_relaxed) + 1; }

// The factory outlives the host's references; with the last one goes what the host gave it.
uint32 Factory::release() {
    const uint32 before = refs.load(std::memory_order_relaxed);
    // One release too many ends here, before the subtraction could take the count below zero.
    if (before == 0) return 0;
    const uint32 left = refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) hostContext.reset();
    return left;
}

// The core made here lives only until the return, hence the copies of its texts. If none can be
// made, factsKnown stays false, the caller goes on with the strings as they are, and the next
// information call tries again.
void Factory::learnFacts() {
    if (factsKnown) return;
    std::unique_ptr<core::PluginCore> core = pluginClass().make();
    if (!core) return;
    const core::PluginFacts& facts = core->facts();
    name = facts.name ? facts.name : "";
    vendor = facts.vendor ? facts.vendor : "";
    // The vendor version's bytes, major first, as the VST 2.x build reports them in one number.
    const auto v = static_cast<uint32>(facts.version);
    char text[32];
    // 0x010203 becomes "1.2.3"; bits above the lowest 24 are ignored. The longest text,
    // "255.255.255", fits the buffer easily.
    std::snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>((v >> 16) & 0xFF), static_cast<unsigned>((v >> 8) & 0xFF),
                  static_cast<unsigned>(v & 0xFF));
    version = text;
    factsKnown = true;
}

tresult Factory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    learnFacts();
    // Clears the fields not filled below, so url and email read as empty texts.
    std::memset(info, 0, sizeof *info);
    copyAscii(info->vendor, sizeof info->vendor, vendor.c_str());
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

tresult Factory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info) return kInvalidArgument;
    // Index 0 is the only class; for others the host's struct is left untouched.
    if (index != 0) return kInvalidArgument;
    learnFacts();
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, classUid().bytes, 16);
    info->cardinality = kManyInstances;
    copyAscii(info->category, sizeof info->category, kAudioModuleClass);
    copyAscii(info->name, sizeof info->name, name.c_str());
    return kResultOk;
}

tresult Factory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info) return kInvalidArgument;
    if (index != 0) return kInvalidArgument;
    learnFacts();
    // classFlags is not set below and stays 0 from here.
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, classUid().bytes, 16);
    info->cardinality = kManyInstances;
    copyAscii(info->category, sizeof info->category, kAudioModuleClass);
    copyAscii(info->name, sizeof info->name, name.c_str());
    copyAscii(info->subCategories, sizeof info->subCategories, pluginClass().subCategories);
    copyAscii(info->vendor, sizeof info->vendor, vendor.c_str());
    copyAscii(info->version, sizeof info->version, version.c_str());
    copyAscii(info->sdkVersion, sizeof info->sdkVersion, kSdkVersion);
    return kResultOk;
}

tresult Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
    if (!info) return kInvalidArgument;
    if (index != 0) return kInvalidArgument;
    learnFacts();
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->cid, classUid().bytes, 16);
    info->cardinality = kManyInstances;
    copyAscii(info->category, sizeof info->category, kAudioModuleClass);
    // The 64 counts UTF-16 units, not bytes; sizeof, as used for the ASCII fields, would be twice
    // that.
    copyUtf16(info->name, 64, name.c_str());
    copyAscii(info->subCategories, sizeof info->subCategories, pluginClass().subCategories);
    copyUtf16(info->vendor, 64, vendor.c_str());
    copyUtf16(info->version, 64, version.c_str());
    copyUtf16(info->sdkVersion, 64, kSdkVersion);
    return kResultOk;
}

tresult Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid) return kInvalidArgument;
    if (!classUid().is(cid)) return kNoInterface;
    std::unique_ptr<core::PluginCore> core = pluginClass().make();
    if (!core) return kOutOfMemory;
    // With nothrow a failed allocation gives null and becomes a result code, not an exception
    // passing into the host.
    auto* component = new (std::nothrow) CoreComponent(std::move(core));
    if (!component) return kOutOfMemory;
    if (!component->usable()) {
        // The component starts with one reference, so this release destroys it.
        component->release();
        return kOutOfMemory;
    }
    // The caller's reference is the one queryInterface adds; the first goes with this call.
    const tresult result = component->queryInterface(iid, obj);
    // If the query failed, this drops the last reference and the component goes; if it succeeded,
    // the caller's keeps it alive.
    component->release();
    return result;
}

tresult Factory::setHostContext(FUnknown* context) {
    // The context stays with the factory; createInstance does not pass it to the components.
    hostContext.keep(context);
    return kResultOk;
}

}  // namespace vst3
