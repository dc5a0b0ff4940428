"""The library's rules that every front end shares (include/boolsplit_model.h),
called through ctypes: the response as the search receives it, the output
lists as terms, the group of each row as the scoring forms it, the group
table with the score the groups give, the Kaplan-Meier median and curve, the status
texts and the penalty message. Python keeps no copy of these rules."""

from __future__ import annotations

import ctypes
import math
from ctypes import POINTER, c_char_p, c_double, c_float, c_int32, c_int64

from ._loader import bound_routine

INPUT_OK = 0
LIST_UNWRITTEN = -1
KM_NO_MEMORY = -3
NEITHER_MISSING_PREDICTOR, NEITHER_ZERO_WEIGHT, NEITHER_MISSING_RESPONSE = -1, -2, -3
NEITHER_REASONS = {"missing_predictor": NEITHER_MISSING_PREDICTOR,
                   "zero_weight": NEITHER_ZERO_WEIGHT,
                   "missing_response": NEITHER_MISSING_RESPONSE}


class Response(ctypes.Structure):
    _fields_ = [("shift", c_double), ("factor", c_double), ("score_factor", c_double),
                ("usable", c_int64), ("missing", c_int64), ("negative", c_int64),
                ("first_bad", c_int64)]


class Group(ctypes.Structure):
    _fields_ = [("rows", c_int64), ("weight", c_int64), ("mean", c_double),
                ("events", c_int64), ("median", c_double)]


class Groups(ctypes.Structure):
    _fields_ = [("group", Group * 2), ("missing_predictor", c_int64), ("zero_weight", c_int64),
                ("missing_response", c_int64), ("score", c_double),
                ("scored_events", c_int64 * 2)]


_I, _F, _D = POINTER(c_int32), POINTER(c_float), POINTER(c_double)
_PROTOTYPES = {
    "boolsplit_prepare_response": (c_int32, [c_int32, _D, _I, _I, c_int32, _F, POINTER(Response)]),
    "boolsplit_input_text": (c_char_p, [c_int32]),
    "boolsplit_list_terms": (c_int32, [_I, c_int32, c_int32, _I, c_int32, _I, c_int32]),
    "boolsplit_classify_rows": (c_int32, [c_int32, c_int32, _I, _F, _I, _I, _I, c_int32, _I]),
    "boolsplit_neither_text": (c_char_p, [c_int32]),
    "boolsplit_group_table": (c_int32, [c_int32, _I, _D, _I, _I, c_double, POINTER(Groups)]),
    "boolsplit_km_median": (c_int32, [c_int32, _D, _I, _I, _D]),
    "boolsplit_km_curve": (c_int32, [c_int32, _D, _I, _I, _D, POINTER(c_int64),
                                     POINTER(c_int64), POINTER(c_int64), _D, c_int32]),
    "boolsplit_status_text": (c_char_p, [c_int32]),
    "boolsplit_hull_points": (c_int32, [_F, c_int32]),
    "boolsplit_penalised_score": (c_float, [c_float, c_float, c_int32]),
    "boolsplit_split_found": (c_int32, [_F, _F, c_int32]),
    "boolsplit_best_single_score": (c_int32, [_I, _F, _I, c_int32, c_int32, c_int32, _F]),
    "boolsplit_penalty_message": (c_int32, [c_double, c_double, ctypes.c_char_p, c_int32]),
}
_cache = {}


def routine(name):
    return bound_routine(name, _PROTOTYPES, _cache)


def _text(raw):
    return raw.decode("utf-8") if raw is not None else None


def status_text(status):
    if not 0 <= status <= 7:
        return f"unknown status {status}"
    return _text(routine("boolsplit_status_text")(status))


def neither_text(code):
    return _text(routine("boolsplit_neither_text")(code))


def prepare_response(values, weights, events, survival, what):
    """(float32 buffer for dolum_, Response) from the caller's values (None
    or NaN missing); a ValueError names data that cannot be searched."""
    n = len(values)
    y = (c_double * max(n, 1))(*[math.nan if v is None else v for v in values])
    wt = (c_int32 * max(n, 1))(*weights)
    ev = (c_int32 * max(n, 1))(*events) if events is not None else None
    out = (c_float * max(n, 1))()
    info = Response()
    status = routine("boolsplit_prepare_response")(n, y, wt, ev, 1 if survival else 0, out,
                                                   ctypes.byref(info))
    if status != INPUT_OK:
        text = _text(routine("boolsplit_input_text")(status))
        if info.first_bad >= 0:
            raise ValueError(f"{text}: {what}[{info.first_bad}] is {values[info.first_bad]!r}")
        raise ValueError(f"cannot search these data: {text}")
    return out, info


