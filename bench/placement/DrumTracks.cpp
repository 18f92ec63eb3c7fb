/*
 * Renders test drum tracks from Hydrogen drum kit samples and records where each stroke of the
 * track's own drum begins. A builder such as kickTrack turns a kit, rate, bar count and seed into
 * a TrackSpec, a list of timed strokes. loadKit converts the kit's samples with sox, caches them
 * on disk and measures their peaks, and buildTrack mixes the strokes into audio and a sorted truth
 * list. writeTrack stores both, and readTruth reads the list back. The KitSamples given to
 * buildTrack must come from the same kit and rate as the spec, since nothing there compares them.
 * Per-drum arrays share one index order: kick, snare, tom, hi-hat.
 */
#include "bench/placement/DrumTracks.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "bench/placement/Room.h"
#include "tools/plughost/AudioFiles.h"

extern char** environ;

namespace placement {

namespace {

// Files and layerTop are parallel lists from softest to hardest: layerOf finds a position in
// layerTop, and buildTrack uses it to pick the sample loaded from the file at that position.
// Adding a layer means extending both. The names follow the drum index order, so d = 0 with "Soft"
// gives "PearlKick-Soft.wav".
Kit makeBlackPearl() {
    Kit kit;
    kit.name = "blackpearl";
    kit.folder = "The Black Pearl 1.0";
    const char* layers[] = {"Softest", "Soft", "Med", "Hard", "Hardest"};
    const char* names[drumCount] = {"PearlKick", "PearlSnare", "PearlTomFloor", "SabianHatClosed"};
    const std::vector<float> tops[drumCount] = {{0.203f, 0.377f, 0.732f, 0.866f, 1.0f},
                                                {0.207f, 0.380f, 0.572f, 0.783f, 1.0f},
                                                {0.199f, 0.391f, 0.609f, 0.8f, 1.0f},
                                                {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}};
    for (int d = 0; d < drumCount; ++d) {
        for (const char* layer : layers) kit.drums[d].files.push_back(std::string(names[d]) + "-" + layer + ".wav");
        kit.drums[d].layerTop = tops[d];
    }
    return kit;
}

Kit makeMillo() {
    Kit kit;
    kit.name = "millo3";
    kit.folder = "Millo_MultiLayered3";
    kit.drums[0] = {{"bd_01.flac", "bd_02.flac", "bd_03.flac", "bd_04.flac"}, {0.325f, 0.675f, 0.919f, 1.0f}};
    // The file numbers skip from sd_06 to sd_08, so tops pair with files by place in the list, not
    // by the number in the name: sd_08 is the seventh file and takes the seventh top, 1.0.
    kit.drums[1] = {{"sd_01.flac", "sd_02.flac", "sd_03.flac", "sd_04.flac", "sd_05.flac", "sd_06.flac", "sd_08.flac"},
                    {0.303f, 0.470f, 0.620f, 0.765f, 0.872f, 0.936f, 1.0f}};
    kit.drums[2] = {{"ft_01.flac", "ft_02.flac", "ft_03.flac"}, {0.449f, 0.761f, 1.0f}};
    kit.drums[3] = {{"hh_01.flac", "hh_02.flac", "hh_03.flac", "hh_04.flac"}, {0.688f, 0.795f, 0.949f, 1.0f}};
    return kit;
}

// Hydrogen's velocity layers of eight, or five, steps each: the layer tops 1/n, 2/n, .. 1.
std::vector<float> evenTops(int layers) {
    std::vector<float> tops;
    for (int i = 1; i <= layers; ++i) tops.push_back(static_cast<float>(i) / static_cast<float>(layers));
    return tops;
}

Kit makePacific() {
    Kit kit;
    kit.name = "pacific";
    kit.folder = "BJA_Pacific";
    const char* names[drumCount] = {"BD", "SN", "TM2", "HH"};  // TM2: the floor tom
    for (int d = 0; d < drumCount; ++d) {
        // The fixed "_0" prefix suits one-digit layers only: layer 3 of the kick gives
        // "BD_03.aiff".
        for (int layer = 1; layer <= 8; ++layer) kit.drums[d].files.push_back(std::string(names[d]) + "_0" + std::to_string(layer) + ".aiff");
        kit.drums[d].layerTop = evenTops(8);
    }
    return kit;
}

Kit makeForzee() {
    Kit kit;
    kit.name = "forzee";
    kit.folder = "ForzeeStereo";
    const char* names[drumCount] = {"Kick", "Snare", "TomLow", "HiHatClosed"};
    for (int d = 0; d < drumCount; ++d) {
        for (int layer = 0; layer < 5; ++layer) kit.drums[d].files.push_back(std::string(names[d]) + "-" + std::to_string(layer) + ".wav");
        kit.drums[d].layerTop = evenTops(5);
    }
    return kit;
}

Kit makeMillo2() {
    Kit kit;
    kit.name = "millo2";
    kit.folder = "Millo_MultiLayered2";
    kit.drums[0] = {{"bd_01.flac", "bd_02.flac", "bd_03.flac", "bd_04.flac", "bd_05.flac"}, {0.21f, 0.46f, 0.7f, 0.79f, 1.0f}};
    kit.drums[1] = {{"rsnare_01.flac", "rsnare_02.flac", "rsnare_03.flac", "rsnare_04.flac", "rsnare_05.flac"}, evenTops(5)};
    kit.drums[2] = {{"floortom_01.flac", "floortom_02.flac", "floortom_03.flac", "floortom_04.flac"}, {0.3f, 0.6f, 0.8f, 1.0f}};
    kit.drums[3] = {{"hhclosed_01.flac", "hhclosed_02.flac", "hhclosed_03.flac", "hhclosed_04.flac", "hhclosed_05.flac"}, evenTops(5)};
    return kit;
}

// Creates each parent before its child, because mkdir makes one level at a time: "a/b/c" makes
// "a", then "a/b", then "a/b/c". The scan starts at 1 so that the leading slash of an absolute
// path does not yield an empty first part. Levels that already exist are passed over, and an empty
// path succeeds without doing anything.
bool makeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// An empty file counts as absent, so loadKit converts that sample again instead of reading it from
// the cache.
bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

// The peak a stroke of this velocity reaches in its own microphone.
float strokePeak(float velocity) { return 0.9f * velocity * velocity; }

// Picks the first layer whose top is not below the velocity, which relies on the tops rising. With
// the Black Pearl kick, 0.5 passes 0.203 and 0.377 and stops at 0.732, layer 2. A velocity above
// the last top gets the hardest layer; an empty list would give -1, so a drum needs at least one
// layer.
int layerOf(const KitDrum& drum, float velocity) {
    for (size_t i = 0; i < drum.layerTop.size(); ++i)
        if (velocity <= drum.layerTop[i]) return static_cast<int>(i);
    return static_cast<int>(drum.layerTop.size()) - 1;
}

// A beat lasts 0.5 s, a sixteenth 0.125 s and a bar 2 s, after a lead-in of 0.5 s. Bar 1, position
// 4 is 0.5 + 20 * 0.125 = 3.0 s. The position may be fractional: 12.5 lies one 32nd note after 12.
double sixteenth(int bar, double position) { return 0.5 + (bar * 16 + position) * 0.125; }  // 120 BPM

void add(TrackSpec& spec, double seconds, Drum drum, float velocity, const char* kind) {
    spec.strokes.push_back({seconds, drum, velocity, kind});
}

// The rest of the kit around the track's drum: kick on 1 and 3, snare on 2 and 4, closed hi-hat in
// eighths, and a tom fill every fourth bar. Strokes of the track's own drum are left to the caller.
void addBand(TrackSpec& spec, Random& random, int bars) {
    for (int bar = 0; bar < bars; ++bar) {
        // The hi-hat has no test against spec.drum, unlike the drums below; the builders that call
        // this all have another drum as their own.
        for (int step = 0; step < 16; step += 2)
            add(spec, sixteenth(bar, step), Drum::Hat, static_cast<float>(random.uniform(0.3, 0.75)), "bleed");
        // Steps 0 and 8 are certain and step 10 comes in four bars out of ten on average. The
        // short circuit means that only step 10 draws a number for the choice, so reordering the
        // condition would shift every later draw.
        if (spec.drum != Drum::Kick)
            for (int step : {0, 8, 10})
                if (step != 10 || random.chance(0.4))
                    add(spec, sixteenth(bar, step), Drum::Kick, static_cast<float>(random.uniform(0.6, 1.0)), "bleed");
        if (spec.drum != Drum::Snare)
            for (int step : {4, 12})
                add(spec, sixteenth(bar, step), Drum::Snare, static_cast<float>(random.uniform(0.6, 1.0)), "bleed");
        if (spec.drum != Drum::Tom && bar % 4 == 3)
            for (int step = 13; step < 16; ++step)
                add(spec, sixteenth(bar, step), Drum::Tom, static_cast<float>(random.uniform(0.5, 0.9)), "bleed");
    }
}

}  // namespace

// This is the SplitMix64 generator: the state moves by a fixed odd step, wrapping modulo 2^64, and
// the shifts and multiplications scramble a copy of it. Equal seeds therefore give equal
// sequences, and each call moves the sequence on by one.
std::uint64_t Random::next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and multiplies by 2^-53 for a fraction
// from 0 up to but not including 1, which is then stretched over the range. Each call uses up one
// draw.
double Random::uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
}

