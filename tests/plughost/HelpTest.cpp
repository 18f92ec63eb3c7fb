// What plughost says of itself: the help of each command with every option it takes, asked for
// without a plug-in, and the search for a plug-in named without a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plughost/RunPlughost.h"
#include "tests/support/ScratchFolder.h"
#include "tools/plughost/PluginSearch.h"

namespace {

TEST(Help, EachCommandListsEveryOptionItTakes) {
    const struct {
        const char* command;
        std::vector<const char*> options;
    } commands[] = {
        {"info", {"--rate", "--set"}},
        {"render",
         {"--in", "--out", "--seconds", "--rate", "--block", "--set", "--chunk", "--program-chunk", "--strict", "--sample",
          "--note", "--midi", "--tempo", "--start", "--hits-out", "--raw-latency"}},
        {"bench",
         {"--repeat", "--in", "--seconds", "--rate", "--block", "--set", "--chunk", "--program-chunk", "--strict",
          "--sample", "--note", "--midi", "--tempo", "--start", "--raw-latency"}},
        {"chunk", {"--save", "--load", "--program", "--sample", "--set", "--rate", "--strict"}},
        {"editor",
         {"--png", "--idle", "--window", "--seconds", "--calls", "--in", "--rate", "--block", "--set", "--chunk",
          "--program-chunk"}},
        {"analyze", {"--in", "--set", "--rate", "--block", "--png", "--from", "--to", "--chunk-out", "--key"}},
    };
    const PlughostResult overview = runPlughost("--help");
    EXPECT_EQ(overview.status, 0) << overview.output;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        EXPECT_NE(overview.output.find(std::string("  ") + c.command + " "), std::string::npos) << overview.output;
        // Asked for in every way, before a plug-in or after one: "info --help" loads no file "--help".
        for (const std::string& asked : {std::string(c.command) + " --help", std::string(c.command) + " -h",
                                         "help " + std::string(c.command),
                                         std::string(c.command) + " " + DRUMLET2_PATH + " --set 'Dry Level=0' --help"}) {
            SCOPED_TRACE(asked);
            const PlughostResult help = runPlughost(asked);
            EXPECT_EQ(help.status, 0) << help.output;
            EXPECT_EQ(help.output.rfind(std::string("usage: plughost ") + c.command + " PLUGIN", 0), 0u) << help.output;
            EXPECT_EQ(help.output.find("cannot"), std::string::npos) << help.output;
            for (const char* option : c.options)
                EXPECT_NE(help.output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
        }
    }
    const PlughostResult version = runPlughost("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "plughost " PROJECT_VERSION "\n");
    // Usage errors still fail.
    for (const char* wrong : {"", "render", "play " DRUMLET2_PATH}) {
        SCOPED_TRACE(wrong);
        const PlughostResult result = runPlughost(wrong);
        EXPECT_EQ(result.status, 2) << result.output;
        EXPECT_NE(result.output.find("usage: plughost"), std::string::npos) << result.output;
    }
}

class PluginSearch : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"first", "second", "second/vendor/deep", "home/.vst/vendor", "lv2/Bundle.lv2",
                                "home/.lv2/Solo.lv2"})
            std::filesystem::create_directories(folder.path / dir);
        for (const char* file : {"second/Only.so", "second/vendor/deep/Nested.so", "home/.vst/vendor/Nested.so",
                                 "home/.vst/Home.so", "first/Both.so", "second/Both.so", "lv2/Solo.lv2"})
            std::ofstream(folder.file(file)) << "x";
    }
    // CLAP_PATH as a test sets it.
    plughost::PluginSearchPlaces places(const std::string& clapPath = "") const {
        return {folder.file("first") + ":" + folder.file("missing") + ":" + folder.file("second"), folder.file("lv2"),
                folder.file("home"), clapPath, ""};
    }
    std::string find(const std::string& name, std::vector<std::string>* searched = nullptr) const {
        return plughost::findPlugin(name, places(), searched);
    }
    ScratchFolder folder;
};

TEST_F(PluginSearch, ABareNameIsFoundWhereHostsLook) {
    EXPECT_EQ(find("Only.so"), folder.file("second/Only.so"));
    // The first folder of VST_PATH first; a file in any folder before one in a subfolder.
    EXPECT_EQ(find("Both.so"), folder.file("first/Both.so"));
    EXPECT_EQ(find("Home.so"), folder.file("home/.vst/Home.so"));
    EXPECT_EQ(find("Nested.so"), folder.file("second/vendor/deep/Nested.so"));
    // A bundle is a folder, among the LV2 folders; a file of that name is no bundle.
    EXPECT_EQ(find("Bundle.lv2"), folder.file("lv2/Bundle.lv2"));
    EXPECT_EQ(find("Solo.lv2"), folder.file("home/.lv2/Solo.lv2"));
    // A name with a folder in it is taken as given, found or not.
    EXPECT_EQ(find("./Only.so"), "./Only.so");
    EXPECT_EQ(find(folder.file("nowhere/Only.so")), folder.file("nowhere/Only.so"));

    std::vector<std::string> searched;
    EXPECT_EQ(find("Missing.so", &searched), "");
    EXPECT_EQ(searched, (std::vector<std::string>{folder.file("first"), folder.file("missing"), folder.file("second"),
                                                  folder.file("home/.vst"), "/usr/lib/vst", "/usr/local/lib/vst"}));
    EXPECT_EQ(find("Missing.lv2", &searched), "");
    EXPECT_EQ(searched, (std::vector<std::string>{folder.file("lv2"), folder.file("home/.lv2"), "/usr/lib/lv2",
                                                  "/usr/local/lib/lv2"}));
}

