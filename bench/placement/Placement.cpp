/*
 * Measures how well a trigger plug-in places its voices. Tracks with known hits are written out
 * and rendered by a host program, with a marker as the sample whose two channels tell a voice's
 * level and age; readStarts solves the rendered audio back into voice starts. measure pairs those
 * starts with the true hits, and measureNotes carries its result on to the MIDI notes, so it must
 * be given the same starts. Hits, starts and notes must be in time order. editLspChunk stands
 * apart and rewrites values inside a saved plug-in state.
 */
#include "bench/placement/Placement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>

#include "tools/plughost/MidiFile.h"

namespace placement {

const Band velocityBands[3] = {{"soft", 0.4f}, {"medium", 0.7f}, {"loud", 2.0f}};

// Each limit is exclusive, so 0.4 is medium and 0.7 is loud. The loop stops at the last band,
// which takes anything above it too.
int bandOf(float velocity) {
    int band = 0;
    while (band < 2 && velocity >= velocityBands[band].below) ++band;
    return band;
}

int markerLength(double rate) { return static_cast<int>(std::lround(rate * 0.020)); }

// The left channel is constant and the right a ramp, so right over left gives a lone voice's age
// at any level: at 48 kHz the marker is 960 frames, and a ratio of 0.25 means frame 239. The ramp
// starts at 1/960, not 0, so the first frame can be read too.
plughost::Audio markerSample(double rate) {
    const int length = markerLength(rate);
    plughost::Audio audio;
    audio.sampleRate = rate;
    audio.channels.assign(2, std::vector<float>(static_cast<size_t>(length)));
    for (int k = 0; k < length; ++k) {
        audio.channels[0][static_cast<size_t>(k)] = 1.0f;
        audio.channels[1][static_cast<size_t>(k)] = static_cast<float>(k + 1) / static_cast<float>(length);
    }
    return audio;
}

// Follows the output frame by frame with the voices believed to sound. Left is the sum of their
// levels, and right times length the sum of each level times its age plus one: two equations,
// enough for two levels. A frame that does not fit the known voices points to a new one. The
// output must hold nothing but marker voices.
std::vector<VoiceStart> readStarts(const plughost::Audio& output, int length) {
    struct Voice {
        std::int64_t start;
        size_t index;  // into starts
        double level;
    };
    constexpr size_t kNoStart = static_cast<size_t>(-1);  // a voice read again, whose start did not count
    std::vector<VoiceStart> starts;
    std::vector<Voice> voices;  // at most two, the older first
    if (output.channels.size() < 2) return starts;
    const std::vector<float>& left = output.channels[0];
    const std::vector<float>& right = output.channels[1];
    const double silent = 1e-9;
    // What float arithmetic leaves in a reading: the output, the marker's ramp and their product are
    // each rounded to a float, so a level solved from them is good to a few float steps of the
    // magnitudes it came from, and anything beyond that is a voice. A tolerance relative to the
    // output alone would hide the quietest voices the plug-in plays (a hit just over the level plays
    // 88 dB and more under a loud voice still sounding) and read them late or not at all.
    const double rounding = 4.0 * 5.9604645e-8;  // four half-steps of a float
    const auto n = static_cast<std::int64_t>(left.size());
    for (std::int64_t t = 0; t < n; ++t) {
        std::erase_if(voices, [&](const Voice& v) { return t - v.start >= length; });
        const double l = left[static_cast<size_t>(t)];
        const double r = right[static_cast<size_t>(t)];
        // the error of a level solved as (r·length − l·(k + 1)) / divisor
        auto noise = [&](double k, double divisor) {
            // With l = 1, r·length = 11, k = 10 and divisor 10 this is about 5.2e-7. Two voices
            // begun close together have a small divisor and so a wider tolerance.
            return rounding * (std::fabs(r) * length + std::fabs(l) * (k + 1)) / std::max(divisor, 1.0) + silent;
        };
        // settled starts out equal to first and is overwritten by settle for as long as the voice
        // is the newest. A third voice pushes out the oldest.
        auto begin = [&](double level) {
            starts.push_back({t, static_cast<float>(level), static_cast<float>(level)});
            voices.push_back({t, starts.size() - 1, level});
            if (voices.size() > 2) voices.erase(voices.begin());
        };
        // A new voice only adds level. One that would start at none or less means the voices are
        // not the ones assumed (a third took the place of both, or a voice changed its level): the
        // output is read again as one voice, found from where its ramp stands, and counts as a
        // start only if that is here.
        auto beginOrResync = [&](double level, double error) {
            if (level > error) {
                begin(level);
                return;
            }
            voices.clear();
            // For a single voice r·length / l is the age plus one. Age 0 is a start here; a later
            // age resumes the voice without counting a start, and kNoStart keeps settle from
            // writing for it.
            const double k = std::round(r * length / l) - 1.0;
            if (k == 0)
                begin(l);
            else if (k > 0 && k < length)
                voices.push_back({t - static_cast<std::int64_t>(k), kNoStart, l});
        };
        auto settle = [&](const Voice& v) {
            if (v.index != kNoStart) starts[v.index].settled = static_cast<float>(v.level);
        };
        if (voices.size() == 2) {
            // l = la + lb, r·length = la·(ka + 1) + lb·(kb + 1)
            Voice& a = voices[0];
            Voice& b = voices[1];
            const double ka = static_cast<double>(t - a.start);
            const double kb = static_cast<double>(t - b.start);
            // Example with length 960: a voice of 0.5 at age 100 and one of 0.3 at age 20 give l =
            // 0.8 and r·length = 56.8, so lb = (56.8 - 80.8) / -80 = 0.3. The ages differ because
            // a frame begins at most one voice, so the divisor is not 0.
            const double lb = (r * length - l * (ka + 1)) / (kb - ka);
            const double la = l - lb;
            const double errorB = noise(ka, ka - kb), errorA = errorB + rounding * std::fabs(l);
            // The one outcome here that does not end the frame: the voice left over is solved
            // again below as a single one.
            if (std::fabs(la) <= errorA) {
                voices.erase(voices.begin());  // the older one has faded out
            } else if (lb < -errorB || la < -errorA || la > a.level * (1 + 1e-3) + errorA) {
                // neither fit: a third voice started and the older of the two gave way to it
                voices.erase(voices.begin());
                // The erase moved the survivor to the front, so it is reached as voices[0] and no
                // longer through b.
                const double kOld = static_cast<double>(t - voices[0].start);
                const double level = (r * length - l * (kOld + 1)) / (0 - kOld);
                voices[0].level = l - level;
                beginOrResync(level, noise(kOld, kOld));
                continue;
            } else {
                // The level stored here caps the older voice at the next frame: it may fade but
                // not rise by more than 0.1 % beyond the rounding error. Only the newer voice is
                // settled, so the older one's fade does not overwrite its settled level.
                a.level = la;
                b.level = lb;
                settle(b);
                continue;
            }
        }
        if (voices.size() == 1) {
            Voice& v = voices[0];
            const double k = static_cast<double>(t - v.start);
            if (std::fabs(l) <= silent) {
                voices.clear();
                continue;
            }
            // With a voice of 0.5 at age 100 and a new one of 0.2, l = 0.7 and r·length = 50.7, so
            // level = (50.7 - 70.7) / -100 = 0.2. With no new voice it comes out near 0 and v
            // takes all of l.
            const double level = (r * length - l * (k + 1)) / (0 - k);  // of a new voice at frame 0
            const double error = noise(k, k);
            if (std::fabs(level) <= error) {
                v.level = l;
                settle(v);
                continue;
            }
            // Must come before beginOrResync, which adds to or clears voices and so may leave v
            // dangling.
            v.level = l - level;
            beginOrResync(level, error);
            continue;
        }
        if (std::fabs(l) > silent) begin(l);
    }
    return starts;
}

// Interpolates between neighbours: for 1, 2, 4, 8 and q 0.5 the position is 1.5 and the result 3.
// q must lie in 0 to 1; an empty list gives NaN. Takes a copy because it sorts.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const double position = q * static_cast<double>(values.size() - 1);
    const auto below = static_cast<size_t>(std::floor(position));
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - static_cast<double>(below));
}

