#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "trigger/samples/BrowsingOrder.h"

namespace {

int sign(int value) { return (value > 0) - (value < 0); }

// Names in browsing order, each placed by the rule its neighbours show.
const std::vector<std::string> kOrdered = {
    "",
    "-1",  // a byte below the digits comes before a number
    "0",
    "00",   // the same number, told apart by the bytes
    "000",
    "01",
    "1",
    "2",
    "0000000000000000000000000009",  // leading zeros do not make a number long
    "10",
    "99999999999999999999",   // beyond 64 bits
    "100000000000000000000",  // one digit more
    "A",
    "a",
    "A1",
    "a01",
    "a1",
    "a1b",   // a name that runs out first comes first
    "a01c",  // the same number, then the letters decide
    "a2",
    "a10",
    "a_",  // letters fold to lower case, so '_' comes before them
    "aB",
    "ab",
    "abc",
    "k1",
    "K3",
    "k10",
    "kick 2.wav",
    "Kick 3.wav",
    "kick 10.wav",
    "z",
    "\xc3\x89",  // UTF-8 after ASCII, each case apart
    "\xc3\xa9",
};

TEST(BrowsingOrder, NamesStandInTheOrderFileManagersShow) {
    for (std::size_t i = 0; i < kOrdered.size(); ++i) {
        EXPECT_EQ(compareBrowsingOrder(kOrdered[i].c_str(), kOrdered[i].c_str()), 0) << kOrdered[i];
        for (std::size_t j = i + 1; j < kOrdered.size(); ++j) {
            EXPECT_LT(compareBrowsingOrder(kOrdered[i].c_str(), kOrdered[j].c_str()), 0)
                << '"' << kOrdered[i] << "\" before \"" << kOrdered[j] << '"';
            EXPECT_GT(compareBrowsingOrder(kOrdered[j].c_str(), kOrdered[i].c_str()), 0)
                << '"' << kOrdered[j] << "\" after \"" << kOrdered[i] << '"';
        }
    }
}

// What a sort relies on, over names chosen to sit close: no two distinct names equal, a before b
// exactly when b is after a, and a before b before c gives a before c.
TEST(BrowsingOrder, IsATotalOrder) {
    std::vector<std::string> names = kOrdered;
    for (const char* more : {"a0", "a00b", "A0", "a0B", "a 1", "a1 ", "a001", "1a", "01a", "1A", "x9y8", "x09y08",
                             "x9Y08", "\xc3\xa9" "1", "\xc3\xa9" "01", "9-", "9:", "0a", "0A", "00a"})
        names.emplace_back(more);
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            const int ab = sign(compareBrowsingOrder(a.c_str(), b.c_str()));
            ASSERT_EQ(ab, -sign(compareBrowsingOrder(b.c_str(), a.c_str()))) << a << " / " << b;
            ASSERT_EQ(ab == 0, a == b) << a << " / " << b;
            if (ab >= 0) continue;
            for (const std::string& c : names) {
                if (compareBrowsingOrder(b.c_str(), c.c_str()) < 0) {
                    ASSERT_LT(compareBrowsingOrder(a.c_str(), c.c_str()), 0) << a << " < " << b << " < " << c;
                }
            }
        }
    }
    // So the order a folder is listed in makes no difference.
    std::mt19937 random(7);
    std::vector<std::string> shuffled = kOrdered;
    for (int round = 0; round < 20; ++round) {
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::sort(shuffled.begin(), shuffled.end(), [](const std::string& a, const std::string& b) {
            return compareBrowsingOrder(a.c_str(), b.c_str()) < 0;
        });
        ASSERT_EQ(shuffled, kOrdered);
    }
}

}  // namespace
