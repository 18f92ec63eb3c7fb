// clap.state and clap.latency. The state is the core's program chunk, byte for byte the chunk a
// VST 2.x host keeps, so that a project or preset moves between the formats unchanged.
#include <vector>

#include "clap/ClapPlugin.h"
#include "clap/Extensions.h"

namespace clapadapter {

namespace {

// Our chunks are a few kilobytes; a stream longer than this holds no state of ours.
constexpr std::uint64_t kLargestState = std::uint64_t{16} << 20;

bool CLAP_CALL stateSave(const clap_plugin* p, const clap_ostream* stream) {
    return stream && stream->write && ClapPlugin::of(p)->saveState(*stream);
}
bool CLAP_CALL stateLoad(const clap_plugin* p, const clap_istream* stream) {
    return stream && stream->read && ClapPlugin::of(p)->loadState(*stream);
}
std::uint32_t CLAP_CALL latencyGet(const clap_plugin* p) { return ClapPlugin::of(p)->latency(); }

}  // namespace

const clap_plugin_state kStateExtension = {stateSave, stateLoad};
const clap_plugin_latency kLatencyExtension = {latencyGet};

bool ClapPlugin::saveState(const clap_ostream& stream) {
    void* data = nullptr;
    const int32 size = core->saveState(&data, false);
    if (size <= 0 || !data) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The host may take fewer bytes than offered; a host that takes none would never finish.
    for (std::int64_t done = 0; done < size;) {
        const std::int64_t n = stream.write(&stream, bytes + done, static_cast<std::uint64_t>(size - done));
        if (n <= 0 || n > size - done) return false;
        done += n;
    }
    return true;
}

bool ClapPlugin::loadState(const clap_istream& stream) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (;;) {
        const std::int64_t n = stream.read(&stream, buffer, sizeof buffer);
        if (n < 0 || n > static_cast<std::int64_t>(sizeof buffer)) return false;
        if (n == 0) break;
        if (bytes.size() + static_cast<std::uint64_t>(n) > kLargestState) return false;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (bytes.empty() || core->loadState(bytes.data(), static_cast<int32>(bytes.size()), false) != 1) return false;
    // Every value may have changed, and with the samples loaded, what some of them show.
    if (hostParams && hostParams->rescan) hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
    return true;
}

}  // namespace clapadapter
