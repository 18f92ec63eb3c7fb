// Block processing: the detector signal, hit detection, the voices and the mix with the dry input.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/ThreadId.h"
#include "trigger/engine/DelayRun.h"
#include "trigger/engine/DenormalGuard.h"
#include "trigger/engine/DetectorSample.h"
#include "trigger/engine/HitShape.h"
#include "trigger/engine/KeyGateParam.h"
#include "trigger/engine/Lanes.h"
#include "trigger/engine/ToneFilter.h"
#include "trigger/engine/TriggerEffect.h"
#include "trigger/engine/ValueIndex.h"

namespace {

// The detector signal of the input: the sum of both channels or the one, scaled by 1/8 or 1/4.
template <bool kStereo>
void detectorInput(const float* in1, const float* in2, float* d, int32 n) {
    auto signal = [](auto left, auto right) {
        if constexpr (kStereo)
            return detectorSample((left + right) * 0.125f);
        else
            return detectorSample(left * 0.25f);
    };
    int32 i = 0;
    for (; i + 4 <= n; i += 4)
        storeLanes(d + i, signal(loadLanes(in1 + i), kStereo ? loadLanes(in2 + i) : Lanes{}));
    for (; i < n; ++i) d[i] = signal(in1[i], kStereo ? in2[i] : 0.0f);
}

// Raises a meter shared with the editor to at least value; the editor may reset it meanwhile.
void raiseMeter(std::atomic<float>& meter, float value) {
    float current = meter.load(std::memory_order_relaxed);
    while (value > current && !meter.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}

}  // namespace

void TriggerEffect::process(const core::ProcessBlock& block) {
    if (block.eventsIn) receiveEvents(*block.eventsIn, false);
    BlockPins pins;
    pins.in1 = block.main.channel(0);
    pins.in2 = block.main.channel(1);
    pins.key1 = block.key.channel(0);
    pins.key2 = block.key.channel(1);
    if (!pins.key1) pins.key2 = nullptr;
    pins.out1 = block.output.channel(0);
    pins.out2 = block.output.channel(1);
    if (block.frames <= 0 || !pins.in1 || !pins.out1) return;
    beginHitNotes(block.eventsOut);
    renderBlock(pins, block.frames, block.accumulate);
    hitNotes = nullptr;
}

void TriggerEffect::renderBlock(const BlockPins& pins, int32 n, bool accumulate) {
    const DenormalGuard flushDenormals;
    secondOutputConnected.store(pins.out2 != nullptr, std::memory_order_relaxed);

    // When another thread is swapping the sample set, this block plays without the voices:
    // detection goes on, the wet part is silent, and a hit found in it starts at the next block.
    const AudioGuardTryScope voicesIn(voiceGuard);
    const bool withVoices = voicesIn.held();
    audioThread.store(platform::currentThreadId(), std::memory_order_relaxed);
    takeRate();
    beginBlock(withVoices);
    const bool voicesUsable = withVoices && mainVoice && releaseVoice;
    const bool placement = placementActive();
    // Turned on again while the host processes: what the delay lines held from before is not played,
    // and the dry sound fades from the undelayed input, which was playing, to its delay.
    if (placement && !placementRunning) {
        resetPlacement();
        if (!placementFresh) dryLatency = 0;
    }
    placementRunning = placement;
    placementFresh = false;
    blockLatency = std::min(latencySamples.load(std::memory_order_relaxed), hitFinder.maxLatency());
    if (placement) {
        delayEvents(n, blockLatency);
        blockAudition = delayedAudition(blockLatency);
    } else {
        blockAudition = auditionLevel.load(std::memory_order_relaxed);
    }

    Meters meters;
    meters.detector = detectorLevel.load(std::memory_order_relaxed);
    meters.hit = hitLevel.load(std::memory_order_relaxed);
    const float hitMeterBefore = meters.hit;

    // The scratch buffers were sized for the block size the host announced. A longer block is played
    // in pieces that fit, so that processing never allocates.
    const int32 piece =
        std::min({sideChain.capacity(), keyMono.capacity(), savedLeft.capacity(), savedRight.capacity(), voicedTone.capacity(),
                  rawLevel.capacity(), undelayedLevel.capacity(), dryLeft.capacity(), dryRight.capacity()});
    if (piece <= 0) {
        // No scratch memory at all: silence rather than a block that never ends.
        if (!accumulate) {
            std::fill_n(pins.out1, n, 0.0f);
            if (pins.out2) std::fill_n(pins.out2, n, 0.0f);
        }
        return;
    }
    for (int32 first = 0; first < n; first += piece) {
        const int32 length = std::min(piece, n - first);
        BlockPins part = pins;
        part.in1 += first;
        if (part.in2) part.in2 += first;
        if (part.key1) part.key1 += first;
        if (part.key2) part.key2 += first;
        part.out1 += first;
        if (part.out2) part.out2 += first;
        renderPiece(part, length, first, n - 1, voicesUsable, accumulate, meters);
    }
    processedFrames += n;

    raiseMeter(detectorLevel, meters.detector);
    if (meters.bent) {
        // A bend sets the meter to the bent velocity, which may be lower than what it held.
        float expected = hitMeterBefore;
        if (!hitLevel.compare_exchange_strong(expected, meters.hit, std::memory_order_relaxed))
            hitLevel.store(meters.hit, std::memory_order_relaxed);
    } else {
        raiseMeter(hitLevel, meters.hit);
    }
}

namespace {

// The filters of a piece: the detector's and the tone filters of the voices' sound.
struct PieceFilters {
    ChebyshevFilter& lowCut;
    ChebyshevFilter& highCut;
    PeakFilter& peak;
    ToneFilter& toneLeft;
    ToneFilter& toneRight;
};

// n samples of the detector filters that are on (kLow, kHigh, kPeak) over d, beside n samples of the
// tone filters (kTone: 0 none, 1 the left channel, 2 both) over the voices' sound, each with its own
// coefficient: all in one loop, so that their recursions, which are independent, overlap. Each filter
// works on a copy that the compiler keeps in registers. The left tone filter keeps its coefficient,
// which the voices read; the right one takes the last.
template <bool kLow, bool kHigh, bool kPeak, int kTone>
void filterPass(PieceFilters& f, float* d, float* left, float* right, const float* coefficients, int32 n) {
    ChebyshevFilter low = f.lowCut, high = f.highCut;
    PeakFilter band = f.peak;
    ToneFilter tone = f.toneLeft;
    TonePair pair(f.toneLeft, f.toneRight);
    for (int32 i = 0; i < n; ++i) {
        if constexpr (kLow || kHigh || kPeak) {
            float x = d[i];
            if constexpr (kLow) x = low.process(x);
            if constexpr (kHigh) x = high.process(x);
            if constexpr (kPeak) x = band.process(x);
            d[i] = x;
        }
        if constexpr (kTone == 1) left[i] = toneSample(tone, left[i], coefficients[i]);
        if constexpr (kTone == 2) pair.process(left[i], right[i], coefficients[i]);
    }
    if constexpr (kLow) f.lowCut = low;
    if constexpr (kHigh) f.highCut = high;
    if constexpr (kPeak) f.peak = band;
    if (kTone == 0 || n <= 0) return;
    const float kept = f.toneLeft.coefficient;
    if constexpr (kTone == 1) f.toneLeft = tone;
    if constexpr (kTone == 2) pair.storeTo(f.toneLeft, f.toneRight, coefficients[n - 1]);
    f.toneLeft.coefficient = kept;
}

using FilterPass = void (*)(PieceFilters&, float*, float*, float*, const float*, int32);
// By low cut, high cut and peak on, and the tone filters.
template <int kTone>
constexpr FilterPass kFilterPasses[8] = {
    filterPass<false, false, false, kTone>, filterPass<false, false, true, kTone>,
    filterPass<false, true, false, kTone>,  filterPass<false, true, true, kTone>,
    filterPass<true, false, false, kTone>,  filterPass<true, false, true, kTone>,
    filterPass<true, true, false, kTone>,   filterPass<true, true, true, kTone>,
};
constexpr const FilterPass* kPassesByTone[3] = {kFilterPasses<0>, kFilterPasses<1>, kFilterPasses<2>};

// The dry input plus, where a voice sounded, the wet sound: first into the wet arrays, which nothing
// else can reach, then onto the outputs, so that both loops run on whole vectors whether or not a host
// hands the same arrays for input and output. The wet arrays are read at every sample and the sum
// chosen afterwards; where no voice sounded they hold stale but harmless numbers.
template <bool kStereoOut, bool kAccumulate>
void mixRun(const float* in1, const float* in2, const float* __restrict voicedTone, float* __restrict wetLeft,
            float* __restrict wetRight, float dry, float wet, int32 n, float* out1, float* out2) {
    // Minus infinity is the one float equal to it, so comparing the bits says the same, and the choice
    // made with masks of bits runs on whole vectors.
    constexpr std::uint32_t kSilentBits = 0xff800000u;
    auto choose = [](std::uint32_t mask, float ifSet, float otherwise) {
        return std::bit_cast<float>((std::bit_cast<std::uint32_t>(ifSet) & mask) |
                                    (std::bit_cast<std::uint32_t>(otherwise) & ~mask));
    };
    for (int32 i = 0; i < n; ++i) {
        const std::uint32_t voiced = std::bit_cast<std::uint32_t>(voicedTone[i]) == kSilentBits ? 0u : ~0u;
        const float left = dry * in1[i];
        wetLeft[i] = choose(voiced, wet * wetLeft[i] + left, left);
        if constexpr (kStereoOut) {
            const float right = dry * in2[i];
            wetRight[i] = choose(voiced, wet * wetRight[i] + right, right);
        }
    }
    auto store = [n](const float* __restrict from, float* to) {
        for (int32 i = 0; i < n; ++i) to[i] = kAccumulate ? to[i] + from[i] : from[i];
    };
    store(wetLeft, out1);
    if constexpr (kStereoOut) store(wetRight, out2);
}

using MixPass = void (*)(const float*, const float*, const float*, float*, float*, float, float, int32, float*,
                         float*);
// By second output, second input (which only the stereo mix reads) and accumulation.
constexpr MixPass kMixPasses[8] = {
    mixRun<false, false>, mixRun<false, true>, mixRun<false, false>, mixRun<false, true>,
    mixRun<true, false>,  mixRun<true, true>,  mixRun<true, false>,  mixRun<true, true>,
};

}  // namespace

// One piece of a block, played in stages (play): the detector signal (detectorSignal); then, stretch
// by stretch, the events and the hit detection sample by sample (detect, detectSample), which starts,
// follows, bends and releases the voices (startHit, followHit, bendVoices, releaseHit); the voices'
// sound, rendered in runs up to each sample where the detection changes them (renderVoicesTo); and the
// tone filters over that sound beside the detector filters of the next stretch (filterStretch); last
// the mix with the dry input, which replaces or (accumulate) adds to the outputs (mix). All inputs are
// read before the first output is written, so a host may hand the same arrays for both.
struct TriggerEffect::Piece {
    Piece(TriggerEffect& effect, const BlockPins& pins, int32 n, int32 firstFrame, int32 lastFrame, bool voices,
          bool accumulate, const Meters& meters);

