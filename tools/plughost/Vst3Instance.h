// A VST 3 plug-in loaded from its bundle and driven as a DAW drives it: the module's entry and factory,
// the component and its controller (one object, or two connected ones), buses, parameters through
// the controller and the process call's queues, MIDI notes as events and controllers through the
// plug-in's MIDI mapping, the state as the component's stream, and the editor in a view.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SharedLibrary.h"
#include "tools/plughost/Plugin.h"
#include "tools/plughost/Vst3HostObjects.h"

namespace plughost {

class Vst3Instance final : public Plugin {
public:
    // path: a NAME.vst3 bundle folder (the binary of this platform inside it), or a module file.
    static std::unique_ptr<Vst3Instance> load(const std::string& path, std::string* error);
    ~Vst3Instance() override;

    std::vector<std::pair<std::string, std::string>> describe() override;
    std::string effectName() override { return className; }
    // The 16 bytes of the plug-in's class id, as the factory gave them.
    const char* classId() const { return classIdBytes; }

    // The parameters a host lists: those not hidden, in the controller's order.
    int numParams() const override { return static_cast<int>(ids.size()); }
    std::string paramName(int index) override;
    std::string paramLabel(int index) override;
    std::string paramDisplay(int index) override;
    // The controller's text holds the label already.
    std::string paramText(int index) override { return paramDisplay(index); }
    float getParam(int index) override;
    void setParam(int index, float value) override;

    void setSampleRate(float rate) override;
    void setBlockSize(int32 frames) override;
    void resume() override;
    void suspend() override;

    std::vector<std::uint8_t> getChunk(bool program) override;
    bool setChunk(const std::vector<std::uint8_t>& bytes, bool program) override;

    void sendMidi(const std::vector<SentMidi>& messages) override { pendingMidi = messages; }
    void processReplacing(float** inputs, float** outputs, int32 frames) override;
    int32 latency() const override;

    bool hasEditor() override;
    bool editorSize(int& width, int& height) override;
    bool openEditor(void* parent) override;
    void idleEditor() override;
    void closeEditor() override;

    // For tests: the plug-in's objects, and what it asked of the host.
    vst3::IComponent* component() const { return componentObject.get(); }
    vst3::IAudioProcessor* processor() const { return processorObject.get(); }
    vst3::IEditController* controller() const { return controllerObject.get(); }
    vst3::ParamID paramId(int index) const { return ids.at(static_cast<std::size_t>(index)); }
    std::vector<vst3::int32> restarts;  // the flags of each restartComponent, in order
    // The values the processor reported as output parameter changes, in order.
    std::vector<std::pair<vst3::ParamID, vst3::ParamValue>> reported;
    // Parameter changes at frames of the coming block (setParam puts its values at frame 0).
    void setParamAt(int index, float value, vst3::int32 frame);
    // The key input's channels for the coming blocks: routed when given, off when empty.
    void routeKey(std::vector<std::vector<float>> channels) override;
    int keyInputChannels() override { return keyChannels; }
    // A process call without samples, which only delivers what is queued, as hosts send while stopped.
    void flushParameters();

private:
    Vst3Instance() = default;
    bool open(const std::string& binary, std::string* error);
    void applySetup();
    void restartProcessing();
    int32 keyBusIndex() const { return audioInputs > 1 ? 1 : -1; }

    platform::SharedLibrary library;
    bool (*moduleExit)() = nullptr;
    vst3::Owned<vst3::IPluginFactory> factory;
    vst3::Owned<vst3::IComponent> componentObject;
    vst3::Owned<vst3::IAudioProcessor> processorObject;
    vst3::Owned<vst3::IEditController> controllerObject;
    bool separateController = false;
    vst3::Owned<vst3::IConnectionPoint> componentPoint, controllerPoint;
    vst3::Owned<vst3::IMidiMapping> midiMapping;
    vst3::Owned<vst3::IPlugView> view;
    bool viewAsked = false;
    bool editorOpen = false;

    char classIdBytes[16] = {};
    std::string className, vendor, version, sdkVersion, subCategories, classIdText;
    std::vector<vst3::ParamID> ids;
    std::vector<std::string> titles, units;
    vst3::int32 audioInputs = 0, audioOutputs = 0, eventInputs = 0, eventOutputs = 0;
    // The channels each bus was declared with, and those of the arrangement in use.
    vst3::int32 mainInBus = 0, keyBus = 0, outBus = 0;
    vst3::int32 mainInChannels = 0, keyChannels = 0, outChannels = 0;

    bool active = false;
    bool restartPending = false;
    Vst3ParameterChanges pendingParameters;
    // Edits from the editor's thread, for the processing thread's next block.
    std::mutex editsLock;
    std::vector<std::pair<vst3::ParamID, vst3::ParamValue>> edited;
    std::vector<SentMidi> pendingMidi;
    std::vector<std::vector<float>> keyInput;
    std::size_t keyPosition = 0;

    Vst3ComponentHandler handler;
    Vst3PlugFrame frame;
    Vst3EventList eventsIn, eventsOut;
    Vst3ParameterChanges parametersOut;
    vst3::int64 continuousSamples = 0;
};

}  // namespace plughost