// The kit is built on the first call and lives until the program ends. TrackSpec and TrackPlan
// hold plain pointers to kits, so they rely on this fixed address; the other kit functions work
// the same way.
const Kit& blackPearlKit() {
    static const Kit kit = makeBlackPearl();
    return kit;
}

const Kit& milloKit() {
    static const Kit kit = makeMillo();
    return kit;
}

const Kit& pacificKit() {
    static const Kit kit = makePacific();
    return kit;
}

const Kit& forzeeKit() {
    static const Kit kit = makeForzee();
    return kit;
}

const Kit& millo2Kit() {
    static const Kit kit = makeMillo2();
    return kit;
}

const std::string& drumKitFolder() {
    static const std::string folder = "/usr/share/hydrogen/data/drumkits";
    return folder;
}

// Runs a program found through PATH, with its standard input empty and its output and errors
// gathered together into log, which may be null. Returns the exit code, or -1 if the pipe or the
// start fails or the program ends by a signal. argv must hold at least the program name.
int runProgram(const std::vector<std::string>& argv, std::string* log) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    // The pointers borrow the strings in argv, which outlive the call. The cast is there because
    // posix_spawnp takes non-const char pointers, and the list must end in a null pointer.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end before reading, or read would never report the
    // end of the output. After a failed start this also makes the loop below finish at once.
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    if (log) *log = output;
    if (spawned != 0) {
        if (log) *log = "cannot run " + argv[0];
        return -1;
    }
    // Waiting comes after the pipe is drained: a child with more output than the pipe holds would
    // block on writing while the parent blocked here.
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fills samples with one mono signal and its peak for each file, in the order of the kit's file
// list, so that layerOf's index fits both. Converted files are kept per kit and rate, such as
// "blackpearl-44100" under cacheDir, and later runs skip sox for them. On failure error is set and
// samples may be partly filled.
bool loadKit(const Kit& kit, double rate, const std::string& cacheDir, KitSamples& samples, std::string* error) {
    const std::string dir = cacheDir + "/" + kit.name + "-" + std::to_string(static_cast<int>(rate));
    if (!makeDirs(dir)) {
        *error = "cannot make " + dir;
        return false;
    }
    samples.rate = rate;
    for (int d = 0; d < drumCount; ++d) {
        samples.layers[d].clear();
        samples.peaks[d].clear();
        for (const std::string& file : kit.drums[d].files) {
            const std::string source = drumKitFolder() + "/" + kit.folder + "/" + file;
            // The extension is swapped, so bd_01.flac is cached as bd_01.wav. Two source files of
            // one kit that differ only in extension would share a cache entry.
            const std::string converted = dir + "/" + file.substr(0, file.rfind('.')) + ".wav";
            if (!fileExists(converted)) {
                // written under a name of this process and renamed, so that a run beside it never reads half a file
                const std::string partial = converted + "." + std::to_string(getpid()) + ".wav";
                std::string log;
                const std::string rateText = std::to_string(static_cast<int>(rate));
                // -R: sox's repeatable mode; float output is never dithered.
                if (runProgram({"sox", "-R", "-q", source, "-e", "floating-point", "-b", "32", partial, "remix", "1",
                                "rate", "-v", rateText},
                               &log) != 0 ||
                    std::rename(partial.c_str(), converted.c_str()) != 0) {
                    std::remove(partial.c_str());
                    *error = "sox cannot convert " + source + " (is hydrogen-drumkits installed?): " + log;
                    return false;
                }
            }
            plughost::Audio audio;
            if (!plughost::readAudioFile(converted, audio, error)) return false;
            // The peak is taken before the samples are moved out below. buildTrack divides by it,
            // so a layer must not be silent.
            float peak = 0;
            for (float v : audio.channels[0]) peak = std::max(peak, std::fabs(v));
            samples.layers[d].push_back(std::move(audio.channels[0]));
            samples.peaks[d].push_back(peak);
        }
    }
    return true;
}

