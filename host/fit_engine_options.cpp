#include "fit_engine_options.h"

#include "commands.h"
#include "fit_option_names.h"
#include "weighting.h"

namespace zavo_host {
void add_fit_engine_options(CLI::App *command, FitEngineArguments &arguments) {
    command
        ->add_option("--weight", arguments.weight,
                     "the two residuals of each point, model m against data d: log (log10 m - "
                     "log10 d of eps' and of eps''), proportional ((m - d)/|d|), unit (m - d) or "
                     "modulus ((m - d)/|eps*| of the data)")
        ->capture_default_str()
        ->check(CLI::IsMember(weighting_names()));
    command
        ->add_option("--max-iterations", arguments.max_iterations,
                     "iterations of the solver, per start")
        ->capture_default_str()
        ->check(positive_integer());
    command
        ->add_option(
            "--starts", arguments.starts,
            "local fits per spectrum: the start values and N - 1 quasi-random starts around them "
            "(a decade either way on a log scale), the lowest chi2 kept; default: 1 with up to 3 "
            "varied parameters, else up to 32, in waves of 4, 12 and 16 until the starts agree on "
            "the lowest chi2; the candidates of fit --auto and of view's Auto are fitted from one "
            "start each")
        ->check(positive_integer());
    command
        ->add_option(
            "--threads", arguments.threads,
            "threads of one fit (its starts, or one start's Jacobian columns); default: one per "
            "core; one for each fit of fit --jobs, and for each candidate of fit --auto and of "
            "view's Auto")
        ->check(positive_integer());
    command
        ->add_option("--differences", arguments.differences, "finite differences of the Jacobian")
        ->capture_default_str()
        ->check(CLI::IsMember(differences_names()));
    CLI::Option *loss = command
                            ->add_option("--loss", arguments.loss,
                                         "robust loss of the squared residuals, with --loss-scale")
                            ->capture_default_str()
                            ->check(CLI::IsMember(loss_names()));
    // a scale without a loss would be taken and do nothing
    command
        ->add_option("--loss-scale", arguments.loss_scale,
                     "the residual at which the robust loss turns (log weighting: 0.01 is 2.3 %)")
        ->capture_default_str()
        ->check(positive_finite("number", "POSITIVE"))
        ->needs(loss);
}

FitOptions fit_options_of(const FitEngineArguments &arguments) {
    FitOptions options;
    options.weighting = *parse_weighting(arguments.weight);
    options.max_iterations = arguments.max_iterations;
    options.starts = arguments.starts;
    options.threads = arguments.threads;
    options.differences = *parse_differences(arguments.differences);
    // The dereference holds because IsMember takes its words from the same table that parse_loss
    // searches; --differences works alike.
    options.loss = *parse_loss(arguments.loss);
    // In units of the weighted residual: with log weighting 0.01 means a ratio of 10^0.01 = 1.023,
    // hence the 2.3 % in the help.
    options.loss_scale = arguments.loss_scale;
    return options;
}

}  // namespace zavo_host
