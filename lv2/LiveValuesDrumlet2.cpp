// Drumlet2's meters (the detector's level and the last hit's, the highest since the last block), its
// detector over time, the audition the editor's waveform view asks for, and the learning of its
// fingerprint: the editor's "learn" starts and stops it in the audio instance, which describes the
// strokes it finds to the editor; the model the editor learns from them comes back on its own.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "lv2/LiveValues.h"
#include "trigger/engine/ProgramRecord.h"
#include "trigger/engine/TriggerChunkCodec.h"
#include "trigger/plugin/Drumlet2.h"

namespace {

// What a meter holds once the editor has read it.
constexpr float kNothingNew = -0.1f;
// A learning over whose strokes have not all gone out yet: under a second, but not over.
constexpr float kStrokesStillGoing = 1.0e-3f;
// Learning requests travel as floats: their numbers count on within what a float holds exactly.
constexpr std::uint32_t kRequestNumbers = 1u << 24;
constexpr int kStrokeValues = StrokeQueue::kFeatures + 2;  // the features, the strength, the request
static_assert(kStrokeValues <= kMostStrokeValues && 2 <= kMostLearningValues);
static_assert(StrokeModel::kBlobBytes <= static_cast<std::size_t>(kMostLearnedBytes));

void raiseShown(std::atomic<float>& meter, float value) {
    if (value == kNothingNew || !std::isfinite(value)) return;
    const float held = meter.load(std::memory_order_relaxed);
    meter.store(held == kNothingNew ? value : std::max(held, value), std::memory_order_relaxed);
}

TriggerEffect* trigger(core::PluginCore* effect) { return static_cast<TriggerEffect*>(effect); }

float requestNumber(const TriggerEffect* effect) {
    return static_cast<float>(effect->learningRequest().number % kRequestNumbers);
}

}  // namespace

std::unique_ptr<core::PluginCore> makeBundleCore() { return makeDrumlet2(); }

int takeLiveValues(core::PluginCore* effect, float* values) {
    values[0] = trigger(effect)->detectorLevel.exchange(kNothingNew);
    values[1] = trigger(effect)->hitLevel.exchange(kNothingNew);
    return 2;
}

void showLiveValues(core::PluginCore* effect, const float* values, int count) {
    if (count >= 2) {
        raiseShown(trigger(effect)->detectorLevel, values[0]);
        raiseShown(trigger(effect)->hitLevel, values[1]);
    }
}

// The time left is read before the strokes are taken (they go out before these values), and reads
// as over only once none of them waits: the editor, which takes a learning it reads as over for
// whole, then has them all.
int takeLearningValues(core::PluginCore* effect, float* values) {
    TriggerEffect* t = trigger(effect);
    const float left = t->learningLeft();
    values[0] = left > 0.0f || t->learnedStrokes.empty() ? left : kStrokesStillGoing;
    values[1] = requestNumber(t);
    return 2;
}

// A learning's time is that of the request the editor made last; one the audio instance has not
// taken yet (or a learning an editor before asked for) is not the editor's.
void showLearningValues(core::PluginCore* effect, const float* values, int count) {
    TriggerEffect* t = trigger(effect);
    if (count < 2) return;
    t->showProcessing();
    if (values[1] == requestNumber(t)) t->showLearning(values[0]);
}

// The audio instance has no editor of its own, so the adapter is its history's one reader.
int takeLiveWords(core::PluginCore* effect, std::uint32_t* words, int max) { return trigger(effect)->detectorHistory.read(words, max); }

// The editor's instance processes no audio, so these are its history's only columns.
void showLiveWords(core::PluginCore* effect, const std::uint32_t* words, int count) { trigger(effect)->detectorHistory.append(words, count); }

int takeEditorValues(core::PluginCore* effect, float* values) {
    TriggerEffect* t = trigger(effect);
    values[0] = t->auditionLevel.load(std::memory_order_relaxed);
    values[1] = t->learningRequest().seconds;
    values[2] = requestNumber(t);
    return 3;
}

void applyEditorValues(core::PluginCore* effect, const float* values, int count) {
    TriggerEffect* t = trigger(effect);
    if (count >= 1 && std::isfinite(values[0]))
        t->auditionLevel.store(std::clamp(values[0], 0.0f, 1.0f), std::memory_order_relaxed);
    if (count < 3 || !std::isfinite(values[1]) || !(values[2] >= 0.0f && values[2] < static_cast<float>(kRequestNumbers)) ||
        values[2] != std::floor(values[2]))
        return;
    // A new learning takes nothing of one before; the audio thread is this queue's reader here.
    if (t->takeLearningRequest({static_cast<std::uint32_t>(values[2]), values[1]})) t->learnedStrokes.clear();
}

int takeLearnedStroke(core::PluginCore* effect, float* values) {
    TriggerEffect* t = trigger(effect);
    StrokeQueue::Stroke stroke;
    if (!t->learnedStrokes.pop(stroke)) return 0;
    std::memcpy(values, stroke.features, sizeof stroke.features);
    values[StrokeQueue::kFeatures] = stroke.strength;
    values[StrokeQueue::kFeatures + 1] = requestNumber(t);
    return kStrokeValues;
}

// Only a stroke of the learning the editor asked for last; the learner checks the numbers.
void showLearnedStroke(core::PluginCore* effect, const float* values, int count) {
    TriggerEffect* t = trigger(effect);
    if (count != kStrokeValues || values[StrokeQueue::kFeatures + 1] != requestNumber(t)) return;
    t->learnedStrokes.push(values, values[StrokeQueue::kFeatures]);
}

int learnedBytes(core::PluginCore* effect, std::uint8_t* bytes) {
    const StrokeModel model = trigger(effect)->strokeModel();
    if (!model.learned()) return 0;
    model.write(bytes);
    return static_cast<int>(StrokeModel::kBlobBytes);
}

// What cannot be read as a model leaves the model as it was.
void takeLearned(core::PluginCore* effect, const std::uint8_t* bytes, int size) {
    StrokeModel model;
    if (size > 0 && model.read(bytes, static_cast<std::size_t>(size))) trigger(effect)->setStrokeModel(model);
}

// The record beyond its parameters, the sample paths alike; the values of the parameter part and
// the fingerprint part need not be (a part a first model brings along counts for nothing).
bool loadsAlike(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize) {
    TriggerChunk x, y;
    if (!loadableTriggerChunk(readTriggerChunk(a, aSize, x), x) || !loadableTriggerChunk(readTriggerChunk(b, bSize, y), y))
        return false;
    constexpr std::size_t kParameterBytes = 4 * kRecordParamCount;
    if (x.recordBytes != y.recordBytes || x.recordBytes < kParameterBytes ||
        std::memcmp(x.record + kParameterBytes, y.record + kParameterBytes, x.recordBytes - kParameterBytes) != 0)
        return false;
    if (x.hasSamplePart != y.hasSamplePart || x.pathCount != y.pathCount) return false;
    for (int k = 0; k < x.pathCount; ++k)
        if (x.paths[k].length != y.paths[k].length || std::memcmp(x.paths[k].text, y.paths[k].text, x.paths[k].length) != 0)
            return false;
    return true;
}
