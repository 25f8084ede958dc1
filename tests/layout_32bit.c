/* Built only for targets whose pointers are 4 bytes wide: there the
 * header's layout checks must be compiled in, and naming two of the types
 * they declare fails the build if they were skipped. */
#include "zavo.h"

typedef char zavo_layout_checks_compiled[sizeof(zavo_layout_info_version) +
                                         sizeof(zavo_layout_calc_parameters)];
