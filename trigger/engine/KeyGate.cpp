#include "trigger/engine/KeyGate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {
// A band counts as far as it carries a part of the stroke: its prediction is taken as at least this
// share of the stroke's rise in its highest band, so that a band that holds little of either input
// cannot tip the verdict, and a stroke where the key is silent stands 20 dB over.
constexpr float kBandShare = 0.1f;
// The key's stroke: its envelope, summed over the bands, doubles within a millisecond from over this.
constexpr float kKeyStrokeFloor = 1e-3f;
constexpr int32 kKeyRiseFrames = 4;
// The learning takes a stroke of the key that the gate, at the gains so far, finds no more than this
// over the key: bleed, not a stroke of the drum's own beside it.
constexpr float kLearnMarginDb = 6.0f;
float kMostBleed = std::getenv("KG_CAP") ? std::atof(std::getenv("KG_CAP")) : 0.5f;
float kExplained = std::getenv("KG_EXPLAINED") ? std::atof(std::getenv("KG_EXPLAINED")) : 2.0f;
int KG_DRUMSLACK = std::getenv("KG_DRUMSLACK") ? std::atoi(std::getenv("KG_DRUMSLACK")) : 0;
int KG_LAG = std::getenv("KG_LAG") ? std::atoi(std::getenv("KG_LAG")) : 0;
int KG_SHAPES = std::getenv("KG_SHAPES") ? std::atoi(std::getenv("KG_SHAPES")) : 1;
float kStandOut = std::getenv("KG_STANDOUT") ? std::atof(std::getenv("KG_STANDOUT")) : 0.5f;
}  // namespace

void (*KeyGate::debugLearn)(std::int64_t, Lanes, Lanes, LaneMask) = nullptr;

void KeyGate::setRate(float sampleRate) {
    rateHz = std::clamp(sampleRate > 1.0f ? sampleRate : 44100.0f, 8000.0f, kHighestRate);
    drumBands.configure(rateHz);
    keyBands.configure(rateHz);
    hop = std::max<int32>(1, static_cast<int32>(std::lround(rateHz * kFrameMs * 0.001f)));
    const float frameMs = 1000.0f * static_cast<float>(hop) / rateHz;
    leadFrames = static_cast<int32>(std::ceil(kKeyLeadMs / frameMs));
    windowFrames = static_cast<int32>(std::ceil(kLongestWindowMs / frameMs));
    strokeFrames = static_cast<int32>(std::ceil(5.0f / frameMs));
    slackFrames = static_cast<int32>(std::ceil((std::getenv("KG_SLACK") ? std::atof(std::getenv("KG_SLACK")) : 0.0) / frameMs));
    longestBefore = 1;
    for (int32 b = 0; b < kBands; ++b) {
        const float halfCycleMs = 500.0f / KeyBands::kLowestHz[b];
        beforeFrames[b] = std::max(1.0f, std::ceil(halfCycleMs / frameMs));
        longestBefore = std::max(longestBefore, static_cast<int32>(beforeFrames[b]));
    }
    reset();
}

void KeyGate::reset() {
    drumBands.reset();
    keyBands.reset();
    std::fill(std::begin(frames), std::end(frames), Frame{});
    filled = 0;
    drumPeak = keyPeak = Lanes{};
    now = 0;
    framesDone = 0;
    keyOnset = -1;
    lastKeyOnset = -1000;
}

void KeyGate::process(const float* drum, const float* key, int32 n) {
    for (int32 i = 0; i < n; ++i) {
        drumPeak = atLeast(drumBands.step(drum[i]), drumPeak);
        keyPeak = atLeast(keyBands.step(key[i]), keyPeak);
        if (++filled == hop) finishFrame();
    }
    now += n;
}

void KeyGate::finishFrame() {
    const std::int64_t f = framesDone;
    Frame& frame = frames[static_cast<size_t>(f) & (kFrames - 1)];
    frame.drum = drumPeak;
    frame.key = keyPeak;
    frame.keySum = keyPeak[0] + keyPeak[1] + keyPeak[2] + keyPeak[3];
    ++framesDone;
    drumPeak = keyPeak = Lanes{};
    filled = 0;

    if (!gains.isLearning()) return;
    if (keyOnset < 0 && f >= kKeyRiseFrames && f - lastKeyOnset > strokeFrames && frame.keySum > kKeyStrokeFloor &&
        frame.keySum > 2.0f * frameAt(f - kKeyRiseFrames).keySum) {
        keyOnset = lastKeyOnset = f - kKeyRiseFrames + 1;
    }
    if (keyOnset >= 0 && f >= keyOnset + leadFrames + strokeFrames) {
        learnFrom(keyOnset);
        keyOnset = -1;
    }
}

KeyGate::Rises KeyGate::risesOver(std::int64_t first, std::int64_t keyFirst, std::int64_t last) const {
    // Where each stood before: its highest over the half cycle of the lowest frequency of the band,
    // since between the crests of a ringing its envelope dips, and a stroke is what rises over them.
    Lanes drumBefore{}, keyBefore{};
    for (int32 ago = 1; ago <= longestBefore; ++ago) {
        const LaneMask within = (Lanes{} + static_cast<float>(ago)) <= beforeFrames;
        drumBefore = atLeast(pick(within, frameAt(first - ago).drum, Lanes{}), drumBefore);
        keyBefore = atLeast(pick(within, frameAt(keyFirst - ago).key, Lanes{}), keyBefore);
    }
    Lanes drumTop{}, keyTop{};
    for (std::int64_t f = first; f <= last; ++f) drumTop = atLeast(frameAt(f).drum, drumTop);
    for (std::int64_t f = keyFirst; f <= last; ++f) keyTop = atLeast(frameAt(f).key, keyTop);
    return {atLeast(drumTop - drumBefore, Lanes{}), atLeast(keyTop - keyBefore, Lanes{}), drumBefore, keyBefore};
}

