// The module's one factory: the plug-in's class as hosts list it, and new components of it.
#pragma once

#include <string>

#include "vst3/Unknown.h"
#include "vst3/adapter/PluginClass.h"

namespace vst3 {

class Factory final : public IPluginFactory3 {
public:
    // The module's factory; every call hands the host one more reference to the same object.
    static Factory& instance();

    tresult VST3_CALL queryInterface(const char* iid, void** obj) override;
    uint32 VST3_CALL addRef() override;
    uint32 VST3_CALL release() override;

    tresult VST3_CALL getFactoryInfo(PFactoryInfo* info) override;
    int32 VST3_CALL countClasses() override { return 1; }
    tresult VST3_CALL getClassInfo(int32 index, PClassInfo* info) override;
    tresult VST3_CALL createInstance(FIDString cid, FIDString iid, void** obj) override;
    tresult VST3_CALL getClassInfo2(int32 index, PClassInfo2* info) override;
    tresult VST3_CALL getClassInfoUnicode(int32 index, PClassInfoW* info) override;
    tresult VST3_CALL setHostContext(FUnknown* context) override;

private:
    Factory() = default;
    // The names hosts list, read once from a core made for the purpose.
    void learnFacts();

    std::atomic<uint32> refs{0};
    Owned<FUnknown> hostContext;
    bool factsKnown = false;
    std::string name, vendor, version;
};

}  // namespace vst3
