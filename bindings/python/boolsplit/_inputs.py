"""Reading the Python objects handed to a search or an evaluation into the
forms the library takes: the predictors as bytes (0, 1, -1 missing), the
responses, times and events as doubles (NaN missing), the weights and the
whole-number options as 32-bit integers.

What is refused here is what cannot be read into those forms (text, a
ragged or 1-D X, a fraction where a whole number goes, a number beyond the
type, a length that does not match X), each a ValueError that names the
argument and the position. The rules on the values themselves (ranges,
events of 0 or 1, weights of 0 or more, what can be searched) are the
library's, and so are their texts.

Two paths: plain Python sequences (lists and tuples) are read element by
element; anything else (numpy arrays, pandas objects) goes through numpy
when it is installed. A predictor matrix comes back as a ``Matrix`` holding
either a list of rows or an int8 numpy array, with -1 for every missing
value.
"""

from __future__ import annotations

import ctypes
import math
import numbers
from array import array as _typed_array

try:
    import numpy as _np
except ImportError:  # numpy is optional
    _np = None

INT32_MAX = 2147483647


class Matrix:
    """A read 0/1/-1 predictor matrix: ``rows`` (list of lists) or ``array``
    (numpy int8, n x nv), never both."""

    def __init__(self, n, nv, rows=None, array=None, columns=None, index=None):
        self.n, self.nv = n, nv
        self.rows, self.array = rows, array
        self.columns = columns  # column names of a DataFrame, else None
        self.index = index      # row index of a DataFrame, else None

    def column_major(self, ctype):
        """(storage, pointer) of the n x nv values column by column as
        ``ctype`` (ctypes.c_int8 or c_int32); keep storage alive while the
        pointer is used."""
        if self.array is not None:
            dtype = _np.int8 if ctype is ctypes.c_int8 else _np.int32
            storage = _np.asfortranarray(self.array, dtype=dtype)
            if storage.size == 0:
                storage = _np.zeros(1, dtype=dtype)
            return storage, storage.ctypes.data_as(ctypes.POINTER(ctype))
        values = [row[j] for j in range(self.nv) for row in self.rows] or [0]
        storage = _typed_array("b" if ctype is ctypes.c_int8 else "i", values)
        return storage, (ctype * len(storage)).from_buffer(storage)


def is_plain(obj):
    return isinstance(obj, (list, tuple))


def is_dataframe(obj):
    return type(obj).__module__.split(".")[0] == "pandas" and type(obj).__name__ == "DataFrame"


def is_pandas(obj):
    return type(obj).__module__.split(".")[0] == "pandas"


# ---- predictor matrix --------------------------------------------------

_MISSING_WORDS = "0, 1 or a missing value (NaN, None or -1)"
_TEXT_HINT = ("; text is not read as a number (convert it first, e.g. with "
              "numpy's astype(int) or pandas' to_numeric)")


def _binary_value(v):
    """0, 1 or -1 for an accepted predictor value, else None. Text is never
    accepted, whether in lists, numpy arrays or DataFrames (as in R)."""
    if v is None:
        return -1
    if isinstance(v, (str, bytes)):
        return None
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, numbers.Integral):
        v = int(v)
        return v if v in (0, 1, -1) else None
    if isinstance(v, numbers.Real):
        f = float(v)
        if math.isnan(f):
            return -1
        return int(f) if f in (0.0, 1.0, -1.0) else None
    return None


def _plain_rows(rows, what, where):
    """Read list of int rows from nested sequences; ``where(i, j)`` names a cell."""
    out = []
    width = None
    for i, row in enumerate(rows):
        if isinstance(row, (str, bytes)) or not hasattr(row, "__len__"):
            raise ValueError(f"{what} must be 2-D (rows of predictor values); row {i} is {_shown_value(row)}")
        row = list(row)
        if width is None:
            width = len(row)
        elif len(row) != width:
            raise ValueError(f"{what} is ragged: row {i} has {len(row)} values, row 0 has {width}")
        checked = []
        for j, v in enumerate(row):
            b = _binary_value(v)
            if b is None:
                hint = _TEXT_HINT if isinstance(v, (str, bytes)) else ""
                raise ValueError(f"{what} must hold {_MISSING_WORDS}; {where(i, j)} is "
                                 f"{_shown_value(v)}{hint}")
            checked.append(b)
        out.append(checked)
    return out, (width or 0)


def _shown_value(v, limit=40):
    """repr(v), cut to about `limit` characters."""
    text = repr(v)
    return text if len(text) <= limit else f"{text[:limit]}... ({len(text)} characters)"


def _object_matrix(values, shape, what, where, columns, index):
    """A matrix from cells of any type, read one by one."""
    rows, _ = _plain_rows(values, what, where)
    out = _np.array(rows, dtype=_np.int8).reshape(shape)
    return Matrix(shape[0], shape[1], array=out, columns=columns, index=index)


