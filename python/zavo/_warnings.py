"""What ``zavo fit`` warns of on stderr, said through the warnings module: a
fit that did not converge (the program's exit status 3), and a result entry
refitted with options other than those it was fitted with."""

import math
import warnings


class ConvergenceWarning(UserWarning):
    """A fit that did not converge: its entry's ``converged`` is False and
    its ``solver_message`` says why, as ``zavo fit`` warns of it and exits
    with status 3.  The entry is returned all the same."""


def warn_if_unconverged(entry, stacklevel):
    # `stacklevel` as warnings.warn takes it where this is called
    if entry.get("converged") is False:
        data = entry.get("data")
        of = f"the fit of {data}" if data else "the fit"
        warnings.warn(f"{of} did not converge: {entry.get('solver_message')}", ConvergenceWarning,
                      stacklevel=stacklevel + 1)


def _loss_text(name, scale):
    return "no loss" if name == "none" else f"loss={name!r}, loss_scale={scale:g}"


def _frequency(value, unbounded):
    # a window's side as the entry records it ("inf" a string) and as fit
    # takes it (None unbounded)
    value = unbounded if value is None else float(value)
    return value, "None" if value == unbounded else f"{value:g}"


def warn_of_settings_not_taken(entry, options, stacklevel):
    """Where the result entry ``entry`` given as the start was fitted with
    another weighting, loss or window than ``options`` (fit's), its chi2 is
    not this fit's: the user is told which options would make it so."""
    then, now = [], []
    recorded = entry.get("weighting")
    if isinstance(recorded, str) and recorded != options["weight"]:
        then.append(f"weight={recorded!r}")
        now.append(f"weight={options['weight']!r}")
    loss = entry.get("loss")
    if isinstance(loss, dict) and isinstance(loss.get("name"), str):
        name, scale = loss["name"], loss.get("scale")
        if name != options["loss"] or (name != "none" and isinstance(scale, (int, float))
                                       and scale != options["loss_scale"]):
            then.append(_loss_text(name, scale if isinstance(scale, (int, float)) else 1.0))
            now.append(_loss_text(options["loss"], options["loss_scale"]))
    window = entry.get("window")
    if isinstance(window, dict):
        for side, unbounded in (("fmin", 0.0), ("fmax", math.inf)):
            if side not in window:
                continue
            try:
                was, was_text = _frequency(window[side], unbounded)
            except (TypeError, ValueError):
                continue
            is_, is_text = _frequency(options[side], unbounded)
            if was != is_:
                then.append(f"{side}={was_text}")
                now.append(f"{side}={is_text}")
    if then:
        warnings.warn(f"params: the result entry was fitted with {', '.join(then)}; this fit is with "
                      f"{', '.join(now)} (a result entry gives the start values, not these options)",
                      UserWarning, stacklevel=stacklevel + 1)
