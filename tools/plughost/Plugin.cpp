#include "tools/plughost/Plugin.h"

#include <cctype>
#include <cstdlib>

#include "tools/plughost/PluginInstance.h"
#include "tools/plughost/Vst3Instance.h"

namespace plughost {

namespace {

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && lowered(text.substr(text.size() - end.size())) == end;
}

}  // namespace

// A VST 3 plug-in is known by its name: a bundle folder NAME.vst3, or (the older Windows form) a
// module file NAME.vst3. Anything else is taken for a VST 2.x library.
std::unique_ptr<Plugin> Plugin::load(const std::string& path, std::string* error) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    if (endsWith(trimmed, ".vst3")) return Vst3Instance::load(trimmed, error);
    return PluginInstance::load(path, error);
}

std::string Plugin::paramText(int index) {
    const std::string label = paramLabel(index);
    return paramDisplay(index) + (label.empty() ? "" : " " + label);
}

int Plugin::findParam(const std::string& nameOrIndex) {
    const std::string wanted = lowered(nameOrIndex);
    for (int i = 0; i < numParams(); ++i)
        if (lowered(paramName(i)) == wanted) return i;
    if (!nameOrIndex.empty() && nameOrIndex.find_first_not_of("0123456789") == std::string::npos) {
        const long index = std::strtol(nameOrIndex.c_str(), nullptr, 10);
        if (index >= 0 && index < numParams()) return static_cast<int>(index);
    }
    return -1;
}

}  // namespace plughost