def _first_bad(arr, bad, what, where):
    i, j = (int(k) for k in _np.argwhere(bad)[0])
    raise ValueError(f"{what} must hold {_MISSING_WORDS}; {where(i, j)} is {arr[i, j].item()!r}")


def _numpy_matrix(X, what):
    columns = index = None
    if is_dataframe(X):
        columns = [str(c) for c in X.columns]
        index = X.index
        where = lambda i, j: f"row {i}, column {_shown_value(columns[j])}"  # noqa: E731
        if any(dt.kind not in "biuf" for dt in X.dtypes):
            # Text, categories or mixed cells: read cell by cell, by the same
            # rules as plain lists (no text, not even "0" and "1").
            values = X.to_numpy(dtype=object, na_value=None).tolist()
            return _object_matrix(values, X.shape, what, where, columns, index)
        arr = X.to_numpy(dtype=_np.float64, na_value=_np.nan)
    else:
        arr = _np.asarray(X)
        where = lambda i, j: f"{what}[{i}, {j}]"  # noqa: E731
    if arr.ndim != 2:
        raise ValueError(f"{what} must be 2-D (rows by predictors); got shape {arr.shape}")
    kind = arr.dtype.kind
    if kind in "OUS":
        return _object_matrix(arr.tolist(), arr.shape, what, where, columns, index)
    if kind == "b":
        out = arr.astype(_np.int8)
    elif kind == "u":
        # unsigned: never missing; compared as they are (no cast to a
        # signed or float type, which would wrap or round large values)
        bad = arr > 1
        if bad.any():
            _first_bad(arr, bad, what, where)
        out = arr.astype(_np.int8)
    elif kind == "i":
        bad = (arr != 0) & (arr != 1) & (arr != -1)
        if bad.any():
            _first_bad(arr, bad, what, where)
        out = arr.astype(_np.int8)
    elif kind == "f":
        missing = _np.isnan(arr)
        bad = ~(missing | (arr == 0) | (arr == 1) | (arr == -1))
        if bad.any():
            _first_bad(arr, bad, what, where)
        out = _np.where(missing, -1, arr).astype(_np.int8)
    else:
        raise ValueError(f"{what} must hold {_MISSING_WORDS}; it holds values of type {arr.dtype}")
    return Matrix(arr.shape[0], arr.shape[1], array=out, columns=columns, index=index)


def binary_matrix(X, what="X"):
    """The read predictor matrix of ``X`` (2-D array-like of 0/1, with NaN,
    None or -1 for a missing value)."""
    if isinstance(X, (str, bytes)):
        raise ValueError(f"{what} must be a 2-D array-like of 0/1 values, not text")
    if not is_plain(X) and _np is not None:
        matrix = _numpy_matrix(X, what)
    else:
        try:
            rows = X if is_plain(X) else list(X)
        except TypeError:
            raise ValueError(f"{what} must be a 2-D array-like of 0/1 values, not {type(X).__name__}") from None
        checked, width = _plain_rows(rows, what, lambda i, j: f"{what}[{i}][{j}]")
        matrix = Matrix(len(checked), width, rows=checked)
    if matrix.n > INT32_MAX or matrix.nv > INT32_MAX:
        raise ValueError(f"{what} ({matrix.n} rows x {matrix.nv} predictors) is too large for the "
                         f"library's 32-bit counts of rows and predictors ({INT32_MAX})")
    return matrix


# ---- vectors -----------------------------------------------------------

def _as_list(v, what):
    """The values of a 1-D array-like as a Python list (missing values as None or NaN)."""
    if isinstance(v, (str, bytes)):
        raise ValueError(f"{what} must be a 1-D sequence of numbers, not text")
    if is_plain(v):
        return list(v)
    if is_pandas(v) and hasattr(v, "to_numpy"):
        if getattr(v, "ndim", 1) != 1:
            raise ValueError(f"{what} must be 1-D; got shape {getattr(v, 'shape', '?')}")
        return v.to_numpy(dtype=object, na_value=None).tolist()
    if _np is not None:
        arr = _np.asarray(v)
        if arr.ndim != 1:
            raise ValueError(f"{what} must be 1-D; got shape {arr.shape}")
        return arr.tolist()
    try:
        return list(v)
    except TypeError:
        raise ValueError(f"{what} must be a 1-D sequence of numbers, not {type(v).__name__}") from None


def _float(v):
    """float(v), with an integer beyond the doubles as an infinity of its sign."""
    try:
        return float(v)
    except OverflowError:
        return math.inf if v > 0 else -math.inf


def _double(v, what, i):
    """A float from one element (NaN for None), or a ValueError for what is
    not a number a double holds."""
    if v is None:
        return math.nan
    if isinstance(v, bool):
        return float(v)
    if not isinstance(v, numbers.Real):
        raise ValueError(f"{what} must hold numbers; {what}[{i}] is {_shown_value(v)}")
    f = _float(v)
    if math.isinf(f) and isinstance(v, numbers.Integral):
        raise ValueError(f"{what}[{i}] is beyond the range of 64-bit floats ({_shown_value(v)})")
    return f


