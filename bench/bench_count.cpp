// One evaluation, for counting its instructions under callgrind:
//
//   valgrind --tool=callgrind --toggle-collect=measured_evaluation
//       bench_count <library|literal|floor> <index> <points>
//
// `library` is the built plug-in through fitfunc_calculate, `literal` the
// literal composition of the elements from the models' objects, `floor` the
// floor of the library's bits (floor_exact.h).  Only the instructions
// inside measured_evaluation are counted.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "circuit.h"
#include "floor_exact.h"
#include "workload.h"
#include "zavo.h"

enum class Who { library, literal, floor };

extern "C" [[gnu::noinline]] void measured_evaluation(Who who, std::uint32_t index,
                                                      const FitCalculation *calc) {
    if (who == Who::library) {
        fitfunc_calculate(calc);
    } else if (who == Who::floor) {
        const auto floor =
            index == 0 ? zavo_bench::floor_exact<false> : zavo_bench::floor_exact<true>;
        floor(calc->parameters, calc->point_count, calc->x_values, calc->y_values);
    } else if (index == 0) {
        zavo::evaluate_circuit_literal(calc->parameters, calc->point_count, calc->x_values,
                                       calc->y_values);
    } else {
        zavo::evaluate_circuit_dyre_literal(calc->parameters, calc->point_count, calc->x_values,
                                            calc->y_values);
    }
}

int main(int argc, char **argv) {
    const char *names[] = {"library", "literal", "floor"};
    int chosen = -1;
    for (int i = 0; argc == 4 && i < 3; ++i)
        if (std::strcmp(argv[1], names[i]) == 0) chosen = i;
    if (chosen < 0) {
        std::fprintf(stderr, "usage: %s library|literal|floor index points\n", argv[0]);
        return 2;
    }
    const Who who = static_cast<Who>(chosen);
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
    measured_evaluation(who, index, &calc);
    std::printf("%.17g %.17g\n", out[0], out[out.size() - 1]);
    return 0;
}
