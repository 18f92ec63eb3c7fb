#include "tools/plughost/AnalyzeFingerprint.h"

#include <algorithm>
#include <cmath>

#include "trigger/engine/DetectorSample.h"
#include "trigger/engine/StrokeFingerprint.h"
#include "trigger/engine/StrokeLearner.h"
#include "trigger/engine/TriggerChunkCodec.h"

namespace plughost {

namespace {

// The onsets that are frames of the signal, by the index they were given at, in time order.
std::vector<size_t> onsetsInOrder(const std::vector<long long>& onsets, size_t frames) {
    std::vector<size_t> order;
    for (size_t i = 0; i < onsets.size(); ++i)
        if (onsets[i] >= 0 && static_cast<unsigned long long>(onsets[i]) < frames) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return onsets[a] < onsets[b]; });
    return order;
}

}  // namespace

std::vector<float> detectorInput(const Audio& input, float preGain) {
    std::vector<float> signal(input.frames(), 0.0f);
    if (input.channels.empty()) return signal;
    const std::vector<float>& left = input.channels[0];
    const bool stereo = input.channels.size() > 1;
    for (size_t i = 0; i < signal.size(); ++i) {
        const float x = stereo ? (left[i] + input.channels[1][i]) * 0.125f : left[i] * 0.25f;
        signal[i] = detectorSample(x) * preGain * 4.0f;
    }
    return signal;
}

bool learnFingerprint(const std::vector<float>& signal, double sampleRate, const std::vector<long long>& onsets,
                      StrokeModel& model) {
    std::vector<std::int64_t> frames;
    for (size_t i : onsetsInOrder(onsets, signal.size())) frames.push_back(onsets[i]);
    StrokeLearner learner;
    learner.addTrack(signal.data(), static_cast<std::int64_t>(signal.size()), static_cast<float>(sampleRate), frames);
    return learner.learn(model);
}

std::vector<float> fingerprintScores(const std::vector<float>& signal, double sampleRate,
                                     const std::vector<long long>& onsets, double lookaheadMs, const StrokeModel& model) {
    std::vector<float> scores(onsets.size(), -1.0f);
    // Pieces as short as a small host block, so that each stroke is described about when its hit
    // falls due, with the frames the processing holds then.
    constexpr int32 kPiece = 64;
    StrokeFingerprint fingerprint;
    if (!fingerprint.prepare(static_cast<float>(sampleRate), kPiece, static_cast<float>(lookaheadMs))) return scores;
    const std::vector<size_t> order = onsetsInOrder(onsets, signal.size());
    const auto latency = static_cast<std::int64_t>(std::lround(sampleRate * lookaheadMs / 1000.0));
    // After the track, silence for the look-ahead, as a render plays it out.
    const auto length = static_cast<std::int64_t>(signal.size()) + latency;
    std::vector<float> piece(kPiece);
    float features[StrokeFingerprint::kFeatures];
    size_t next = 0;
    for (std::int64_t start = 0; start < length && next < order.size(); start += kPiece) {
        const auto n = static_cast<int32>(std::min<std::int64_t>(kPiece, length - start));
        for (int32 k = 0; k < n; ++k) {
            const auto at = static_cast<size_t>(start + k);
            piece[static_cast<size_t>(k)] = at < signal.size() ? signal[at] : 0.0f;
        }
        fingerprint.push(piece.data(), n);
        for (; next < order.size() && onsets[order[next]] + latency <= fingerprint.pushed(); ++next) {
            const int frames = fingerprint.describe(onsets[order[next]], features);
            scores[order[next]] = model.score(features, frames);
        }
    }
    return scores;
}

std::vector<std::uint8_t> chunkWithFingerprint(const std::vector<std::uint8_t>& bytes, const StrokeModel& model) {
    TriggerChunk chunk;
    if (!loadableTriggerChunk(readTriggerChunk(bytes.data(), bytes.size(), chunk), chunk) || !chunk.hasSamplePart ||
        !model.learned())
        return {};
    // The fingerprint part follows the parameter part: without one, a part of no values, all off.
    chunk.hasParameterPart = true;
    std::uint8_t blob[StrokeModel::kBlobBytes];
    model.write(blob);
    chunk.match = blob;
    chunk.matchBytes = static_cast<std::uint32_t>(sizeof blob);
    return triggerChunkBytes(chunk);
}

}  // namespace plughost
