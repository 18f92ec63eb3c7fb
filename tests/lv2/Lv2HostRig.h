// An LV2 host for the tests, on lilv: it instantiates a bundle's plug-in with the URID map and the
// worker, connects every port, runs blocks of kBlock frames (silent input, a signal given, or a
// channel for each input), runs the worker's jobs after each block and hands their responses back in
// the next, as a host's worker thread and audio thread do, and reads what the plug-in sent on its
// outputs.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lv2test {

// Runs one LV2 plug-in block by block inside a test, standing in for a host's audio thread and
// worker in a single thread. The constructor instantiates the plug-in, connects the control and
// event ports once and activates it; audio buffers are connected anew for each block. Between
// blocks a test sets controls and queues events, which go straight into the input buffers the next
// run reads. After a run the output buffers keep what the plug-in sent until the following run, so
// the reading methods must be called in between. Worker jobs and their responses pass through two
// queues that run empties in a fixed order.
constexpr double kRate = 44100.0;
constexpr uint32_t kBlock = 512;

// The features carry this object's address and the plug-in keeps pointers into its buffers, so an
// instance must not be copied or moved once built. Check ok() before anything else: when the
// plug-in is not found or does not instantiate, the constructor returns early and the port tables
// stay empty.
class Lv2Host {
public:
    Lv2Host(LilvWorld* world, const std::string& uri, double rate = kRate) : world(world), uri(uri) {
        // The features are filled in before instantiation because a plug-in may map its URIs while
        // it is being instantiated.
        map.handle = this;
        map.map = [](LV2_URID_Map_Handle h, const char* u) { return static_cast<Lv2Host*>(h)->urid(u); };
        unmap.handle = this;
        unmap.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID id) {
            auto* self = static_cast<Lv2Host*>(h);
            // Ids start at 1, so id 1 is names[0]; 0 and ids not handed out give null.
            return id > 0 && id <= self->names.size() ? self->names[id - 1].c_str() : static_cast<const char*>(nullptr);
        };
        schedule.handle = this;
        schedule.schedule_work = [](LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
            auto* self = static_cast<Lv2Host*>(h);
            const auto* bytes = static_cast<const uint8_t*>(data);
            // A refused job is not queued, so the plug-in sees the error and its work does not
            // run.
            if (self->refuseWork) return LV2_WORKER_ERR_NO_SPACE;
            // The bytes are copied because the caller's data need only last for this call, while
            // the job runs after the block.
            self->work.emplace_back(bytes, bytes + size);
            return LV2_WORKER_SUCCESS;
        };
        mapFeature = {LV2_URID__map, &map};
        unmapFeature = {LV2_URID__unmap, &unmap};
        scheduleFeature = {LV2_WORKER__schedule, &schedule};
        // LV2 ends the feature list with a null pointer.
        features = {&mapFeature, &unmapFeature, &scheduleFeature, nullptr};

        LilvNode* node = lilv_new_uri(world, uri.c_str());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        // Only the search node is freed; the plug-in found belongs to the world.
        lilv_node_free(node);
        if (!plugin) return;
        instance = lilv_plugin_instantiate(plugin, rate, features.data());
        if (!instance) return;
        const uint32_t count = lilv_plugin_get_num_ports(plugin);
        std::vector<float> defaults(count);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        // Sized once, before any port is connected: the plug-in gets the address of its element,
        // which a later resize would leave dangling. The index is the port's, so slots of audio
        // and event ports simply stay 0.
        controls.assign(count, 0.0f);
        LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
        for (uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            symbols[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = i;
            // Audio ports are only listed here, in port order; run supplies their buffers.
            if (lilv_port_is_a(plugin, port, audioClass)) {
                (lilv_port_is_a(plugin, port, inputClass) ? audioIn : audioOut).push_back(i);
            } else if (lilv_port_is_a(plugin, port, controlClass)) {
                // lilv reports NaN for a port without a default, and such a port starts at 0.
                // Control outputs get a slot here too, which is how control() can read what the
                // plug-in writes.
                controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port(instance, i, &controls[i]);
            }
        }
        lilv_node_free(audioClass);
        lilv_node_free(controlClass);
        lilv_node_free(inputClass);
        // at() throws when the symbol is missing, so a plug-in under test must have both event
        // ports. The MIDI ports are optional.
        lilv_instance_connect_port(instance, symbols.at("events_in"), eventsIn.data());
        lilv_instance_connect_port(instance, symbols.at("events_out"), eventsOut.data());
        if (symbols.count("midi_in")) lilv_instance_connect_port(instance, symbols.at("midi_in"), midiIn.data());
        if (symbols.count("midi_out")) lilv_instance_connect_port(instance, symbols.at("midi_out"), midiOut.data());
        // Null when the plug-in offers no worker; run tests for that.
        workInterface = static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        lilv_instance_activate(instance);
        // Leaves empty, valid sequences in the input buffers, so that the first run can come
        // without any events queued.
        startEvents();
    }

