"""Every exported routine and shared block of libboolsplit, as ctypes objects.

Each routine takes every argument by reference, exactly as in
include/boolsplit.h: pass ``ctypes.byref(ctypes.c_int32(v))`` for a scalar,
a ctypes array (see ``int32_array`` and friends) or ``as_pointer(ndarray)``
for an array. The routines have their ``argtypes`` and ``restype`` set, so a
wrong type is refused by ctypes instead of reaching the library.

    from boolsplit import lowlevel
    lowlevel.ncm_(ctypes.byref(ctypes.c_int32(5)), ctypes.byref(ctypes.c_int32(2)))  # 10

Shared blocks are views into the library's own storage:
``dims_`` (1 integer, the row stride of row-form data), ``partix_`` (the
enumerator's walk state, a ``Partix`` structure), ``wk1_`` (100),
``wk2_`` (10000), ``wk3_`` (100), ``wk4_`` (10000) and ``debug_`` (64 bytes).

These routines keep their state in the shared blocks: no two calls of
``dolum_``, nor of routines that use the shared blocks, may overlap (code
that uses this module directly must see to it; ``boolsplit.search`` does
not use them but the re-entrant ``boolsplit_search``). The library is
loaded on first access of a routine or block.
"""

from __future__ import annotations

from ctypes import POINTER, c_double, c_float, c_int32, c_ubyte

from ._loader import LibraryNotFoundError, library_path, load_library
# The capacities of include/boolsplit.h, and Partix, the mirror of boolsplit_partix.
from ._native import (HIST_BINS, HIST_LEN, LIST_LEN, MAX_CHOICES, MAX_DEFS, MAX_MEMBERS,
                      MAX_MODEL, MAX_SHAPE, MAX_STEPS, MAX_TERMS, ROW_PAD, SIZE_SLOTS, Partix)

_TYPES = {"i": (c_int32, "int32_t"), "f": (c_float, "float"), "d": (c_double, "double")}

# name: (return type or None, "argument:type ..."), i = int32_t*, f = float*,
# d = double*, in the header's order.
_SIGNATURES = {
    "dolum_": (None, "x:i y:f wt:i n:i nv:i nwork:i lst1:i lst0:i hx:f hy:f ichos:i pen:f "
                     "ierr:i ncand:i mxterm:i mxsize:i best:f hist:i binw:f texp:f isurv:i"),
    "idpart_": (c_int32, "lita:i na:i sizea:i mema:i litb:i nb:i sizeb:i memb:i"),
    "same2_": (c_int32, "a:i a1:i a2:i b:i b1:i b2:i"),
    "hull_": (None, "sizes:i scores:f npts:i hullx:f hully:f nhull:i hullidx:i"),
    "windup_": (None, "more:i k:i kmax:i shape:i maxsize:i limits:i"),
    "exchng_": (None, "n:i sizes:i mem:i nout:i totout:i sizesout:i memout:i"),
    "outtoa_": (None, "lst:i n:i sizes:i mem:i lenfig:i last:i"),
    "outit_": (None, ""),
    "ncm_": (c_int32, "n:i m:i"),
    "undo_": (None, "nvar:i k:i r:i mem:i pos:i"),
    "embed_": (c_int32, "t:i sizes:i unused:i mem:i offsets:i"),
    "parti_": (None, "nvar:i t:i shape:i mem:i start:i exhausted:i walk:i"),
    "reduce_": (None, "count:i sizes:i mem:i total:i status:i"),
    "trans_": (None, "n:i sizes:i mem:i total:i nout:i sizesout:i memout:i totout:i status:i"),
    "expand_": (None, "n:i sizes:i mem:i defcnt:i defsize:i defmem:i othcnt:i othsize:i "
                      "othmem:i map:i nout:i sizesout:i memout:i totout:i status:i"),
    "dtaloo_": (None, "xr:i y:f n:i emem:i ecount:i esizes:i tmem:i tcount:i tsizes:i lit:i "
                      "wt:i spare:i ecnt:i esum:d essq:d tcnt:i tsum:d tssq:d iterm:i"),
    "divi_": (None, "k:i sum:d ssq:d cnt:i iterm:i wsum:d wlast:d nlast:i nsum:i"),
    "crnch_": (None, "xr:i y:f n:i emem:i ecount:i esizes:i tmem:i tcount:i tsizes:i lit:i "
                     "wt:i spare:i ewss:d ewg:d twss:d twg:d iterm:i esum:d tsum:d essq:d "
                     "tssq:d nexp:i ntrn:i tss:d necnt:i ntcnt:i score:f"),
    "logrnk_": (None, "xr:i y:f event:i n:i emem:i ecount:i esizes:i lit:i wt:i imiss:i "
                      "ng0:i ng1:i score:f isort:i order:i times:f"),
    "sort2_": (None, "n:i keys:f tags:i"),
}

ROUTINES = tuple(_SIGNATURES)


_BLOCKS = {
    "dims_": c_int32 * 1,
    "partix_": Partix,
    "wk1_": c_int32 * 100,
    "wk2_": c_int32 * 10000,
    "wk3_": c_int32 * 100,
    "wk4_": c_int32 * 10000,
    "debug_": c_ubyte * 64,
}

BLOCKS = tuple(_BLOCKS)


