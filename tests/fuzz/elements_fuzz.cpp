// Fuzzes the four exported model elements with arbitrary doubles.
//
// Input bytes: five doubles, the arguments in the order of eps_havneg and
// rho_drc; sigma_bulk takes the first four, eps_dyre the first three.
// Besides the sanitizers' checks, the switch-off rules hold whatever the
// other arguments are:
//   eps_havneg with tau == 0 and eps_dyre with tau == 0 give exactly +0 + 0i,
//   sigma_bulk with s == 0 or nu_c == 0 gives exactly sigma_dc + 0i.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "zavo.h"

namespace {

// The two parts of a returned complex double, bit for bit.
struct Parts {
    double re, im;
};

Parts parts(zavo_complex z) {
    Parts p;
    static_assert(sizeof z == sizeof p, "a complex double is two doubles");
    std::memcpy(&p, &z, sizeof p);
    return p;
}

bool is(Parts got, double re, double im) {
    const Parts want = {re, im};
    return zavo_fuzz::same_bits(&got.re, &want.re, 2);
}

void check(bool cond, const char *what) {
    if (!cond) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    zavo_fuzz::Input in(data, size);
    double a[5];
    for (double &v : a) v = in.take<double>();

    const Parts hn = parts(eps_havneg(a[0], a[1], a[2], a[3], a[4]));
    if (a[2] == 0.0) check(is(hn, 0.0, 0.0), "eps_havneg with tau = 0 is not +0 + 0i");

    (void)parts(rho_drc(a[0], a[1], a[2], a[3], a[4]));

    const Parts bulk = parts(sigma_bulk(a[0], a[1], a[2], a[3]));
    if (a[1] == 0.0 || a[2] == 0.0) {
        check(is(bulk, a[0], 0.0), "sigma_bulk switched off is not sigma_dc + 0i");
    }

    const Parts d = parts(eps_dyre(a[0], a[1], a[2]));
    if (a[0] == 0.0) check(is(d, 0.0, 0.0), "eps_dyre with tau = 0 is not +0 + 0i");
    return 0;
}
