// The LV2 face of a plug-in core: one adapter instance drives one core, its ports written from the
// core's parameter table and its state the core's own chunk.
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/worker/worker.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "core/PluginCore.h"
#include "core/SongPosition.h"
#include "lv2/ChunkParts.h"
#include "lv2/LiveValues.h"
#include "lv2/PortLayout.h"
#include "lv2/PortParams.h"
#include "lv2/StatePaths.h"

#ifndef ADAPTER_URI
#error "ADAPTER_URI names the plug-in"
#endif

namespace {

constexpr int32 kFallbackBlock = 4096;
constexpr int kMostEvents = 512;

// The ports follow the plug-in's parameter table.
const std::vector<PortParam>& portParams() {
    static std::vector<PortParam> params;
    static std::once_flag once;
    std::call_once(once, [] {
        if (std::unique_ptr<core::PluginCore> core = makeBundleCore()) params = portParamsOf(core->parameterTable());
    });
    return params;
}

struct Uris {
    LV2_URID atomBlank, atomUrid, atomObject, atomSequence, atomFloat, atomDouble, atomInt, atomLong, atomChunk, atomPath,
        atomVector;
    LV2_URID midiEvent, timePosition, timeBar, timeBarBeat, timeBeat, timeBeatsPerBar, timeBeatUnit,
        timeBeatsPerMinute, timeSpeed, timeFrame, chunk, chunkOffset, chunkTotal, live, liveWords, editor, patchSet, patchGet,
        patchProperty, patchValue, sample, portUnits, learning, stroke, learned;
    std::vector<LV2_URID> samplePath;

    // Without a map (a host with no event ports to offer) every URID stays 0 and no event matches.
    explicit Uris(const LV2_URID_Map* map) {
        auto m = [&](const char* uri) { return map ? map->map(map->handle, uri) : LV2_URID{0}; };
        atomBlank = m(LV2_ATOM__Blank);
        atomUrid = m(LV2_ATOM__URID);
        atomObject = m(LV2_ATOM__Object);
        atomSequence = m(LV2_ATOM__Sequence);
        atomFloat = m(LV2_ATOM__Float);
        atomDouble = m(LV2_ATOM__Double);
        atomInt = m(LV2_ATOM__Int);
        atomLong = m(LV2_ATOM__Long);
        atomChunk = m(LV2_ATOM__Chunk);
        atomPath = m(LV2_ATOM__Path);
        atomVector = m(LV2_ATOM__Vector);
        midiEvent = m(LV2_MIDI__MidiEvent);
        timePosition = m(LV2_TIME__Position);
        timeBar = m(LV2_TIME__bar);
        timeBarBeat = m(LV2_TIME__barBeat);
        timeBeat = m(LV2_TIME__beat);
        timeBeatsPerBar = m(LV2_TIME__beatsPerBar);
        timeBeatUnit = m(LV2_TIME__beatUnit);
        timeBeatsPerMinute = m(LV2_TIME__beatsPerMinute);
        timeSpeed = m(LV2_TIME__speed);
        timeFrame = m(LV2_TIME__frame);
        chunk = m(ADAPTER_URI ADAPTER_CHUNK_SUFFIX);
        chunkOffset = m(ADAPTER_URI ADAPTER_CHUNK_OFFSET_SUFFIX);
        chunkTotal = m(ADAPTER_URI ADAPTER_CHUNK_TOTAL_SUFFIX);
        live = m(ADAPTER_URI ADAPTER_LIVE_SUFFIX);
        liveWords = m(ADAPTER_URI ADAPTER_WORDS_SUFFIX);
        editor = m(ADAPTER_URI ADAPTER_EDITOR_SUFFIX);
        learning = m(ADAPTER_URI ADAPTER_LEARNING_SUFFIX);
        stroke = m(ADAPTER_URI ADAPTER_STROKE_SUFFIX);
        learned = m(ADAPTER_URI ADAPTER_LEARNED_SUFFIX);
        patchSet = m(LV2_PATCH__Set);
        patchGet = m(LV2_PATCH__Get);
        patchProperty = m(LV2_PATCH__property);
        patchValue = m(LV2_PATCH__value);
        sample = m(ADAPTER_URI "#sample");
        portUnits = m(ADAPTER_URI "#portUnits");
        for (int i = 0; i < kStatePathRules.most; ++i)
            samplePath.push_back(m((std::string(ADAPTER_URI "#sample") + std::to_string(i + 1)).c_str()));
    }
};

// A number of any of the atom types a host may use for it, read only from an atom whose size holds it.
bool atomNumber(const Uris& uris, const LV2_Atom* atom, double& out) {
    // lv2_atom_object_get leaves the pointer null for a key the object lacks, so an absent
    // property ends here and the caller keeps its earlier value.
    if (!atom) return false;
    const bool wide = atom->type == uris.atomDouble || atom->type == uris.atomLong;
    // The 64-bit types need 8 bytes and the others 4: a Double atom that claims 4 bytes is refused
    // rather than read past its end.
    if (atom->size < (wide ? 8u : 4u)) return false;
    if (atom->type == uris.atomFloat) out = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    else if (atom->type == uris.atomDouble) out = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    else if (atom->type == uris.atomInt) out = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    else if (atom->type == uris.atomLong) out = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    else return false;
    // Infinity and NaN are refused, as they would otherwise stay in the transport sums from one
    // segment to the next.
    return std::isfinite(out);
}

class Adapter final : private core::HostLink {
public:
    Adapter(const LV2_URID_Map* map, double sampleRate, int32 blockSize)
        : uris(map), params(portParams()), rateHz(sampleRate), maxBlock(blockSize) {
        if (map) {
            lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(map));
            lv2_atom_forge_init(&midiForge, const_cast<LV2_URID_Map*>(map));
        }
        haveMap = map != nullptr;
        plugin = makeBundleCore();
        if (!plugin) return;
        plugin->setHostLink(this);
        plugin->setSampleRate(static_cast<float>(sampleRate));
        plugin->setBlockSize(blockSize);
        layout = PortLayout::of(plugin->facts(), params.size());
        ports.assign(layout.count(), nullptr);
        applied.resize(params.size());
        restoredPort.resize(params.size());
        // The plug-in starts at its own defaults; a port is applied once it differs from what it shows.
        for (size_t i = 0; i < params.size(); ++i) applied[i] = params[i].portDefault;
        events.resize(kMostEvents);
        sent.resize(kMostEvents);
        inputs.resize(layout.inputs);
        outputs.resize(layout.outputs);
        keys.resize(layout.keys);
    }

