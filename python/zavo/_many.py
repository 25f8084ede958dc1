"""Fitting many spectra, here or on any concurrent.futures.Executor."""

import functools

import numpy as np

from ._function import function_of


def _fit_task(function, spectrum, params, options):
    # runs where the executor sends it: the Function arrives pickled as its
    # plug-in's path and index and is loaded there; its warnings are given
    # by fit_many, where it was called (a process's would be lost there)
    from . import _warnings_held, fit

    freq, e1, e2, *name = spectrum
    _warnings_held.held = True
    try:
        return fit(function, freq, e1, e2, params, name=name[0] if name else "", **options)
    finally:
        _warnings_held.held = False


def _warn_of_fits(entries, params):
    # what zavo.fit would have warned of for each fit, in the order of the
    # spectra: a result entry's options not taken once, since it is every
    # fit's start, and each fit that did not converge
    from . import _warn_of

    for k, entry in enumerate(entries):
        _warn_of(entry, params if k == 0 else None, entry["python"]["options"], stacklevel=3)
    return entries


def _task(k, spectrum):
    # the k-th spectrum as a task: its arrays, of the dtype given (the fit
    # refuses complex values, which a cast to float here would cut to their
    # real part), and its name
    spectrum = tuple(spectrum)
    if len(spectrum) not in (3, 4):
        raise ValueError(f"spectrum {k}: {len(spectrum)} items, expected (freq, e1, e2) or (freq, e1, e2, name)")
    return tuple(np.asarray(a) for a in spectrum[:3]) + spectrum[3:]


def _cancel_after(futures, k, done):
    # the k-th fit failed: no result after it is returned, so the fits after
    # it that have not started are not run (those before it still decide
    # which error is raised, the first in the order of spectra)
    if not done.cancelled() and done.exception() is not None:
        for later in futures[k + 1:]:
            later.cancel()


def fit_many(function, spectra, params, executor=None, *, threads="auto", **options):
    """Fits every spectrum independently from the same start ``params``.

    ``spectra`` is an iterable of ``(freq, e1, e2)`` or ``(freq, e1, e2,
    name)`` (any other length is a ValueError before any fit runs);
    ``function`` is taken as :func:`zavo.fit` takes it.  Without ``executor`` the fits run here, one after another;
    with one, any ``concurrent.futures.Executor`` (a thread pool, a process
    pool, Dask's ``client.get_executor()``) runs them, and the results come
    back in the order of ``spectra``.

    ``threads`` is each fit's: by default ("auto") one on an executor, as
    ``zavo fit --jobs`` runs them (the executor's workers are the
    parallelism), and one per core when the fits run here one after
    another, as a series of ``zavo fit`` does; None for one per core, or a
    number.  The results are the same for every count.  ``options`` are
    the other options of
    :func:`zavo.fit` (``weight``, ``max_iterations``, ``starts``,
    ``differences``, ``loss``, ``loss_scale``, ``fmin``, ``fmax``,
    ``auto``), with its defaults; ``params`` may be None with ``auto``.

    A fit that raises raises here, the first in the order of ``spectra``
    to raise.  On an executor, once a fit fails the futures of the fits
    after it are cancelled (``Future.cancel``: a thread or process pool
    runs none that has not started, and those running to their end), and
    so are all of them when the wait for the results is left otherwise (an
    interrupt).

    What :func:`zavo.fit` warns of is warned of here, once the fits have
    ended, wherever they ran: each fit that did not converge
    (:class:`zavo.ConvergenceWarning`), and a result entry as ``params``
    with options other than those it was fitted with.
    """
    if isinstance(threads, str):
        if threads != "auto":
            raise ValueError(f"threads '{threads}': expected 'auto', None or a positive integer")
        threads = None if executor is None else 1
    function = function_of(function)
    options = dict(options, threads=threads)
    tasks = [_task(k, s) for k, s in enumerate(spectra)]
    if executor is None:
        return _warn_of_fits([_fit_task(function, s, params, options) for s in tasks], params)
    futures = []
    try:
        for s in tasks:
            futures.append(executor.submit(_fit_task, function, s, params, options))
        # once the list is whole: a callback of a future already done runs at once
        for k, f in enumerate(futures):
            f.add_done_callback(functools.partial(_cancel_after, futures, k))
        entries = [f.result() for f in futures]
    except BaseException:
        for f in futures:
            f.cancel()
        raise
    return _warn_of_fits(entries, params)
