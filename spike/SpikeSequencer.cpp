// The audio processing of SpikeEffect: steps of the chosen unit counted from song position 0, one
// spike per step. The output is zeros apart from single spike samples, so a block is cleared once and
// the loop jumps from one step boundary to the next instead of visiting every sample; the boundaries
// and spikes land exactly where a sample-by-sample walk would put them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "spike/SpikeEffect.h"

namespace {

// Step counts stay far inside int32 so that offsets, sums and parity are exact.
constexpr double kLargestStepCount = 1073741824.0;  // 2^30
// Delays in samples are capped so that their sum still fits an int32 countdown.
constexpr double kLongestDelay = 1.0e9;
// The finest grid on which hosts place their blocks: Ardour rounds each block's song position to the
// nearest 1/1920 of a quarter note (11.5 samples at 120 beats per minute and 44.1 kHz).
constexpr double kHostTickBeats = 1.0 / 1920.0;

// How near a block must lie to where the last rendered block ended for the transport to count as
// moving exactly: a thousandth of a sample covers the rounding of a host's own sums, and no host
// places a block that close on purpose.
constexpr double kExactTolerance = 1.0e-3;

// How far a block may lie from where the last rendered block ended and still carry on from it. Both
// positions may be rounded by half a tick in opposite directions, so they can differ by a whole tick;
// one sample more covers the rounding of the sums. Never under 2 samples, for hosts that round
// positions only to whole samples at tempos where a tick is shorter than one. Anything farther is a
// relocation.
double continuityTolerance(double beatsPerSample) {
    const double ticks = kHostTickBeats + beatsPerSample;
    const double samples = 2.0 * beatsPerSample;
    return ticks > samples ? ticks : samples;
}

int32 toDelay(double samples) {
    if (!(samples > 0.0)) return 0;  // NaN too
    if (samples >= kLongestDelay) return static_cast<int32>(kLongestDelay);
    return static_cast<int32>(samples);
}

double clampUnit(float value) {
    if (!(value > 0.0f)) return 0.0;
    return value < 1.0f ? value : 1.0;
}

}  // namespace

struct SpikeEffect::BlockTiming {
    double position;        // beats at the first sample of the run of exactly moving blocks
    double firstSample;     // the block's first sample, counted from the start of that run
    double beatsPerSample;  // b / sr
    double samplesPerBeat;  // sr / b, for the step length of the unit at the block start
    double blockStepsPerBeat;
    double stepsPerBeat;    // of the unit now in force

    // The step count of sample i, rounded toward minus infinity (i = -1 is the sample before the block).
    // Counted from the start of the run, so that a sample's position has the same bits whatever the
    // blocks it was rendered in; firstSample + i is a whole number, exact in a double.
    int32 stepAt(int32 i) const {
        return static_cast<int32>(std::floor((position + (firstSample + i) * beatsPerSample) * stepsPerBeat));
    }
};

void SpikeEffect::beginStep(int32 stepCount, const BlockTiming& timing) {
    stepCounter = stepCount;
    const int32 length = static_cast<int32>(getParameterReal(kLoopLen));
    const int32 offset = static_cast<int32>(getParameterReal(kStepOffset));
    // Floored remainder: before song position 0 the pattern runs on backwards, in time with the grid.
    int32 step = (stepCount + offset) % length;
    if (step < 0) step += length;
    currentStep.store(step, std::memory_order_relaxed);

    const int pattern = currentPattern();
    // A level comes from a host or a project file as any float; the spike stays within 0..1 (NaN
    // writes none), while the stored value is kept as it came.
    spikeLevel = static_cast<float>(clampUnit(levelAt(step, pattern)));
    // Worked out only here, where a step begins: most blocks hold no step boundary.
    const double samplesPerStep = timing.samplesPerBeat / timing.blockStepsPerBeat;
    spikeCountdown = (stepCount & 1) ? toDelay(0.5 * samplesPerStep * swingFactor) + 1 : 1;
    flamDelay = flamAt(step, pattern) >= 0.5f ? toDelay(0.5 * samplesPerStep * clampUnit(getParameter(kFlamAmount))) : 0;
    const double humanize = clampUnit(getParameter(kHumanize));
    if (humanize != 0.0) {
        const double r = humanizeRandom.next() / static_cast<double>(SpikeRandom::kMax);
        spikeCountdown += toDelay(humanize * (samplesPerStep / 3.0) * r);
    }
}

// Samples from..to-1 of a stretch within one step: the pending spike and its flam, if they fall there.
void SpikeEffect::writePendingSpikes(float* out, int32 from, int32 to) {
    std::int64_t sample = from;
    while (spikeCountdown > 0) {
        const std::int64_t fireAt = sample + spikeCountdown - 1;
        if (fireAt >= to) {
            spikeCountdown -= static_cast<int32>(to - sample);
            return;
        }
        out[fireAt] = spikeLevel;
        sample = fireAt + 1;
        spikeCountdown = flamDelay;
        flamDelay = 0;
    }
}

