/*
 * Checks stepping from a file to its neighbour in the folder, asking a desktop dialog for a file,
 * and the editor buttons that lead to both. The first tests call findNeighbourFile on scratch
 * folders; the dialog tests point PATH at a folder holding a small script, so that the script is
 * run as the chooser and its arguments can be read back. The button tests press inside an editor
 * rig and then look at the effect's slots. PATH belongs to the whole process, so a change to it
 * must be undone before the next test, and a FakeChooser must live until the press that needs it
 * is over.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/CTextButton.h"
#include "tests/support/TestWav.h"
#include "tests/support/DrumletEditorRig.h"
#include "trigger/engine/ParamIndex.h"
#include "trigger/samples/FileSelection.h"

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

// The signal is at the given level for f below 20 and silent from there on.
bool writeSample(const std::string& path, double level = 0.8) {
    return writeWav(path, 1, 200, [level](int f, int) { return f < 20 ? level : 0.0; });
}

std::string neighbour(const std::string& path, bool forward) {
    // Filled beforehand, so that a call that writes nothing shows up as "untouched" and cannot
    // pass for an empty result.
    char out[256] = "untouched";
    findNeighbourFile(path.c_str(), out, forward);
    return out;
}

TEST(FileSelection, NeighboursWrapAroundAndSkipFolders) {
    ScratchFolder folder;
    writeText(folder.file("a.wav"), "");
    writeText(folder.file("b.txt"), "");
    std::filesystem::create_directory(folder.path / "sub");
    writeText(folder.file("c.wav"), "");
    struct Case {
        const char* from;
        bool forward;
        const char* to;
    };
    // Files are offered whatever their extension, so b.txt takes its turn. The folder "sub" would
    // stand between c.wav and the wrap to a.wav, so the step from c.wav is the one that shows it
    // is skipped.
    const Case cases[] = {
        {"a.wav", true, "b.txt"}, {"b.txt", true, "c.wav"}, {"c.wav", true, "a.wav"},
        {"a.wav", false, "c.wav"}, {"c.wav", false, "b.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.forward ? " forward" : " backward"));
        EXPECT_EQ(neighbour(folder.file(c.from), c.forward), folder.file(c.to));
    }
    // The same buffer in and out.
    char path[256];
    // Clearing or writing the output before the input has been fully used would lose the starting
    // path here.
    std::strcpy(path, folder.file("b.txt").c_str());
    findNeighbourFile(path, path, true);
    EXPECT_EQ(std::string(path), folder.file("c.wav"));
}

TEST(FileSelection, StepsInBrowsingOrderWhateverOrderTheFilesWereMadeIn) {
    ScratchFolder folder;
    // Neither the order of creation, nor its reverse, nor byte order.
    for (const char* name : {"Kick 3.wav", "kick 10.wav", "a01.wav", "K1.wav", "kick 2.wav", "a1.wav", "k10.wav", "k2.wav"})
        writeText(folder.file(name), "");
    // Letter case is ignored and digits compare as numbers, so K1, k2 and k10 follow each other;
    // a01 and a1 hold the same number and are told apart by their bytes.
    const std::vector<std::string> expected = {"a01.wav", "a1.wav", "K1.wav", "k2.wav",
                                               "k10.wav", "kick 2.wav", "Kick 3.wav", "kick 10.wav"};
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        std::vector<std::string> visited;
        std::string path = folder.file(expected.front());
        // Follows the neighbours until the start comes round again. The size check ends a walk
        // that never returns: it stops at nine entries, one more than expected, and the comparison
        // then fails.
        do {
            visited.push_back(std::filesystem::path(path).filename().string());
            path = neighbour(path, forward);
        } while (!path.empty() && path != folder.file(expected.front()) && visited.size() <= expected.size());
        // Backwards the walk gives the first name, then the last, the one before it and so on;
        // turning round all but the first entry gives the forward order.
        if (!forward) std::reverse(visited.begin() + 1, visited.end());
        EXPECT_EQ(visited, expected);
    }
}

TEST(FileSelection, NoNeighbourForPathsNotInTheListing) {
    ScratchFolder folder;
    writeText(folder.file("only.wav"), "");
    // A file alone in its folder wraps around to itself in both directions, which is a result and
    // not the empty string for "none".
    EXPECT_EQ(neighbour(folder.file("only.wav"), true), folder.file("only.wav"));
    EXPECT_EQ(neighbour(folder.file("only.wav"), false), folder.file("only.wav"));
    const std::string folderOnly = folder.path.string();
    struct Case {
        const char* name;
        std::string path;
    };
    // The starting path must match a listed file exactly: ONLY.wav is not only.wav, although the
    // order itself ignores case. The folder's own path fails because folders are not among the
    // files listed, and the name of 300 characters because no path that long fits the 256-byte
    // buffer.
    const Case cases[] = {
        {"gone", folder.file("gone.wav")},
        {"spelt differently", folder.file("ONLY.wav")},
        {"no separator", "only.wav"},
        {"empty", ""},
        {"a folder that cannot be listed", folder.file("missing/only.wav")},
        {"a subfolder's own name", folderOnly},
        {"longer than 255 characters", folder.file(std::string(300, 'x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(neighbour(c.path, true), "");
    }
}

TEST(FileSelection, FilesWhosePathWouldNotFitAreNotOffered) {
    ScratchFolder folder;
    // What is left for a file name after the folder and the separator. With a folder path of 30
    // characters it is 255 - 31 = 224: "fits" gets 220 letters and ".wav", "tooLong" one letter
    // more, which makes 256 in all and leaves no byte for the terminator.
    const std::size_t room = kMaxSamplePath - (folder.path.string().size() + 1);
    ASSERT_GT(room, 20u);
    const std::string fits = std::string(room - 4, 'f') + ".wav";  // exactly 255 in all
    const std::string tooLong = std::string(room - 3, 'g') + ".wav";
    writeText(folder.file("a.wav"), "");
    writeText(folder.file(fits), "");
    writeText(folder.file(tooLong), "");
    ASSERT_EQ(folder.file(fits).size(), kMaxSamplePath);
    EXPECT_EQ(neighbour(folder.file("a.wav"), true), folder.file(fits));
    EXPECT_EQ(neighbour(folder.file(fits), true), folder.file("a.wav")) << "the longer name is skipped";
}

// A stand-in file chooser, alone on PATH: it records its arguments one per line, prints the answer
// (when there is one) and exits with the code given.
struct FakeChooser {
    // PATH is replaced, not extended, so a chooser installed on the machine cannot be found. The
    // script therefore has to manage with /bin/sh and what is built into it; a call to cat would
    // fail.
    FakeChooser(const char* name, const std::string& answer, int exitCode) {
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
        const std::string program = folder.file(name);
        std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + folder.file("args") + "'\n";
        if (!answer.empty()) {
            writeText(folder.file("answer"), answer);
            // IFS= and -r keep blanks and backslashes as they are. read reports failure on a last
            // line without a newline and the loop would drop it, so an answer has to end in one.
            script += "while IFS= read -r l; do printf '%s\\n' \"$l\"; done < '" + folder.file("answer") + "'\n";
        }
        script += "exit " + std::to_string(exitCode) + "\n";
        writeText(program, script);
        // Without the execute permission the script would not be run from PATH.
        chmod(program.c_str(), 0755);
        setenv("PATH", folder.path.c_str(), 1);
    }
    // The body runs before the members are destroyed, so PATH no longer names the folder when the
    // folder goes.
    ~FakeChooser() { setenv("PATH", savedPath.c_str(), 1); }
    // Gives an empty string when the script never ran, so a comparison with the expected arguments
    // also proves that it did.
    std::string args() {
        std::ifstream in(folder.file("args"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ScratchFolder folder;
    std::string savedPath;
};

TEST(FileSelection, DialogRunsTheDesktopChooserWithoutAShell) {
    ScratchFolder samples;
    // Quotes, a command substitution, backticks and a semicolon: a shell that got to interpret
    // this name would change it. The file is not created, so choosing a path does not depend on
    // its existence.
    const std::string odd = samples.file("it's $(a) kick; `b`.wav");
    struct Case {
        const char* name;
        const char* program;
        std::string answer;
        int exitCode;
        bool chosen;
        std::string path;
        std::string args;
    };
    const std::string title = "Load AIFF or WAV Sample";
    const std::string zenityArgs = "--file-selection\n--title=" + title + "\n";
    // The exit code decides before the text does: a path printed with exit code 1 is still a
    // cancel. With exit code 0 the answer must be one line, a full path and short enough for the
    // buffer; its closing newline is taken off. In the kdialog row zenity is not on PATH, so the
    // second program gets its turn with its own arguments.
    const Case cases[] = {
        {"cancel", "zenity", "", 1, false, "", zenityArgs},
        {"chosen", "zenity", odd + "\n", 0, true, odd, zenityArgs},
        {"kdialog", "kdialog", "/tmp/x.wav\n", 0, true, "/tmp/x.wav", "--title\n" + title + "\n--getopenfilename\n"},
        {"printed but cancelled", "zenity", "/tmp/x.wav\n", 1, false, "", zenityArgs},
        {"too long", "zenity", "/" + std::string(300, 'l') + "\n", 0, false, "", zenityArgs},
        {"not a full path", "zenity", "relative.wav\n", 0, false, "", zenityArgs},
        {"two lines", "zenity", "/tmp/a.wav\n/tmp/b.wav\n", 0, false, "", zenityArgs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeChooser chooser(c.program, c.answer, c.exitCode);
        // A refused or cancelled choice must empty the buffer, not leave the old text in it.
        char out[256] = "stale";
        EXPECT_EQ(chooseSampleFile(title.c_str(), out), c.chosen);
        EXPECT_EQ(std::string(out), c.path);
        EXPECT_EQ(chooser.args(), c.args);
    }
}

TEST(FileSelection, WithoutAChooserTheButtonSaysSoAndLoadsNothing) {
    ScratchFolder empty;
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    // An empty folder as the whole of PATH: no chooser can be found.
    setenv("PATH", empty.path.c_str(), 1);
    char out[256] = "stale";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(chooseSampleFile("Load AIFF or WAV Sample", out));
    const std::string said = testing::internal::GetCapturedStderr();
    setenv("PATH", saved.c_str(), 1);
    EXPECT_STREQ(out, "");
    EXPECT_NE(said.find("zenity"), std::string::npos) << said;
}

TEST(LoadButton, CancelledDialogLoadsNothingAndTheButtonComesBack) {
    FakeChooser chooser("zenity", "", 1);
    DrumletEditorRig rig;
    // The script call comes before the press, here as in StepRig::step.
    rig.window()->script(kLButton, 200, 185);
    rig.window()->press(200, 185, kLButton);
    rig.editor->idle();
    EXPECT_EQ(rig.effect->getSampleCount(), 0);
    EXPECT_EQ(rig.editor->getLoadButton()->getValue(), 0.0f);
    // A null first byte means that no path is left waiting for a later idle call.
    EXPECT_EQ(rig.editor->getWaveDisplay()->pendingPath[0], 0);
}

TEST(LoadButton, ChosenFileLoadsAtTheNextIdle) {
    ScratchFolder samples;
    const std::string kick = samples.file("kick.wav");
    ASSERT_TRUE(writeSample(kick));
    // The chooser must be in place before the press; the slot is looked at only after idle.
    FakeChooser chooser("zenity", kick + "\n", 0);
    DrumletEditorRig rig;
    rig.window()->script(kLButton, 200, 185);
    rig.window()->press(200, 185, kLButton);
    rig.editor->idle();
    EXPECT_EQ(rig.effect->getSampleCount(), 1);
    EXPECT_EQ(std::string(rig.effect->getSlotPath(0)), kick);
}

// An editor rig that presses the step buttons. The position comes from the button's own rectangle,
// three units inside its corner, so a moved button is still hit.
struct StepRig : DrumletEditorRig {
    void step(bool forward) {
        CControl* button = forward ? static_cast<CControl*>(editor->getNextButton())
                                   : static_cast<CControl*>(editor->getPrevButton());
        const CRect r = button->getViewSize();
        window()->script(kLButton, r.left + 3, r.top + 3);
        window()->press(r.left + 3, r.top + 3, kLButton);
    }
    // The path the next step starts from. It can differ from the slot's path: after a failed load
    // it names the file that was tried while no slot is filled.
    std::string current() {
        char path[256];
        effect->getCurrentSamplePath(path);
        return path;
    }
};

TEST(StepSample, NextSkipsFilesThatAreNoSamples) {
    ScratchFolder folder;
    ASSERT_TRUE(writeSample(folder.file("a.wav")));
    writeText(folder.file("b.txt"), "not a sample");
    ASSERT_TRUE(writeSample(folder.file("c.wav"), 0.3));
    StepRig rig;
    ASSERT_TRUE(rig.editor->loadPath(folder.file("a.wav").c_str()));
    // One press passes over b.txt, whose load fails, and goes on to c.wav.
    rig.step(true);
    EXPECT_EQ(std::string(rig.effect->getSlotPath(0)), folder.file("c.wav"));
    EXPECT_EQ(rig.current(), folder.file("c.wav"));
    EXPECT_EQ(rig.effect->getSampleCount(), 1) << "replaced in the selected slot";
    rig.step(true);  // wraps around
    EXPECT_EQ(std::string(rig.effect->getSlotPath(0)), folder.file("a.wav"));
    rig.step(false);  // backwards it wraps to the end
    EXPECT_EQ(std::string(rig.effect->getSlotPath(0)), folder.file("c.wav"));
}

TEST(StepSample, NextWhenTheCurrentFileIsGoneChangesNothing) {
    ScratchFolder folder;
    ASSERT_TRUE(writeSample(folder.file("a.wav")));
    ASSERT_TRUE(writeSample(folder.file("b.wav")));
    StepRig rig;
    ASSERT_TRUE(rig.editor->loadPath(folder.file("a.wav").c_str()));
    // Kept as a pointer: the same address after the step shows that the displayed overview was not
    // replaced.
    const float* overview = rig.effect->getDisplayedOverview(0);
    // With a.wav gone from the listing it has no neighbour, although b.wav is there and could be
    // loaded.
    std::filesystem::remove(folder.file("a.wav"));
    rig.step(true);
    EXPECT_EQ(std::string(rig.effect->getSlotPath(0)), folder.file("a.wav"));
    EXPECT_EQ(rig.current(), folder.file("a.wav"));
    EXPECT_EQ(rig.effect->getDisplayedOverview(0), overview) << "no load was attempted";
}

TEST(StepSample, EndsOnceEveryFileOfTheFolderWasTried) {
    ScratchFolder folder;
    writeText(folder.file("x.txt"), "x");
    writeText(folder.file("y.txt"), "y");
    writeText(folder.file("z.txt"), "z");
    StepRig rig;
    // The load fails, yet x.txt becomes the current path, which gives the step a place to start.
    EXPECT_FALSE(rig.editor->loadPath(folder.file("x.txt").c_str()));
    // No file here can be loaded, so without an end after one round the search would circle
    // through the folder for ever.
    rig.step(true);  // returns: y, z and x itself were tried
    EXPECT_EQ(rig.current(), folder.file("x.txt"));
    EXPECT_EQ(rig.effect->getSampleCount(), 0);
}

}  // namespace