// Finds the first sample that reaches a tenth of the peak, in either direction. For 0, 0.05, -0.2,
// 1 with gain 0.5 the limit is 0.05 and the scaled values are 0, 0.025, 0.1, 0.5, so the result is
// 2. An empty or silent sample gives 0.
std::int64_t onsetIndex(const std::vector<float>& sample, float gain) {
    float peak = 0;
    for (float v : sample) peak = std::max(peak, std::fabs(v * gain));
    for (size_t i = 0; i < sample.size(); ++i)
        if (std::fabs(sample[i] * gain) >= 0.1f * peak) return static_cast<std::int64_t>(i);
    return 0;
}

// Lays out the kick's own strokes first and then the band, all from one Random, so an added or
// removed draw changes everything after it. The spec keeps a pointer to the kit, which must
// outlive it.
TrackSpec kickTrack(const Kit& kit, double rate, int bars, std::uint64_t seed) {
    TrackSpec spec;
    // The rate is cut to whole kilohertz: 44100 becomes "44k". writeTrack uses this name for its
    // files, so two specs with the same name overwrite each other in one directory.
    spec.name = "kick-" + kit.name + "-" + std::to_string(static_cast<int>(rate / 1000)) + "k";
    spec.kit = &kit;
    spec.rate = rate;
    spec.drum = Drum::Kick;
    // Eight bars give 17 s: the lead-in of 0.5 s, 16 s of music and 0.5 s for the last strokes to
    // ring. bleed[0] is not set, since the own drum is mixed at full level.
    spec.seconds = 1.0 + bars * 2.0;
    spec.seed = seed;
    spec.bleed[1] = 0.10f;  // snare
    spec.bleed[2] = 0.08f;  // tom
    spec.bleed[3] = 0.04f;  // hi-hat
    Random random(seed);
    for (int bar = 0; bar < bars; ++bar) {
        for (int step : {0, 8, 7, 10}) {
            // Steps 0 and 8 are played in every bar; 7 and 10 are extras at 35 % each.
            if ((step == 7 || step == 10) && !random.chance(0.35)) continue;
            const bool soft = random.chance(0.25);
            add(spec, sixteenth(bar, step), Drum::Kick,
                static_cast<float>(soft ? random.uniform(0.3, 0.45) : random.uniform(0.45, 1.0)), "main");
        }
        if (random.chance(0.7)) {  // a double kick, the second stroke 60 to 100 ms after the first
            // The second stroke falls 0.48 to 0.8 sixteenths after the first, so from step 5 it
            // ends up before step 7 and from step 14 before the next bar. It therefore never lands
            // on one of the steps above.
            const double first = sixteenth(bar, random.chance(0.5) ? 5 : 14);
            add(spec, first, Drum::Kick, static_cast<float>(random.uniform(0.6, 1.0)), "double-first");
            add(spec, first + random.uniform(0.060, 0.100), Drum::Kick, static_cast<float>(random.uniform(0.5, 1.0)),
                "double-second");
        }
    }
    addBand(spec, random, bars);
    return spec;
}