void SpikeEffect::process(const core::ProcessBlock& block) {
    float* const outputs[2] = {block.output.channel(0), block.output.channel(1)};
    const int32 sampleFrames = block.frames;
    if (!outputs[0] || sampleFrames <= 0) return;
    const bool secondConnected = outputs[1] != nullptr;
    const double rate = sampleRate;
    double tempo = 0.0;
    if (const core::Transport* time = block.transport; time && time->valid) {
        blockPosition.store(time->songPosition, std::memory_order_relaxed);
        tempo = time->tempo;
    }
    const double position = blockPosition.load(std::memory_order_relaxed);
    const std::size_t bytes = static_cast<std::size_t>(sampleFrames) * sizeof(float);
    float* out = outputs[0];
    std::memset(out, 0, bytes);

    swingFactor = clampUnit(getParameter(kSwingAmount)) * 0.75;
    const double beatsPerSecond = tempo / 60.0;
    const double beatsPerSample = beatsPerSecond / rate;
    // A block that starts where the last rendered one ended, at the same tempo, continues a transport
    // that moves exactly; it moves, however short the block before it was.
    const bool movesExactly = beatsPerSample == continuedBeatsPerSample &&
                              std::fabs(position - continuedPosition) <= kExactTolerance * beatsPerSample;
    if (!movesExactly && std::fabs(lastRenderedPosition - position) < 0.5 * beatsPerSecond * sampleFrames / rate) {
        currentStep.store(-1, std::memory_order_relaxed);
        if (secondConnected) std::memset(outputs[1], 0, bytes);
        return;
    }
    lastRenderedPosition = position;

    BlockTiming timing;
    timing.position = position;
    timing.firstSample = 0.0;
    timing.beatsPerSample = beatsPerSample;
    timing.stepsPerBeat = kSpikeUnits[static_cast<int>(getParameterReal(kUnit))].stepsPerBeat;
    timing.samplesPerBeat = rate / beatsPerSecond;
    timing.blockStepsPerBeat = timing.stepsPerBeat;

    // Without a usable tempo, rate or position no step begins; a pending spike still completes.
    const double firstSteps = (position - timing.beatsPerSample) * kMostStepsPerBeat;
    const double lastSteps = (position + sampleFrames * timing.beatsPerSample) * kMostStepsPerBeat;
    const bool stepsRun = tempo > 0.0 && rate > 0.0 && std::fabs(firstSteps) < kLargestStepCount &&
                          std::fabs(lastSteps) < kLargestStepCount;
    if (!stepsRun) {
        writePendingSpikes(out, 0, sampleFrames);
        continuedPosition = std::numeric_limits<double>::quiet_NaN();
    } else {
        // In a transport that moves exactly, the samples' positions are counted on from the start of
        // the run, as one long block counts them, and not from the host's position for this block:
        // its rounding may differ by a bit, enough to move a boundary that falls on a sample by one
        // sample. So such a transport renders the same for every block size.
        if (movesExactly) {
            timing.position = runPosition;
            timing.firstSample = runFrames;
        } else {
            runPosition = position;
            runFrames = 0.0;
        }
        stepCounter = timing.stepAt(-1);
        // A host that rounds its block positions can place a block a few samples behind or ahead of
        // where the last one ended. Counted afresh from that position, a step the last block began on
        // its final samples would begin again (two spikes a sample or so apart), or a step whose
        // boundary fell between the two would be skipped. A block that carries on, at the same tempo
        // and unit, therefore carries on the step count, and its samples still short of that count
        // begin nothing.
        bool holding = false;
        if (timing.beatsPerSample == continuedBeatsPerSample && timing.stepsPerBeat == continuedStepsPerBeat &&
            std::fabs(position - continuedPosition) <= continuityTolerance(timing.beatsPerSample)) {
            stepCounter = continuedStepCount;
            holding = true;
        }
        const int32 heldCount = stepCounter;
        const double heldStepsPerBeat = timing.stepsPerBeat;
        int32 from = 0;
        while (from < sampleFrames) {
            timing.stepsPerBeat = kSpikeUnits[static_cast<int>(getParameterReal(kUnit))].stepsPerBeat;
            if (holding) {
                holding = timing.stepsPerBeat == heldStepsPerBeat && timing.stepAt(from) < heldCount;
                if (holding) {
                    // No more than the samples of the tolerance, a dozen or so at usual tempos.
                    int32 next = from + 1;
                    while (next < sampleFrames && timing.stepAt(next) < heldCount) ++next;
                    writePendingSpikes(out, from, next);
                    from = next;
                    continue;
                }
            }
            int32 next = from;
            if (timing.stepAt(from) == stepCounter && timing.stepAt(sampleFrames - 1) == stepCounter) {
                // Positions only grow within a block: all of the rest lies in this step.
                next = sampleFrames;
            } else if (timing.stepAt(from) == stepCounter) {
                // The first later sample in another step: estimated, then settled on exactly.
                const double boundary = (stepCounter + 1.0) / timing.stepsPerBeat;
                const double estimate =
                    std::ceil((boundary - timing.position) / timing.beatsPerSample) - timing.firstSample;
                if (!(estimate < sampleFrames))
                    next = sampleFrames;
                else if (!(estimate > from))
                    next = from + 1;
                else
                    next = static_cast<int32>(estimate);
                while (next > from + 1 && timing.stepAt(next - 1) != stepCounter) --next;
                while (next < sampleFrames && timing.stepAt(next) == stepCounter) ++next;
            }
            writePendingSpikes(out, from, next);
            if (next >= sampleFrames) break;
            beginStep(timing.stepAt(next), timing);
            writePendingSpikes(out, next, next + 1);
            from = next + 1;
        }
        runFrames += sampleFrames;
        continuedPosition = runPosition + runFrames * timing.beatsPerSample;
        continuedBeatsPerSample = timing.beatsPerSample;
        continuedStepsPerBeat = timing.stepsPerBeat;
        continuedStepCount = stepCounter;
    }
    if (secondConnected && outputs[1] != out) std::memcpy(outputs[1], out, bytes);
}

// Hosts that accumulate get the same: the spike signal replaces what the buffers held.
