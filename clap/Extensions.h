// The records of the extensions a ClapPlugin offers, each forwarding to the instance it is called
// with. They hold only function pointers, so they are ready before any code runs.
#pragma once

#include "clap/abi/Gui.h"
#include "clap/abi/Params.h"
#include "clap/abi/Ports.h"
#include "clap/abi/State.h"

namespace clapadapter {

extern const clap_plugin_audio_ports kAudioPortsExtension;
extern const clap_plugin_note_ports kNotePortsExtension;
extern const clap_plugin_params kParamsExtension;
extern const clap_plugin_state kStateExtension;
extern const clap_plugin_latency kLatencyExtension;
extern const clap_plugin_gui kGuiExtension;
extern const clap_plugin_timer_support kTimerExtension;

}  // namespace clapadapter
