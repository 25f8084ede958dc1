"""The function a call names: a Function, or one of the package's own."""

import numbers

from ._zavo import Function, Plugin


def function_of(function):
    """``function`` itself, or the function of that index or name of the
    plug-in ``zavo.Plugin()`` finds, as ``zavo fit 0`` names it."""
    if isinstance(function, Function):
        return function
    if isinstance(function, str) or (isinstance(function, numbers.Integral) and not isinstance(function, bool)):
        return Plugin().function(function)
    raise TypeError("function must be a zavo.Function, or the index or name of one of the package's functions, "
                    f"not {type(function).__name__}")
