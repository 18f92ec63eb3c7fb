#include "trigger/engine/KeyGate.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float kFrameMs = 0.25f;
// The bleed reaches the drum's microphone up to this long after the key shows it, and at least a
// frame later.
constexpr float kKeyLeadMs = 3.5f;
// Where an input stood before a stroke: its highest over the half cycle of a low kick's 33 Hz, since
// between the crests of a ringing its envelope dips, and a stroke is what rises over them.
constexpr float kBeforeMs = 15.0f;
// A detector's onset lies where a stroke has risen a little, somewhat after its sound begins: the
// key's level before the stroke is taken this much earlier than the lead alone would put it.
constexpr float kSlackMs = 1.5f;
// A band counts as far as it carries a part of the stroke: what it is measured against is at least
// this share of the stroke's rise in its highest band, so that a band that holds little of either
// input cannot tip the verdict (and a stroke where the key is silent stands kCeilingDb over).
constexpr float kBandShare = 0.1f;
// And as far as it stands out of where the band stood: a ringing that swells (two modes of a tom
// beating) is not a stroke.
constexpr float kStandOut = 0.25f;

// The key's strokes, which the learning takes: the key's envelope, summed over the bands, doubles
// within kKeyRiseMs from over kKeyStrokeFloor; each measured over kStrokeMs and the lead after it.
constexpr float kKeyRiseMs = 1.0f;
constexpr float kKeyStrokeFloor = 1e-4f;
constexpr float kStrokeMs = 5.0f;
// A stroke of the key is taken as all bleed where the drum rose in no band by more than kExplained
// times what the highest ratio among the key's bands predicts, and that ratio is one of bleed, at
// least 10 dB under the key. A stroke of the drum's own struck with the key's rises where the key
// does not, or stands too high.
constexpr float kExplained = 2.0f;
constexpr float kMostBleed = 0.316f;

// What reaches the filters: a number, within a range no microphone gives.
constexpr float kInputLimit = 16.0f;
float safe(float x) { return x == x ? std::clamp(x, -kInputLimit, kInputLimit) : 0.0f; }

Lanes highestOf(Lanes a) { return Lanes{} + std::max({a[0], a[1], a[2], a[3]}); }
int32 framesOf(float ms, float frameMs) { return std::max<int32>(1, static_cast<int32>(std::ceil(ms / frameMs))); }

}  // namespace

bool KeyGate::allocate(float sampleRate, int32 longestAgo) {
    const float rateHz = std::clamp(sampleRate > 1.0f ? sampleRate : 44100.0f, kLowestRate, kHighestRate);
    drumBands.configure(rateHz);
    keyBands.configure(rateHz);
    hop = std::max<int32>(1, static_cast<int32>(std::lround(rateHz * kFrameMs * 0.001f)));
    const float frameMs = 1000.0f * static_cast<float>(hop) / rateHz;
    leadFrames = framesOf(kKeyLeadMs, frameMs);
    slackFrames = framesOf(kSlackMs, frameMs);
    beforeFrames = framesOf(kBeforeMs, frameMs);
    windowFrames = framesOf(kLongestWindowMs, frameMs);
    strokeFrames = framesOf(kStrokeMs, frameMs);
    riseFrames = framesOf(kKeyRiseMs, frameMs);
    // The frames of the longest span asked about, and all a verdict or the learning reads before it.
    const std::int64_t needed = std::max<std::int64_t>(longestAgo, 0) / hop + 2 + windowFrames + leadFrames + slackFrames +
                                beforeFrames + strokeFrames;
    std::uint64_t size = 1;
    while (size < static_cast<std::uint64_t>(needed)) size <<= 1;
    if (!frames || size != mask + 1) {
        std::unique_ptr<Frame[]> fresh(new (std::nothrow) Frame[size]);
        if (!fresh) {
            frames.reset();
            mask = 0;
            capacity = 0;
            return false;
        }
        frames = std::move(fresh);
        mask = size - 1;
    }
    capacity = static_cast<std::int64_t>(size);
    reset();
    return true;
}

void KeyGate::reset() {
    drumBands.reset();
    keyBands.reset();
    if (frames) std::fill_n(frames.get(), mask + 1, Frame{});
    filled = 0;
    drumPeak = keyPeak = Lanes{};
    now = 0;
    framesDone = 0;
    keyOnset = -1;
    lastKeyOnset = -(std::int64_t{1} << 40);
}

void KeyGate::process(const float* drum, const float* key, int32 n) {
    if (!frames || n <= 0) return;
    for (int32 i = 0; i < n; ++i) {
        drumPeak = atLeast(drumBands.step(safe(drum[i])), drumPeak);
        keyPeak = atLeast(keyBands.step(safe(key[i])), keyPeak);
        if (++filled == hop) finishFrame();
    }
    now += n;
}

