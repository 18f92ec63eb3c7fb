// The detector's picture of a track as analyze reads it: its level over time, the strokes in it,
// and the level, hold, filters and retrigger that part the strokes of the drum from the bleed of the
// others. Every figure is in ms, Hz or dB of the detector, so that the same performance reads the
// same at any sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plughost {

// A hit the plug-in reported through its MIDI out: the note-on frame (latency compensated), the
// note-off frame (-1 when the render ended first) and the note-on velocity, 1..127.
struct ReportedHit {
    long long frame = 0;
    long long endFrame = -1;
    int velocity = 0;
};

// A stroke: the highest detector level within kStrokeMs either side of it, and at least kRise over
// the lowest level of the kRiseMs before it, that level held over kCrestMs (a half cycle of 33 Hz, the
// lowest drum), so that neither a bump in the decay of a hit nor a crest of its ringing is one. Its
// onset is the first frame after that low where the detector reaches kOnsetShare of the stroke's
// level and twice the low (-1 where it is not known).
struct Stroke {
    long long frame = 0;
    float level = 0;
    long long onset = -1;
};
constexpr float kOnsetShare = 0.1f;
// A stroke's onset in a detector signal (its own, or another with the same strokes: the input unfiltered,
// whose rise a filter does not delay), for the stroke that peaks at `peak`; -1 where none shows.
long long findOnset(const std::vector<float>& level, long long peak, double sampleRate);
// The onsets of strokes that follow another closely (a flam's main stroke after its grace note): where
// a stroke's onset lies at or before the peak of the stroke before it, the onset is searched again
// after that peak, as the first frame that reaches kOnsetShare of the stroke's level and twice the
// lowest millisecond between the two peaks; it stays as it was where the stroke does not rise so.
void separateOnsets(std::vector<Stroke>& strokes, const std::vector<float>& level, double sampleRate);
constexpr double kStrokeMs = 10.0;
constexpr long long kRiseMs = 30;
constexpr long long kCrestMs = 15;
constexpr float kRise = 1.9952623f;  // 6 dB

// Where the level goes: between the strokes below (bleed) and those above (hits), and how far apart
// they lie. Levels in detector amplitude (1 = full scale).
struct LevelChoice {
    bool found = false;
    float level = 0;       // the geometric middle of the gap
    float below = 0;       // the loudest stroke under it (0: none)
    float above = 0;       // the softest stroke over it
    double gapDb = 0;      // their distance
    int hits = 0;          // strokes over it
};

// The strokes of a detector signal, in time order; those more than kSpanDb under the loudest are
// left out, as the noise floor under everything that matters, and so are those under kFloorDb (a
// filter's ringing on silence, below the least step of 16-bit audio).
std::vector<Stroke> findStrokes(const std::vector<float>& level, double sampleRate);
constexpr double kSpanDb = 45.0;
constexpr double kFloorDb = -90.0;

// The widest gap in dB between the stroke levels sorted, among those a level can take for a drum:
// with its middle at most kLevelSpanDb under the loudest stroke (a close microphone hears the drums
// beside it some 20 dB under their own level, so that further down the loudest bleed stands as high
// as the drum's softest strokes, and under it lies the noise floor), and with at least kFewestShare of
// the strokes within that span over it, kFewestHits at least (a gap under a handful of accents parts
// the accents from the drum's other strokes, not the drum from the bleed).
LevelChoice chooseLevel(const std::vector<Stroke>& strokes);
constexpr double kLevelSpanDb = 20.0;
constexpr double kFewestShare = 0.25;
constexpr int kFewestHits = 3;
// The gap around a level given: the loudest stroke under it and the softest over it.
LevelChoice measureLevel(const std::vector<Stroke>& strokes, float level);

// The hits of a render laid on the strokes at or over a level: each stroke takes the hit not yet
// taken nearest its onset among those whose note-on lies from kEarlyMs before its onset to kLateMs
// after it, and no later than kStrokeMs after its peak (from kRiseMs before the peak where the onset
// is not known), closest pairs first: a hit much later than a stroke's onset sounds as a stroke of
// its own. Hits no stroke took are extra: a second start within one stroke, or one on none. This is
// analyze's reading of a render: the strokes over the level are the drum's.
struct HitMatch {
    int matched = 0;
    int extra = 0;
};
// Where `taken` is given, it gets for each hit whether a stroke took it. `laterMs` widens the late
// side by that much (both kLateMs after the onset and kStrokeMs after the peak): with a look-ahead
// a hit's note goes out when the hit is decided, up to the look-ahead after the start it places, and
// a detected hit's up to kNoteRiseMs after the detector crossed the level.
HitMatch matchHits(const std::vector<ReportedHit>& hits, const std::vector<Stroke>& strokes, float level,
                   double sampleRate, std::vector<bool>* taken = nullptr, double laterMs = 0.0);
constexpr double kEarlyMs = 5.0;
constexpr double kLateMs = 10.0;
constexpr double kNoteRiseMs = 5.0;

