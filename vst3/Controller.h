// The VST 3 binary interface, part 3: the edit controller, the host's component handler and the
// MIDI controller mapping.
#pragma once

#include "vst3/Processing.h"

namespace vst3 {

// createView returns the view by pointer only, so this declaration is enough and the header does
// not depend on vst3/View.h.
class IPlugView;

using CtrlNumber = int16;
using UnitID = int32;

// The field order is the binary layout. The id takes 4 bytes and each String128 takes 256, so
// stepCount starts at 4 + 3 * 256 = 772 and the double lands on 776, a multiple of 8, with no
// padding.
struct ParameterInfo {
    enum : int32 {
        kNoFlags = 0,
        kCanAutomate = 0x1,
        kIsReadOnly = 0x2,
        kIsWrapAround = 0x4,
        kIsList = 0x8,
        kIsHidden = 0x10,
        kIsProgramChange = 0x8000,
        kIsBypass = 0x10000,
    };
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts steps, not values: 4 gives the five positions 0, 0.25, 0.5, 0.75 and 1.
    int32 stepCount;  // 0 continuous, otherwise the steps between 0 and 1
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// Each value is a bit of its own, so one restartComponent call can report several changes:
// kParamValuesChanged | kLatencyChanged is 0xC.
enum RestartFlags : int32 {
    kReloadComponent = 0x1,
    kIoChanged = 0x2,
    kParamValuesChanged = 0x4,
    kLatencyChanged = 0x8,
    kParamTitlesChanged = 0x10,
    kMidiCCAssignmentChanged = 0x20,
    kNoteExpressionChanged = 0x40,
    kIoTitlesChanged = 0x80,
    kPrefetchableSupportChanged = 0x100,
    kRoutingInfoChanged = 0x200,
    kKeyswitchChanged = 0x400,
    kParamIDMappingChanged = 0x800,
};

// Reaches createView as a C string from another module, so it must be compared by its characters,
// not by its address.
constexpr const char* kEditorViewType = "editor";

// Called by the controller on the host. One user gesture is beginEdit, then performEdit for each
// new value, then endEdit, all with the same id.
class IComponentHandler : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult VST3_CALL beginEdit(ParamID id) = 0;
    virtual tresult VST3_CALL performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult VST3_CALL endEdit(ParamID id) = 0;
    virtual tresult VST3_CALL restartComponent(int32 flags) = 0;

protected:
    // Neither public nor virtual: the table gets no extra slot, and deleting through an interface
    // pointer does not compile, which leaves release() as the way to let go.
    ~IComponentHandler() = default;
};

class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    // Receives what IComponent::getState wrote, so the controller can follow the processor;
    // setState and getState below carry the controller's own data.
    virtual tresult VST3_CALL setComponentState(IBStream* state) = 0;
    virtual tresult VST3_CALL setState(IBStream* state) = 0;
    virtual tresult VST3_CALL getState(IBStream* state) = 0;
    virtual int32 VST3_CALL getParameterCount() = 0;
    virtual tresult VST3_CALL getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // The bare pointer hides the room: string is a String128, so at most 127 units and the
    // terminator fit.
    virtual tresult VST3_CALL getParamStringByValue(ParamID id, ParamValue valueNormalized, char16* string) = 0;
    virtual tresult VST3_CALL getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue VST3_CALL normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue VST3_CALL plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue VST3_CALL getParamNormalized(ParamID id) = 0;
    virtual tresult VST3_CALL setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult VST3_CALL setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* VST3_CALL createView(FIDString name) = 0;

protected:
    ~IEditController() = default;
};

class IMidiMapping : public FUnknown {
public:
    static constexpr Uid iid = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
    // Numbers up to 127 are MIDI controllers; kAfterTouch and kPitchBend extend the same range,
    // which is why CtrlNumber is wider than a MIDI data byte.
    virtual tresult VST3_CALL getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber midiControllerNumber,
                                                          ParamID& id) = 0;

protected:
    ~IMidiMapping() = default;
};

static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 && offsetof(ParameterInfo, unitId) == 784 &&
              offsetof(ParameterInfo, flags) == 788);

}  // namespace vst3
