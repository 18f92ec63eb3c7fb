// Command-line options of plughost: "--name value" pairs, repeatable, after the plug-in path.
#pragma once

#include <string>
#include <vector>

namespace plughost {

class Options {
public:
    // Parses argv[first..]; flags listed in switches take no value.
    Options(int argc, char** argv, int first, const std::vector<std::string>& switches);

    bool ok() const { return error.empty(); }
    const std::string& errorText() const { return error; }
    bool has(const std::string& name) const;
    std::string get(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> all(const std::string& name) const;
    // Names given that are not in the list of known ones; empty when all are known.
    std::string unknown(const std::vector<std::string>& known) const;

private:
    std::vector<std::pair<std::string, std::string>> values;
    std::string error;
};

bool parseDouble(const std::string& text, double& value);
bool parseInt(const std::string& text, long& value);

}  // namespace plughost