    bool ok() const {
        return plugin != nullptr && params.size() == static_cast<size_t>(plugin->parameterTable().count);
    }

    // The host may connect a port again between runs, so only the pointer is kept and run() reads
    // it afresh. A port number outside the layout is ignored.
    void connect(uint32_t port, void* data) {
        if (port < ports.size()) ports[port] = data;
    }

    void activate() { plugin->activate(); }
    void deactivate() { plugin->deactivate(); }

    void run(uint32_t frames) {
        applyControlPorts();
        startNotify();
        running = true;
        // A request that came in the same run as the one before it (a click's release with its
        // press) applies now, so that each held for a block at least.
        editorAppliedThisRun = deferredEditorCount > 0;
        if (deferredEditorCount > 0) applyEditorValues(plugin.get(), deferredEditor, deferredEditorCount);
        deferredEditorCount = 0;
        if (resyncEditor && worker) resyncEditor = !scheduleJob('G', nullptr, 0);

        uint32_t done = 0;
        int pending = 0;
        auto flush = [&](uint32_t until) {
            while (done < until) {
                const uint32_t length = std::min<uint32_t>(until - done, static_cast<uint32_t>(maxBlock));
                processSegment(done, length, pending);
                pending = 0;
                advanceTransport(length);
                done += length;
            }
        };
        auto handle = [&](const LV2_Atom_Event* ev) {
            const int64_t last = frames > 0 ? frames - 1 : 0;
            const uint32_t at = static_cast<uint32_t>(std::max<int64_t>(done, std::min<int64_t>(ev->time.frames, last)));
            if (ev->body.type == uris.midiEvent) {
                // An event beyond the current segment closes it, so that deltaFrames stays in it.
                if (at >= done + static_cast<uint32_t>(maxBlock)) flush(at - (at - done) % static_cast<uint32_t>(maxBlock));
                if (pending < kMostEvents && ev->body.size <= 3) {
                    unsigned char bytes[3] = {0, 0, 0};
                    std::memcpy(bytes, LV2_ATOM_BODY_CONST(&ev->body), ev->body.size);
                    events[pending] = core::Event::midiMessage(static_cast<int32>(at - done), bytes[0], bytes[1], bytes[2]);
                    ++pending;
                }
            } else if (ev->body.type == uris.atomObject || ev->body.type == uris.atomBlank) {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
                if (object->body.otype == uris.timePosition) {
                    // The plug-in reads the transport once a block: a new position starts one.
                    flush(at);
                    readPosition(object);
                } else if (object->body.otype == uris.patchSet || object->body.otype == uris.patchGet) {
                    patchMessage(object);
                } else if (object->body.otype == uris.editor) {
                    float values[kMostEditorValues];
                    const int count = floatVector(object, values, kMostEditorValues);
                    if (count <= 0) return;
                    if (editorAppliedThisRun) {
                        std::memcpy(deferredEditor, values, sizeof values);
                        deferredEditorCount = count;
                    } else {
                        flush(at);
                        applyEditorValues(plugin.get(), values, count);
                        editorAppliedThisRun = true;
                    }
                }
            }
        };
        // The control and the MIDI input, each in time order, taken together in time order; at the
        // same frame the control input's event (a new position) comes first.
        const auto* control = haveMap ? static_cast<const LV2_Atom_Sequence*>(ports[layout.events()]) : nullptr;
        const auto* midi = haveMap && layout.midiIn ? static_cast<const LV2_Atom_Sequence*>(ports[layout.midiInput()]) : nullptr;
        const LV2_Atom_Event* c = control ? lv2_atom_sequence_begin(&control->body) : nullptr;
        const LV2_Atom_Event* m = midi ? lv2_atom_sequence_begin(&midi->body) : nullptr;
        auto ended = [](const LV2_Atom_Sequence* seq, const LV2_Atom_Event* at) {
            return !seq || lv2_atom_sequence_is_end(&seq->body, seq->atom.size, at);
        };
        while (!ended(control, c) || !ended(midi, m)) {
            if (!ended(control, c) && (ended(midi, m) || c->time.frames <= m->time.frames)) {
                handle(c);
                c = lv2_atom_sequence_next(c);
            } else {
                handle(m);
                m = lv2_atom_sequence_next(m);
            }
        }
        if (pending > 0 && done == frames) processSegment(done, 0, pending);
        flush(frames);
        running = false;
        sendLiveValues();
        if (auto* latency = static_cast<float*>(ports[layout.latency()])) *latency = static_cast<float>(plugin->latency());
    }