namespace {

// Ranks count from 0, and equal values get the mean of their places: 5, 7, 7, 9 give 0, 1.5, 1.5,
// 3.
std::vector<double> ranks(const std::vector<double>& values) {
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<double> result(values.size());
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) ++j;
        for (size_t k = i; k <= j; ++k) result[order[k]] = 0.5 * static_cast<double>(i + j);  // ties share a rank
        i = j + 1;
    }
    return result;
}

}  // namespace

double spearman(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() < 2 || a.size() != b.size()) return std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> ra = ranks(a), rb = ranks(b);
    const double mean = 0.5 * static_cast<double>(a.size() - 1);
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (ra[i] - mean) * (rb[i] - mean);
        saa += (ra[i] - mean) * (ra[i] - mean);
        sbb += (rb[i] - mean) * (rb[i] - mean);
    }
    // A side whose values are all equal has no spread and gives NaN instead of a division by zero.
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : std::numeric_limits<double>::quiet_NaN();
}

// Lists the hit and start pairs inside the match window, then hands them out from the closest,
// using each hit and each start at most once. A start 90 frames after one hit and 10 before the
// next goes to the second if both are in range.
Figures measure(const std::vector<TruthHit>& truth, const std::vector<VoiceStart>& starts, double rate,
                const MatchRule& rule) {
    struct Pair {
        std::int64_t distance;
        size_t hit, start;
    };
    const auto early = static_cast<std::int64_t>(std::lround(rule.earlyMs * 0.001 * rate));
    const auto late = static_cast<std::int64_t>(std::lround(rule.lateMs * 0.001 * rate));
    std::vector<Pair> pairs;
    // Only moves forward, which needs both lists in time order: a start too early for one hit is
    // too early for the later ones.
    size_t first = 0;
    for (size_t h = 0; h < truth.size(); ++h) {
        while (first < starts.size() && starts[first].frame < truth[h].onset - early) ++first;
        for (size_t s = first; s < starts.size() && starts[s].frame <= truth[h].onset + late; ++s)
            pairs.push_back({std::llabs(starts[s].frame - truth[h].onset), h, s});
    }
    // Stable, so at equal distances the pair of the earlier hit wins.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    std::vector<long> startOf(truth.size(), -1);
    std::vector<bool> used(starts.size(), false);
    for (const Pair& p : pairs) {
        if (startOf[p.hit] >= 0 || used[p.start]) continue;
        startOf[p.hit] = static_cast<long>(p.start);
        used[p.start] = true;
    }
    Figures figures;
    figures.hits = static_cast<int>(truth.size());
    figures.startOf.assign(truth.size(), -1);
    std::vector<double> velocities, levels;
    for (size_t h = 0; h < truth.size(); ++h) {
        const TruthHit& hit = truth[h];
        const int band = bandOf(hit.velocity);
        ++figures.bandHits[band];
        const bool found = startOf[h] >= 0;
        if (hit.kind == "flam-main") ++figures.flamMains, figures.flamMainsFound += found;
        if (hit.kind == "double-second") ++figures.seconds, figures.secondsFound += found;
        if (!found) continue;
        ++figures.found;
        const VoiceStart& start = starts[static_cast<size_t>(startOf[h])];
        // A frame, where the local startOf holds an index into starts; in both, -1 means not
        // found.
        figures.startOf[h] = start.frame;
        figures.errorMs[band].push_back(1000.0 * static_cast<double>(std::llabs(start.frame - hit.onset)) / rate);
        velocities.push_back(hit.velocity);
        levels.push_back(start.settled);
        if (start.settled > 0) figures.firstOverSettled.push_back(start.first / start.settled);
    }
    figures.missed = figures.hits - figures.found;
    // Includes a second start near a hit that already has one.
    figures.falseHits = static_cast<int>(std::count(used.begin(), used.end(), false));
    figures.spearman = spearman(velocities, levels);
    return figures;
}

