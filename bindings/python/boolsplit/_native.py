"""The re-entrant search of include/boolsplit_search.h, through ctypes.

The structures and routines as the header declares them, and one call of
boolsplit_search read back into plain Python values. Searches from several
threads run at the same time: each call has its own data, options and
result, and ctypes releases the interpreter lock while the library runs.
"""

from __future__ import annotations

import ctypes
from ctypes import CFUNCTYPE, POINTER, Structure, c_char_p, c_float, c_int8, c_int32, c_int64, c_void_p

from . import lowlevel
from ._loader import bound_routine

STATUS_CANCELLED = 7


class Data(Structure):
    """boolsplit_data: x n x nv column-major (0, 1, -1 missing), y, events, weights."""
    _fields_ = [("n", c_int32), ("nv", c_int32), ("x", POINTER(c_int8)), ("y", POINTER(c_float)),
                ("event", POINTER(c_int8)), ("weights", POINTER(c_int32))]


PROGRESS = CFUNCTYPE(c_int32, c_void_p, c_int32, c_int64, c_int64)


class Options(Structure):
    """boolsplit_options."""
    _fields_ = [("survival", c_int32), ("max_terms", c_int32),
                ("max_sizes", c_int32 * lowlevel.MAX_SHAPE), ("penalty", c_float),
                ("balance", c_float), ("threads", c_int32), ("progress", PROGRESS),
                ("progress_user", c_void_p), ("cancel", POINTER(c_int32))]


class Summary(Structure):
    """boolsplit_summary."""
    _fields_ = [("status", c_int32), ("chosen_size", c_int32), ("penalty", c_float),
                ("best", c_float), ("bin_width", c_float), ("candidates", c_int64),
                ("candidates32", c_int32), ("steps", c_int32),
                ("step_candidates", c_int64 * lowlevel.MAX_STEPS), ("hull_points", c_int32),
                ("hull_size", c_float * lowlevel.MAX_MODEL),
                ("hull_score", c_float * lowlevel.MAX_MODEL)]


_PROTOTYPES = {
    "boolsplit_options_default": (None, [POINTER(Options)]),
    "boolsplit_search": (c_int32, [POINTER(Data), POINTER(Options), POINTER(c_void_p)]),
    "boolsplit_result_free": (None, [c_void_p]),
    "boolsplit_result_summary": (c_int32, [c_void_p, POINTER(Summary)]),
    "boolsplit_result_histogram": (c_int32, [c_void_p, POINTER(c_int64), POINTER(c_int32)]),
    "boolsplit_result_model": (c_int32, [c_void_p, c_int32, POINTER(c_int32), POINTER(c_int32),
                                         POINTER(c_float)]),
    "boolsplit_result_message": (c_char_p, [c_void_p]),
    "boolsplit_hardware_threads": (c_int32, []),
}

_routines = {}


def routine(name):
    """The routine ``name`` of boolsplit_search.h with its prototype set."""
    return bound_routine(name, _PROTOTYPES, _routines)


def _written(lst):
    """An output list as dolum_ leaves it in a buffer of -1: the list ends
    with the 0 after its last term (no term is empty), the rest is room."""
    end = len(lst)
    while end > 0 and lst[end - 1] == 0:
        end -= 1
    end = min(end + 1, len(lst))
    return lst[:end] + [-1] * (len(lst) - end)


def search(data, options):
    """boolsplit_search on ``data`` and ``options`` (which must stay alive
    through the call, with everything they point to). Returns the status
    and, unless the search was cancelled, every output under dolum_'s
    names: ierr, lst1 and lst0 (-1 after the written part), hx (-1 after
    the hull) and hy (0 after it), ichos, pen, ncand, best, hist, binw, and
    message (the library's reason for a refusal). ncand and hist are the
    64-bit counts, not capped at 2147483647 as dolum_'s are."""
    handle = c_void_p()
    status = routine("boolsplit_search")(ctypes.byref(data), ctypes.byref(options),
                                         ctypes.byref(handle))
    if status == STATUS_CANCELLED:
        routine("boolsplit_result_free")(handle)
        return status, None
    try:
        return status, _read(handle, status)
    finally:
        routine("boolsplit_result_free")(handle)


def _read(handle, status):
    message = routine("boolsplit_result_message")(handle)
    raw = {"ierr": status, "message": message.decode("utf-8", "replace") if message else "",
           "lst1": [-1] * lowlevel.LIST_LEN, "lst0": [-1] * lowlevel.LIST_LEN,
           "hx": [-1.0] * lowlevel.MAX_MODEL, "hy": [0.0] * lowlevel.MAX_MODEL,
           "hist": [0] * lowlevel.HIST_LEN, "ichos": 0, "pen": 0.0, "ncand": 0, "best": 0.0,
           "binw": 0.0}
    summary = Summary()
    if not handle or not routine("boolsplit_result_summary")(handle, ctypes.byref(summary)):
        return raw
    raw.update(ichos=summary.chosen_size, pen=summary.penalty, ncand=summary.candidates,
               best=summary.best, binw=summary.bin_width)
    counts = (c_int64 * lowlevel.HIST_LEN)()
    routine("boolsplit_result_histogram")(handle, counts, None)
    raw["hist"] = list(counts)
    lst1, lst0 = (c_int32 * lowlevel.LIST_LEN)(), (c_int32 * lowlevel.LIST_LEN)()
    if routine("boolsplit_result_model")(handle, 0, lst1, lst0, None):
        raw["lst1"], raw["lst0"] = _written(list(lst1)), _written(list(lst0))
        points = max(0, min(summary.hull_points, lowlevel.MAX_MODEL))
        raw["hx"][:points] = summary.hull_size[:points]
        raw["hy"][:points] = summary.hull_score[:points]
    return raw