float KeyGate::excessOf(const Rises& rises, float standOut, float* perBand) const {
    const Lanes& d = rises.drum;
    const float top = std::max({d[0], d[1], d[2], d[3]});
    const Lanes floor = atLeast(Lanes{} + std::max(kBandShare * top, 1e-12f), standOut * rises.drumBefore);
    const Lanes ratio = d / atLeast(gains.lanes() * rises.key, floor);
    if (perBand)
        for (int32 b = 0; b < kBands; ++b) perBand[b] = 20.0f * std::log10(std::max(ratio[b], 1e-9f));
    return 20.0f * std::log10(std::max({ratio[0], ratio[1], ratio[2], ratio[3], 1e-9f}));
}

void KeyGate::learnFrom(std::int64_t onset) {
    // The drum's rise over the stroke and the time its bleed may take; the key's over the stroke.
    const Rises rises = risesOver(onset, onset, onset + leadFrames + strokeFrames);
    const Lanes& k = rises.key;
    const Lanes& d = rises.drum;
    const float keyTop = std::max({k[0], k[1], k[2], k[3]});
    const LaneMask informative = k >= kBandShare * keyTop && k > 0.0f;
    // All of it bleed: the drum rose in no band by more than the highest ratio of the bands the key
    // rose in predicts, and that ratio is one of bleed.
    float highest = 0.0f;
    for (int32 b = 0; b < kBands; ++b)
        if (informative[b]) highest = std::max(highest, d[b] / k[b]);
    if (!(highest <= kMostBleed)) return;
    const float drumTop = std::max({d[0], d[1], d[2], d[3]});
    const LaneMask explained = d <= kExplained * highest * k || d <= kBandShare * drumTop;
    if (!allLanes(explained)) return;
    // And it came later than the key: the drum's own stroke struck with the key's starts with it.
    if (KG_LAG > 0) {
        int32 band = 0;
        for (int32 b = 1; b < kBands; ++b)
            if (k[b] > k[band]) band = b;
        const float keyHalf = frameAt(onset - 1).key[band] + 0.5f * k[band];
        const float drumHalf = rises.drumBefore[band] + 0.5f * d[band];
        std::int64_t keyAt = -1, drumAt = -1;
        for (std::int64_t f = onset; f <= onset + leadFrames + strokeFrames; ++f) {
            if (keyAt < 0 && frameAt(f).key[band] >= keyHalf) keyAt = f;
            if (drumAt < 0 && frameAt(f).drum[band] >= drumHalf) drumAt = f;
        }
        if (keyAt < 0 || drumAt < 0 || drumAt - keyAt < KG_LAG) return;
    }
    if (debugLearn) debugLearn(onset * hop, d, k, informative);
    gains.observe(d, k, informative);
}

float KeyGate::excessDb(std::int64_t onset, int32 window, float* perBand) const {
    const std::int64_t oldest = framesDone - kFrames;  // the oldest frame still kept
    const std::int64_t first = std::max(onset / hop, oldest + leadFrames + longestBefore + slackFrames);
    const std::int64_t last = std::min(first + std::clamp<std::int64_t>(window / hop, 1, windowFrames), framesDone - 1);
    if (last < first) {
        if (perBand) std::fill_n(perBand, kBands, 0.0f);
        return 0.0f;
    }
    const Rises whole = risesOver(first, first - leadFrames, last);
    const Rises early = risesOver(first - slackFrames, first - slackFrames - leadFrames, last);
    const Lanes drumBefore = KG_DRUMSLACK ? early.drumBefore : whole.drumBefore, keyBefore = early.keyBefore;
    const float top = std::max({whole.drum[0], whole.drum[1], whole.drum[2], whole.drum[3]});
    const Lanes floor = atLeast(Lanes{} + std::max(kBandShare * top, 1e-12f), kStandOut * drumBefore);
    const Lanes gain = gains.lanes();
    // Frame by frame: the drum's rise so far against what the key rose by in the frames that may lead it.
    Lanes best{};
    for (std::int64_t f = first; f <= last; ++f) {
        Lanes keyLead{};
        for (std::int64_t j = f - leadFrames; j <= f; ++j) keyLead = atLeast(frameAt(j).key, keyLead);
        const Lanes predicted = gain * atLeast(keyLead - keyBefore, Lanes{});
        const Lanes rise = atLeast(frameAt(f).drum - drumBefore, Lanes{});
        best = atLeast(rise / atLeast(predicted, floor), best);
    }
    for (int b = 0; b < 4; ++b) debugDrum[b] = whole.drum[b], debugKey[b] = whole.key[b] * gain[b], debugBefore[b] = drumBefore[b];
    if (perBand)
        for (int32 b = 0; b < kBands; ++b) perBand[b] = 20.0f * std::log10(std::max(best[b], 1e-9f));
    return 20.0f * std::log10(std::max({best[0], best[1], best[2], best[3], 1e-9f}));
}