    void setWorker(const LV2_Worker_Schedule* given) { worker = given; }

    // The chunk as the VST version saves it; the sample paths in it also go apart, mapped by the
    // host (to paths relative to the project, or to copies in it), so that they can be found again
    // where the project has moved.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features) {
        if (!haveMap) return LV2_STATE_ERR_NO_FEATURE;
        void* data = nullptr;
        const int32 size = plugin->saveState(&data, false);
        if (size <= 0 || !data) return LV2_STATE_ERR_UNKNOWN;
        std::vector<uint8_t> chunk(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        const LV2_State_Status status = store(handle, uris.chunk, chunk.data(), chunk.size(), uris.atomChunk,
                                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (status != LV2_STATE_SUCCESS) return status;
        // The mark says that the port values the host saves beside this state are in the ports' own
        // units. After a state without it the host may still hold port values in the earlier units
        // (only the chunk has what plays), so the state stays unmarked.
        if (!portsInEarlierUnits) {
            const int32_t units = 1;
            store(handle, uris.portUnits, &units, sizeof units, uris.atomInt, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }
        std::vector<std::string> paths;
        if (!chunkPaths(chunk.data(), chunk.size(), paths)) return LV2_STATE_SUCCESS;
        const auto* mapPath = static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath));
        const auto* freePath = static_cast<const LV2_State_Free_Path*>(feature(features, LV2_STATE__freePath));
        for (size_t i = 0; i < paths.size() && i < uris.samplePath.size(); ++i) {
            std::string mapped = paths[i];
            if (mapPath) {
                if (char* abstract = mapPath->abstract_path(mapPath->handle, paths[i].c_str())) {
                    mapped = abstract;
                    if (freePath)
                        freePath->free_path(freePath->handle, abstract);
                    else
                        std::free(abstract);
                }
            }
            store(handle, uris.samplePath[i], mapped.c_str(), mapped.size() + 1, uris.atomPath, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }
        return LV2_STATE_SUCCESS;
    }

    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, const LV2_Feature* const* features) {
        if (!haveMap) return LV2_STATE_ERR_NO_FEATURE;
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const void* data = retrieve(handle, uris.chunk, &size, &type, &flags);
        if (!data || type != uris.atomChunk || size == 0) return LV2_STATE_ERR_NO_PROPERTY;
        std::vector<uint8_t> copy(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        std::vector<std::string> paths;
        if (chunkPaths(copy.data(), copy.size(), paths)) {
            const auto* mapPath = static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath));
            const auto* freePath = static_cast<const LV2_State_Free_Path*>(feature(features, LV2_STATE__freePath));
            for (size_t i = 0; i < paths.size() && i < uris.samplePath.size(); ++i) {
                size_t length = 0;
                const auto* stored = static_cast<const char*>(retrieve(handle, uris.samplePath[i], &length, &type, &flags));
                if (!stored || type != uris.atomPath || length == 0 || stored[length - 1] != 0) continue;
                std::string path = stored;
                if (mapPath) {
                    if (char* absolute = mapPath->absolute_path(mapPath->handle, stored)) {
                        path = absolute;
                        if (freePath)
                            freePath->free_path(freePath->handle, absolute);
                        else
                            std::free(absolute);
                    }
                }
                // A path the chunk cannot hold keeps the one it had.
                if (!path.empty() && path.size() <= kStatePathRules.longest && path.find('\0') == std::string::npos) paths[i] = path;
            }
            replaceChunkPaths(copy, paths);
        }
        plugin->loadState(copy.data(), static_cast<int32>(copy.size()), false);
        // The host puts back the port values it saved beside this state. Where one stands for the
        // value the chunk holds (a port value turned back into a plug-in value need not match it to
        // the bit) the next run takes it as applied; where it differs (the host saved a port moved
        // after the plug-in last ran) it is applied. A state without the port units mark was saved
        // while the ports were read off display texts (a frequency a fraction of the rate, Hit Note
        // the plain 0..1 value, the rest as rounded for display): none of its port values is one of
        // these ports', so every port keeps the chunk's value.
        size_t markSize = 0;
        portsInEarlierUnits = retrieve(handle, uris.portUnits, &markSize, &type, &flags) == nullptr;
        for (size_t i = 0; i < params.size(); ++i)
            restoredPort[i] = params[i].toPort(plugin->getParameter(static_cast<int32>(i)), rateHz);
        portsFollowChunk = true;
        return LV2_STATE_SUCCESS;
    }

    // Jobs for the worker thread, each a kind byte and its data: a sample to add ('S', a path, as
    // adding a file in the editor does), a part of a chunk to load ('P', from the editor: its offset
    // and the chunk's size, then its bytes), the chunk to send to the editor ('G'), or what the
    // editor learned ('L').
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, const void* data, uint32_t size) {
        if (size == 0) return LV2_WORKER_ERR_UNKNOWN;
        const auto* bytes = static_cast<const uint8_t*>(data);
        const char kind = static_cast<char>(bytes[0]);
        ++bytes;
        --size;
        if (kind == 'P') {
            if (size <= 8) return LV2_WORKER_ERR_UNKNOWN;
            uint32_t offset, total;
            std::memcpy(&offset, bytes, 4);
            std::memcpy(&total, bytes + 4, 4);
            const ChunkAssembly::Result result = incoming.add(offset, total, bytes + 8, size - 8);
            if (result == ChunkAssembly::Result::Complete) {
                std::vector<uint8_t> chunk = incoming.take();
                plugin->loadState(chunk.data(), static_cast<int32>(chunk.size()), false);
            } else if (result == ChunkAssembly::Result::Broken) {
                // Nothing of it is loaded; the editor is shown what the plug-in holds.
                respondChunk(respond, handle);
                return LV2_WORKER_ERR_UNKNOWN;
            }
            return result == ChunkAssembly::Result::PassedOver ? LV2_WORKER_ERR_UNKNOWN : LV2_WORKER_SUCCESS;
        }
        if (kind == 'G') return respondChunk(respond, handle);
        if (kind == 'L') {
            takeLearned(plugin.get(), bytes, static_cast<int>(size));
            return LV2_WORKER_SUCCESS;
        }
        void* current = nullptr;
        const int32 length = plugin->saveState(&current, false);
        if (length <= 0 || !current) return LV2_WORKER_ERR_UNKNOWN;
        if (kind != 'S' || size == 0 || size > kStatePathRules.longest + 1) return LV2_WORKER_ERR_UNKNOWN;
        const char* text = reinterpret_cast<const char*>(bytes);
        if (text[size - 1] != 0) return LV2_WORKER_ERR_UNKNOWN;
        std::vector<uint8_t> chunk(static_cast<const uint8_t*>(current), static_cast<const uint8_t*>(current) + length);
        std::vector<std::string> paths;
        if (!chunkPaths(chunk.data(), chunk.size(), paths)) return LV2_WORKER_ERR_UNKNOWN;
        if (paths.size() >= static_cast<size_t>(kStatePathRules.most)) return LV2_WORKER_ERR_NO_SPACE;
        paths.push_back(text);
        if (!replaceChunkPaths(chunk, paths)) return LV2_WORKER_ERR_UNKNOWN;
        plugin->loadState(chunk.data(), static_cast<int32>(chunk.size()), false);
        return LV2_WORKER_SUCCESS;
    }

    // What the editor shows of the running plug-in, after every block. The history's words are
    // taken also when no one listens, so that an editor that comes later starts with the newest.
    // The strokes the editor learns from go out before the learning's values, taken before them.
    void sendLiveValues() {
        float values[kMostLiveValues], learningValues[kMostLearningValues];
        uint32_t words[kMostLiveWords];
        const int count = takeLiveValues(plugin.get(), values);
        const int wordCount = takeLiveWords(plugin.get(), words, kMostLiveWords);
        const int learningCount = takeLearningValues(plugin.get(), learningValues);
        if (!notifyOpen) return;
        sendLearnedStrokes();
        if (count <= 0 && wordCount <= 0 && learningCount <= 0) return;
        if (!lv2_atom_forge_frame_time(&forge, lastSent)) return;
        if (!lv2_atom_forge_object(&forge, &liveFrame, 0, uris.live)) return;
        if (count > 0) {
            lv2_atom_forge_key(&forge, uris.patchValue);
            lv2_atom_forge_vector(&forge, sizeof(float), uris.atomFloat, static_cast<uint32_t>(count), values);
        }
        if (wordCount > 0) {
            lv2_atom_forge_key(&forge, uris.liveWords);
            lv2_atom_forge_vector(&forge, sizeof(uint32_t), uris.atomInt, static_cast<uint32_t>(wordCount), words);
        }
        if (learningCount > 0) {
            lv2_atom_forge_key(&forge, uris.learning);
            lv2_atom_forge_vector(&forge, sizeof(float), uris.atomFloat, static_cast<uint32_t>(learningCount), learningValues);
        }
        lv2_atom_forge_pop(&forge, &liveFrame);
    }

    // A few strokes a run, each only with room left for it, for the values that follow and for the
    // parts of a chunk the worker may answer with in this cycle; the others wait in the plug-in's
    // queue for the next run.
    void sendLearnedStrokes() {
        constexpr int kMostStrokesPerRun = 8;
        constexpr uint32_t kStrokeBytes = 64 + 4 * kMostStrokeValues;
        constexpr uint32_t kAfterStrokes =
            160 + 4 * (kMostLiveValues + kMostLiveWords + kMostLearningValues) + 2 * (kChunkPartBytes + 128);
        for (int k = 0; k < kMostStrokesPerRun; ++k) {
            if (forge.size < forge.offset + kStrokeBytes + kAfterStrokes) return;
            float stroke[kMostStrokeValues];
            const int count = takeLearnedStroke(plugin.get(), stroke);
            if (count <= 0 || !sendStroke(stroke, count)) return;
        }
    }

    bool sendStroke(const float* stroke, int count) {
        if (!lv2_atom_forge_frame_time(&forge, lastSent)) return false;
        if (!lv2_atom_forge_object(&forge, &liveFrame, 0, uris.stroke)) return false;
        lv2_atom_forge_key(&forge, uris.patchValue);
        lv2_atom_forge_vector(&forge, sizeof(float), uris.atomFloat, static_cast<uint32_t>(count), stroke);
        lv2_atom_forge_pop(&forge, &liveFrame);
        return true;
    }

    // A part of the chunk the worker read (its offset and the chunk's size, then its bytes), out to
    // the editor on the event output of this cycle.
    void workResponse(const void* data, uint32_t size) {
        // The host calls this on the audio thread after run(), in the same cycle, while the
        // sequence that startNotify() opened is still open.
        if (!notifyOpen || size <= 8) return;
        const auto* bytes = static_cast<const uint8_t*>(data);
        int32_t offset, total;
        std::memcpy(&offset, bytes, 4);
        std::memcpy(&total, bytes + 4, 4);
        LV2_Atom_Forge_Frame frame;
        if (!lv2_atom_forge_frame_time(&forge, lastSent)) return;
        if (!lv2_atom_forge_object(&forge, &frame, 0, uris.patchSet)) return;
        lv2_atom_forge_key(&forge, uris.patchProperty);
        lv2_atom_forge_urid(&forge, uris.chunk);
        lv2_atom_forge_key(&forge, uris.chunkOffset);
        lv2_atom_forge_int(&forge, offset);
        lv2_atom_forge_key(&forge, uris.chunkTotal);
        lv2_atom_forge_int(&forge, total);
        lv2_atom_forge_key(&forge, uris.patchValue);
        // The atom's header is written first with the payload's size, then the bytes;
        // lv2_atom_forge_write also pads to the 8-byte boundary the next atom must start on.
        if (!lv2_atom_forge_atom(&forge, size - 8, uris.atomChunk) || !lv2_atom_forge_write(&forge, bytes + 8, size - 8)) return;
        lv2_atom_forge_pop(&forge, &frame);
    }

