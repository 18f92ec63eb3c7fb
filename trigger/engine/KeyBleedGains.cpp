/*
 * Keeps a fading histogram per band of the drum's rise over the key's, in dB, and reads the band's
 * gain from its upper end. While learning is on, observe files each stroke and has update
 * recompute the gain; set replaces the gains but leaves the histograms standing.
 */
#include "trigger/engine/KeyBleedGains.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void KeyBleedGains::reset() {
    for (auto& band : counts) std::fill(std::begin(band), std::end(band), 0.0f);
    std::fill(std::begin(total), std::end(total), 0.0f);
    std::fill(std::begin(strokes), std::end(strokes), 0);
    current = Lanes{} + std::pow(10.0f, kStartDb / 20.0f);
    learning = true;
}

void KeyBleedGains::set(const float* values) {
    // Not a number, or below nothing, is no gain: every stroke then counts as the drum's own.
    for (int32 b = 0; b < kBands; ++b) current[b] = values[b] > 0.0f ? std::min(values[b], 1.0f) : 0.0f;
    learning = false;
}

void KeyBleedGains::get(float* values) const {
    for (int32 b = 0; b < kBands; ++b) values[b] = current[b];
}

void KeyBleedGains::observe(Lanes drumRise, Lanes keyRise, LaneMask measured) {
    if (!learning) return;
    for (int32 b = 0; b < kBands; ++b) {
        if (!measured[b] || !(keyRise[b] > 0.0f)) continue;
        const float db = 20.0f * std::log10(std::max(drumRise[b], 1e-12f) / keyRise[b]);
        // A ratio of -19.8 dB lands in bin 60, which update reads back as its centre, -19.75 dB;
        // ratios out of range go to the end bins.
        const int32 bin = std::clamp(static_cast<int32>((db - kLowestDb) / kBinDb), 0, kBins - 1);
        // Bins and total fade alike, so total stays their sum, nearing 200.
        for (float& c : counts[b]) c *= kForget;
        total[b] = total[b] * kForget + 1.0f;
        counts[b][bin] += 1.0f;
        strokes[b] = std::min(strokes[b] + 1, kEnough);
        update(b);
    }
}

void KeyBleedGains::update(int32 b) {
    if (strokes[b] < kEnough) return;
    // After five strokes total is about 4.95 and wanted 4.70, so the highest stroke decides.
    const float wanted = kQuantile * total[b];
    float sum = 0.0f;
    int32 bin = 0;
    while (bin < kBins - 1 && sum + counts[b][bin] < wanted) sum += counts[b][bin++];
    current[b] = std::pow(10.0f, (kLowestDb + (static_cast<float>(bin) + 0.5f) * kBinDb) / 20.0f);
}
