#include "trigger/engine/StrokeLearner.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int kFeatures = StrokeFingerprint::kFeatures;
constexpr int kBleed = StrokeModel::kBleedTemplates;
// The drum's first strokes: those within this share (-6 dB) of the loudest twentieth.
constexpr float kSeedShare = 0.5f;
// A stroke whose energy the drum's template, at its best level, explains less than this share of
// teaches the bleed.
constexpr double kPoorFit = 0.5;
constexpr int kRounds = 30;
// What every entry of a first bleed template holds at least, so that the factorisation's updates,
// which only scale entries, can still grow one that starts at 0.
constexpr double kSpread = 0.1;

using Vector = std::vector<double>;

Vector normalised(Vector v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    if (sum > 0.0)
        for (double& x : v) x /= sum;
    return v;
}

double dot(const Vector& a, const float* b) {
    double s = 0.0;
    for (int i = 0; i < kFeatures; ++i) s += a[static_cast<size_t>(i)] * b[i];
    return s;
}

// The share of the stroke's energy (which sums to 1) that the template explains at the level that
// fits it best.
double fitOf(const Vector& t, const float* stroke) {
    double tt = 0.0;
    for (double x : t) tt += x * x;
    const double level = tt > 0.0 ? std::max(dot(t, stroke) / tt, 0.0) : 0.0;
    double explained = 0.0;
    for (int i = 0; i < kFeatures; ++i) explained += std::min(level * t[static_cast<size_t>(i)], static_cast<double>(stroke[i]));
    return explained;
}

double cosine(const Vector& a, const float* b) {
    double aa = 0.0, bb = 0.0;
    for (int i = 0; i < kFeatures; ++i) aa += a[static_cast<size_t>(i)] * a[static_cast<size_t>(i)], bb += double(b[i]) * b[i];
    return aa > 0.0 && bb > 0.0 ? dot(a, b) / std::sqrt(aa * bb) : 0.0;
}

}  // namespace

void StrokeLearner::add(const float* features, float strength) {
    if (!(strength > 0.0f) || !(strength < 1e30f)) return;
    Stroke s;
    float sum = 0.0f;
    for (int i = 0; i < kFeatures; ++i) {
        if (!(features[i] >= 0.0f) || !(features[i] <= 1.0f)) return;
        s.features[i] = features[i];
        sum += features[i];
    }
    if (!(sum > 0.0f)) return;
    s.strength = strength;
    strokes.push_back(s);
}

void StrokeLearner::addTrack(const float* raw, std::int64_t n, float sampleRate, const std::vector<std::int64_t>& onsets) {
    StrokeFingerprint fingerprint;
    constexpr int32 kPiece = 4096;
    if (!raw || !fingerprint.prepare(sampleRate, kPiece, 0.0f)) return;
    float features[kFeatures];
    float strength = 0.0f;
    size_t next = 0;
    for (std::int64_t start = 0; start < n && next < onsets.size(); start += kPiece) {
        const auto length = static_cast<int32>(std::min<std::int64_t>(kPiece, n - start));
        fingerprint.push(raw + start, length);
        // Each onset whose frames are in, while the stretch before it is still held.
        while (next < onsets.size() && onsets[next] + fingerprint.windowSamples() <= fingerprint.pushed()) {
            if (fingerprint.describe(onsets[next], features, &strength) == StrokeFingerprint::kFrames) add(features, strength);
            ++next;
        }
    }
}

