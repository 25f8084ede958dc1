#!/usr/bin/python3
"""Fits the bundled N87 ferrite spectra (25, 55, 85 degC) with function 0
from the parameter file scripts/demo uses, and draws data and fits.

    python3 examples/python/fit_n87.py [OUT.png] [--jobs N]

with the module importable: venv/bin/python after `pip install ./python`
into a venv, or PYTHONPATH=build/default/python /usr/bin/python3 after
building the default preset (README.md, "Python").

The three fits run independently from the same start, on a thread pool of
N threads (the fits release the GIL); the figure shows eps' and eps'' of
each spectrum with its fitted model on a fine grid.
"""

import argparse
import json
import pathlib
from concurrent.futures import ThreadPoolExecutor

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.backend_bases import FigureCanvasBase  # noqa: E402
import numpy as np  # noqa: E402

import zavo  # noqa: E402

EXAMPLE = pathlib.Path(__file__).resolve().parents[1] / "n87-ferrite"
TEMPERATURES = (25, 55, 85)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", nargs="?", default="n87_fits.png",
                        help="the figure, in the format its suffix names (.png, .svg, .pdf, ...)")
    parser.add_argument("--jobs", type=int, default=3, help="fits at once")
    args = parser.parse_args()
    if args.jobs < 1:
        parser.error(f"--jobs must be at least 1, not {args.jobs}")
    if not pathlib.Path(args.out).resolve().parent.is_dir():
        parser.error(f"{args.out}: its directory does not exist")
    # matplotlib takes the format from the suffix, and without one writes
    # OUT.png instead of OUT
    formats = sorted(FigureCanvasBase.get_supported_filetypes())
    if pathlib.Path(args.out).suffix.lower()[1:] not in formats:
        parser.error(f"{args.out}: the suffix names the figure's format, one of "
                     + ", ".join("." + f for f in formats))

    f = zavo.Plugin().function(0)
    start = json.loads((EXAMPLE / "params.json").read_text(encoding="utf-8"))
    paths = [EXAMPLE / f"n87_{t}C.csv" for t in TEMPERATURES]
    spectra = [zavo.read_spectrum(str(p)) + (p.name,) for p in paths]
    with ThreadPoolExecutor(args.jobs) as pool:
        fits = zavo.fit_many(f, spectra, start, executor=pool)

    varied = [name for name, p in fits[0]["parameters"].items() if p["vary"]]
    print(f"{f.name}, residuals log10 eps' and log10 eps''")
    print("data          reduced chi2  " + "  ".join(f"{n:>12}" for n in varied))
    for fit in fits:
        values = "  ".join(f"{fit['parameters'][n]['value']:12.5g}" for n in varied)
        state = "" if fit["converged"] else "  (not converged)"
        print(f"{fit['data']:12}  {fit['reduced_chi2']:12.4g}  {values}{state}")

    figure, axes = plt.subplots(1, 2, figsize=(11, 4.5), sharex=True)
    for t, (freq, e1, e2, _), fit, colour in zip(TEMPERATURES, spectra, fits, ("C0", "C1", "C3")):
        grid = np.logspace(np.log10(freq.min()), np.log10(freq.max()), 400)
        m1, m2 = f.evaluate(grid, [p["value"] for p in fit["parameters"].values()])
        for ax, data, model in ((axes[0], e1, m1), (axes[1], e2, m2)):
            ax.loglog(freq, data, ".", ms=3, color=colour, label=f"{t} °C")
            ax.loglog(grid, model, "-", lw=1, color=colour)
    axes[0].set_ylabel("ε′")
    axes[1].set_ylabel("ε″")
    for ax in axes:
        ax.set_xlabel("frequency (Hz)")
        ax.grid(True, which="both", alpha=0.3)
    axes[0].legend(title="data (dots), fit (lines)")
    figure.suptitle(f"N87 ferrite, {f.name}")
    figure.tight_layout()
    figure.savefig(args.out, dpi=120)
    print(f"wrote {args.out}")


if __name__ == "__main__":
    main()