    ~Lv2Host() {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool ok() const { return instance != nullptr; }
    // Gives the same id for the same URI. A new URI is appended first and its id is the new
    // length, so the first gets 1 and 0 stays free, as LV2 reserves it for no URID.
    LV2_URID urid(const char* uri) {
        auto found = ids.find(uri);
        if (found != ids.end()) return found->second;
        names.emplace_back(uri);
        return ids[uri] = static_cast<LV2_URID>(names.size());
    }
    // Writes into the float the port is connected to, so the plug-in sees it in the next run. An
    // unknown symbol throws.
    void setControl(const std::string& symbol, float value) { controls.at(symbols.at(symbol)) = value; }
    float control(const std::string& symbol) const { return controls.at(symbols.at(symbol)); }
    uint32_t latencyPort() const { return symbols.at("latency"); }
    std::string symbol(uint32_t index) const {
        return lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, index)));
    }
    // The symbol of the control port with this name.
    std::string controlByName(const std::string& name) const {
        // Ports are searched in index order and the first match wins. No match gives an empty
        // string, which setControl and control then reject by throwing.
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            LilvNode* portName = lilv_port_get_name(plugin, port);
            const bool same = name == lilv_node_as_string(portName);
            // The name node belongs to the caller, unlike the symbol node, so it is freed after
            // the comparison.
            lilv_node_free(portName);
            if (same) return symbol(i);
        }
        return "";
    }
    // The float vector of the last "live" object on the last block's event output.
    std::vector<float> liveValues() { return liveVector<float>(LV2_PATCH__value); }
    // The history's words of the last "live" object on it.
    std::vector<uint32_t> liveWords() { return liveVector<uint32_t>((uri + "#liveWords").c_str()); }
    // Every event of the last block's event output, each an atom as a UI's port_event takes it.
    std::vector<std::vector<uint8_t>> notifications() {
        std::vector<std::vector<uint8_t>> found;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&ev->body);
            // The copy takes the atom's header and body without the event's time stamp or padding,
            // and so stays valid after the next run overwrites the buffer.
            found.emplace_back(bytes, bytes + lv2_atom_total_size(&ev->body));
        }
        return found;
    }
    // The chunk the last block's event output carried in parts, put together; empty when none came
    // whole.
    std::vector<uint8_t> sentChunk() {
        std::vector<uint8_t> chunk;
        size_t total = 0;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            if (ev->body.type != urid(LV2_ATOM__Object)) continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (object->body.otype != urid(LV2_PATCH__Set)) continue;
            // Start as null because lv2_atom_object_get sets only the pointers whose keys it
            // finds; the test below then skips objects that lack one.
            const LV2_Atom *value = nullptr, *offset = nullptr, *size = nullptr;
            lv2_atom_object_get(object, urid(LV2_PATCH__value), &value, urid((uri + "#chunkOffset").c_str()), &offset,
                                urid((uri + "#chunkTotal").c_str()), &size, 0);
            if (!value || !offset || !size || value->type != urid(LV2_ATOM__Chunk)) continue;
            const auto at = static_cast<size_t>(reinterpret_cast<const LV2_Atom_Int*>(offset)->body);
            // Parts must follow one another without gaps. After a part of 4 bytes at offset 0, the
            // next must say offset 4; one that says 8 voids the whole chunk.
            if (at != chunk.size()) return {};
            total = static_cast<size_t>(reinterpret_cast<const LV2_Atom_Int*>(size)->body);
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(value));
            chunk.insert(chunk.end(), bytes, bytes + value->size);
        }
        // A chunk that stops short of the announced total is dropped, for instance 8 bytes out of
        // 10.
        return chunk.size() == total ? chunk : std::vector<uint8_t>{};
    }
    // The MIDI events of the last block's MIDI output, with their frames.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> sentMidi() {
        std::vector<std::pair<int64_t, std::vector<uint8_t>>> found;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(midiOut.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            if (ev->body.type != urid(LV2_MIDI__MidiEvent)) continue;
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
            found.emplace_back(ev->time.frames, std::vector<uint8_t>(bytes, bytes + ev->body.size));
        }
        return found;
    }

    // Events for the next block.
    void midi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        // The frame counts from the start of the next block, so it lies from 0 to kBlock - 1.
        // Events are appended as they come, so calls must go in order of frame, which a sequence
        // requires.
        const uint8_t bytes[3] = {status, data1, data2};
        lv2_atom_forge_frame_time(&midiForge, frame);
        lv2_atom_forge_atom(&midiForge, 3, urid(LV2_MIDI__MidiEvent));
        lv2_atom_forge_write(&midiForge, bytes, 3);
    }
    // An atom as a UI writes it to the event input.
    void message(const void* atom) {
        const auto* body = static_cast<const LV2_Atom*>(atom);
        lv2_atom_forge_frame_time(&forge, 0);
        // The atom brings its own header, so it is written as it stands behind the time stamp.
        lv2_atom_forge_write(&forge, body, lv2_atom_total_size(body));
    }
    // What the editor asks of the audio, as the UI sends it.
    void editorRequest(float value) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urid((uri + "#editor").c_str()));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
        lv2_atom_forge_vector(&forge, sizeof(float), urid(LV2_ATOM__Float), 1, &value);
        // Closes the object. Without it the forge would count the following event into this object
        // instead of the sequence.
        lv2_atom_forge_pop(&forge, &frame);
    }
    // A chunk, or with total a part of one at offset, as patch:Set; a patch:Get of it without bytes.
    void chunkMessage(const std::vector<uint8_t>& bytes, int32_t offset = -1, int32_t total = 0) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urid(bytes.empty() ? LV2_PATCH__Get : LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urid((uri + "#chunk").c_str()));
        if (!bytes.empty()) {
            // Offset 0 is a real first part, so a negative offset is what marks a whole chunk. A
            // 10-byte chunk in two parts goes out as offsets 0 and 4, say, each with total 10.
            if (offset >= 0) {
                lv2_atom_forge_key(&forge, urid((uri + "#chunkOffset").c_str()));
                lv2_atom_forge_int(&forge, offset);
                lv2_atom_forge_key(&forge, urid((uri + "#chunkTotal").c_str()));
                lv2_atom_forge_int(&forge, total);
            }
            lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
            // Only the header is written here; its size must match the bytes that follow.
            lv2_atom_forge_atom(&forge, static_cast<uint32_t>(bytes.size()), urid(LV2_ATOM__Chunk));
            lv2_atom_forge_write(&forge, bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        lv2_atom_forge_pop(&forge, &frame);
    }
    // The input of the blocks to come, in every input channel; silence after it.
    void play(std::vector<float> input) {
        signal = std::move(input);
        // Cleared because run prefers a channel in perInput to the common signal.
        perInput.clear();
        played = 0;
    }
    // The input of the blocks to come, a channel for each audio input in port order (the key's come
    // last), as lv2apply maps a file's channels onto them; silence after it and in inputs beyond them.
    void playChannels(std::vector<std::vector<float>> channels) {
        // Cleared so that inputs beyond the given channels fall back to an empty signal, which is
        // silence.
        signal.clear();
        perInput = std::move(channels);
        played = 0;
    }

    // Queues a patch:Set of the sample property with the file's path. The property's URI is fixed,
    // so this serves Drumlet2 only.
    void addSample(const std::string& path) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urid("urn:morvane:lv2:Drumlet2#sample"));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
        lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size() + 1));
        lv2_atom_forge_pop(&forge, &frame);
    }
    // Queues a transport position at frame 0 of the next block, always in 4/4. The beat counts on
    // from the start and is split into bar and beat: 9.5 becomes bar 2, beat 1.5. By LV2's
    // convention speed 0 is stopped and 1 is normal playing.
    void position(double bpm, double beat, double speed) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_TIME__Position));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float(&forge, static_cast<float>(bpm));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__bar));
        lv2_atom_forge_long(&forge, static_cast<int64_t>(beat / 4.0));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__barBeat));
        lv2_atom_forge_float(&forge, static_cast<float>(std::fmod(beat, 4.0)));
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatsPerBar));
        lv2_atom_forge_float(&forge, 4.0f);
        lv2_atom_forge_key(&forge, urid(LV2_TIME__beatUnit));
        lv2_atom_forge_int(&forge, 4);
        lv2_atom_forge_key(&forge, urid(LV2_TIME__speed));
        lv2_atom_forge_float(&forge, static_cast<float>(speed));
        lv2_atom_forge_pop(&forge, &frame);
    }

    // One block of silent input; the worker's jobs run after it, as a host's worker thread would.
    void run(std::vector<std::vector<float>>& out) {
        std::vector<std::vector<float>> in(audioIn.size(), std::vector<float>(kBlock, 0.0f));
        for (size_t c = 0; c < in.size(); ++c) {
            const std::vector<float>& from = c < perInput.size() ? perInput[c] : signal;
            // Stops at the end of the input, so a block that reaches past it keeps its zeros
            // there.
            for (uint32_t i = 0; i < kBlock && played + i < from.size(); ++i) in[c][i] = from[played + i];
        }
        // Advanced only after every channel is read, which keeps them aligned.
        played += kBlock;
        out.assign(audioOut.size(), std::vector<float>(kBlock, 0.0f));
        // Reconnected for each block because the input buffers are local to this call and the
        // output buffers belong to the caller.
        for (size_t c = 0; c < audioIn.size(); ++c) lilv_instance_connect_port(instance, audioIn[c], in[c].data());
        for (size_t c = 0; c < audioOut.size(); ++c) lilv_instance_connect_port(instance, audioOut[c], out[c].data());
        // LV2 has the host announce an output atom's capacity in its size, here 4096 * 8 - 8 =
        // 32760 bytes, with type Chunk. The plug-in overwrites both with its sequence, so they are
        // set again before each run.
        for (auto* out : {&eventsOut, &midiOut}) {
            reinterpret_cast<LV2_Atom*>(out->data())->size = static_cast<uint32_t>(out->size() * 8 - sizeof(LV2_Atom));
            reinterpret_cast<LV2_Atom*>(out->data())->type = urid(LV2_ATOM__Chunk);
        }
        lilv_instance_run(instance, kBlock);
        std::vector<std::vector<uint8_t>> answers;
        // Taking the old responses out first separates them from those the jobs below produce. A
        // job scheduled in block 1 runs after block 1, and its response is delivered after block 2
        // has run.
        answers.swap(responses);
        for (const auto& answer : answers)
            if (workInterface && workInterface->work_response)
                workInterface->work_response(lilv_instance_get_handle(instance), static_cast<uint32_t>(answer.size()), answer.data());
        // Runs after the responses, so a job that work_response schedules is still done in this
        // pass.
        for (const auto& job : work)
            if (workInterface) workInterface->work(lilv_instance_get_handle(instance), respond, this, static_cast<uint32_t>(job.size()), job.data());
        work.clear();
        // Resets only the input buffers: events queued from here on belong to the next block, and
        // the outputs stay readable.
        startEvents();
    }

    std::vector<float> render(int blocks) {
        std::vector<float> all;
        std::vector<std::vector<float>> out;
        for (int b = 0; b < blocks; ++b) {
            run(out);
            // Channels follow one another within each block and are not interleaved. Two outputs
            // and three blocks give 3 * 2 * 512 = 3072 values: block 0 left, block 0 right, block
            // 1 left and so on, for a stereo pair.
            for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
        }
        return all;
    }

    LilvState* save(const std::string& dir) {
        // Control values come from portValue and the rest from the plug-in's own state. The caller
        // owns the result and frees it with lilv_state_free.
        return lilv_state_new_from_instance(plugin, instance, &map, nullptr, dir.c_str(), dir.c_str(), dir.c_str(),
                                            portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    }
    // Control values return through setPortValue into the connected floats. Work the plug-in
    // schedules meanwhile waits for the next run.
    void restore(const LilvState* state) { lilv_state_restore(state, instance, setPortValue, this, 0, features.data()); }

    bool refuseWork = false;  // as a host whose worker queue is full
    // Not owned; it must outlive this object, since the plug-in description belongs to it.
    LilvWorld* world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    // The features, the forges and save share this map, so ids agree among them.
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;

private:
    template <typename T>
    std::vector<T> liveVector(const char* key) {
        // Each matching object replaces the vector found before it, so the last one wins; none
        // leaves it empty.
        std::vector<T> found;
        const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(eventsOut.data());
        LV2_ATOM_SEQUENCE_FOREACH(sequence, ev) {
            if (ev->body.type != urid(LV2_ATOM__Object)) continue;
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            if (object->body.otype != urid((uri + "#live").c_str())) continue;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, urid(key), &value, 0);
            if (!value || value->type != urid(LV2_ATOM__Vector)) continue;
            const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(value);
            const auto* first = reinterpret_cast<const T*>(vector + 1);
            // The atom's size includes the 8 bytes that describe the elements: a size of 40 holds
            // (40 - 8) / 4 = 8 floats. The element type is not compared, so T must be what the
            // plug-in writes.
            found.assign(first, first + (vector->atom.size - sizeof(LV2_Atom_Vector_Body)) / sizeof(T));
        }
        return found;
    }

    // Starts an empty sequence in both input buffers and leaves it open, so that each event
    // appended later enlarges it. The forge keeps a pointer to the open frame, which is why the
    // two frames are members and not locals.
    void startEvents() {
        lv2_atom_forge_init(&forge, &map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(eventsIn.data()), eventsIn.size() * 8);
        lv2_atom_forge_sequence_head(&forge, &sequenceFrame, 0);
        lv2_atom_forge_init(&midiForge, &map);
        lv2_atom_forge_set_buffer(&midiForge, reinterpret_cast<uint8_t*>(midiIn.data()), midiIn.size() * 8);
        lv2_atom_forge_sequence_head(&midiForge, &midiFrame, 0);
    }

    // Called by the plug-in from within work; the copy waits in responses until the next run
    // delivers it.
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t size, const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Host*>(h)->responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }

    static const void* portValue(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
        auto* self = static_cast<Lv2Host*>(data);
        auto found = self->symbols.find(symbol);
        // Null tells lilv that there is no value for this symbol.
        if (found == self->symbols.end()) return nullptr;
        *size = sizeof(float);
        *type = self->urid(LV2_ATOM__Float);
        return &self->controls[found->second];
    }
    static void setPortValue(const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
        auto* self = static_cast<Lv2Host*>(data);
        auto found = self->symbols.find(symbol);
        // Unknown symbols and values that are not the size of a float are skipped, leaving the
        // control as it was.
        if (found != self->symbols.end() && size == sizeof(float)) std::memcpy(&self->controls[found->second], value, sizeof(float));
    }

    std::map<std::string, LV2_URID> ids;
    // The inverse of ids: the URI of id n is at n - 1, so entries are only ever appended.
    std::vector<std::string> names;
    LV2_Worker_Schedule schedule;
    LV2_Feature mapFeature, unmapFeature, scheduleFeature;
    // Points at the three feature members and is passed again to save and restore.
    std::vector<const LV2_Feature*> features;
    const LV2_Worker_Interface* workInterface = nullptr;
    std::string uri;
    // Copies of the plug-in's messages: work is filled by schedule_work and responses by respond,
    // and run empties both.
    std::vector<std::vector<uint8_t>> work, responses;
    std::vector<float> signal;
    std::vector<std::vector<float>> perInput;
    // Frames of input already consumed, shared by all input channels.
    size_t played = 0;
    std::map<std::string, uint32_t> symbols;
    std::vector<uint32_t> audioIn, audioOut;
    std::vector<float> controls;
    // Held as 64-bit words because atoms need 8-byte alignment; 4096 of them make 32768 bytes.
    std::vector<uint64_t> eventsIn = std::vector<uint64_t>(4096), eventsOut = std::vector<uint64_t>(4096);
    std::vector<uint64_t> midiIn = std::vector<uint64_t>(4096), midiOut = std::vector<uint64_t>(4096);
    LV2_Atom_Forge forge, midiForge;
    LV2_Atom_Forge_Frame sequenceFrame, midiFrame;
};

// Lets a unique_ptr release the world through lilv's own C function.
struct WorldDeleter {
    void operator()(LilvWorld* w) const { lilv_world_free(w); }
};

// Loads just the two named bundles, so plug-ins installed on the machine do not enter the tests.
// The names end in a slash because lilv expects a bundle's URI to be that of a directory. Keep the
// result alive for as long as an Lv2Host made from it.
inline std::unique_ptr<LilvWorld, WorldDeleter> loadBundles() {
    LilvWorld* world = lilv_world_new();
    for (const char* name : {"Drumlet2.lv2/", "Prickel.lv2/"}) {
        const std::string path = "file://" + std::string(LV2_BUNDLES_DIR) + "/" + name;
        LilvNode* bundle = lilv_new_uri(world, path.c_str());
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    return std::unique_ptr<LilvWorld, WorldDeleter>(world);
}


}  // namespace lv2test
