#include "bench/placement/Room.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace placement {

namespace {

// A delay line of whole samples.
class Delay {
public:
    explicit Delay(std::size_t length) : line(length > 0 ? length : 1, 0.0) {}
    double out() const { return line[at]; }
    void in(double x) {
        line[at] = x;
        at = at + 1 == line.size() ? 0 : at + 1;
    }

private:
    std::vector<double> line;
    std::size_t at = 0;
};

std::size_t samples(double ms, double rate) { return static_cast<std::size_t>(std::lround(ms * 0.001 * rate)); }

}  // namespace

std::vector<float> roomSound(const std::vector<float>& dry, double rate, double decaySeconds) {
    // Reflections off the floor, the near walls and the ceiling, alternately inverted.
    const double tapsMs[] = {5.3, 8.9, 13.7, 19.1, 24.3, 29.9};
    const double tapGains[] = {0.32, -0.27, 0.22, -0.19, 0.15, -0.12};
    // Comb lengths with no common factor, so that their echoes do not line up into a flutter.
    const double combsMs[] = {31.1, 36.7, 40.3, 44.9};
    const double allPassesMs[] = {5.1, 1.7};
    constexpr double allPassGain = 0.6, damping = 0.35, tailGain = 0.4;
    const double tailDelayMs = 2.0;

    std::size_t longestTap = 0;
    std::vector<std::size_t> tapAt;
    for (double ms : tapsMs) {
        tapAt.push_back(samples(ms, rate));
        longestTap = std::max(longestTap, tapAt.back());
    }
    std::vector<double> history(longestTap + 1, 0.0);  // the dry sound's last samples, newest at `now`

    struct Comb {
        Delay delay;
        double feedback, low = 0.0;
    };
    std::vector<Comb> combs;
    for (double ms : combsMs)
        combs.push_back({Delay(samples(ms, rate)), std::pow(10.0, -3.0 * ms * 0.001 / decaySeconds)});
    std::vector<Delay> allPasses;
    for (double ms : allPassesMs) allPasses.emplace_back(samples(ms, rate));
    Delay tailDelay(samples(tailDelayMs, rate));

    std::vector<float> wet(dry.size(), 0.0f);
    std::size_t now = 0;
    for (std::size_t i = 0; i < dry.size(); ++i) {
        now = now + 1 == history.size() ? 0 : now + 1;
        history[now] = dry[i];
        double reflections = 0.0;
        for (std::size_t k = 0; k < tapAt.size(); ++k)
            reflections += tapGains[k] * history[(now + history.size() - tapAt[k]) % history.size()];
        // The tail grows out of the reflections, a little later.
        const double into = tailDelay.out();
        tailDelay.in(reflections);
        double tail = 0.0;
        for (Comb& c : combs) {
            const double out = c.delay.out();
            c.low = out + damping * (c.low - out);  // darker with each pass
            c.delay.in(into + c.feedback * c.low);
            tail += out;
        }
        for (Delay& a : allPasses) {
            const double delayed = a.out();
            const double v = tail + allPassGain * delayed;
            a.in(v);
            tail = delayed - allPassGain * v;
        }
        wet[i] = static_cast<float>(reflections + tailGain * tail);
    }
    return wet;
}

}  // namespace placement