TrackSpec snareTrack(const Kit& kit, double rate, int bars, std::uint64_t seed) {
    TrackSpec spec;
    spec.name = "snare-" + kit.name + "-" + std::to_string(static_cast<int>(rate / 1000)) + "k";
    spec.kit = &kit;
    spec.rate = rate;
    spec.drum = Drum::Snare;
    spec.seconds = 1.0 + bars * 2.0;
    spec.seed = seed;
    spec.bleed[0] = 0.12f;  // kick
    spec.bleed[2] = 0.10f;  // tom
    spec.bleed[3] = 0.05f;  // hi-hat
    Random random(seed);
    for (int bar = 0; bar < bars; ++bar) {
        add(spec, sixteenth(bar, 4), Drum::Snare, static_cast<float>(random.uniform(0.6, 1.0)), "main");
        if (bar % 4 == 3) {  // a roll of 32nd notes rising into the next bar
            // Eight strokes 62.5 ms apart cover positions 12 to 15.5, with velocities rising from
            // 0.3 to 0.86.
            for (int i = 0; i < 8; ++i)
                add(spec, sixteenth(bar, 12 + 0.5 * i), Drum::Snare, static_cast<float>(0.3 + 0.08 * i), "roll");
        } else if (random.chance(0.5)) {  // a flam: the grace note 15 to 35 ms before the main stroke
            const double main = sixteenth(bar, 12);
            add(spec, main - random.uniform(0.015, 0.035), Drum::Snare, static_cast<float>(random.uniform(0.25, 0.45)),
                "flam-grace");
            add(spec, main, Drum::Snare, static_cast<float>(random.uniform(0.7, 1.0)), "flam-main");
        } else {
            add(spec, sixteenth(bar, 12), Drum::Snare, static_cast<float>(random.uniform(0.6, 1.0)), "main");
        }
        // Ghost notes avoid steps 4 and 12, where the main strokes sit. The chance is drawn before
        // the bar is tested, so a roll bar uses up a number for step 15 even though its ghost is
        // dropped to keep the roll clear.
        for (int step : {2, 7, 9, 10, 15})
            if (random.chance(0.35) && !(bar % 4 == 3 && step >= 12))
                add(spec, sixteenth(bar, step), Drum::Snare, static_cast<float>(random.uniform(0.2, 0.32)), "ghost");
    }
    addBand(spec, random, bars);
    return spec;
}

