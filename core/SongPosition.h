// The song position a host keeps between the positions it knows: anchored at a position in beats,
// a sample position and a tempo, then worked out for each later block from the samples played since
// the anchor, so that a long render does not drift as a sum of block lengths in beats would.
// Positions count beats of the meter, as LV2 gives them; quarter notes and the tempo in quarter
// notes per minute, as VST 2.x and the cores read them, follow from the beat's note value. plughost
// hands it to a plug-in, and the LV2 adapter carries the host's position on between its messages.
#pragma once

#include <cmath>

namespace core {

class SongPosition {
public:
    // A beat's note value (4: a quarter, 8: an eighth) and the beats of a bar; values that are not
    // above 0 leave the meter as it was.
    void setMeter(double beatsPerBar, double beatUnit) {
        if (beatsPerBar > 0.0) perBar = beatsPerBar;
        if (beatUnit > 0.0) unit = beatUnit;
    }
    // How fast the song moves against the samples: 1 playing, 0 stopped (a host may give others).
    void setSpeed(double speed) { rate = speed; }

    // From here on the song is at `beats` at the sample position given, at `beatsPerMinute`. The
    // bar start becomes that of the bar the position lies in.
    void anchor(double beats, double samplePosition, double beatsPerMinute) {
        anchorBeats = position = beats;
        anchorSample = sample = samplePosition;
        perMinute = beatsPerMinute;
        barStartBeats = std::floor(beats / perBar) * perBar;
    }
    // The bar the host says the anchor lies in (0 the first), where it knows.
    void setBar(double bar) { barStartBeats = bar * perBar; }

    // The song after `frames` more samples at `sampleRate`. The bar start moves on to each bar the
    // song reaches, and never back while it plays on (a host relocates with anchor).
    void advance(double frames, double sampleRate) {
        sample += frames * rate;
        position = anchorBeats + (sample - anchorSample) * perMinute / (60.0 * sampleRate);
        const double barStart = std::floor(position / perBar) * perBar;
        if (barStart > barStartBeats) barStartBeats = barStart;
    }

    double beats() const { return position; }
    double samplePosition() const { return sample; }
    double beatsPerMinute() const { return perMinute; }
    double beatsPerBar() const { return perBar; }
    double beatUnit() const { return unit; }
    bool playing() const { return rate != 0.0; }
    double quarters() const { return position * quartersPerBeat(); }
    double tempo() const { return perMinute * quartersPerBeat(); }  // quarter notes per minute
    double barStartQuarters() const { return barStartBeats * quartersPerBeat(); }

private:
    double quartersPerBeat() const { return 4.0 / unit; }

    double anchorBeats = 0.0, anchorSample = 0.0;
    double position = 0.0, sample = 0.0;
    double perMinute = 120.0, perBar = 4.0, unit = 4.0;
    double rate = 1.0;
    double barStartBeats = 0.0;
};

}  // namespace core
