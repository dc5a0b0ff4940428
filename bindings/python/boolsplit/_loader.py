"""Finding and loading libboolsplit.so.

Places tried, in order:

1. the file named by the environment variable BOOLSPLIT_LIBRARY (when it is
   set, nothing else is tried: an explicit choice that fails is an error,
   not a reason to pick up some other build);
2. libboolsplit.so inside the package's own folder (where an installation
   puts it);
3. the project's build folder, when the package runs from the repository:
   bindings/python/../../build/libboolsplit.so.

The library is loaded once, on first use, so that importing the package
never fails for want of it. A library whose structs differ from the
package's mirror of them (another version) is refused like one that cannot
be loaded.
"""

from __future__ import annotations

import ctypes
import os
import threading

LIBRARY_NAME = "libboolsplit.so"
ENVIRONMENT_VARIABLE = "BOOLSPLIT_LIBRARY"

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

_lock = threading.Lock()
_library = None
_library_path = None


class LibraryNotFoundError(OSError):
    """libboolsplit.so could not be found or loaded; the message lists every
    place that was tried and why each failed."""


def candidate_paths():
    """The places searched for the library, in order, as (label, path)."""
    explicit = os.environ.get(ENVIRONMENT_VARIABLE)
    if explicit:
        if os.path.isdir(explicit):
            explicit = os.path.join(explicit, LIBRARY_NAME)
        return [("environment variable " + ENVIRONMENT_VARIABLE, explicit)]
    beside = os.path.join(_PACKAGE_DIR, LIBRARY_NAME)
    build = os.path.normpath(
        os.path.join(_PACKAGE_DIR, os.pardir, os.pardir, os.pardir, "build", LIBRARY_NAME))
    return [("beside the package", beside), ("the project's build folder", build)]


def _open(path):
    return ctypes.CDLL(path, mode=getattr(os, "RTLD_LOCAL", 0) | getattr(os, "RTLD_NOW", 0))


def load_library():
    """The loaded library (a ctypes.CDLL), loading it on the first call."""
    global _library, _library_path
    with _lock:
        if _library is not None:
            return _library
        tried = []
        for label, path in candidate_paths():
            if not os.path.isfile(path):
                tried.append(f"  {path} ({label}): no such file")
                continue
            try:
                lib = _open(path)
            except OSError as err:
                tried.append(f"  {path} ({label}): could not be loaded: {err}")
                continue
            from ._native import check_library
            problem = check_library(lib)
            if problem is not None:
                tried.append(f"  {path} ({label}): cannot be used: {problem}")
                continue
            _library, _library_path = lib, path
            return lib
        hint = (f"Build it (make build, or cmake --build on the project) or set "
                f"{ENVIRONMENT_VARIABLE} to the path of {LIBRARY_NAME}.")
        raise LibraryNotFoundError(
            f"no usable {LIBRARY_NAME} was found. Looked in:\n" + "\n".join(tried) + "\n" + hint)


def bound_routine(name, prototypes, cache):
    """The library's routine ``name`` with its (restype, argtypes) from
    ``prototypes`` set, kept in ``cache`` after the first call."""
    fn = cache.get(name)
    if fn is None:
        fn = getattr(load_library(), name)
        fn.restype, fn.argtypes = prototypes[name]
        cache[name] = fn
    return fn


def library_path():
    """Path of the loaded library (loading it if need be)."""
    load_library()
    return _library_path