void KeyGate::finishFrame() {
    const std::int64_t f = framesDone;
    frames[static_cast<size_t>(f) & mask] = {drumPeak, keyPeak, keyPeak[0] + keyPeak[1] + keyPeak[2] + keyPeak[3]};
    ++framesDone;
    drumPeak = keyPeak = Lanes{};
    filled = 0;

    if (!gains.isLearning()) return;
    const float sum = frameAt(f).keySum;
    if (keyOnset < 0 && f - lastKeyOnset > strokeFrames && sum > kKeyStrokeFloor && sum > 2.0f * frameAt(f - riseFrames).keySum)
        keyOnset = lastKeyOnset = f - riseFrames + 1;
    if (keyOnset >= 0 && f >= keyOnset + leadFrames + strokeFrames) {
        learnFrom(keyOnset);
        keyOnset = -1;
    }
}

Lanes KeyGate::drumBefore(std::int64_t end) const {
    Lanes top{};
    for (std::int64_t f = end - beforeFrames; f < end; ++f) top = atLeast(frameAt(f).drum, top);
    return top;
}

Lanes KeyGate::keyBefore(std::int64_t end) const {
    Lanes top{};
    for (std::int64_t f = end - beforeFrames; f < end; ++f) top = atLeast(frameAt(f).key, top);
    return top;
}

void KeyGate::learnFrom(std::int64_t onset) {
    // Each input's rise over the stroke and the time its bleed may take.
    const Lanes drumLevel = drumBefore(onset), keyLevel = keyBefore(onset);
    Lanes drumTop{}, keyTop{};
    for (std::int64_t f = onset; f <= onset + leadFrames + strokeFrames; ++f) {
        drumTop = atLeast(frameAt(f).drum, drumTop);
        keyTop = atLeast(frameAt(f).key, keyTop);
    }
    const Lanes d = atLeast(drumTop - drumLevel, Lanes{}), k = atLeast(keyTop - keyLevel, Lanes{});
    const Lanes keyHighest = highestOf(k);
    if (!(keyHighest[0] > 0.0f)) return;
    const LaneMask measured = k >= kBandShare * keyHighest;
    const Lanes ratio = pick(measured, d / atLeast(k, Lanes{} + 1e-30f), Lanes{});
    const Lanes highest = highestOf(ratio);
    if (!(highest[0] <= kMostBleed)) return;
    if (!allLanes((d <= kExplained * highest * k) | (d <= kBandShare * highestOf(d)))) return;
    gains.observe(d, k, measured);
}

float KeyGate::excessDb(std::int64_t onset, int32 window, float* perBand) const {
    auto unjudged = [&] {
        if (perBand) std::fill_n(perBand, kBands, kCeilingDb);
        return kCeilingDb;
    };
    if (!frames || onset < 0) return unjudged();
    const std::int64_t first = onset / hop;
    const std::int64_t newest = filled > 0 ? framesDone : framesDone - 1;
    const std::int64_t keyFrom = first - slackFrames - leadFrames;
    if (first > newest || keyFrom - beforeFrames < framesDone - capacity) return unjudged();
    const std::int64_t last = std::min({(onset + std::max(window, 0)) / hop, first + windowFrames, newest});

    const Lanes drumLevel = drumBefore(first), keyLevel = keyBefore(keyFrom);
    Lanes drumTop{};
    for (std::int64_t f = first; f <= last; ++f) drumTop = atLeast(frameAt(f).drum, drumTop);
    const Lanes floor = atLeast(atLeast(kBandShare * highestOf(drumTop - drumLevel), kStandOut * drumLevel), Lanes{} + 1e-12f);
    const Lanes gain = gains.lanes();
    Lanes best{};
    for (std::int64_t f = first; f <= last; ++f) {
        Lanes keyLead{};
        for (std::int64_t j = f - leadFrames; j < f; ++j) keyLead = atLeast(frameAt(j).key, keyLead);
        const Lanes predicted = gain * atLeast(keyLead - keyLevel, Lanes{});
        const Lanes rise = atLeast(frameAt(f).drum - drumLevel, Lanes{});
        best = atLeast(rise / atLeast(predicted, floor), best);
    }
    if (perBand)
        for (int32 b = 0; b < kBands; ++b) perBand[b] = 20.0f * std::log10(std::max(best[b], 1e-9f));
    return 20.0f * std::log10(std::max(highestOf(best)[0], 1e-9f));
}
