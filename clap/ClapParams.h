// A core's parameter table as CLAP parameters. A continuous parameter keeps the core's 0..1 value
// as its plain value, so that automation moves along the same curve as in the other formats and the
// host shows the table's own display; a stepped one counts its steps 0..steps, so that hosts offer
// its positions. Ids come from the parameters' symbols and never change.
#pragma once

#include <cstdint>
#include <vector>

#include "clap/abi/Params.h"
#include "core/ParamTable.h"

namespace clapadapter {

struct ClapParam {
    clap_id id;
    int32 index;  // in the core's table
    int32 steps;  // 0: continuous
};

// The stable id of a parameter: FNV-1a of its symbol, kept below 2^31 like the ids of VST 3.
clap_id paramIdOfSymbol(const char* symbol);

class ClapParams {
public:
    // Built on the main thread; every look-up afterwards neither allocates nor locks.
    explicit ClapParams(const core::ParamTable& table);

    std::uint32_t count() const { return static_cast<std::uint32_t>(byIndex.size()); }
    const ClapParam* atIndex(std::uint32_t index) const { return index < byIndex.size() ? &byIndex[index] : nullptr; }
    const ClapParam* find(clap_id id) const;
    // The parameter an event names: by its cookie when that is one of ours and agrees with the id.
    const ClapParam* find(clap_id id, const void* cookie) const;

    // Plain values and the core's 0..1 values; a plain value is clamped into the range.
    static double plainOf(const ClapParam& param, float normalized);
    static float normalizedOf(const ClapParam& param, double plain);
    static double minimum(const ClapParam&) { return 0.0; }
    static double maximum(const ClapParam& param) { return param.steps > 0 ? param.steps : 1.0; }

    void fillInfo(const ClapParam& param, clap_param_info& info) const;
    // The table's display and label, as "display label", at most capacity bytes with the terminator.
    bool valueToText(const ClapParam& param, double plain, const core::ParamContext& context, char* out,
                     std::uint32_t capacity) const;
    // A position's name, a stepped parameter's display, or a number in the parameter's unit (with
    // "k" before Hz for kHz); false for anything else.
    bool textToValue(const ClapParam& param, const char* text, const core::ParamContext& context, double& plain) const;

private:
    const core::ParamTable& table;
    std::vector<ClapParam> byIndex;
    std::vector<ClapParam> byId;  // sorted by id
};

}  // namespace clapadapter