    void play(Meters& meters);
    void detectorSignal();
    void placementSignal();
    void detect(int32 begin, int32 end);
    void renderVoicesTo(int32 upTo);
    void filterStretch(int32 begin, int32 end, int32 from, int32 to);
    void mix();
    void finish(Meters& meters);

    // The detector's amplitude at sample i, the one figure every test of the level reads.
    float amplitude(int32 i) const { return amplitudeOf(detector[i], gainIn); }
    // A sound that the end of a hit moves to the release voice ("one shot" lets it play on).
    bool releasable() const { return voices && playMode != 1 && e.mainVoice->isPlaying(); }
    void raiseHitMeter(float value) {
        if (value > hitMeter) hitMeter = value;
    }
    void applyEvents(int32 frame);
    int32 passQuiet(int32 i, int32 end);
    void detectSample(int32 i);
    // untilCrossing: a marked hit's samples from its start to where the detector crossed the level.
    void startHit(int32 i, float v, float external, int32 untilCrossing = 0);
    void followHit(int32 i, float v);
    void bendVoices(int32 i);
    void releaseHit(int32 i);
    void setTone(float amount);

    TriggerEffect& e;
    const float* in1;
    const float* in2;
    float* out1;
    float* out2;
    const int32 n, firstFrame, lastFrame;
    const bool voices, accumulate;