TrackSpec tomTrack(const Kit& kit, double rate, int bars, std::uint64_t seed) {
    TrackSpec spec;
    spec.name = "tom-" + kit.name + "-" + std::to_string(static_cast<int>(rate / 1000)) + "k";
    spec.kit = &kit;
    spec.rate = rate;
    spec.drum = Drum::Tom;
    spec.seconds = 3.0 + bars * 2.0;  // the last stroke rings on
    spec.seed = seed;
    spec.bleed[0] = 0.10f;
    spec.bleed[1] = 0.15f;
    spec.bleed[3] = 0.05f;
    Random random(seed);
    for (int bar = 0; bar < bars; ++bar) {
        if (bar % 4 == 3) {  // a fill of sixteenths, each stroke over the ring of the one before
            for (int step = 8; step < 16; ++step)
                add(spec, sixteenth(bar, step), Drum::Tom, static_cast<float>(random.uniform(0.45, 0.95)), "roll");
            // Fill bars hold nothing but the fill. addBand still puts the other drums into them
            // but no tom strokes, as the tom is this track's own drum.
            continue;
        }
        for (int step = 0; step < 16; step += 2)
            if (random.chance(0.3))
                add(spec, sixteenth(bar, step), Drum::Tom, static_cast<float>(random.uniform(0.3, 1.0)), "main");
    }
    addBand(spec, random, bars);
    return spec;
}

// A plainer pattern that does not use addBand: kick on 1 and 3 only, with no toms, ghost strokes
// or fills. Both kicks of a bar share their instant with a hi-hat stroke, since the eighths
// include steps 0 and 8.
TrackSpec firstKickTrack(const Kit& kit, double rate, int bars, std::uint64_t seed) {
    TrackSpec spec;
    spec.name = "firstkick-" + kit.name + "-" + std::to_string(static_cast<int>(rate / 1000)) + "k";
    spec.kit = &kit;
    spec.rate = rate;
    spec.drum = Drum::Kick;
    spec.seconds = 1.0 + bars * 2.0;
    spec.seed = seed;
    spec.bleed[1] = 0.15f;  // snare
    spec.bleed[3] = 0.06f;  // hi-hat
    Random random(seed);
    for (int bar = 0; bar < bars; ++bar) {
        for (int step : {0, 8}) add(spec, sixteenth(bar, step), Drum::Kick, static_cast<float>(random.uniform(0.6, 1.0)), "main");
        for (int step = 0; step < 16; step += 2)
            add(spec, sixteenth(bar, step), Drum::Hat, static_cast<float>(random.uniform(0.3, 0.75)), "bleed");
        for (int step : {4, 12})
            add(spec, sixteenth(bar, step), Drum::Snare, static_cast<float>(random.uniform(0.6, 1.0)), "bleed");
    }
    return spec;
}

