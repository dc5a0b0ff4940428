"""Why the library refuses a search (status 5), in the library's own words.

The library's re-entrant search (include/boolsplit_search.h) checks the
arguments dolum_ checks before it looks at any data and names the limit it
applies ("at most 34 predictors with a first term size of 10, not 40"). It
is asked with no rows and its cancel flag already set, so that a search its
checks let through stops at once.
"""

from __future__ import annotations

import ctypes
from ctypes import POINTER, c_char_p, c_float, c_int8, c_int32, c_void_p

from . import lowlevel
from ._loader import load_library


class _Data(ctypes.Structure):
    _fields_ = [("n", c_int32), ("nv", c_int32), ("x", POINTER(c_int8)), ("y", POINTER(c_float)),
                ("event", POINTER(c_int8)), ("weights", POINTER(c_int32))]


class _Options(ctypes.Structure):
    _fields_ = [("survival", c_int32), ("max_terms", c_int32),
                ("max_sizes", c_int32 * lowlevel.MAX_SHAPE), ("penalty", c_float),
                ("balance", c_float), ("threads", c_int32), ("progress", c_void_p),
                ("progress_user", c_void_p), ("cancel", POINTER(c_int32))]


_routines = {}


def _library():
    if not _routines:
        lib = load_library()
        for name, args, res in (
                ("boolsplit_options_default", [POINTER(_Options)], None),
                ("boolsplit_search", [POINTER(_Data), POINTER(_Options), POINTER(c_void_p)],
                 c_int32),
                ("boolsplit_result_message", [c_void_p], c_char_p),
                ("boolsplit_result_free", [c_void_p], None)):
            fn = getattr(lib, name)
            fn.argtypes, fn.restype = args, res
            _routines[name] = fn
    return _routines


def refusal_text(nv, max_terms, max_sizes):
    """The library's reason for refusing nv predictors under these shape
    limits, or "" when it does not refuse them."""
    lib = _library()
    options = _Options()
    lib["boolsplit_options_default"](ctypes.byref(options))
    options.max_terms = max_terms
    for i, size in enumerate(max_sizes[:lowlevel.MAX_SHAPE]):
        options.max_sizes[i] = size
    options.threads = 1
    stop = c_int32(1)
    options.cancel = ctypes.pointer(stop)
    data = _Data(0, nv)
    result = c_void_p()
    status = lib["boolsplit_search"](ctypes.byref(data), ctypes.byref(options),
                                     ctypes.byref(result))
    try:
        if status != 5 or not result:
            return ""
        return lib["boolsplit_result_message"](result).decode("utf-8", "replace")
    finally:
        lib["boolsplit_result_free"](result)
