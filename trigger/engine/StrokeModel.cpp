#include "trigger/engine/StrokeModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr char kTag[4] = {'D', 'R', 'F', 'P'};
constexpr int kTemplates = StrokeModel::kTemplates;

void putWord(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t getWord(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Solves the n x n system (n <= kTemplates) in place by elimination with the largest pivot; false
// when it is singular.
bool solve(double g[kTemplates][kTemplates], double* x, int n) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(g[r][c]) > std::fabs(g[pivot][c])) pivot = r;
        if (!(std::fabs(g[pivot][c]) > 1e-12)) return false;
        if (pivot != c) {
            std::swap(g[pivot], g[c]);
            std::swap(x[pivot], x[c]);
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = g[r][c] / g[c][c];
            for (int k = c; k < n; ++k) g[r][k] -= f * g[c][k];
            x[r] -= f * x[c];
        }
    }
    for (int c = 0; c < n; ++c) x[c] /= g[c][c];
    return true;
}

}  // namespace

float StrokeModel::score(const float* features, int frames) const {
    if (!isLearned || frames <= 0) return 1.0f;
    const int count = std::min(frames, StrokeFingerprint::kFrames) * StrokeFingerprint::kBands;
    const int n = 1 + bleed;
    // The products of the templates with each other and with the stroke, over the entries held.
    double gram[kTemplates][kTemplates] = {}, toStroke[kTemplates] = {}, energy = 0.0, sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double v = features[i];
        energy += v * v;
        sum += v;
        for (int a = 0; a < n; ++a) {
            toStroke[a] += templates[a][i] * v;
            for (int b = a; b < n; ++b) gram[a][b] += static_cast<double>(templates[a][i]) * templates[b][i];
        }
    }
    if (!(sum > 0.0)) return 0.0f;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b) gram[a][b] = gram[b][a];
    // Non-negative least squares, exactly: of the templates taken together in every way, the best
    // fit whose levels are none of them negative. At most 15 systems of at most 4 unknowns.
    double best = energy, drumLevel = 0.0;
    for (int subset = 1; subset < (1 << n); ++subset) {
        int members[kTemplates], m = 0;
        for (int a = 0; a < n; ++a)
            if (subset & (1 << a)) members[m++] = a;
        double g[kTemplates][kTemplates], level[kTemplates];
        for (int r = 0; r < m; ++r) {
            level[r] = toStroke[members[r]];
            for (int c = 0; c < m; ++c) g[r][c] = gram[members[r]][members[c]];
        }
        if (!solve(g, level, m)) continue;
        bool positive = true;
        for (int r = 0; r < m; ++r) positive = positive && level[r] >= 0.0;
        if (!positive) continue;
        // |v - T a|² = v·v - 2 a·(T v) + a·(G a)
        double error = energy;
        for (int r = 0; r < m; ++r) {
            error -= 2.0 * level[r] * toStroke[members[r]];
            for (int c = 0; c < m; ++c) error += level[r] * gram[members[r]][members[c]] * level[c];
        }
        if (error < best) {
            best = error;
            drumLevel = members[0] == 0 ? level[0] : 0.0;
        }
    }
    // The drum's part counts where the stroke holds it: where the drum's template reaches over the
    // stroke (a drum rebuilt to fit another band), only what the stroke holds there.
    double explained = 0.0;
    for (int i = 0; i < count; ++i) explained += std::min(drumLevel * templates[0][i], static_cast<double>(features[i]));
    return static_cast<float>(std::clamp(explained / sum, 0.0, 1.0));
}

void StrokeModel::clear() {
    for (auto& t : templates) std::fill_n(t, kFeatures, 0.0f);
    bleed = 0;
    isLearned = false;
}

void StrokeModel::set(const float* drum, const float* const* bleedTemplates, int count) {
    clear();
    auto take = [](const float* from, float* to) {
        double sum = 0.0;
        for (int i = 0; i < kFeatures; ++i) {
            if (!(from[i] >= 0.0f) || !(from[i] < 1e30f)) return false;
            sum += from[i];
        }
        if (!(sum > 0.0)) return false;
        for (int i = 0; i < kFeatures; ++i) to[i] = static_cast<float>(from[i] / sum);
        return true;
    };
    if (!drum || !take(drum, templates[0])) return clear();
    for (int k = 0; k < std::clamp(count, 0, kBleedTemplates); ++k)
        if (bleedTemplates && bleedTemplates[k] && take(bleedTemplates[k], templates[1 + bleed])) ++bleed;
    isLearned = true;
    // What the blob holds, so that a model and the one read from its blob judge alike.
    std::uint8_t blob[kBlobBytes];
    write(blob);
    read(blob, sizeof blob);
}

void StrokeModel::write(std::uint8_t* blob) const {
    std::memcpy(blob, kTag, 4);
    putWord(blob + 4, kVersion);
    putWord(blob + 8, static_cast<std::uint32_t>(isLearned ? bleed : 0));
    putWord(blob + 12, 0);
    std::uint8_t* at = blob + 16;
    for (int t = 0; t < kTemplates; ++t) {
        const bool used = isLearned && t <= bleed;
        const float largest = used ? *std::max_element(templates[t], templates[t] + kFeatures) : 0.0f;
        for (int i = 0; i < kFeatures; ++i, at += 2) {
            const long q = largest > 0.0f ? std::lround(65535.0f * std::clamp(templates[t][i] / largest, 0.0f, 1.0f)) : 0;
            at[0] = static_cast<std::uint8_t>(q);
            at[1] = static_cast<std::uint8_t>(q >> 8);
        }
    }
}

bool StrokeModel::read(const std::uint8_t* blob, std::size_t size) {
    if (!blob || size != kBlobBytes || std::memcmp(blob, kTag, 4) != 0 || getWord(blob + 4) != kVersion) return false;
    const std::uint32_t count = getWord(blob + 8);
    if (count > static_cast<std::uint32_t>(kBleedTemplates) || getWord(blob + 12) != 0) return false;
    float read[kTemplates][kFeatures] = {};
    const std::uint8_t* at = blob + 16;
    for (int t = 0; t < kTemplates; ++t) {
        double sum = 0.0;
        for (int i = 0; i < kFeatures; ++i, at += 2) {
            read[t][i] = static_cast<float>(at[0] | at[1] << 8);
            sum += read[t][i];
        }
        const bool used = t <= static_cast<int>(count);
        // A template in use holds something; one beyond the count holds nothing.
        if (used != (sum > 0.0)) return false;
        if (used)
            for (float& v : read[t]) v = static_cast<float>(v / sum);
    }
    std::memcpy(templates, read, sizeof templates);
    bleed = static_cast<int>(count);
    isLearned = true;
    return true;
}
