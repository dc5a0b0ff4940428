"""The library's rules (include/boolsplit_model.h) that the package applies
outside a fit: the status texts, what a reason of neither group says, the
group of each row of new data, the terms of an output list and the
Kaplan-Meier curve and median. Python keeps no copy of these rules."""

from __future__ import annotations

import math
from ctypes import byref, c_double, c_int32, c_int64

from ._native import MAX_MEMBERS, MAX_TERMS, routine, text

KM_NO_MEMORY = -3
NEITHER_MISSING_PREDICTOR, NEITHER_ZERO_WEIGHT, NEITHER_MISSING_RESPONSE = -1, -2, -3
NEITHER_REASONS = {"missing_predictor": NEITHER_MISSING_PREDICTOR,
                   "zero_weight": NEITHER_ZERO_WEIGHT,
                   "missing_response": NEITHER_MISSING_RESPONSE}


def status_text(status):
    if not 0 <= status <= 7:
        return f"unknown status {status}"
    return text(routine("boolsplit_status_text")(status))


def neither_text(code):
    return text(routine("boolsplit_neither_text")(code))


def terms_of_list(values, nv):
    """Terms (tuples of 0-based predictor positions) of an output list the
    library wrote into a buffer pre-filled with -1; None when unwritten."""
    n = len(values)
    if n == 0 or values[0] == -1:
        return None
    lst = (c_int32 * n)(*values)
    sizes, members = (c_int32 * MAX_TERMS)(), (c_int32 * MAX_MEMBERS)()
    count = routine("boolsplit_list_terms")(lst, n, nv, sizes, MAX_TERMS, members, MAX_MEMBERS)
    if count < 0:
        raise RuntimeError(f"malformed output list from the library (code {count})")
    terms, m = [], 0
    for t in range(count):
        terms.append(tuple(members[m + k] - 1 for k in range(sizes[t])))
        m += sizes[t]
    return tuple(terms)


def classify(x, n, nv, lst1, lst0):
    """Group codes of the n rows of x (n x nv column-major int32, a ctypes
    array or pointer) under the lists lst1 and lst0, every weight 1 and no
    response: 1, 0 or NEITHER_MISSING_PREDICTOR."""
    longest = max(len(lst1), len(lst0))
    a = (c_int32 * longest)(*(list(lst1) + [-1] * (longest - len(lst1))))
    b = (c_int32 * longest)(*(list(lst0) + [-1] * (longest - len(lst0))))
    group = (c_int32 * max(n, 1))()
    status = routine("boolsplit_classify_rows")(n, nv, x, None, None, a, b, longest, group)
    if status != 0:
        raise RuntimeError(f"the model's lists were refused by the library (code {status})")
    return list(group[:n])


def km_median(times, weights, events):
    n = len(times)
    median = c_double(0.0)
    got = routine("boolsplit_km_median")(n, (c_double * max(n, 1))(*times),
                                         (c_int32 * max(n, 1))(*weights),
                                         (c_int32 * max(n, 1))(*events), byref(median))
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


def optional(v):
    """None for the library's NaN (no value), else v."""
    return None if math.isnan(v) else v
