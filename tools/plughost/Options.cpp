/*
 * Parses the command line into name and value pairs and looks them up, with two strict number
 * parsers beside it. The constructor stops at the first mistake and keeps the pairs read so far,
 * so callers check ok() before relying on the lookups.
 */
#include "tools/plughost/Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace plughost {

Options::Options(int argc, char** argv, int first, const std::vector<std::string>& switches) {
    for (int i = first; i < argc; ++i) {
        std::string name = argv[i];
        if (name.rfind("--", 0) != 0) {
            error = "unexpected argument " + name;
            return;
        }
        name = name.substr(2);
        if (std::find(switches.begin(), switches.end(), name) != switches.end()) {
            values.emplace_back(name, "");
            continue;
        }
        if (i + 1 >= argc) {
            error = "--" + name + " needs a value";
            return;
        }
        // The next argument is taken as it is, even when it starts with a dash, so negative
        // numbers work as values.
        values.emplace_back(name, argv[++i]);
    }
}

bool Options::has(const std::string& name) const {
    return std::any_of(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
}

std::string Options::get(const std::string& name, const std::string& fallback) const {
    // Searched from the back, so the last of several equal options wins; all() returns them in the
    // order given.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (it->first == name) return it->second;
    return fallback;
}

std::vector<std::string> Options::all(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& v : values)
        if (v.first == name) found.push_back(v.second);
    return found;
}

std::string Options::unknown(const std::vector<std::string>& known) const {
    for (const auto& v : values)
        if (std::find(known.begin(), known.end(), v.first) == known.end()) return v.first;
    return "";
}

bool parseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // Rejects out-of-range numbers through errno and trailing text through end: "1.5x" fails. The
    // value may be overwritten even on failure.
    return errno == 0 && end && *end == 0;
}

bool parseInt(const std::string& text, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
}

}  // namespace plughost
