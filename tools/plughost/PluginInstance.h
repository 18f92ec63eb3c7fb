// A VST 2.x plug-in (or a CLAP file, through ClapEffect) loaded from its file and driven as a DAW
// drives it. Shared by the command-line host and the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/vst2.h"
#include "platform/SharedLibrary.h"
#include "tools/plughost/Plugin.h"

namespace plughost {

class ClapEffect;

// A call the plug-in made to the host, recorded for tests and for `editor --window`.
struct HostCall {
    int32 opcode;
    int32 index;
    intptr value;
    float opt;
};

class PluginInstance final : public Plugin {
public:
    // Loads the file, calls its entry and opens the plug-in; null with a message on failure. A .clap
    // file is driven through the same calls (ClapEffect).
    static std::unique_ptr<PluginInstance> load(const std::string& path, std::string* error);
    ~PluginInstance() override;
    // The CLAP plug-in behind the calls, null for a VST 2.x one.
    ClapEffect* clap() const { return clapEffect.get(); }
    // A CLAP plug-in's key input, its non-main input port; a VST 2.x plug-in has none.
    int keyInputChannels() override;
    void routeKey(std::vector<std::vector<float>> channels) override;

    AEffect* effect() const { return aeffect; }
    intptr dispatch(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f);

    std::vector<std::pair<std::string, std::string>> describe() override;
    int numParams() const override { return aeffect->numParams; }
    std::string paramName(int index) override;
    std::string paramLabel(int index) override;
    std::string paramDisplay(int index) override;
    float getParam(int index) override;
    void setParam(int index, float value) override;

    std::string effectName() override;
    std::string vendorString();
    std::string productString();
    std::string programName();
    int32 vendorVersion();
    int32 canDo(const std::string& text);

    void setSampleRate(float rate) override;
    void setBlockSize(int32 frames) override;
    void resume() override;
    void suspend() override;

    std::vector<std::uint8_t> getChunk(bool program) override;
    bool setChunk(const std::vector<std::uint8_t>& bytes, bool program) override;

    // Processes one block; the transport advances afterwards.
    void processReplacing(float** inputs, float** outputs, int32 frames) override;
    void process(float** inputs, float** outputs, int32 frames);
    // Delivers MIDI events for the coming block.
    void sendEvents(const std::vector<VstMidiEvent>& events);
    void sendMidi(const std::vector<SentMidi>& messages) override;

    bool hasEditor() override { return (aeffect->flags & effFlagsHasEditor) != 0; }
    bool editorSize(int& width, int& height) override;
    bool openEditor(void* parent) override { return dispatch(effEditOpen, 0, 0, parent) != 0; }
    void idleEditor() override { dispatch(effEditIdle); }
    void closeEditor() override { dispatch(effEditClose); }

    bool wantsMidi = false;
    // The latency (initialDelay), read again after each ioChanged.
    int32 latency() const override { return aeffect ? std::max<int32>(0, aeffect->initialDelay) : 0; }
    std::vector<HostCall> hostCalls;  // automation and edit brackets, in order

    intptr answerHost(int32 opcode, int32 index, intptr value, void* ptr, float opt);

private:
    PluginInstance() = default;

    platform::SharedLibrary library;
    std::unique_ptr<ClapEffect> clapEffect;
    AEffect* aeffect = nullptr;
    VstTimeInfo timeInfo{};
};

}  // namespace plughost
