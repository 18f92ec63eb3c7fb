// The hidden parameters that carry MIDI controllers into the core: VST 3 hosts deliver controllers,
// aftertouch and bend only as parameter changes, to the parameters IMidiMapping names for them.
#pragma once

#include "vst3/Processing.h"

namespace vst3 {

// Past any table's index, and inside the plug-in's half of the ID range.
constexpr ParamID kMidiParamBase = 0x10000;
constexpr int32 kMidiChannels = 16;
// Per channel: controllers 0..127, then kAfterTouch (128) and kPitchBend (129).
constexpr int32 kMidiControls = 130;

// The steps of such a parameter: 7-bit values, and 14 bits for bend.
constexpr int32 midiSteps(int32 control) { return control == kPitchBend ? 16383 : 127; }
constexpr int32 midiControlOf(ParamID id) { return static_cast<int32>(id - kMidiParamBase) % kMidiControls; }
constexpr int32 midiChannelOf(ParamID id) { return static_cast<int32>(id - kMidiParamBase) / kMidiControls; }

}  // namespace vst3