// Works on its own copy of the spec and leaves the strokes as they are. The changed seed gives the
// delays a sequence apart from the one that laid out the strokes. A delay is drawn for each drum,
// but buildTrack ignores the one of the own drum.
TrackSpec inRoom(TrackSpec spec) {
    Random random(spec.seed ^ 0x726F6F6Dull);
    for (double& delay : spec.bleedDelayMs) delay = random.uniform(0.5, 3.0);
    spec.bleedHighCutHz = 5000;
    spec.room = 0.15f;
    return spec;
}

const std::vector<TrackPlan>& benchmarkTracks() {
    static const std::vector<TrackPlan> plans = {
        {kickTrack, &blackPearlKit(), 44100, 11}, {snareTrack, &blackPearlKit(), 44100, 12},
        {tomTrack, &blackPearlKit(), 44100, 13},  {kickTrack, &milloKit(), 48000, 21},
        {snareTrack, &milloKit(), 48000, 22},     {tomTrack, &milloKit(), 48000, 23},
    };
    return plans;
}

// The two additions repeat a benchmark kit and seed at the other sample rate. The rate takes no
// part in the draws, so for the same number of bars the strokes fall at the same times, and only
// the sampling and the track name differ.
const std::vector<TrackPlan>& tuningTracks() {
    static const std::vector<TrackPlan> plans = [] {
        std::vector<TrackPlan> all = benchmarkTracks();
        all.push_back({kickTrack, &blackPearlKit(), 48000, 11});
        all.push_back({snareTrack, &milloKit(), 44100, 22});
        return all;
    }();
    return plans;
}

// These plans use three kits and a set of seeds that appear in neither list above, which keeps
// them independent of whatever is tuned there. Keep it so when adding entries. The forzee snare
// appears at both rates with seed 42.
const std::vector<TrackPlan>& heldOutTracks() {
    static const std::vector<TrackPlan> plans = {
        {kickTrack, &pacificKit(), 44100, 31, true},      {snareTrack, &pacificKit(), 44100, 32, true},
        {tomTrack, &pacificKit(), 44100, 33, true},       {kickTrack, &forzeeKit(), 48000, 41, true},
        {snareTrack, &forzeeKit(), 48000, 42, true},      {tomTrack, &forzeeKit(), 48000, 43, true},
        {kickTrack, &millo2Kit(), 44100, 51, true},       {snareTrack, &millo2Kit(), 44100, 52, true},
        {tomTrack, &millo2Kit(), 44100, 53, true},        {snareTrack, &forzeeKit(), 44100, 42, true},
        {firstKickTrack, &millo2Kit(), 48000, 61, true},
    };
    return plans;
}