TEST_F(PluginSearch, PlughostLoadsAPluginByItsBareName) {
    const std::filesystem::path plugin(DRUMLET2_PATH);
    std::filesystem::create_symlink(plugin, folder.path / "first" / plugin.filename());
    const PlughostResult found =
        runPlughost("info " + plugin.filename().string(), "VST_PATH='" + folder.file("first") + "' HOME='" + folder.file("home") + "'");
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find("name: Drumlet2"), std::string::npos) << found.output;
    const PlughostResult missing = runPlughost("info Missing.so", "VST_PATH='" + folder.file("second") + "'");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("cannot find Missing.so: it is not in the working folder, nor in " + folder.file("second")),
              std::string::npos)
        << missing.output;
}

// A CLAP file and a VST 3 bundle are looked for in their own folders, CLAP_PATH's first: a file
// where the kind is a file, a folder where it is a bundle, and nowhere among another kind's folders.
TEST_F(PluginSearch, ClapFilesAndVst3BundlesAreFoundInTheirOwnFolders) {
    for (const char* dir : {"clap", "home/.clap/vendor", "home/.clap/Folder.clap", "home/.vst3/Fx.vst3/Contents/x86_64-linux",
                            "home/.vst3/vendor/Nested.vst3"})
        std::filesystem::create_directories(folder.path / dir);
    for (const char* file : {"clap/Synth.clap", "home/.clap/Synth.clap", "home/.clap/vendor/Deep.clap",
                             "home/.vst3/Fx.vst3/Contents/x86_64-linux/Fx.so", "home/.vst3/File.vst3", "first/Stray.clap",
                             "first/Stray.vst3"})
        std::ofstream(folder.file(file)) << "x";
    const plughost::PluginSearchPlaces withClap = places(folder.file("missing") + ":" + folder.file("clap"));
    auto find = [&](const std::string& name, std::vector<std::string>* searched = nullptr) {
        return plughost::findPlugin(name, withClap, searched);
    };
    EXPECT_EQ(find("Synth.clap"), folder.file("clap/Synth.clap"));
    EXPECT_EQ(find("Deep.clap"), folder.file("home/.clap/vendor/Deep.clap"));
    EXPECT_EQ(find("Fx.vst3"), folder.file("home/.vst3/Fx.vst3"));
    EXPECT_EQ(find("Nested.vst3"), folder.file("home/.vst3/vendor/Nested.vst3"));
    for (const char* notOne : {"Folder.clap", "File.vst3"}) EXPECT_EQ(find(notOne), "") << notOne;

    std::vector<std::string> searched;
    EXPECT_EQ(find("Stray.clap", &searched), "");
    EXPECT_EQ(searched, (std::vector<std::string>{folder.file("missing"), folder.file("clap"), folder.file("home/.clap"),
                                                  "/usr/lib/clap", "/usr/local/lib/clap"}));
    EXPECT_EQ(find("Stray.vst3", &searched), "");
    EXPECT_EQ(searched, (std::vector<std::string>{folder.file("home/.vst3"), "/usr/lib/vst3", "/usr/local/lib/vst3"}));
    // CLAP_PATH is read from the environment.
    const PlughostResult missing = runPlughost("info Missing.clap", "CLAP_PATH='" + folder.file("clap") + "'");
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("nor in " + folder.file("clap") + ", "), std::string::npos) << missing.output;
}

TEST_F(PluginSearch, PlughostLoadsAClapFileByItsBareName) {
    const std::filesystem::path plugin(DRUMLET2_CLAP_PATH);
    std::filesystem::create_symlink(plugin, folder.path / "second" / plugin.filename());
    const PlughostResult found = runPlughost("info " + plugin.filename().string(),
                                             "CLAP_PATH='" + folder.file("second") + "' HOME='" + folder.file("home") + "'");
    EXPECT_EQ(found.status, 0) << found.output;
    EXPECT_NE(found.output.find("name: Drumlet2\n"), std::string::npos) << found.output;
    EXPECT_NE(found.output.find("format: CLAP"), std::string::npos) << found.output;
}

}  // namespace
