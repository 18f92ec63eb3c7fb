// A CLAP plug-in seen through the VST 2.x surface that plughost's commands drive: the AEffect's
// calls become the CLAP calls a host makes (parameters as 0..1 over each parameter's range, the
// chunk as the plug-in's state, resume as activate, the editor through clap.gui and its timers),
// and what the plug-in sends comes back as the host callbacks a VST 2.x plug-in would make.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/vst2.h"
#include "tools/plughost/ClapInstance.h"

namespace plughost {

// True for a path that names a CLAP file.
bool isClapPath(const std::string& path);

class ClapEffect {
public:
    // Loads the file as ClapInstance does; the callback is the host's, as a VST 2.x entry gets it.
    static std::unique_ptr<ClapEffect> open(const std::string& path, audioMasterCallback master, std::string* error);

    AEffect* effect() { return &aeffect; }
    // The channels of the plug-in's second, non-main input port (a key input), 0 without one; and
    // what it gets from the next block on, silence after its end.
    int keyChannels();
    void routeKey(std::vector<std::vector<float>> channels);
    ClapInstance* instance() const { return clap.get(); }

    // A parameter's 0..1 value and the plain value it stands for, over the parameter's range.
    static double plainOf(const clap_param_info& info, float normalized);
    static float normalizedOf(const clap_param_info& info, double plain);
    // A parameter's text as a VST 2.x host shows it: a number and its unit apart ("-6.0" and
    // "dB"), any other text whole ("byp", "36 C1"), without a unit.
    static void splitText(const std::string& text, std::string& display, std::string& label);

private:
    ClapEffect() = default;
    static ClapEffect* of(AEffect* effect) { return static_cast<ClapEffect*>(effect->object); }
    static intptr VST_CALL dispatchCall(AEffect* e, int32 opcode, int32 index, intptr value, void* ptr, float opt);
    static void VST_CALL processCall(AEffect* e, float** inputs, float** outputs, int32 frames);
    static void VST_CALL replacingCall(AEffect* e, float** inputs, float** outputs, int32 frames);
    static void VST_CALL setParameterCall(AEffect* e, int32 index, float value);
    static float VST_CALL getParameterCall(AEffect* e, int32 index);

    intptr dispatch(int32 opcode, int32 index, intptr value, void* ptr, float opt);
    void render(float** inputs, float** outputs, int32 frames);
    const clap_event_transport* readTransport();
    bool resume();
    void restart();
    // Hands what the plug-in sent to the host: MIDI at once, parameter gestures and values on the
    // main thread (a VST 2.x plug-in calls those from its editor, never from processing).
    void deliverSent();
    void deliverParameterCalls();
    bool openEditor(void* parent);
    intptr master(int32 opcode, int32 index = 0, intptr value = 0, void* ptr = nullptr, float opt = 0.0f);

    AEffect aeffect{};
    audioMasterCallback host = nullptr;
    std::unique_ptr<ClapInstance> clap;
    std::thread::id mainThread;
    float sampleRate = 44100.0f;
    int32 blockSize = 512;
    bool resumed = false;
    std::vector<std::uint8_t> chunk;
    ERect rect{};
    clap_event_transport transport{};
    std::vector<float> silence;  // for an input port the host has nothing for
    std::vector<std::vector<float>> keyInput;  // routed to the second input port
    std::vector<std::vector<float>> keyBlock;  // this block's part of it
    std::size_t keyPosition = 0;
    std::vector<float> scratch;  // what an accumulating process adds
    std::mutex pendingLock;
    std::vector<ClapSent> pending;
};

}  // namespace plughost