def terms_of_list(values, nv):
    """Terms (tuples of 0-based predictor positions) of an output list the
    library wrote into a buffer pre-filled with -1; None when unwritten."""
    n = len(values)
    lst = (c_int32 * max(n, 1))(*values)
    sizes = (c_int32 * 100)()
    members = (c_int32 * 10000)()
    if n == 0 or values[0] == -1:
        return None
    count = routine("boolsplit_list_terms")(lst, n, nv, sizes, 100, members, 10000)
    if count < 0:
        raise RuntimeError(f"malformed output list from the library (code {count})")
    terms, m = [], 0
    for t in range(count):
        terms.append(tuple(members[m + k] - 1 for k in range(sizes[t])))
        m += sizes[t]
    return tuple(terms)


def column_major(matrix, extra_column=None):
    """(storage, pointer) of x as the library takes it: n x nv column-major
    int32, then the extra (event) column if any. Keep storage alive while
    the pointer is used."""
    n, nv = matrix.n, matrix.nv
    if matrix.array is not None:
        import numpy as np
        cols = [matrix.array]
        if extra_column is not None:
            cols.append(np.asarray(extra_column, dtype=np.int32).reshape(n, 1))
        arr = np.asfortranarray(np.hstack(cols), dtype=np.int32)
        return arr, arr.ctypes.data_as(POINTER(c_int32))
    flat = [row[j] for j in range(nv) for row in matrix.rows]
    if extra_column is not None:
        flat.extend(extra_column)
    buf = (c_int32 * max(len(flat), 1))(*flat)
    return buf, buf


def output_list(terms):
    """The output-list form of terms of 0-based positions."""
    out = [0]
    for t in terms:
        out.extend(j + 1 for j in t)
        out.append(0)
    return out


def classify(x, n, nv, lst1, lst0, y=None, weights=None):
    """Group codes of the n rows of x (a pointer or ctypes array, n x nv
    column-major int32): 1, 0, or a reason of neither group."""
    a = (c_int32 * len(lst1))(*lst1)
    b = (c_int32 * len(lst0))(*lst0)
    if len(lst1) != len(lst0):
        longest = max(len(lst1), len(lst0))
        a = (c_int32 * longest)(*(list(lst1) + [-1] * (longest - len(lst1))))
        b = (c_int32 * longest)(*(list(lst0) + [-1] * (longest - len(lst0))))
    group = (c_int32 * max(n, 1))()
    status = routine("boolsplit_classify_rows")(n, nv, x, y, weights, a, b, len(a), group)
    if status != 0:
        raise RuntimeError(f"the model's lists were refused by the library (code {status})")
    return group


def group_table(group, n, values, weights, events, balance):
    y = (c_double * max(n, 1))(*[math.nan if v is None else v for v in values])
    wt = (c_int32 * max(n, 1))(*weights)
    ev = (c_int32 * max(n, 1))(*events) if events is not None else None
    table = Groups()
    routine("boolsplit_group_table")(n, group, y, wt, ev, balance, ctypes.byref(table))
    return table


def km_median(times, weights, events):
    n = len(times)
    median = c_double(0.0)
    got = routine("boolsplit_km_median")(n, (c_double * max(n, 1))(*times),
                                         (c_int32 * max(n, 1))(*weights),
                                         (c_int32 * max(n, 1))(*events), ctypes.byref(median))
    return median.value if got == 1 else None


def km_curve(times, weights, events):
    """The library's weighted Kaplan-Meier steps of the rows (time, weight,
    event): five tuples, the distinct times, the weight at risk, the
    weighted events and censored times there, the estimate just after."""
    n = len(times)
    room = max(n, 1)
    steps = [(c_double * room)(), (c_int64 * room)(), (c_int64 * room)(), (c_int64 * room)(),
             (c_double * room)()]
    got = routine("boolsplit_km_curve")(n, (c_double * room)(*times),
                                        (c_int32 * room)(*weights),
                                        (c_int32 * room)(*[1 if e == 1 else 0 for e in events]),
                                        *steps, n)
    if got == KM_NO_MEMORY:
        raise MemoryError("the library could not allocate the Kaplan-Meier curve's work array")
    if got < 0:
        raise ValueError("the Kaplan-Meier curve needs weights of 0 or more")
    return tuple(tuple(a[:got]) for a in steps)


def hull_points(hx):
    return routine("boolsplit_hull_points")((c_float * len(hx))(*hx), len(hx))


def penalised_score(score, penalty, size):
    """score - penalty x size as the search forms it (in its units)."""
    return routine("boolsplit_penalised_score")(score, penalty, size)


def split_found(hx, hy):
    return routine("boolsplit_split_found")((c_float * len(hx))(*hx), (c_float * len(hy))(*hy),
                                            len(hx)) == 1


def best_single_score(x, y, wt, n, nv, survival):
    score = c_float(0.0)
    routine("boolsplit_best_single_score")(x, y, wt, n, nv, 1 if survival else 0,
                                           ctypes.byref(score))
    return score.value


def penalty_message(penalty, best_single):
    size = routine("boolsplit_penalty_message")(penalty, best_single, None, 0) + 1
    buf = ctypes.create_string_buffer(size)
    routine("boolsplit_penalty_message")(penalty, best_single, buf, size)
    return buf.value.decode("utf-8")