    // Parameters, read once.
    const bool listen;
    const int32 playMode;
    const float threshold, range, levelMod, filterMod, pitchMod, dry, wet;
    const int32 multiMode, selected, holdSamples;
    const float audition, gainIn;
    const bool loop, slotZeroLoaded, selectedLoaded;
    const int32 layers;
    int32 detectorFilters = 0;  // which are on: 4 low cut, 2 high cut, 1 peak

    // Look-ahead and retrigger: the detection runs `latency` samples behind the input, on the
    // detector's delayed copy, and starts the hits that the finder marked, at their onsets.
    const bool placement;
    const int32 latency;
    const float retriggerRatio;
    const float match;  // "Match", 0 when off
    const float* key1;
    const float* key2;
    const float keyMargin;  // "Key Margin" in dB, 0 when off
    HitFinder::Mark marks[HitFinder::kMaxMarks];
    int32 markCount = 0, nextMark = 0;
    Refusals refused;  // the marks "Match" and "Key Margin" refused, for the detector view
    int32 nextRefused = 0;
    // Of the marks, those whose stroke the model takes for the drum's at `drumMatch` and that stand
    // `ownMargin` over the key (each 0 where it does not judge); the others go to `refused`.
    void keepOwnStrokes(std::int64_t start, float drumMatch, float ownMargin);
    const float* dryIn1;
    const float* dryIn2;

    // The buffers: the detector signal; the voices' sound; and the tone filters' coefficient of each
    // sample at which a voice sounded, minus infinity (which no finite setting gives) where none did.
    float* const detector;
    float* const wetLeft;
    float* const wetRight;
    float* const voicedTone;
    static constexpr float kSilent = -std::numeric_limits<float>::infinity();

    // The voices and the tone filters, which follow them run by run in the order of the samples; as
    // they always did, they end the piece holding the coefficient of the last sample they filtered.
    int32 rendered = 0;
    int32 voicedSamples = 0;  // in the stretch that filterStretch is yet to filter
    bool toned = false;
    float lastToneCoefficient = 0.0f;
    // The pitch of a bend changes with the bend only, not at every sample it lasts.
    float bentVelocity = std::nanf("");
    float bentRate = 1.0f;

