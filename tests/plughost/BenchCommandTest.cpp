// plughost bench: the render's processing, timed instead of written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Result {
    int status = -1;
    std::string output;
};

Result runPlughost(const std::string& arguments) {
    Result result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((std::string(PLUGHOST_PATH) + " " + arguments + " 2>&1").c_str(), "r"),
                                               pclose);
    if (!pipe) return result;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe.get())) result.output += buffer.data();
    const int status = pclose(pipe.release());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace

TEST(BenchCommand, TimesEveryPassAndWritesNoFile) {
    const Result timed = runPlughost(std::string("bench ") + DRUMLET2_PATH + " --seconds 0.5 --block 100 --repeat 3 --note 0.1:60:100");
    ASSERT_EQ(timed.status, 0) << timed.output;
    // 22050 frames three times over.
    EXPECT_NE(timed.output.find("66150 frames in blocks of 100: "), std::string::npos) << timed.output;
    EXPECT_NE(timed.output.find(" ns per frame, "), std::string::npos) << timed.output;

    for (const char* wrong : {" --seconds 1 --out x.wav", " --seconds 1 --repeat 0", ""}) {
        const Result refused = runPlughost(std::string("bench ") + DRUMLET2_PATH + wrong);
        EXPECT_EQ(refused.status, 2) << wrong << ": " << refused.output;
    }
}