private:
    // core::HostLink. The latency port reads the core's latency after every run; the audio
    // instance has no editor; MIDI outside a run has no port to go to.
    void latencyChanged() override {}
    void parameterEdited(int32, float) override {}
    void beginEditing(int32) override {}
    void endEditing(int32) override {}
    void sendEvents(const core::EventList& list) override { sendMidi(list); }

    // Worker thread: the plug-in's chunk to the editor, in parts.
    LV2_Worker_Status respondChunk(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle) {
        void* current = nullptr;
        const int32 length = plugin->saveState(&current, false);
        if (length <= 0 || !current || static_cast<uint64_t>(length) > kLargestChunk) return LV2_WORKER_ERR_UNKNOWN;
        if (!respond) return LV2_WORKER_SUCCESS;
        const auto* chunk = static_cast<const uint8_t*>(current);
        const auto total = static_cast<uint32_t>(length);
        std::vector<uint8_t> part(8 + kChunkPartBytes);
        for (uint32_t offset = 0; offset < total; offset += kChunkPartBytes) {
            const uint32_t size = std::min(kChunkPartBytes, total - offset);
            std::memcpy(part.data(), &offset, 4);
            std::memcpy(part.data() + 4, &total, 4);
            std::memcpy(part.data() + 8, chunk + offset, size);
            if (respond(handle, 8 + size, part.data()) != LV2_WORKER_SUCCESS) return LV2_WORKER_ERR_NO_SPACE;
        }
        return LV2_WORKER_SUCCESS;
    }

    // The numbers of an object's float vector under patch:value, at most max; how many.
    int floatVector(const LV2_Atom_Object* object, float* values, int max) const {
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, uris.patchValue, &value, 0);
        // The size test must come before the subtraction below, which is unsigned and would wrap
        // for an atom shorter than the vector's header.
        if (!value || value->type != uris.atomVector || value->size < sizeof(LV2_Atom_Vector_Body)) return 0;
        const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(value);
        if (vector->body.child_type != uris.atomFloat || vector->body.child_size != sizeof(float)) return 0;
        // A vector of 32 bytes has an 8-byte header and so 6 floats; with max 4, the first 4 are
        // taken.
        const uint32_t count = std::min<uint32_t>((value->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float), static_cast<uint32_t>(max));
        std::memcpy(values, vector + 1, count * sizeof(float));
        return static_cast<int>(count);
    }

    static const void* feature(const LV2_Feature* const* features, const char* uri) {
        // LV2 ends the feature list with a null pointer, and a host may pass no list at all, which
        // counts as empty.
        for (int i = 0; features && features[i]; ++i)
            if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
        return nullptr;
    }

    // patch:Set of the sample property, of the whole chunk or of what the editor learned, patch:Get
    // of the chunk: the work goes to the worker, since reading files or the chunk here would stall
    // the audio (and the learned model is taken under a lock). Without a worker nothing is loaded.
    void patchMessage(const LV2_Atom_Object* object) {
        if (!worker) return;
        const LV2_Atom *property = nullptr, *value = nullptr, *offsetAtom = nullptr, *totalAtom = nullptr;
        lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &value, uris.chunkOffset, &offsetAtom,
                            uris.chunkTotal, &totalAtom, 0);
        if (!property || property->type != uris.atomUrid || property->size < sizeof(LV2_URID)) return;
        const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
        if (object->body.otype == uris.patchGet) {
            if (key == uris.chunk) scheduleJob('G', nullptr, 0);
            return;
        }
        if (!value || value->size == 0) return;
        if (key == uris.chunk && value->type == uris.atomChunk) {
            // A whole chunk, or a part of one the editor sent in parts; either goes to the worker in
            // parts of its own, which it puts together.
            double offset = 0.0, total = value->size;
            if (offsetAtom || totalAtom) {
                if (!atomNumber(uris, offsetAtom, offset) || !atomNumber(uris, totalAtom, total) || offset < 0.0 ||
                    total > kLargestChunk || offset + value->size > total) {
                    resyncEditor = true;  // a part that says nothing usable: the editor is shown what the plug-in holds
                    return;
                }
            }
            const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(value));
            for (uint32_t done = 0; done < value->size; done += kChunkPartBytes) {
                const uint32_t size = std::min(kChunkPartBytes, value->size - done);
                const uint32_t header[2] = {static_cast<uint32_t>(offset) + done, static_cast<uint32_t>(total)};
                if (!scheduleJob('P', bytes + done, size, header)) {
                    // The host's queue is full: the chunk cannot arrive whole, so the editor is shown
                    // what the plug-in holds, once the queue takes a job again.
                    resyncEditor = true;
                    return;
                }
            }
        } else if (key == uris.learned && value->type == uris.atomChunk && value->size <= static_cast<uint32_t>(kMostLearnedBytes)) {
            scheduleJob('L', LV2_ATOM_BODY_CONST(value), value->size);
        } else if (kStatePathRules.most > 0 && key == uris.sample && value->type == uris.atomPath &&
                   value->size <= kStatePathRules.longest + 1) {
            const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
            if (path[value->size - 1] == 0) scheduleJob('S', path, value->size);
        }
    }

    // False when the job did not fit or the host did not take it.
    bool scheduleJob(char kind, const void* data, uint32_t size, const uint32_t* header = nullptr) {
        // Lays a job out as work() reads it: the kind byte, the 8 header bytes where there are
        // any, then the data. It uses the one jobBuffer, so it may be called only from the audio
        // thread, and only with a worker set.
        const uint32_t head = header ? 8 : 0;
        if (size > jobBuffer.size() - 1 - head) return false;
        jobBuffer[0] = static_cast<uint8_t>(kind);
        if (header) std::memcpy(jobBuffer.data() + 1, header, 8);
        // A 'G' job passes null and no size, and memcpy must not be given a null pointer.
        if (size) std::memcpy(jobBuffer.data() + 1 + head, data, size);
        return worker->schedule_work(worker->handle, 1 + head + size, jobBuffer.data()) == LV2_WORKER_SUCCESS;
    }

    void applyControlPorts() {
        const bool takeAsApplied = portsFollowChunk;
        portsFollowChunk = false;
        for (size_t i = 0; i < params.size(); ++i) {
            const auto* port = static_cast<const float*>(ports[layout.firstParam() + i]);
            if (!port) continue;
            const float x = *port;
            if (takeAsApplied) {
                const PortParam& p = params[i];
                const float tolerance = p.kind == PortParam::Kind::Continuous ? 1e-3f * (p.portMax - p.portMin) : 0.0f;
                if (portsInEarlierUnits || std::fabs(x - restoredPort[i]) <= tolerance) {
                    applied[i] = x;
                    continue;
                }
            }
            if (x == applied[i] || !std::isfinite(x)) continue;
            applied[i] = x;
            plugin->setParameter(static_cast<int32>(i), params[i].toPlugin(x, rateHz));
        }
    }

    void processSegment(uint32_t offset, uint32_t length, int pending) {
        core::EventList in{events.data(), pending, kMostEvents};
        core::EventList out{sent.data(), 0, kMostEvents};
        core::ProcessBlock block;
        block.frames = static_cast<int32>(length);
        segmentStart = offset;
        for (uint32_t c = 0; c < layout.inputs; ++c) {
            auto* port = static_cast<float*>(ports[layout.firstInput() + c]);
            inputs[c] = port ? port + offset : nullptr;
        }
        for (uint32_t c = 0; c < layout.outputs; ++c) {
            auto* port = static_cast<float*>(ports[layout.firstOutput() + c]);
            outputs[c] = port ? port + offset : nullptr;
        }
        // A key the host has not connected is none.
        int32 keyChannels = 0;
        for (uint32_t c = 0; c < layout.keys; ++c) {
            auto* port = static_cast<float*>(ports[layout.firstKey() + c]);
            keys[c] = port ? port + offset : nullptr;
            if (port) keyChannels = static_cast<int32>(c) + 1;
        }
        if (layout.keys > 0 && !keys[0]) keyChannels = 0;
        block.main = {inputs.data(), static_cast<int32>(layout.inputs)};
        block.key = {keys.data(), keyChannels};
        block.output = {outputs.data(), static_cast<int32>(layout.outputs)};
        block.eventsIn = pending > 0 ? &in : nullptr;
        block.eventsOut = layout.midiOut ? &out : nullptr;
        block.transport = &transport;
        plugin->process(block);
        if (out.count > 0) sendMidi(out);
    }

    void readPosition(const LV2_Atom_Object* object) {
        const LV2_Atom *bar = nullptr, *barBeat = nullptr, *beat = nullptr, *beatsPerBar = nullptr, *beatUnit = nullptr,
                       *bpm = nullptr, *speed = nullptr, *frame = nullptr;
        lv2_atom_object_get(object, uris.timeBar, &bar, uris.timeBarBeat, &barBeat, uris.timeBeat, &beat,
                            uris.timeBeatsPerBar, &beatsPerBar, uris.timeBeatUnit, &beatUnit, uris.timeBeatsPerMinute,
                            &bpm, uris.timeSpeed, &speed, uris.timeFrame, &frame, 0);
        double n, perBar = 0.0, unit = 0.0;
        if (atomNumber(uris, beatsPerBar, n)) perBar = n;
        if (atomNumber(uris, beatUnit, n)) unit = n;
        song.setMeter(perBar, unit);
        double perMinute = song.beatsPerMinute();
        if (atomNumber(uris, bpm, n) && n > 0.0) perMinute = n;
        if (atomNumber(uris, speed, n)) song.setSpeed(n);
        double sample = song.samplePosition();
        if (atomNumber(uris, frame, n)) sample = n;
        double barNumber = 0.0, inBar = 0.0;
        const bool haveBar = atomNumber(uris, bar, barNumber), haveBarBeat = atomNumber(uris, barBeat, inBar);
        double beats = song.beats();
        if (atomNumber(uris, beat, n))
            beats = n;
        else if (haveBar || haveBarBeat)
            beats = barNumber * song.beatsPerBar() + inBar;
        song.anchor(beats, sample, perMinute);
        if (haveBar) song.setBar(barNumber);
        havePosition = true;
        fillTimeInfo();
    }

    // The transport as the core reads it: the song position in quarter notes and the tempo in
    // quarter notes per minute, once the host has given a position.
    void fillTimeInfo() {
        transport.valid = havePosition;
        transport.playing = song.playing();
        transport.tempoValid = havePosition;
        transport.tempo = song.tempo();
        transport.positionValid = havePosition;
        transport.songPosition = song.quarters();
        transport.samplePosition = song.samplePosition();
    }

    // Carried on from where the host last gave the position, so that it does not drift.
    void advanceTransport(uint32_t frames) {
        song.advance(frames, rateHz);
        fillTimeInfo();
    }

    // LV2 has the host put an output sequence's capacity in its atom.size before each run. That
    // must be read before the sequence head is written, which puts the sequence's own size in the
    // same place.
    void startNotify() {
        midiOpen = false;
        if (layout.midiOut && haveMap) {
            if (auto* out = static_cast<LV2_Atom_Sequence*>(ports[layout.midiOutput()])) {
                lv2_atom_forge_set_buffer(&midiForge, reinterpret_cast<uint8_t*>(out), out->atom.size);
                midiOpen = lv2_atom_forge_sequence_head(&midiForge, &midiFrame, 0) != 0;
            }
        }
        lastMidiSent = 0;
        notifyOpen = false;
        auto* out = static_cast<LV2_Atom_Sequence*>(ports[layout.notify()]);
        if (!out || !haveMap) return;
        const uint32_t capacity = out->atom.size;
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(out), capacity);
        // The head is not popped at the end of the run. The forge updates the size of its open
        // frames as it writes, so the sequence is valid after each finished event, and the next
        // set_buffer starts afresh.
        notifyOpen = lv2_atom_forge_sequence_head(&forge, &notifyFrame, 0) != 0;
        lastSent = 0;
    }

    // MIDI the plug-in sends goes out on the event port at the frame it names; outside a run there
    // is no port to write to, and the events are dropped.
    void sendMidi(const core::EventList& list) {
        if (!running || !midiOpen) return;
        for (int32 i = 0; i < list.count; ++i) {
            const core::Event& e = list.events[i];
            if (e.kind != core::Event::Kind::midi) continue;
            const uint8_t status = e.bytes[0];
            const uint32_t size = status >= 0xF0 ? 1 : (status & 0xE0) == 0xC0 ? 2 : 3;
            int64_t at = static_cast<int64_t>(segmentStart) + std::max<int32>(0, e.frame);
            at = std::max<int64_t>(at, lastMidiSent);
            lastMidiSent = at;
            if (!lv2_atom_forge_frame_time(&midiForge, at)) return;
            if (!lv2_atom_forge_atom(&midiForge, size, uris.midiEvent)) return;
            if (!lv2_atom_forge_write(&midiForge, e.bytes, size)) return;
        }
    }

    Uris uris;
    bool haveMap = false;
    const LV2_Worker_Schedule* worker = nullptr;
    std::vector<uint8_t> jobBuffer = std::vector<uint8_t>(1 + 8 + std::max<size_t>(kChunkPartBytes, kStatePathRules.longest + 1));
    ChunkAssembly incoming;  // worker thread
    bool resyncEditor = false;
    float deferredEditor[kMostEditorValues] = {};
    int deferredEditorCount = 0;
    bool editorAppliedThisRun = false;
    std::unique_ptr<core::PluginCore> plugin;
    const std::vector<PortParam>& params;
    double rateHz;
    int32 maxBlock;
    PortLayout layout;
    std::vector<void*> ports;
    std::vector<float> applied, restoredPort;
    std::vector<float*> inputs, outputs, keys;
    std::vector<core::Event> events, sent;
    core::Transport transport;
    bool running = false;
    bool portsFollowChunk = false;
    bool portsInEarlierUnits = false;  // written by restore() alone, which nothing runs beside
    uint32_t segmentStart = 0;

    LV2_Atom_Forge forge, midiForge;
    LV2_Atom_Forge_Frame notifyFrame, midiFrame;
    LV2_Atom_Forge_Frame liveFrame;  // of the live values' and the strokes' objects, one at a time
    bool midiOpen = false;
    int64_t lastMidiSent = 0;
    bool notifyOpen = false;
    int64_t lastSent = 0;

    // Stopped until the host gives a position.
    core::SongPosition song = stoppedSong();
    bool havePosition = false;

    static core::SongPosition stoppedSong() {
        core::SongPosition stopped;
        stopped.setSpeed(0.0);
        return stopped;
    }
};

