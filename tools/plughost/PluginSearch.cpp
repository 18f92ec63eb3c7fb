/*
 * Turns a plug-in name into a path by trying folders taken from an environment list, the home
 * folder and two fixed system places. findPlugin picks the kind by the name's extension, then goes
 * over the same folder list twice: first directly in each folder, then through their subfolders. A
 * direct hit in the last folder therefore wins over a nested one in the first. Failures reported
 * through the error codes count as not found.
 */
#include "tools/plughost/PluginSearch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace plughost {

namespace {

namespace fs = std::filesystem;

// A PATH-style list: ';' between folders where '\' separates names in a path, ':' elsewhere.
constexpr char kListSeparator = fs::path::preferred_separator == '\\' ? ';' : ':';

// Deep enough for a vendor's folder and a bundle's or a product's within it.
constexpr int kSubfolderDepth = 3;

// find gives npos after the last separator, which min turns into the list's size, so the final
// folder needs no separator behind it. Empty entries are dropped: "a::b" gives "a" and "b".
void appendList(const std::string& list, std::vector<std::string>& folders) {
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t end = std::min(list.find(kListSeparator, from), list.size());
        if (end > from) folders.push_back(list.substr(from, end - from));
        from = end + 1;
    }
}

bool present(const fs::path& path, bool bundle) {
    std::error_code failed;
    const fs::file_status status = fs::status(path, failed);
    if (failed) return false;
    return bundle ? fs::is_directory(status) : fs::is_regular_file(status);
}

std::string inSubfolders(const fs::path& folder, const std::string& name, bool bundle) {
    std::error_code failed;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, failed);
    std::string found;
    // A folder that cannot be opened ends the loop at once with nothing found; an error during the
    // walk ends it with the best match so far.
    for (; !failed && it != fs::recursive_directory_iterator(); it.increment(failed)) {
        // Direct entries have depth 0, so the deepest path looked at is folder/a/b/c/name, at
        // depth 3.
        if (it.depth() >= kSubfolderDepth) it.disable_recursion_pending();
        const fs::path& candidate = it->path();
        // The walk's order is unspecified, so it runs to the end and keeps the smallest path.
        if (candidate.filename() == name && present(candidate, bundle) && (found.empty() || candidate.string() < found))
            found = candidate.string();
    }
    return found;
}

}  // namespace

PluginSearchPlaces PluginSearchPlaces::fromEnvironment() {
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // The order must follow the fields of PluginSearchPlaces.
    return {variable("VST_PATH"), variable("LV2_PATH"), variable("HOME"), variable("CLAP_PATH"), variable("VST3_PATH")};
}

std::string findPlugin(const std::string& name, const PluginSearchPlaces& places, std::vector<std::string>* searched) {
    const fs::path given(name);
    std::error_code failed;
    if (given.has_parent_path() || fs::exists(given, failed) || name.empty()) return name;

    // Where each kind of plug-in is looked for, told by the name's extension; a VST 2.x file has none
    // of its own (.so, .dll).
    struct Kind {
        const char* extension;
        bool bundle;  // a folder, not a file
        const std::string* list;
        const char* homeFolder;
        const char* standard[2];
    };
    const Kind kinds[] = {
        {".lv2", true, &places.lv2Path, ".lv2", {"/usr/lib/lv2", "/usr/local/lib/lv2"}},
        {".clap", false, &places.clapPath, ".clap", {"/usr/lib/clap", "/usr/local/lib/clap"}},
        {".vst3", true, &places.vst3Path, ".vst3", {"/usr/lib/vst3", "/usr/local/lib/vst3"}},
        {"", false, &places.vstPath, ".vst", {"/usr/lib/vst", "/usr/local/lib/vst"}},
    };
    // The fallback must stay last in the table.
    const Kind* kind = &kinds[std::size(kinds) - 1];
    for (const Kind& k : kinds)
        if (*k.extension && given.extension() == k.extension) kind = &k;

    std::vector<std::string> folders;
    if (kind->list) appendList(*kind->list, folders);
    if (!places.home.empty()) folders.push_back((fs::path(places.home) / kind->homeFolder).string());
    for (const char* standard : kind->standard) folders.emplace_back(standard);

    for (const std::string& folder : folders)
        if (present(fs::path(folder) / name, kind->bundle)) return (fs::path(folder) / name).string();
    for (const std::string& folder : folders)
        if (std::string found = inSubfolders(folder, name, kind->bundle); !found.empty()) return found;
    if (searched) *searched = folders;
    return "";
}

}  // namespace plughost