def arguments(name):
    """The routine's arguments as (name, ctypes element type) pairs; every
    argument is a pointer to that type."""
    params = _SIGNATURES[name][1]
    return [(a, _TYPES[t][0]) for a, t in (item.split(":") for item in params.split())]


def restype(name):
    """The routine's return type (ctypes.c_int32) or None."""
    return _SIGNATURES[name][0]


def signature(name):
    """The routine's C prototype, as a readable string."""
    params = _SIGNATURES[name][1]
    args = [f"{_TYPES[t][1]} *{a}" for a, t in (item.split(":") for item in params.split())]
    ret = "int32_t" if _SIGNATURES[name][0] is not None else "void"
    return f"{ret} {name}({', '.join(args) or 'void'})"


_cache = {}


def routine(name):
    """The exported routine ``name`` with argtypes and restype set."""
    if name not in _SIGNATURES:
        raise KeyError(f"{name!r} is not a routine of libboolsplit; routines: {', '.join(ROUTINES)}")
    fn = _cache.get(name)
    if fn is None:
        fn = getattr(load_library(), name)
        fn.argtypes = [POINTER(t) for _, t in arguments(name)]
        fn.restype = _SIGNATURES[name][0]
        _cache[name] = fn
    return fn


def block(name):
    """The shared block ``name`` as a ctypes view of the library's storage."""
    if name not in _BLOCKS:
        raise KeyError(f"{name!r} is not a shared block of libboolsplit; blocks: {', '.join(BLOCKS)}")
    view = _cache.get(name)
    if view is None:
        view = _BLOCKS[name].in_dll(load_library(), name)
        _cache[name] = view
    return view


def __getattr__(name):
    # Routines and blocks appear as module attributes, loaded on first access.
    if name in _SIGNATURES:
        return routine(name)
    if name in _BLOCKS:
        return block(name)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__():
    return sorted(list(globals()) + list(ROUTINES) + list(BLOCKS))


# ---- buffers -----------------------------------------------------------

def _array(ctype, values_or_length):
    if isinstance(values_or_length, int):
        return (ctype * values_or_length)()
    values = list(values_or_length)
    return (ctype * len(values))(*values)


def int32_array(values_or_length):
    """A ctypes array of int32: zeros of the given length, or the values."""
    return _array(c_int32, values_or_length)


def float32_array(values_or_length):
    """A ctypes array of 32-bit floats: zeros of the given length, or the values."""
    return _array(c_float, values_or_length)


def float64_array(values_or_length):
    """A ctypes array of 64-bit floats: zeros of the given length, or the values."""
    return _array(c_double, values_or_length)


_NUMPY_TYPES = {"int32": c_int32, "float32": c_float, "float64": c_double}


def as_pointer(array):
    """A pointer to a numpy array's data, for passing it by reference.

    The array must be contiguous, writeable and of dtype int32, float32 or
    float64; it must stay alive while the pointer is used."""
    ctype = _NUMPY_TYPES.get(str(array.dtype))
    if ctype is None:
        raise TypeError(f"arrays passed to libboolsplit must be int32, float32 or float64, not {array.dtype}")
    if not (array.flags.c_contiguous or array.flags.f_contiguous):
        raise ValueError("arrays passed to libboolsplit must be contiguous")
    if not array.flags.writeable:
        raise ValueError("arrays passed to libboolsplit must be writeable")
    return array.ctypes.data_as(POINTER(ctype))


def row_form(rows):
    """Row-form data for the scoring routines (dtaloo_, crnch_, logrnk_).

    ``rows`` is a sequence of rows of 0, 1 or -1 (missing). Returns the
    int32 array (variable m of row i, both counted from 1, at position
    (i-1)*stride + m) and the stride nv + 10, which the scoring routines read
    from ``dims_``: set ``dims_[0] = stride`` before calling them."""
    rows = [list(r) for r in rows]
    nv = len(rows[0]) if rows else 0
    stride = nv + ROW_PAD
    data = int32_array(max(len(rows) * stride, 1))
    for i, row in enumerate(rows):
        if len(row) != nv:
            raise ValueError(f"row {i} has {len(row)} values, row 0 has {nv}")
        for j, v in enumerate(row):
            data[i * stride + j] = v
    return data, stride


def term_list(terms):
    """Term-list arguments from a sequence of terms (each a sequence of
    variable numbers): (count, sizes, members, total), the first three as
    ctypes objects ready to pass by reference."""
    terms = [list(t) for t in terms]
    members = [m for t in terms for m in t]
    sizes = int32_array([len(t) for t in terms] or [0])
    return c_int32(len(terms)), sizes, int32_array(members or [0]), len(members)


__all__ = ["ROUTINES", "BLOCKS", "Partix", "LibraryNotFoundError", "arguments", "restype",
           "signature", "routine", "block", "load_library", "library_path", "int32_array",
           "float32_array", "float64_array", "as_pointer", "row_form", "term_list",
           "MAX_TERMS", "MAX_MEMBERS", "MAX_SHAPE", "MAX_STEPS", "MAX_DEFS", "MAX_MODEL",
           "SIZE_SLOTS", "HIST_BINS", "HIST_LEN", "MAX_CHOICES", "LIST_LEN", "ROW_PAD"]