std::string trackPath(const std::string& work, const Track& track) { return work + "/tracks/" + track.name + ".wav"; }

std::string markerPath(const std::string& work, double rate) {
    return work + "/marker-" + std::to_string(static_cast<int>(rate)) + ".wav";
}

bool prepareTracks(const std::string& work, int bars, const std::vector<std::string>& only, std::vector<Track>& tracks,
                   std::string* error) {
    return prepareTracks(work, benchmarkTracks(), bars, only, tracks, error);
}

// Builds, writes and returns the wanted tracks, or all of them when only is empty. Kits are loaded
// after the name check, so a skipped track needs none. On failure tracks keeps those finished
// before it.
bool prepareTracks(const std::string& work, const std::vector<TrackPlan>& plans, int bars,
                   const std::vector<std::string>& only, std::vector<Track>& tracks, std::string* error) {
    tracks.clear();
    for (const TrackPlan& plan : plans) {
        TrackSpec spec = plan.make(*plan.kit, plan.rate, bars, plan.seed);
        if (plan.room) spec = inRoom(spec);
        bool wanted = only.empty();
        for (const std::string& name : only) wanted |= spec.name == name;
        if (!wanted) continue;
        KitSamples samples;
        if (!loadKit(*plan.kit, plan.rate, work + "/kits", samples, error)) return false;
        Track track = buildTrack(spec, samples);
        if (!writeTrack(track, work + "/tracks", error) ||
            !plughost::writeFloatWav(markerPath(work, track.rate), markerSample(track.rate), error))
            return false;
        tracks.push_back(std::move(track));
    }
    return true;
}

