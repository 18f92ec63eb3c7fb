// plughost bench: the render's processing, timed instead of written.
#include <gtest/gtest.h>

#include <string>

#include "tests/plughost/RunPlughost.h"

// Runs bench once with sound options and three times with bad ones, judging the first by its exit
// status and printed figures and the rest by status 2 alone.
TEST(BenchCommand, TimesEveryPassAndWritesNoFile) {
    const PlughostResult timed = runPlughost(std::string("bench ") + DRUMLET2_PATH + " --seconds 0.5 --block 100 --repeat 3 --note 0.1:60:100");
    ASSERT_EQ(timed.status, 0) << timed.output;
    // 22050 frames three times over.
    EXPECT_NE(timed.output.find("66150 frames in blocks of 100: "), std::string::npos) << timed.output;
    EXPECT_NE(timed.output.find(" ns per frame, "), std::string::npos) << timed.output;

    // An output file, a repeat count of zero, and no options at all.
    for (const char* wrong : {" --seconds 1 --out x.wav", " --seconds 1 --repeat 0", ""}) {
        const PlughostResult refused = runPlughost(std::string("bench ") + DRUMLET2_PATH + wrong);
        EXPECT_EQ(refused.status, 2) << wrong << ": " << refused.output;
    }
}
