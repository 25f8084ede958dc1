// One evaluation, for counting its instructions under callgrind:
//
//   valgrind --tool=callgrind --toggle-collect=measured_evaluation
//       bench_count <library|literal> <index> <points>
//
// `library` is the built plug-in through fitfunc_calculate, `literal` the
// literal composition of the elements from the models' objects.  Only the
// instructions inside measured_evaluation are counted.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "circuit.h"
#include "workload.h"
#include "zavo.h"

extern "C" [[gnu::noinline]] void measured_evaluation(bool literal, std::uint32_t index,
                                                      const FitCalculation *calc) {
    if (!literal) {
        fitfunc_calculate(calc);
    } else if (index == 0) {
        zavo::evaluate_circuit_literal(calc->parameters, calc->point_count, calc->x_values,
                                       calc->y_values);
    } else {
        zavo::evaluate_circuit_dyre_literal(calc->parameters, calc->point_count, calc->x_values,
                                            calc->y_values);
    }
}

int main(int argc, char **argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "library") != 0 && std::strcmp(argv[1], "literal") != 0)) {
        std::fprintf(stderr, "usage: %s library|literal index points\n", argv[0]);
        return 2;
    }
    const bool literal = std::strcmp(argv[1], "literal") == 0;
    const auto index = static_cast<std::uint32_t>(std::atoi(argv[2]));
    const int n = std::atoi(argv[3]);
    const zavo_bench::Vector p = zavo_bench::non_integer_vector();
    const std::vector<double> freq = zavo_bench::log_grid(n);
    std::vector<double> out(2 * freq.size());
    FitCalculation calc;
    std::memset(&calc, 0, sizeof calc);
    calc.index = index;
    calc.point_count = n;
    calc.x_values = freq.data();
    calc.y_values = out.data();
    calc.parameters = p.data();
    measured_evaluation(literal, index, &calc);
    std::printf("%.17g %.17g\n", out[0], out[out.size() - 1]);
    return 0;
}