    // The detection state, the effect's own, worked on in place.
    float &excess, &peak, &velocity, &trigger, &bend;
    int32 &hold, &next;
    float detectorMeter, hitMeter;
    bool bentMeter;
};

namespace {
float thresholdOf(float value) { return value > 0.0f ? value : 0.01f; }
}  // namespace

TriggerEffect::Piece::Piece(TriggerEffect& effect, const BlockPins& pins, int32 n, int32 firstFrame, int32 lastFrame,
                            bool voices, bool accumulate, const Meters& meters)
    : e(effect),
      in1(pins.in1),
      in2(pins.in2),
      out1(pins.out1),
      out2(pins.out2),
      n(n),
      firstFrame(firstFrame),
      lastFrame(lastFrame),
      voices(voices),
      accumulate(accumulate),
      listen(effect.paramValues[kFilterListen] >= 0.5f),
      playMode(truncToIndex(effect.getParameterReal(kPlayMode), 0, 2)),
      threshold(thresholdOf(effect.paramValues[kTriggerLevel])),
      range(1.000001f - threshold),
      levelMod(effect.paramValues[kLevelMod]),
      filterMod(effect.paramValues[kFilterMod]),
      pitchMod(effect.getParameterReal(kPitchMod)),
      dry(2.0f * effect.paramValues[kDryLevel]),
      wet(2.0f * effect.paramValues[kWetLevel]),
      multiMode(truncToIndex(effect.getParameterReal(kMultiMode), 0, 5)),
      selected(truncToIndex(effect.getParameterReal(kSampleSelect), 0, kSlotCount - 1)),
      holdSamples([&] {
          const float samples = effect.sampleRate * effect.getParameterReal(kHoldTime) / 1000.0f;
          return samples > 0.0f ? static_cast<int32>(std::min(samples, 2.0e9f)) : 0;
      }()),
      audition(effect.blockAudition),
      gainIn(effect.preGain),
      loop(playMode == 2),
      slotZeroLoaded(voices && effect.slots[0].channelData[0] != nullptr),
      selectedLoaded(voices && effect.slots[selected].channelData[0] != nullptr),
      layers(effect.sampleCount.load(std::memory_order_relaxed)),
      placement(effect.placementActive()),
      latency(effect.blockLatency),
      retriggerRatio(effect.paramValues[kRetrigger] > 0.0f
                         ? static_cast<float>(std::pow(10.0, effect.getParameterReal(kRetrigger) / 20.0))
                         : 0.0f),
      match(effect.paramValues[kMatch]),
      key1(pins.key1),
      key2(pins.key2),
      keyMargin(keyMarginDb(effect.paramValues[kKeyMargin])),
      dryIn1(pins.in1),
      dryIn2(pins.in2),
      detector(effect.sideChain.data()),
      wetLeft(effect.savedLeft.data()),
      wetRight(effect.savedRight.data()),
      voicedTone(effect.voicedTone.data()),
      excess(effect.detection.excess),
      peak(effect.detection.hitPeak),
      velocity(effect.detection.hitVelocity),
      trigger(effect.detection.midiTrigger),
      bend(effect.detection.bendAmount),
      hold(effect.detection.holdCounter),
      next(effect.detection.nextEvent),
      detectorMeter(meters.detector),
      hitMeter(meters.hit),
      bentMeter(meters.bent) {}

void TriggerEffect::Piece::finish(Meters& meters) {
    meters.detector = detectorMeter;
    meters.hit = hitMeter;
    meters.bent = bentMeter;
}

void TriggerEffect::Piece::detectorSignal() {
    if (in2)
        detectorInput<true>(in1, in2, detector, n);
    else
        detectorInput<false>(in1, nullptr, detector, n);
    const RelaxedFloat* values = e.paramValues;
    const bool lowCutOn = values[kLowCutFreq] > 0.0f;
    const bool highCutOn = values[kHighCutFreq] < 1.0f;
    const bool peakOn = values[kPeakGain] != 0.5f;
    if (lowCutOn) e.lowCutFilter.configure(e.getParameterReal(kLowCutFreq), true, 10.0f);
    if (highCutOn) e.highCutFilter.configure(e.getParameterReal(kHighCutFreq), false, 10.0f);
    if (peakOn)
        e.peakFilter.configure(e.getParameterReal(kPeakFreq), e.getParameterReal(kPeakGain), e.getParameterReal(kPeakQ),
                               4);
    detectorFilters = (lowCutOn ? 4 : 0) + (highCutOn ? 2 : 0) + (peakOn ? 1 : 0);
    if (placement) placementSignal();
}

void TriggerEffect::Piece::keepOwnStrokes(std::int64_t start, float drumMatch, float ownMargin) {
    int32 kept = 0;
    for (int32 k = 0; k < markCount; ++k) {
        const HitFinder::Mark& mark = marks[k];
        if ((!(drumMatch > 0.0f) || e.drumStroke(mark, start, latency, drumMatch)) &&
            (!(ownMargin > 0.0f) || e.ownStroke(mark, start, latency, ownMargin)))
            marks[kept++] = mark;
        else
            refused.marks[refused.count++] = mark;
    }
    markCount = kept;
}

// The finder reads the detector before and after its filters, undelayed, and marks the hits; then the
// filtered detector and the dry sound are delayed by the latency, for the processing that follows.
void TriggerEffect::Piece::placementSignal() {
    float* raw = e.rawLevel.data();
    float* level = e.undelayedLevel.data();
    for (int32 i = 0; i < n; ++i) raw[i] = detector[i] * gainIn * 4.0f;
    filterStretch(0, 0, 0, n);
    for (int32 i = 0; i < n; ++i) level[i] = amplitude(i);
    const HitFinder::Settings settings{latency, holdSamples, threshold, retriggerRatio,
                                       detectorFilters & 4 ? e.lowCutFilter.frequency : 0.0f};
    const std::int64_t start = e.processedFrames + firstFrame;
    const bool learning = e.learningOn();
    float drumMatch = 0.0f, ownMargin = 0.0f;  // what the gates hold the marks to, 0 where they do not
    if (match > 0.0f || learning) {
        e.feedFingerprint(raw, n, start);
        if (match > 0.0f && e.audioModel.learned()) drumMatch = match;
    } else {
        e.fingerprintRunning = false;
    }
    if (keyMargin > 0.0f && key1) {
        // The key as the detector takes the input, so that both are on one scale.
        float* key = e.keyMono.data();
        const float scale = gainIn * 4.0f;
        if (key2)
            for (int32 i = 0; i < n; ++i) key[i] = (key1[i] + key2[i]) * 0.125f * scale;
        else
            for (int32 i = 0; i < n; ++i) key[i] = key1[i] * 0.25f * scale;
        if (e.feedKeyGate(raw, key, n, start)) ownMargin = keyMargin;
    } else {
        e.keyGateRunning = false;
    }
    markCount = e.hitFinder.process(settings, raw, level, n, marks);
    if (e.learnRunning || learning) e.learnStrokes(n, start, latency, marks, markCount);
    if (drumMatch > 0.0f || ownMargin > 0.0f) keepOwnStrokes(start, drumMatch, ownMargin);
    if (!e.delayLines[0]) return;
    const auto first = static_cast<std::uint64_t>(start);
    delayByRuns(e.delayLines[0].get(), e.delayMask, first, detector, detector, n, latency);
    e.delayDry(in1, in2, first, n, latency);
    dryIn1 = e.dryLeft.data();
    if (in2) dryIn2 = e.dryRight.data();
}

// The tone filters over the voiced samples of begin..end, beside the detector filters over from..to.
void TriggerEffect::Piece::filterStretch(int32 begin, int32 end, int32 from, int32 to) {
    PieceFilters filters{e.lowCutFilter, e.highCutFilter, e.peakFilter, e.toneFilterLeft, e.toneFilterRight};
    const int32 tone = filterMod != 0.0f ? (out2 ? 2 : 1) : 0;
    int32 i = tone && voicedSamples > 0 ? begin : end, j = from;
    const bool allVoiced = voicedSamples == end - begin;
    voicedSamples = 0;
    while (i < end) {
        while (!allVoiced && i < end && voicedTone[i] == kSilent) ++i;
        int32 runEnd = allVoiced ? end : i;
        while (runEnd < end && voicedTone[runEnd] != kSilent) ++runEnd;
        const int32 both = std::min(runEnd - i, to - j);
        kPassesByTone[tone][detectorFilters](filters, detector + j, wetLeft + i, wetRight + i, voicedTone + i, both);
        kPassesByTone[tone][0](filters, nullptr, wetLeft + i + both, wetRight + i + both, voicedTone + i + both,
                               runEnd - i - both);
        i = runEnd;
        j += both;
    }
    if (detectorFilters != 0 && j < to)
        kPassesByTone[0][detectorFilters](filters, detector + j, nullptr, nullptr, nullptr, to - j);
}

// The stages in stretches, so that the tone filters of each stretch run beside the detector filters of
// the next.
void TriggerEffect::Piece::play(Meters& meters) {
    detectorSignal();
    if (listen) {
        // The detector signal is the output, and the voices stand still.
        if (!placement) filterStretch(0, 0, 0, n);
        for (int32 i = 0; i < n; ++i) {
            const float x = 4.0f * detector[i];
            out1[i] = accumulate ? out1[i] + x : x;
            if (out2) out2[i] = accumulate ? out2[i] + x : x;
        }
        detect(0, n);
        finish(meters);
        return;
    }
    // Stretches are for the detector filters, which run beside the tone filters of the stretch before;
    // with none of them on, the piece is one stretch. Where the stretches end changes no bit.
    const int32 stretch = detectorFilters != 0 ? 128 : n;
    // With the placement on, the detector was filtered whole before it was delayed.
    const int32 ahead = placement ? 0 : stretch;
    filterStretch(0, 0, 0, std::min(n, ahead));
    for (int32 begin = 0; begin < n; begin += stretch) {
        const int32 end = std::min(n, begin + stretch);
        detect(begin, end);
        renderVoicesTo(end);
        filterStretch(begin, end, end, std::min(n, end + ahead));
    }
    finish(meters);
    mix();
}

// Events late or out of the block are applied at the nearest sample: the last one.
void TriggerEffect::Piece::applyEvents(int32 frame) {
    TriggerEvent* events = e.events;
    while (events[next].frame >= 0 && (events[next].frame <= frame || frame == lastFrame)) {
        TriggerEvent& event = events[next++];
        if (event.kind == kEventBend) {
            bend = event.bend;
        } else {
            trigger = event.value;
            if (event.value == 0.0f) peak = 0.0f;
        }
        event.frame = -1;  // consumed
    }
}

// From sample i on, up to the next event, the samples that change only the meters, the excess and
// the hold count: under the level while no hit is on or its hold outlasts them, or at a level that
// does not raise the hit. The hold must outlast each sample, so that the sample that ends it, and
// what it does to the voices, takes the long way. Returns the first sample not passed.
int32 TriggerEffect::Piece::passQuiet(int32 i, int32 end) {
    if (audition + trigger > 0.0f || (bend != 0.0f && velocity != 10.0f) || !(range > 0.0f) ||
        (threshold > peak && (releasable() || e.soundingNote >= 0)) || e.noteWait.waiting)
        return i;
    int32 stop = end;
    if (e.events[next].frame >= 0)
        stop = std::clamp(std::min(e.events[next].frame, lastFrame) - firstFrame, i, end);
    if (nextMark < markCount) stop = std::clamp(marks[nextMark].frame, i, stop);
    const bool noHit = peak == 0.0f;
    float meter = detectorMeter, hitNow = hitMeter, excessNow = excess;
    int32 holdNow = hold;
    int32 j = i;
    // Eight at a time while all eight stay under the level. The meter rises to the highest of them:
    // the levels are never below +0 nor NaN here, so four running highest values side by side end
    // at the one the samples give in their order.
    auto raise = [](auto level, auto highest) { return pick(level > highest, level, highest); };
    Lanes highest = Lanes{} + meter;
    for (; j + 8 <= stop && (holdNow >= 8 || (noHit && holdNow == 0)); j += 8) {
        const Lanes a = amplitudeOf(loadLanes(detector + j), gainIn);
        const Lanes b = amplitudeOf(loadLanes(detector + j + 4), gainIn);
        if (!allLanes((a < threshold) & (b < threshold))) break;
        highest = raise(b, raise(a, highest));
        excessNow = 0.0f;
        if (holdNow > 0) holdNow -= 8;
    }
    for (int32 k = 0; k < 4; ++k) meter = raise(highest[k], meter);
    for (; j < stop; ++j) {
        const float level = amplitude(j);
        if (level < threshold) {
            if (holdNow == 0 && !noHit) break;  // the hold ends: the hit is over
            excessNow = 0.0f;
            if (holdNow > 0) holdNow -= 1;
        } else {
            if (!(peak >= level) || holdSamples == 0) break;
            excessNow = (level - threshold) / range;
            if (excessNow > hitNow) hitNow = excessNow;
            holdNow = holdSamples - 1;
        }
        if (level > meter) meter = level;
    }
    // A hit meter that the editor has taken (and marked below 0) shows the excess of the last sample.
    if (j > i && excessNow > hitNow) hitNow = excessNow;
    detectorMeter = meter;
    hitMeter = hitNow;
    excess = excessNow;
    hold = holdNow;
    return j;
}

void TriggerEffect::Piece::detect(int32 begin, int32 end) {
    for (int32 i = begin; i < end; ++i) {
        applyEvents(firstFrame + i);
        const int32 j = passQuiet(i, end);
        if (j > i) {
            i = j - 1;
            continue;
        }
        detectSample(i);
    }
    if (refused.count > 0) e.detectorHistory.refuse(refused.highestIn(begin, end));
    const float shownPeak = e.detection.unstarted ? 0.0f : peak;
    e.detectorHistory.push(detector + begin, end - begin, gainIn * 4.0f, shownPeak, e.sampleRate);
}

// The long way for one sample: a hit starts, rises or goes on, a bend moves the voices, a hit ends.
void TriggerEffect::Piece::detectSample(int32 i) {
    float a = amplitude(i);
    if (a > detectorMeter) detectorMeter = a;
    const float external = audition + trigger;
    float v;
    while (nextMark < markCount && marks[nextMark].frame < i) ++nextMark;
    const bool marked = nextMark < markCount && marks[nextMark].frame == i && external <= 0.0f;
    // From a refused stroke's onset on, what rises is that stroke's, not the hit's before it.
    for (; nextRefused < refused.count && refused.marks[nextRefused].frame <= i; ++nextRefused)
        if (!marked) e.detection.riseRefused = true;
    if (marked) {
        // A hit the finder found begins here, at the velocity of its peak, held until the hold after
        // its crossing; a retriggered one also while the hit before it is on.
        const HitFinder::Mark& mark = marks[nextMark++];
        a = std::max(mark.amplitude, threshold);
        v = range > 0.0f ? (a - threshold) / range : 0.0f;
        excess = v;
        hold = static_cast<int32>(std::min<std::int64_t>(std::int64_t(holdSamples) + mark.untilCrossing, 2000000000));
        startHit(i, v, 0.0f, mark.untilCrossing);
        peak = a;
    } else if (external > 0.0f) {
        // A MIDI note or a click on the waveform stands in for the detector.
        v = external;
        a = external * range + threshold;
    } else if (a < threshold && range > 0.0f) {
        v = -1.0f;  // below the level, so (a - T) / R is negative: spare the division
    } else {
        v = (a - threshold) / range;
    }

    if (marked) {
        // started above
    } else if (v < 0.0f) {
        excess = 0.0f;
    } else {
        excess = v;
        // A marked hit keeps the longer hold that runs from its crossing.
        hold = placement ? std::max(hold, holdSamples) : holdSamples;
        if (peak >= a) {
            // the hit goes on
        } else if (peak >= threshold) {
            // Still rising: a hit the finder marked started at the peak of its window, and follows what
            // rises after the window as a hit without one follows its whole rise; a refused stroke
            // rising within it is not followed.
            if (!e.detection.riseRefused) followHit(i, v);
            peak = a;
        } else if (placement && latency > 0 && external <= 0.0f) {
            // A crossing without a mark lies inside a hit that the finder, a latency ahead, had marked,
            // or is a stroke that "Match" or "Key Margin" refused: nothing starts, and the detector
            // view shows no hit. Without a window (retrigger alone) a hit starts at its crossing as
            // any other.
            peak = a;
            e.detection.unstarted = true;
        } else {
            startHit(i, v, external);
            peak = a;
        }
    }

    if (bend != 0.0f && velocity != 10.0f)
        bendVoices(i);
    else
        raiseHitMeter(excess);

    if (hold == 0)
        peak = 0.0f;
    else
        hold -= 1;

    if (threshold > peak && releasable()) releaseHit(i);
    if (threshold > peak)
        e.hitNoteOff(firstFrame + i);
    else
        e.followHitNote(firstFrame + i, a);
}

// The hit is over: the release voice fades out what the main voice was playing.
void TriggerEffect::Piece::releaseHit(int32 i) {
    renderVoicesTo(i);
    e.releaseVoice->takeOver(*e.mainVoice);
    e.mainVoice->stop();
}

void TriggerEffect::Piece::setTone(float amount) {
    const float f = 0.5f * (amount * filterMod + 1.0f - filterMod);
    e.toneFilterLeft.setCutoff(f);
    e.toneFilterRight.setCutoff(f);
}

// The hit is still rising: the voice follows.
void TriggerEffect::Piece::followHit(int32 i, float v) {
    e.raiseHitNote(v);
    renderVoicesTo(i);
    if (voices) e.mainVoice->retarget(hitLevelOf(v, levelMod), hitRateOf(v, pitchMod), v);
    velocity = v;
    if (filterMod > 0.0f) setTone(excess);
}

void TriggerEffect::Piece::startHit(int32 i, float v, float external, int32 untilCrossing) {
    renderVoicesTo(i);
    e.detection.unstarted = false;
    e.detection.riseRefused = false;
    // Only the click, not a MIDI note of full velocity, is the audition at unity.
    const bool unity = external == 1.0f && audition == 1.0f;
    // A detected hit's note goes out once the detector's rise after the crossing is known: at once when
    // the look-ahead's window has seen it, else that long after the crossing. A MIDI note's or a
    // click's goes out at once.
    const int32 seen = placement ? latency : 0;
    const int32 noteWait = external > 0.0f || untilCrossing + e.noteRiseSamples <= seen ? 0 : untilCrossing + e.noteRiseSamples;
    e.hitNoteOn(firstFrame + i, unity ? 1.0f : v, noteWait);
    if (!voices) {
        // Without the voices this block, the hit is still detected and keeps its velocity, and it
        // starts once the voices are back.
        velocity = unity ? 10.0f : v;
        e.deferHit(v, unity);
    } else {
        const Voicing voicing{levelMod, pitchMod, multiMode, selected, layers, loop, slotZeroLoaded, selectedLoaded};
        if (e.startVoices(v, unity, voicing)) velocity = unity ? 10.0f : v;
    }
    if (filterMod > 0.0f) setTone(excess);
}

// A bend sets the velocity of the hit, and the hit meter with it.
void TriggerEffect::Piece::bendVoices(int32 i) {
    const float w = bend + velocity;
    const float c = std::clamp(w, 0.0f, 1.0f);
    hitMeter = c;
    bentMeter = true;
    if (!(w == bentVelocity)) {
        bentVelocity = w;
        bentRate = hitRateOf(w, pitchMod);
    }
    // A bend that stands still changes nothing, and the voices keep rendering in one run.
    const float bentLevel = hitLevelOf(c, levelMod);
    const float toneCoefficient = 2.0f * (0.5f * (c * filterMod + 1.0f - filterMod));
    const SampleVoice* voice = e.mainVoice.get();
    if ((voices && !(voice->targetLevel == bentLevel && voice->targetRate == bentRate && voice->targetVelocity == c)) ||
        (filterMod > 0.0f && !(e.toneFilterLeft.coefficient == toneCoefficient))) {
        renderVoicesTo(i);
        if (voices) e.mainVoice->retarget(bentLevel, bentRate, c);
        if (filterMod > 0.0f) setTone(c);
    }
}

// The voices' sound up to sample upTo, in runs of up to 128 samples, with the tone coefficient of each
// sample that sounded; filterStretch runs the tone filters over it.
void TriggerEffect::Piece::renderVoicesTo(int32 upTo) {
    if (listen) {
        rendered = upTo;  // the voices stand still
        return;
    }
    constexpr int32 kRun = 128;
    SampleVoice* mainVoice = e.mainVoice.get();
    SampleVoice* releaseVoice = e.releaseVoice.get();
    while (rendered < upTo) {
        if (!voices || (!mainVoice->isPlaying() && !releaseVoice->isPlaying())) {
            std::fill(voicedTone + rendered, voicedTone + upTo, kSilent);
            rendered = upTo;
            return;
        }
        const int32 m = std::min(upTo - rendered, kRun);
        const float coefficient = e.toneFilterLeft.coefficient;
        float* __restrict toLeft = wetLeft + rendered;
        float* __restrict toRight = wetRight + rendered;
        int32 sounding = m;
        if (out2 && !releaseVoice->isPlaying()) {
            // The main voice alone, straight into the wet arrays: its sum plus nothing is itself.
            std::fill_n(toLeft, m, 0.0f);
            std::fill_n(toRight, m, 0.0f);
            mainVoice->renderRun(toLeft, toRight, m, false);
        } else {
            float aL[kRun] = {}, aR[kRun] = {}, bL[kRun] = {}, bR[kRun] = {};
            const int32 mainFrames = mainVoice->renderRun(aL, aR, m, false);
            sounding = std::max(mainFrames, releaseVoice->renderRun(bL, bR, m, true));
            if (out2) {
                for (int32 k = 0; k < sounding; ++k) toLeft[k] = aL[k] + bL[k];
                for (int32 k = 0; k < sounding; ++k) toRight[k] = aR[k] + bR[k];
            } else {
                for (int32 k = 0; k < sounding; ++k) toLeft[k] = ((aL[k] + bL[k]) + (aR[k] + bR[k])) * 0.5f;
            }
        }
        std::fill_n(voicedTone + rendered, sounding, coefficient);
        voicedSamples += sounding;
        std::fill(voicedTone + rendered + sounding, voicedTone + rendered + m, kSilent);
        if (filterMod != 0.0f && sounding > 0) {
            toned = true;
            lastToneCoefficient = coefficient;
        }
        rendered += m;
    }
}

void TriggerEffect::Piece::mix() {
    if (toned) e.toneFilterLeft.coefficient = lastToneCoefficient;
    const MixPass pass = kMixPasses[(out2 ? 4 : 0) + (in2 ? 2 : 0) + (accumulate ? 1 : 0)];
    pass(dryIn1, dryIn2 ? dryIn2 : dryIn1, voicedTone, wetLeft, wetRight, dry, wet, n, out1, out2);
}

void TriggerEffect::renderPiece(const BlockPins& pins, int32 n, int32 firstFrame, int32 lastFrame, bool voices,
                                bool accumulate, Meters& meters) {
    Piece piece(*this, pins, n, firstFrame, lastFrame, voices, accumulate, meters);
    piece.play(meters);
}

void TriggerEffect::setBlockSize(int32 size) {
    blockSize = size;
    // Hosts announce the block size while processing is suspended, so the buffers are free to change.
    if (size > 0) {
        sideChain.reserve(size);
        rawLevel.reserve(size);
        undelayedLevel.reserve(size);
        dryLeft.reserve(size);
        dryRight.reserve(size);
        savedLeft.reserve(size);
        savedRight.reserve(size);
        voicedTone.reserve(size);
        keyMono.reserve(size);
        prepareFingerprint();
    }
}