bool StrokeLearner::learn(StrokeModel& model) {
    const size_t n = strokes.size();
    if (n < kFewest) return false;
    std::vector<float> sorted(n);
    for (size_t i = 0; i < n; ++i) sorted[i] = strokes[i].strength;
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    const float loud = sorted[n / 20] * kSeedShare;

    Vector drum(kFeatures, 0.0);
    std::vector<const Stroke*> rest;
    for (const Stroke& s : strokes)
        if (s.strength >= loud)
            for (int i = 0; i < kFeatures; ++i) drum[static_cast<size_t>(i)] += s.features[i];
    drum = normalised(drum);
    for (const Stroke& s : strokes)
        if (s.strength < loud && fitOf(drum, s.features) < kPoorFit) rest.push_back(&s);

    // The first bleed templates: the stroke the drum explains worst, then each time the stroke least
    // like the drum and every template before.
    std::vector<Vector> bleed;
    std::vector<bool> taken(rest.size(), false);
    while (static_cast<int>(bleed.size()) < kBleed && bleed.size() < rest.size()) {
        size_t pick = 0;
        double least = 2.0;
        for (size_t r = 0; r < rest.size(); ++r) {
            if (taken[r]) continue;
            double like = cosine(drum, rest[r]->features);
            for (const Vector& b : bleed) like = std::max(like, cosine(b, rest[r]->features));
            if (like < least) least = like, pick = r;
        }
        taken[pick] = true;
        Vector t(kFeatures);
        for (int i = 0; i < kFeatures; ++i)
            t[static_cast<size_t>(i)] = (1.0 - kSpread) * rest[pick]->features[i] + kSpread / kFeatures;
        bleed.push_back(normalised(t));
    }

    // Multiplicative updates of the levels and of the bleed's templates, the drum's held fixed, for
    // the least squares of rebuilding each poorly explained stroke from them.
    const size_t k = 1 + bleed.size();
    std::vector<Vector*> parts = {&drum};
    for (Vector& b : bleed) parts.push_back(&b);
    std::vector<Vector> levels(rest.size(), Vector(k, 0.5));
    std::vector<Vector> rebuilt(rest.size(), Vector(kFeatures, 0.0));
    auto rebuild = [&] {
        for (size_t r = 0; r < rest.size(); ++r)
            for (int i = 0; i < kFeatures; ++i) {
                double v = 1e-12;
                for (size_t p = 0; p < k; ++p) v += levels[r][p] * (*parts[p])[static_cast<size_t>(i)];
                rebuilt[r][static_cast<size_t>(i)] = v;
            }
    };
    for (int round = 0; round < kRounds && !bleed.empty(); ++round) {
        rebuild();
        for (size_t r = 0; r < rest.size(); ++r)
            for (size_t p = 0; p < k; ++p) {
                double up = 0.0, down = 1e-12;
                for (int i = 0; i < kFeatures; ++i) {
                    up += (*parts[p])[static_cast<size_t>(i)] * rest[r]->features[i];
                    down += (*parts[p])[static_cast<size_t>(i)] * rebuilt[r][static_cast<size_t>(i)];
                }
                levels[r][p] *= up / down;
            }
        rebuild();
        for (size_t p = 1; p < k; ++p) {
            Vector& t = *parts[p];
            for (int i = 0; i < kFeatures; ++i) {
                double up = 0.0, down = 1e-12;
                for (size_t r = 0; r < rest.size(); ++r) {
                    up += levels[r][p] * rest[r]->features[i];
                    down += levels[r][p] * rebuilt[r][static_cast<size_t>(i)];
                }
                t[static_cast<size_t>(i)] *= up / down;
            }
            t = normalised(t);
        }
    }

    std::vector<float> drumTemplate(kFeatures), bleedTemplates[kBleed];
    const float* bleedPointers[kBleed] = {};
    for (int i = 0; i < kFeatures; ++i) drumTemplate[static_cast<size_t>(i)] = static_cast<float>(drum[static_cast<size_t>(i)]);
    for (size_t b = 0; b < bleed.size(); ++b) {
        bleedTemplates[b].assign(bleed[b].begin(), bleed[b].end());
        bleedPointers[b] = bleedTemplates[b].data();
    }
    model.set(drumTemplate.data(), bleedPointers, static_cast<int>(bleed.size()));
    return model.learned();
}
