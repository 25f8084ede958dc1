// Package identity and descriptor entry points.  A descriptor fill writes
// exactly the twelve catalogue members of FitFunctionInfo and nothing else:
// `index` and every reserved byte belong to the host.

#include "catalogue.h"
#include "zavo.h"

namespace {

void fill(FitFunctionInfo *info, const zavo::FunctionEntry &fn) {
    info->name = fn.name;
    info->display_name = fn.name;
    info->description = fn.description;
    info->category = fn.category;
    info->x_dimension = fn.x_dimension;
    info->y_dimension = fn.y_dimension;
    info->parameter_count = fn.parameter_count;
    info->parameter_names = fn.parameter_names;
    info->parameter_descriptions = fn.parameter_descriptions;
    info->parameter_flags = fn.parameter_flags;
    info->parameter_defaults = fn.parameter_defaults;
    info->version = fn.version;
}

}  // namespace

extern "C" {

ZAVO_EXPORT const char *ZAVO_CALL package_name(void) { return "zavo"; }

ZAVO_EXPORT int32_t ZAVO_CALL functions_count(void) { return 2; }

ZAVO_EXPORT int32_t ZAVO_CALL fitfunc_get_info(FitFunctionInfo *info) {
    switch (info->index) {
        case 0: fill(info, zavo::kCircuit); return FITFUNC_OK;
        case 1: fill(info, zavo::kCircuitDyre); return FITFUNC_OK;
        // unknown index: the record is left exactly as the host passed it
        default: return FITFUNC_NO_SUCH_FUNCTION;
    }
}

ZAVO_EXPORT void ZAVO_CALL drc_drc_1hn1s_get_info(FitFunctionInfo *info) {
    fill(info, zavo::kCircuit);
}

ZAVO_EXPORT void ZAVO_CALL drc_drc_1hn1s_dyre_get_info(FitFunctionInfo *info) {
    fill(info, zavo::kCircuitDyre);
}

}  // extern "C"