// Mixes in a fixed order: strokes, filtered bleed, room, then noise. Only strokes of the track's
// own drum enter the truth, and their onsets are measured on the stroke alone, before anything
// else is added.
Track buildTrack(const TrackSpec& spec, const KitSamples& samples) {
    Track track;
    track.name = spec.name;
    track.rate = spec.rate;
    const size_t length = static_cast<size_t>(spec.seconds * spec.rate);
    track.audio.assign(length, 0.0f);
    // Bleed that loses its high end is gathered apart and filtered; without that, it goes into the
    // track as it comes, in the order of the strokes.
    std::vector<float> bleed(spec.bleedHighCutHz > 0 ? length : 0, 0.0f);
    std::vector<float> roomSend(spec.room > 0 ? length : 0, 0.0f);
    // A sample that runs past the end of the track is cut off there. Only the end is checked, so
    // start must not be negative.
    auto place = [](std::vector<float>& into, std::int64_t start, const std::vector<float>& sample, float gain) {
        for (size_t i = 0; i < sample.size() && start + static_cast<std::int64_t>(i) < std::ssize(into); ++i)
            into[static_cast<size_t>(start) + i] += sample[i] * gain;
    };
    for (const Stroke& stroke : spec.strokes) {
        const int d = static_cast<int>(stroke.drum);
        const int layer = layerOf(spec.kit->drums[d], stroke.velocity);
        const std::vector<float>& sample = samples.layers[d][layer];
        const bool own = stroke.drum == spec.drum;
        // Scales the layer so that its peak becomes 0.9 * velocity squared, whatever level it was
        // recorded at. Velocity 0.5 asks for 0.225; a layer peaking at 0.45 then gets a level of
        // 0.5.
        const float level = strokePeak(stroke.velocity) / samples.peaks[d][layer];
        const std::int64_t at = std::llround(stroke.seconds * spec.rate);
        // the room hears every drum at its own level
        if (!roomSend.empty()) place(roomSend, at, sample, level);
        const float gain = level * (own ? 1.0f : spec.bleed[d]);
        // A drum without bleed is left out of the direct signal, but by now it has already been
        // sent to the room.
        if (gain == 0) continue;
        // Only bleed arrives late: 2 ms at 48000 Hz is 96 samples. The own drum starts at the
        // rounded stroke time.
        const std::int64_t start = at + (own ? 0 : std::lround(spec.bleedDelayMs[d] * 0.001 * spec.rate));
        place(own || bleed.empty() ? track.audio : bleed, start, sample, gain);
        if (own)
            track.truth.push_back({start + onsetIndex(sample, gain), stroke.velocity, strokePeak(stroke.velocity), stroke.kind});
    }
    if (!bleed.empty()) {
        // A one-pole low-pass: each output is the input plus keep times the distance from it to
        // the previous output. At 5000 Hz and a rate of 44100, keep is about 0.49; a lower cut-off
        // brings it closer to 1 and smooths more.
        const double keep = std::exp(-2.0 * 3.141592653589793 * spec.bleedHighCutHz / spec.rate);
        double low = 0.0;
        for (size_t i = 0; i < length; ++i) {
            low = bleed[i] + keep * (low - bleed[i]);
            track.audio[i] += static_cast<float>(low);
        }
    }
    if (!roomSend.empty()) {
        // The loop below reads room for the full track length, so roomSound must return at least
        // as many samples as it is given.
        const std::vector<float> room = roomSound(roomSend, spec.rate);
        for (size_t i = 0; i < length; ++i) track.audio[i] += spec.room * room[i];
    }
    // The sum of two uniform draws gives triangular noise within plus or minus spec.noise. It has
    // its own sequence and is added last, so neither the filter nor the room colours it.
    Random noise(spec.seed ^ 0x6E6F697365ull);
    for (float& v : track.audio) v += spec.noise * static_cast<float>(noise.uniform(-0.5, 0.5) + noise.uniform(-0.5, 0.5));
    // Strokes are listed bar by bar and by kind, not by time: kickTrack adds step 8 before step 7.
    // The truth needs this sort to run in order of onset.
    std::sort(track.truth.begin(), track.truth.end(), [](const TruthHit& a, const TruthHit& b) { return a.onset < b.onset; });
    return track;
}

bool writeTrack(const Track& track, const std::string& dir, std::string* error) {
    if (!makeDirs(dir)) {
        *error = "cannot make " + dir;
        return false;
    }
    plughost::Audio audio;
    audio.sampleRate = track.rate;
    audio.channels.push_back(track.audio);
    if (!plughost::writeFloatWav(dir + "/" + track.name + ".wav", audio, error)) return false;
    std::ofstream truth(dir + "/" + track.name + ".truth");
    // readTruth depends on this line starting with "# rate " and a number. The rate is written
    // without its fraction.
    truth << "# rate " << static_cast<int>(track.rate) << "; onset (sample where the hit first reaches 10 % of its"
          << " peak), velocity, peak, kind\n";
    // Fields are split at spaces when read back, so a kind must be a single word. Velocity and
    // peak are printed to six significant digits, so they may come back slightly rounded.
    for (const TruthHit& hit : track.truth) truth << hit.onset << ' ' << hit.velocity << ' ' << hit.peak << ' ' << hit.kind << '\n';
    if (!truth) {
        *error = "cannot write the truth of " + track.name;
        return false;
    }
    return true;
}

bool readTruth(const std::string& path, std::vector<TruthHit>& truth, double& rate, std::string* error) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line) || std::sscanf(line.c_str(), "# rate %lf", &rate) != 1) {
        *error = "cannot read " + path;
        return false;
    }
    // The old contents are dropped only once the header has been accepted, so a failed read leaves
    // truth as it was.
    truth.clear();
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        TruthHit hit;
        // A line that lacks a field or does not parse, such as a blank one, is skipped without an
        // error.
        if (fields >> hit.onset >> hit.velocity >> hit.peak >> hit.kind) truth.push_back(hit);
    }
    return true;
}

}  // namespace placement
