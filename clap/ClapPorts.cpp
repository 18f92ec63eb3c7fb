// clap.audio-ports and clap.note-ports: the main input and output, the key input as a second,
// non-main input, MIDI in, and MIDI out for a core that sends notes.
#include <cstring>

#include "clap/ClapPlugin.h"
#include "clap/Extensions.h"

namespace clapadapter {

namespace {

void copyName(char* out, const char* name) {
    std::strncpy(out, name, CLAP_NAME_SIZE - 1);
    out[CLAP_NAME_SIZE - 1] = 0;
}

const char* portTypeOf(int32 channels) {
    return channels == 1 ? CLAP_PORT_MONO : channels == 2 ? CLAP_PORT_STEREO : nullptr;
}

std::uint32_t CLAP_CALL audioPortCount(const clap_plugin* p, bool input) { return ClapPlugin::of(p)->audioPortCount(input); }
bool CLAP_CALL audioPortGet(const clap_plugin* p, std::uint32_t index, bool input, clap_audio_port_info* info) {
    return info && ClapPlugin::of(p)->audioPortInfo(index, input, *info);
}
std::uint32_t CLAP_CALL notePortCount(const clap_plugin* p, bool input) { return ClapPlugin::of(p)->notePortCount(input); }
bool CLAP_CALL notePortGet(const clap_plugin* p, std::uint32_t index, bool input, clap_note_port_info* info) {
    return info && ClapPlugin::of(p)->notePortInfo(index, input, *info);
}

}  // namespace

const clap_plugin_audio_ports kAudioPortsExtension = {audioPortCount, audioPortGet};
const clap_plugin_note_ports kNotePortsExtension = {notePortCount, notePortGet};

// An instrument has no main input, though VST 2.x hosts are shown its two unused pins.
bool ClapPlugin::hasMainInput() const { return facts.inputs > 0 && !facts.synth; }

std::uint32_t ClapPlugin::audioPortCount(bool input) const {
    if (!input) return facts.outputs > 0 ? 1 : 0;
    return (hasMainInput() ? 1 : 0) + (facts.keyInputs > 0 ? 1 : 0);
}

bool ClapPlugin::audioPortInfo(std::uint32_t index, bool input, clap_audio_port_info& info) const {
    if (index >= audioPortCount(input)) return false;
    std::memset(&info, 0, sizeof info);
    info.id = index;
    info.in_place_pair = CLAP_INVALID_ID;
    const bool key = input && (index == 1 || !hasMainInput());
    const int32 channels = key ? facts.keyInputs : input ? facts.inputs : facts.outputs;
    info.channel_count = static_cast<std::uint32_t>(channels);
    info.port_type = portTypeOf(channels);
    info.flags = key ? 0u : static_cast<std::uint32_t>(CLAP_AUDIO_PORT_IS_MAIN);
    copyName(info.name, key ? "Key" : input ? "Input" : "Output");
    return true;
}

std::uint32_t ClapPlugin::notePortCount(bool input) const { return (input ? facts.midiIn : facts.midiOut) ? 1 : 0; }

bool ClapPlugin::notePortInfo(std::uint32_t index, bool input, clap_note_port_info& info) const {
    if (index >= notePortCount(input)) return false;
    std::memset(&info, 0, sizeof info);
    info.id = 0;
    info.supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    // The core reads MIDI (controllers and bend too); it sends notes alone.
    info.preferred_dialect = input ? CLAP_NOTE_DIALECT_MIDI : CLAP_NOTE_DIALECT_CLAP;
    copyName(info.name, input ? "MIDI In" : "MIDI Out");
    return true;
}

}  // namespace clapadapter