const std::vector<Setting>& markerAlone() {
    static const std::vector<Setting> settings = {
        {"Dry Level", 0.0}, {"Wet Level", 0.5}, {"Level Mod", 1.0}, {"Filter Mod", 0.0}, {"Pitch Mod", 0.5}};
    return settings;
}

bool renderDrumlet2(const std::string& plughost, const std::string& plugin, const std::string& trackWav,
                    const std::string& markerWav, const std::vector<Setting>& settings, const std::string& outWav,
                    plughost::Audio& output, std::string* error, const std::vector<std::string>& more) {
    std::vector<std::string> argv = {plughost, "render", plugin, "--in", trackWav, "--out", outWav, "--sample", markerWav};
    argv.insert(argv.end(), more.begin(), more.end());
    for (const Setting& setting : settings) {
        char value[32];
        std::snprintf(value, sizeof value, "%.6g", setting.value);
        argv.push_back("--set");
        argv.push_back(setting.name + "=" + value);
    }
    std::string log;
    if (runProgram(argv, &log) != 0) {
        while (!log.empty() && log.back() == '\n') log.pop_back();
        *error = log.empty() ? "plughost render failed" : log;
        return false;
    }
    return plughost::readAudioFile(outWav, output, error);
}

bool readHitNotes(const std::string& midPath, double rate, std::vector<VoiceStart>& notes, std::string* error) {
    std::ifstream in(midPath, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<plughost::TimedMidi> messages;
    if (!plughost::readMidiFile(bytes, messages, error)) return false;
    notes.clear();
    for (const plughost::TimedMidi& m : messages) {
        // The mask drops the channel. A note-on with velocity 0 is a note-off in MIDI, so it does
        // not count.
        if ((m.bytes[0] & 0xF0) != 0x90 || m.bytes[2] == 0) continue;
        const float level = static_cast<float>(m.bytes[2]) / 127.0f;
        notes.push_back({static_cast<std::int64_t>(std::llround(m.seconds * rate)), level, level});
    }
    return true;
}

NoteFigures measureNotes(const std::vector<TruthHit>& truth, const Figures& figures,
                         const std::vector<VoiceStart>& starts, const std::vector<VoiceStart>& notes, double rate) {
    // The file keeps time in ticks (at 120 BPM, 1920 a second): a note at its voice's start may read a
    // little before it.
    const auto tick = static_cast<std::int64_t>(std::ceil(rate / 1920.0));
    // Gives each start the first unused note from one tick before it on, a tick being 25 frames at
    // 48 kHz. A note passed over is not looked at again.
    std::vector<long> noteOf(starts.size(), -1);
    size_t next = 0;
    for (size_t s = 0; s < starts.size(); ++s) {
        while (next < notes.size() && notes[next].frame < starts[s].frame - tick) ++next;
        if (next < notes.size()) noteOf[s] = static_cast<long>(next++);
    }
    NoteFigures result;
    std::vector<double> velocities, noteVelocities;
    for (size_t h = 0; h < truth.size(); ++h) {
        if (figures.startOf[h] < 0) continue;
        // figures keeps frames, so the index into starts, which noteOf needs, is searched for
        // again.
        const auto s = static_cast<size_t>(
            std::lower_bound(starts.begin(), starts.end(), figures.startOf[h],
                             [](const VoiceStart& v, std::int64_t frame) { return v.frame < frame; }) -
            starts.begin());
        if (s >= starts.size() || noteOf[s] < 0) continue;
        const VoiceStart& note = notes[static_cast<size_t>(noteOf[s])];
        velocities.push_back(truth[h].velocity);
        noteVelocities.push_back(note.first);
        result.delayMs.push_back(1000.0 * static_cast<double>(note.frame - starts[s].frame) / rate);
    }
    result.spearman = spearman(velocities, noteVelocities);
    return result;
}

namespace {

std::uint32_t getBig(const std::vector<std::uint8_t>& bytes, size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

void putBig(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

// Copies the entries into a new list, swapping in the values whose names match, and puts that list
// into the chunk only at the end: on an error the chunk is as it was.
bool editLspChunk(std::vector<std::uint8_t>& chunk, const std::vector<ChunkValue>& values, std::string* error) {
    // fxBank header ("CcnK", size, "FBCh", ..., chunk size at 156), then "LSPU", the size of the
    // entries, a version and "LSPU" again, then the entries: a big-endian size, the name, the value.
    constexpr size_t bankSizeAt = 4, chunkSizeAt = 156, stateAt = 160, entriesSizeAt = 164, entriesAt = 176;
    if (chunk.size() < entriesAt || std::string(chunk.begin(), chunk.begin() + 4) != "CcnK" ||
        std::string(chunk.begin() + stateAt, chunk.begin() + stateAt + 4) != "LSPU") {
        *error = "not the bank chunk of an LSP plug-in";
        return false;
    }
    std::vector<std::uint8_t> entries;
    std::vector<bool> applied(values.size(), false);
    for (size_t at = entriesAt; at + 4 <= chunk.size();) {
        const std::uint32_t size = getBig(chunk, at);
        if (at + 4 + size > chunk.size()) {
            *error = "an entry of the chunk runs past its end";
            return false;
        }
        std::vector<std::uint8_t> entry(chunk.begin() + static_cast<long>(at) + 4, chunk.begin() + static_cast<long>(at + 4 + size));
        const std::string name(reinterpret_cast<const char*>(entry.data()), strnlen(reinterpret_cast<const char*>(entry.data()), entry.size()));
        for (size_t v = 0; v < values.size(); ++v) {
            if (values[v].name != name) continue;
            const bool text = entry.size() - name.size() - 1 != 4;  // a float takes 4 bytes, a string its text and a zero
            // Cuts the old value but keeps the name and its zero. This comes after text is set,
            // which depends on the old size: an entry of 8 bytes with a 3-letter name has 4 left,
            // so it is taken for a float.
            entry.resize(name.size() + 1);
            if (text) {
                entry.insert(entry.end(), values[v].text.begin(), values[v].text.end());
                entry.push_back(0);
            } else {
                std::uint32_t bits = 0;
                // The bits are written high byte first: 0.5 becomes 3F 00 00 00.
                std::memcpy(&bits, &values[v].number, 4);
                for (int i = 0; i < 4; ++i) entry.push_back(static_cast<std::uint8_t>(bits >> (24 - 8 * i)));
            }
            applied[v] = true;
        }
        const size_t head = entries.size();
        entries.resize(head + 4);
        putBig(entries, head, static_cast<std::uint32_t>(entry.size()));
        entries.insert(entries.end(), entry.begin(), entry.end());
        at += 4 + size;
    }
    for (size_t v = 0; v < values.size(); ++v) {
        if (!applied[v]) {
            *error = "LSP Trigger's chunk has no entry " + values[v].name;
            return false;
        }
    }
    chunk.resize(entriesAt);
    chunk.insert(chunk.end(), entries.begin(), entries.end());
    // Each size counts from a different place: 100 bytes of entries make a chunk of 276 bytes and
    // sizes of 100, 116 and 268.
    putBig(chunk, entriesSizeAt, static_cast<std::uint32_t>(entries.size()));
    putBig(chunk, chunkSizeAt, static_cast<std::uint32_t>(chunk.size() - stateAt));
    putBig(chunk, bankSizeAt, static_cast<std::uint32_t>(chunk.size() - 8));
    return true;
}

}  // namespace placement
