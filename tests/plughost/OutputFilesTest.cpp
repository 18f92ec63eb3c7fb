// What plughost writes is whole or absent: a failed write says which file and why, exits non-zero and
// leaves the target as it was, with no temporary file behind; the output place is checked before the
// work; and the float WAV carries the header readers expect.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/OutputFile.h"
#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/AudioFiles.h"

namespace {

const std::string kPlugin = std::string(" ") + DRUMLET2_PATH + " ";
const std::string kHitNote = " --set 'Hit Note=0.2890625'";

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void put(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::set<std::string> namesIn(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) names.insert(entry.path().filename());
    return names;
}

class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override {
        plughost::Audio silence;
        silence.sampleRate = 48000.0;
        silence.channels.assign(2, std::vector<float>(12000, 0.0f));
        std::string error;
        ASSERT_TRUE(plughost::writeFloatWav(folder.file("in.wav"), silence, &error)) << error;
    }
    std::string render(const std::string& more) const { return "render" + kPlugin + "--seconds 0.2 " + more; }
    std::string analyze(const std::string& more) const {
        return "analyze" + kPlugin + "--in '" + folder.file("in.wav") + "' " + more;
    }
    std::string editor(const std::string& more) const { return "editor" + kPlugin + more; }
    std::string chunk(const std::string& more) const { return "chunk" + kPlugin + more; }

    ScratchFolder folder;
};

// Each place plughost writes, to a full device and to a file under a file-size limit (in blocks of
// 512 bytes: 4 is less than any of the pictures and the WAV, 0 less than the MIDI and the chunk).
// plughost itself keeps the limit's signal from ending it, so that the write fails and says so.
TEST_F(OutputFiles, AFailedWriteSaysWhichAndLeavesTheTargetAsItWas) {
    struct Case {
        std::string what, limit, arguments, target, message;
    };
    const std::string hits = folder.file("hits.mid"), png = folder.file("picture.png"), saved = folder.file("saved"),
                      wav = folder.file("out.wav");
    const Case cases[] = {
        {"render's WAV to a full device", "", render("--out /dev/full"), "/dev/full", "No space left on device"},
        {"render's hits to a full device", "", render("--out /dev/null --hits-out /dev/full" + kHitNote), "/dev/full",
         "No space left on device"},
        {"analyze's picture to a full device", "", analyze("--png /dev/full"), "/dev/full", "No space left on device"},
        {"the editor's picture to a full device", "", editor("--png /dev/full"), "/dev/full", "No space left on device"},
        {"a saved chunk to a full device", "", chunk("--save /dev/full"), "/dev/full", "No space left on device"},
        {"render's hits over the limit", "ulimit -f 0; ", render("--out /dev/null --hits-out '" + hits + "'" + kHitNote),
         hits, "File too large"},
        {"analyze's picture over the limit", "ulimit -f 4; ", analyze("--png '" + png + "'"), png, "File too large"},
        {"the editor's picture over the limit", "ulimit -f 4; ", editor("--png '" + png + "'"), png, "File too large"},
        {"a saved chunk over the limit", "ulimit -f 0; ", chunk("--save '" + saved + "'"), saved, "File too large"},
        // Known before the render: refused before it starts.
        {"render's WAV over the limit", "ulimit -f 4; ", render("--out '" + wav + "'"), wav,
         "it takes 70618 bytes, more than the file-size limit of 2048 bytes"},
    };
    const std::set<std::string> before = {"in.wav", "hits.mid", "picture.png", "saved", "out.wav"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : {hits, png, saved, wav}) put(name, "what was there");
        const PlughostResult result = runPlughost(c.arguments, c.limit);
        EXPECT_TRUE(result.status == 1 || result.status == 2) << result.status << "\n" << result.output;
        EXPECT_NE(result.output.find("cannot write " + c.target + ": " + c.message), std::string::npos) << result.output;
        if (c.target != "/dev/full") {
            EXPECT_EQ(contentOf(c.target), "what was there");
        }
        EXPECT_EQ(namesIn(folder), before);
    }
}