// ---------------------------------------------------------------------------------------------
// The descriptor

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* options = nullptr;
    for (int i = 0; features && features[i]; ++i) {
        if (std::strcmp(features[i]->URI, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>(features[i]->data);
        if (std::strcmp(features[i]->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>(features[i]->data);
    }
    // Written this way round so that NaN is refused as well as zero and negative rates.
    if (!(rate > 0.0)) return nullptr;
    int32 block = kFallbackBlock;
    if (options && map) {
        const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
        const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
        for (const LV2_Options_Option* o = options; o->key; ++o)
            if (o->key == maxLength && o->type == intType && o->value) {
                // The option counts only if it is an atom:Int between 1 and 65536; otherwise the
                // fallback stands.
                const int32 given = *static_cast<const int32*>(o->value);
                if (given > 0 && given <= 65536) block = given;
            }
    }
    auto* adapter = new (std::nothrow) Adapter(map, rate, block);
    for (int i = 0; adapter && features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_WORKER__schedule) == 0)
            adapter->setWorker(static_cast<const LV2_Worker_Schedule*>(features[i]->data));
    // A null handle is how LV2 learns that the instance could not be made; the half-made adapter
    // is freed first, since the host will not call cleanup() for it.
    if (adapter && !adapter->ok()) {
        delete adapter;
        return nullptr;
    }
    return adapter;
}

void connectPort(LV2_Handle h, uint32_t port, void* data) { static_cast<Adapter*>(h)->connect(port, data); }
void activate(LV2_Handle h) { static_cast<Adapter*>(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { static_cast<Adapter*>(h)->run(frames); }
void deactivate(LV2_Handle h) { static_cast<Adapter*>(h)->deactivate(); }
void cleanup(LV2_Handle h) { delete static_cast<Adapter*>(h); }

LV2_State_Status saveState(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                           const LV2_Feature* const* features) {
    return static_cast<Adapter*>(h)->save(store, handle, features);
}

LV2_State_Status restoreState(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                              const LV2_Feature* const* features) {
    return static_cast<Adapter*>(h)->restore(retrieve, handle, features);
}

// LV2 passes the size before the data, the other way round from Adapter::work().
LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                       const void* data) {
    return static_cast<Adapter*>(h)->work(respond, handle, data, size);
}

LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* data) {
    static_cast<Adapter*>(h)->workResponse(data, size);
    return LV2_WORKER_SUCCESS;
}

const void* extensionData(const char* uri) {
    // Static because the host keeps the pointer after the call. The null in the worker's table is
    // the optional end_run, which is not needed here.
    static const LV2_State_Interface state = {saveState, restoreState};
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
    return nullptr;
}

const LV2_Descriptor descriptor = {ADAPTER_URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Hosts count up from 0 until they get null, so this library offers one plug-in.
    return index == 0 ? &descriptor : nullptr;
}
