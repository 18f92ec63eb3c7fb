/*
 * Turns a drum track and a key track into one excess in dB per stroke, then finds the margin that
 * best splits those numbers. The key is scaled first, both signals then run through a KeyGate in
 * step, and each stroke is read once its look-ahead has gone in. NaN marks a stroke without a
 * reading, and the two functions at the end leave it out.
 */
#include "tools/plughost/AnalyzeKey.h"

#include <algorithm>
#include <cmath>

#include "trigger/engine/KeyGate.h"

namespace plughost {

// The result has exactly `frames` values: a longer key is cut, a shorter one ends in zeros. At a
// pre-gain of 1 a stereo pair comes out as its mean: 0.6 and 0.2 give 0.8 * 0.125 * 4 = 0.4.
std::vector<float> keySignal(const Audio& key, float preGain, std::size_t frames) {
    std::vector<float> signal(frames, 0.0f);
    if (key.channels.empty()) return signal;
    const std::vector<float>& left = key.channels[0];
    const bool stereo = key.channels.size() > 1;
    const std::size_t n = std::min(frames, left.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float x = stereo ? (left[i] + key.channels[1][i]) * 0.125f : left[i] * 0.25f;
        signal[i] = x * preGain * 4.0f;
    }
    return signal;
}

std::vector<float> keyExcessDb(const std::vector<float>& drum, const std::vector<float>& key, double sampleRate,
                               const std::vector<long long>& onsets, double lookaheadMs) {
    std::vector<float> excess(onsets.size(), std::nanf(""));
    const std::size_t frames = std::min(drum.size(), key.size());
    // Pieces as short as a small host block, each stroke judged about when its hit falls due.
    constexpr int32 kPiece = 64;
    const auto window = static_cast<int32>(std::lround(sampleRate * lookaheadMs / 1000.0));
    KeyGate gate;
    if (!gate.allocate(static_cast<float>(sampleRate), kPiece + window + 1)) return excess;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        if (onsets[i] >= 0 && static_cast<unsigned long long>(onsets[i]) < frames) order.push_back(i);
    // One cursor walks the strokes, so an early onset behind a later one would be read too late.
    // Sorting indices keeps each result in its caller's slot.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return onsets[a] < onsets[b]; });
    // After the track, silence for the look-ahead, as a render plays it out.
    const auto length = static_cast<std::int64_t>(frames) + window + 1;
    std::vector<float> drumPiece(kPiece), keyPiece(kPiece);
    std::size_t next = 0;
    for (std::int64_t start = 0; start < length && next < order.size(); start += kPiece) {
        const auto n = static_cast<int32>(std::min<std::int64_t>(kPiece, length - start));
        for (int32 k = 0; k < n; ++k) {
            const auto at = static_cast<std::size_t>(start + k);
            drumPiece[static_cast<std::size_t>(k)] = at < frames ? drum[at] : 0.0f;
            keyPiece[static_cast<std::size_t>(k)] = at < frames ? key[at] : 0.0f;
        }
        gate.process(drumPiece.data(), keyPiece.data(), n);
        for (; next < order.size() && onsets[order[next]] + window < gate.time(); ++next)
            excess[order[next]] = gate.excessDb(onsets[order[next]], window);
    }
    return excess;
}

double chooseKeyMargin(std::vector<float> excessDb) {
    // NaN has to go before the sort, which needs a consistent ordering.
    excessDb.erase(std::remove_if(excessDb.begin(), excessDb.end(), [](float x) { return std::isnan(x); }), excessDb.end());
    std::sort(excessDb.begin(), excessDb.end());
    // The gap's ends held to the span a margin may take: a gap reaching past it counts within it.
    double bestWidth = kKeyGapDb, margin = kKeyMarginDb;
    for (std::size_t k = 0; k + 1 < excessDb.size(); ++k) {
        const double low = std::max<double>(excessDb[k], kLowestMarginDb);
        const double high = std::min<double>(excessDb[k + 1], kHighestMarginDb);
        // Two neighbours beyond the same end of the span give a width of zero or less. Of equally
        // wide gaps the highest wins.
        if (high - low >= bestWidth) {
            bestWidth = high - low;
            margin = kMarginStepDb * std::round(0.5 * (low + high) / kMarginStepDb);
        }
    }
    return margin;
}

int unsureExcesses(const std::vector<float>& excessDb, double marginDb) {
    int unsure = 0;
    // A NaN compares false and adds nothing.
    for (float x : excessDb) unsure += std::fabs(x - marginDb) <= kUnsureKeyDb;
    return unsure;
}

}  // namespace plughost