def _number(v, what, i):
    """A finite float from one element, or a ValueError."""
    f = _double(v, what, i)
    if math.isnan(f):
        raise ValueError(f"{what}[{i}] is missing; {what} may not have missing values")
    if math.isinf(f):
        raise ValueError(f"{what} must be finite; {what}[{i}] is {f!r}")
    return f


def _checked_length(values, what, n):
    if len(values) != n:
        raise ValueError(f"{what} has {len(values)} values but X has {n} rows")


def response_vector(v, what, n):
    """The response or the times as Python floats, None for a missing value
    (None or NaN). Booleans are refused: a response or a time is a
    measurement, and a 0/1 response is given as numbers (as the R package
    asks)."""
    values = _as_list(v, what)
    _checked_length(values, what, n)
    out = []
    for i, x in enumerate(values):
        if isinstance(x, bool):
            raise ValueError(f"{what} must hold numbers, not True/False; {what}[{i}] is {x!r} "
                             f"(give 0 and 1 as numbers if that is meant)")
        f = _double(x, what, i)
        out.append(None if math.isnan(f) else f)
    return out


def indicator_vector(v, what, n):
    """The values as floats (booleans as 0 and 1, None as NaN)."""
    values = _as_list(v, what)
    _checked_length(values, what, n)
    return [_double(x, what, i) for i, x in enumerate(values)]


def weight_vector(v, n):
    """The weights as whole numbers of 32 bits (None: 1 each)."""
    if v is None:
        return [1] * n
    values = _as_list(v, "weights")
    _checked_length(values, "weights", n)
    out = []
    for i, x in enumerate(values):
        f = _number(x, "weights", i)
        if f != math.floor(f):
            raise ValueError(f"weights must be whole numbers; weights[{i}] is {x!r}")
        if abs(f) > INT32_MAX:
            raise ValueError(f"weights[{i}] = {x!r} does not fit a 32-bit integer")
        out.append(int(f))
    return out


def doubles(values):
    """(storage, pointer) of a list of floats (None as NaN) as C doubles."""
    storage = _typed_array("d", [math.nan if v is None else v for v in values] or [0.0])
    return storage, (ctypes.c_double * len(storage)).from_buffer(storage)


def int32s(values):
    """(storage, pointer) of a list of ints as C int32s."""
    storage = _typed_array("i", list(values) or [0])
    return storage, (ctypes.c_int32 * len(storage)).from_buffer(storage)


# ---- scalars -----------------------------------------------------------

def whole_number(v, what, low=-INT32_MAX - 1, high=INT32_MAX):
    """v as an int of the C type spanning low to high (32 bits unless
    told otherwise)."""
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise ValueError(f"{what} must be a whole number; got {_shown_value(v)}")
    v = int(v)
    if v < low or v > high:
        if high == INT32_MAX:
            raise ValueError(f"{what} must be a whole number that fits a 32-bit integer; got "
                             f"{_shown_value(v)}")
        raise ValueError(f"{what} must be from {low} to {high}; got {_shown_value(v)}")
    return v


def real_number(v, what):
    """v as a float (an integer beyond the doubles as an infinity)."""
    if isinstance(v, bool) or not isinstance(v, numbers.Real):
        raise ValueError(f"{what} must be a number; got {_shown_value(v)}")
    return _float(v)


def size_list(max_sizes):
    """The term-size limits as given: [] for None, [v] for one whole number,
    else the list (the library extends a short one and checks them)."""
    if max_sizes is None:
        return []
    if isinstance(max_sizes, numbers.Integral) and not isinstance(max_sizes, bool):
        return [whole_number(max_sizes, "max_sizes")]
    if isinstance(max_sizes, (str, bytes)):
        raise ValueError(f"max_sizes must be a whole number or a sequence of them; got {_shown_value(max_sizes)}")
    return [whole_number(s, "each of max_sizes") for s in _as_list(max_sizes, "max_sizes")]


def predictor_names(names, matrix):
    """Names of the nv predictors: given, a DataFrame's columns, or None
    (the library's x1, x2, ...)."""
    if names is None:
        if matrix.columns is None:
            return None
        names = matrix.columns
    if isinstance(names, (str, bytes)):
        raise ValueError("names must be a sequence of column names, not a single string")
    names = [str(s) for s in _as_list(names, "names")]
    if len(names) != matrix.nv:
        raise ValueError(f"names has {len(names)} entries but X has {matrix.nv} columns")
    seen = set()
    for s in names:
        if s in seen:
            raise ValueError(f"names must be unique; {_shown_value(s)} appears twice")
        if "\0" in s:
            raise ValueError(f"names may not hold the character NUL; {_shown_value(s)} does")
        seen.add(s)
    return names
