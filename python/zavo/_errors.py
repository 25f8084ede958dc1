"""Files the system would not let the module read or create.  Each such
error is a :class:`zavo.Error` and the OSError that Python's own ``open``
raises for its errno (FileNotFoundError, PermissionError,
IsADirectoryError, ...), so that ``except zavo.Error``, ``except OSError``
and ``except FileNotFoundError`` each catch it; its text is the host's
message naming the file, and ``errno``, ``strerror`` and ``filename`` are
``open``'s."""

import os

from ._zavo import Error


def _text(error):
    return str(error.args[0]) if error.args else ""


def _reduce(error):
    return file_error, (error.errno, _text(error), os.fsencode(error.filename))


def _class_of(number):
    # the class of Python's OSError for the errno `number`, as a zavo.Error
    # too: made once, kept in this module, where pickle finds it by name
    base = type(OSError(number, ""))
    name = base.__name__
    made = globals().get(name)
    if not (isinstance(made, type) and issubclass(made, base) and issubclass(made, Error)):
        made = type(name, (base, Error), {"__module__": __name__, "__qualname__": name, "__str__": _text,
                                          "__reduce__": _reduce, "__doc__": f"{name} of a file, a zavo.Error too"})
        globals()[name] = made
    return made


def file_error(number, message, path):
    """The error of the file ``path`` (bytes, as the system names it) with
    errno ``number``; ``message`` is its text (the native part raises it)."""
    error = _class_of(number)(number, os.strerror(number), os.fsdecode(path))
    error.args = (message,)
    return error