// A false trigger costs a user more than a missed stroke: it sounds where nothing was played. A
// reading's worth is the strokes hit less kExtraCost for each extra hit.
constexpr int kExtraCost = 3;

// The hold that bridges the dips of a hit's own waveform and ringing under the level and ends before
// the next stroke. The runs of samples at or over the level are parted by gaps, and a run after a gap
// longer than the hold starts a hit, as the plug-in's detection does (without look-ahead and
// retrigger). The hold (in samples, 2 to 300 ms) whose hits are worth most against the strokes over
// `reading` (matchHits; the level itself when not given), in the geometric middle of the widest
// stretch of gap lengths that are. A hit on one of the strokes `heldBack` (those "Match" holds back)
// costs nothing: it still holds the detector, and is not played.
double chooseHold(const std::vector<float>& level, float threshold, const std::vector<Stroke>& strokes,
                  double sampleRate, float reading = -1.0f, const std::vector<Stroke>* heldBack = nullptr);

// The levels and holds a suggestion may take, with the hits each gives read against the strokes over
// `reading` (the level that parts them from the bleed): that level, and the middle of each gap of
// kClearDb or more between the strokes above it, up to kRaiseDb higher, each with its hold; the one
// worth most first, of equal ones the lower. Where a loud hit's ringing stays over the lower level
// until the next stroke comes, the two are one hit there, and a higher level parts them.
struct LevelHold {
    float level = 0;
    double hold = 0;  // in samples
    HitMatch match;
};
std::vector<LevelHold> levelCandidates(const std::vector<float>& level, const std::vector<Stroke>& strokes, float reading,
                                       double sampleRate);
constexpr double kClearDb = 1.0;
constexpr double kRaiseDb = 12.0;

// How a drum's loudest strokes (the kLoudStrokes loudest of `strokes`) read through another detector
// filter: the median over them of their peak there (within kStrokeMs either side) over their own
// level, in dB.
double loudChangeDb(const std::vector<Stroke>& strokes, const std::vector<float>& filtered, double sampleRate);
constexpr int kLoudStrokes = 10;

// The drum's body: the lowest of the high cuts tried (each with the change its loudest strokes read
// through it, rising frequencies) that keeps them within kBodyDb of their full level; the highest
// tried when none does. A low cut above it takes the drum's own sound away.
struct CutChange {
    double hz;
    double changeDb;
};
double bodyHz(const std::vector<CutChange>& highCuts);
constexpr double kBodyDb = 6.0;

// Whether the hits a retrigger adds (those of `with` more than kSameHitMs from every hit of
// `without`) are the drum's own decay rather than second strokes: a burst in a drum's decay follows
// its hits at the same delay each time, a player's flams and double kicks do not. It is, when at
// least kDecayHits are added and more than half of them follow the hit before them within
// kDecaySpreadMs of the median of those delays. Where `onStroke` is given (for each hit of `with`,
// whether a stroke of a reading took it), the added hits it marks are left out: a stroke the reading
// shows is a second stroke, however regularly a programmed roll places it.
bool firesOnDecay(const std::vector<ReportedHit>& without, const std::vector<ReportedHit>& with, double sampleRate,
                  const std::vector<bool>* onStroke = nullptr);
constexpr double kSameHitMs = 1.0;
constexpr int kDecayHits = 3;
constexpr double kDecaySpreadMs = 1.0;

// How many of the scores the drum's fingerprint gives the strokes under the level (0..1; those below
// 0 could not be described) lie within kUnsureScore of the share "Match" asks for. Where more than
// kUnsureShare of them do, the fingerprint does not part the drum from the bleed: its templates
// explain both alike, a small difference in a stroke decides, and the bleed it lets through is
// louder than the level. "Match" needs its scores to part as the levels part the strokes: by a gap.
int unsureScores(const std::vector<float>& scores, float share);
constexpr float kUnsureScore = 0.1f;
constexpr double kUnsureShare = 0.07;

// The levels "Match" is tried at, the lowest first. Under the reading, the strokes the drum's
// fingerprint takes for the drum's (`drum`, by stroke) down to `floor` are what a level parts: the
// others "Match" holds back at any level. Each level lies in the geometric middle of a gap of
// kClearDb or more under such a stroke, down to the next of them (or the floor) and no further than
// kMatchGapShare of it (6 dB), so that it stays near the strokes it parts rather than in the ringing
// and the noise far under them; from the lowest up, each at least kMatchStepDb over the one before,
// kMatchLevelsTried at most.
std::vector<float> matchLevels(const std::vector<Stroke>& strokes, const std::vector<bool>& drum, float reading,
                               float floor);
constexpr float kMatchGapShare = 0.5f;
constexpr double kMatchStepDb = 3.0;
constexpr std::size_t kMatchLevelsTried = 4;
// The share of a suggestion's hits with "Match" that may lie off its reading's strokes: as many as a user
// would accept of false triggers (2 %).
constexpr double kUnplacedShare = 0.02;

}  // namespace plughost