// A place that cannot take the output fails the command before its work: render writes neither of
// its files, analyze prints no hits.
TEST_F(OutputFiles, ThePlaceOfTheOutputIsCheckedBeforeTheWork) {
    const std::string missing = folder.file("no-such-folder") + "/out";
    const std::string wav = folder.file("out.wav");
    struct Case {
        std::string arguments, target, message;
    };
    const Case cases[] = {
        {render("--out '" + missing + ".wav'"), missing + ".wav", "No such file or directory"},
        {render("--out '" + wav + "' --hits-out '" + missing + ".mid'" + kHitNote), missing + ".mid",
         "No such file or directory"},
        {render("--out '" + folder.path.string() + "'"), folder.path.string(), "Is a directory"},
        {analyze("--png '" + missing + ".png'"), missing + ".png", "No such file or directory"},
        {editor("--png '" + missing + ".png'"), missing + ".png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const PlughostResult result = runPlughost(c.arguments);
        EXPECT_TRUE(result.status == 1 || result.status == 2) << result.output;
        EXPECT_NE(result.output.find("cannot write " + c.target + ": " + c.message), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("hits:"), std::string::npos) << result.output;
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"in.wav"});
    }
}

// The file takes the place of the old one whole, with the old one's permissions, through a link
// that stays a link; output given up leaves the old one.
TEST_F(OutputFiles, AFileIsReplacedWholeOrNotAtAll) {
    const std::string real = folder.file("real.bin"), link = folder.file("link.bin");
    put(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    std::filesystem::create_symlink(real, link);
    std::string error;
    {
        platform::OutputFile given;
        ASSERT_TRUE(given.open(link, error)) << error;
        ASSERT_TRUE(given.write("given up", 8, error)) << error;
        EXPECT_EQ(contentOf(real), "old");
    }
    EXPECT_EQ(contentOf(real), "old");
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"in.wav", "real.bin", "link.bin"}));

    platform::OutputFile file;
    ASSERT_TRUE(file.open(link, error)) << error;
    ASSERT_TRUE(file.write("new", 3, error) && file.write(" whole", 6, error)) << error;
    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(contentOf(real), "new whole");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info;
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"in.wav", "real.bin", "link.bin"}));
}

// 32-bit float samples: a format chunk with its extension size and a fact chunk with the frames,
// which sox reads without a warning.
TEST_F(OutputFiles, AFloatWavHasTheHeaderReadersExpect) {
    const std::string wav = folder.file("out.wav");
    ASSERT_EQ(runPlughost(render("--out '" + wav + "'")).status, 0);
    const std::string bytes = contentOf(wav);
    ASSERT_GE(bytes.size(), plughost::kFloatWavHeaderBytes);
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const std::uint32_t frames = 8820;  // 0.2 s at 44.1 kHz
    EXPECT_EQ(bytes.substr(12, 4), "fmt ");
    EXPECT_EQ(le(16, 4), 18u);  // the format with its extension size
    EXPECT_EQ(le(20, 2), 3u);   // IEEE float
    EXPECT_EQ(le(36, 2), 0u);   // and no extension
    EXPECT_EQ(bytes.substr(38, 4), "fact");
    EXPECT_EQ(le(46, 4), frames);
    EXPECT_EQ(bytes.substr(50, 4), "data");
    EXPECT_EQ(le(54, 4), frames * 8);
    EXPECT_EQ(le(4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.size(), plughost::floatWavBytes(2, frames));

    const PlughostResult sox = runCommand("sox '" + wav + "' -n stat 2>&1");
    EXPECT_EQ(sox.status, 0) << sox.output;
    EXPECT_EQ(sox.output.find("WARN"), std::string::npos) << sox.output;
    EXPECT_NE(sox.output.find("Samples read:             17640"), std::string::npos) << sox.output;
}

}  // namespace
