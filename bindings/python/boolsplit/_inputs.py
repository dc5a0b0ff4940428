"""Conversion and checking of the data handed to a search or an evaluation.

Everything is checked here, before the library is called, and every fault is
a ValueError that names the argument and the offending position.

Two paths: plain Python sequences (lists and tuples) are read element by
element; anything else (numpy arrays, pandas objects) goes through numpy
when it is installed. A predictor matrix comes back as a ``Matrix`` holding
either a list of rows or an int32 numpy array, with -1 for every missing
value.
"""

from __future__ import annotations

import math
import numbers

try:
    import numpy as _np
except ImportError:  # numpy is optional
    _np = None

INT32_MAX = 2147483647


class Matrix:
    """A checked 0/1/-1 predictor matrix: ``rows`` (list of lists) or
    ``array`` (numpy int32, n x nv), never both. ``minus_ones[j]`` is True
    when column j held the number -1 itself (rather than NaN or None)."""

    def __init__(self, n, nv, rows=None, array=None, columns=None, index=None, minus_ones=None):
        self.n, self.nv = n, nv
        self.rows, self.array = rows, array
        self.columns = columns  # column names of a DataFrame, else None
        self.index = index      # row index of a DataFrame, else None
        self.minus_ones = minus_ones if minus_ones is not None else [False] * nv

    def signed_columns(self):
        """Columns that hold -1 and 1 but no 0: most likely coded -1/+1,
        whose -1 the search reads as missing."""
        out = []
        for j in range(self.nv):
            if not self.minus_ones[j]:
                continue
            if self.array is not None:
                col = self.array[:, j]
                has0, has1 = bool((col == 0).any()), bool((col == 1).any())
            else:
                has0 = any(r[j] == 0 for r in self.rows)
                has1 = any(r[j] == 1 for r in self.rows)
            if has1 and not has0:
                out.append(j)
        return out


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


def _is_minus_one(v):
    return (not isinstance(v, (bool, str, bytes)) and isinstance(v, numbers.Real)
            and _float(v) == -1.0)


def _plain_rows(rows, what, where, minus_ones=None):
    """Checked list of int rows from nested sequences; ``where(i, j)`` names a
    cell. ``minus_ones``, when given, is filled per column: did it hold -1?"""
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
            if minus_ones is not None and b == -1 and _is_minus_one(v):
                while len(minus_ones) <= j:
                    minus_ones.append(False)
                minus_ones[j] = True
            checked.append(b)
        out.append(checked)
    if minus_ones is not None:
        minus_ones.extend([False] * ((width or 0) - len(minus_ones)))
    return out, (width or 0)


def _shown_value(v, limit=40):
    """repr(v), cut to about `limit` characters."""
    text = repr(v)
    return text if len(text) <= limit else f"{text[:limit]}... ({len(text)} characters)"


def _object_matrix(values, shape, what, where, columns, index):
    """A matrix from cells of any type, read one by one."""
    minus_ones = []
    rows, _ = _plain_rows(values, what, where, minus_ones)
    out = _np.array(rows, dtype=_np.int32).reshape(shape)
    return Matrix(shape[0], shape[1], array=out, columns=columns, index=index,
                  minus_ones=minus_ones)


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
    minus_ones = None
    if kind in "OUS":
        return _object_matrix(arr.tolist(), arr.shape, what, where, columns, index)
    if kind == "b":
        out = arr.astype(_np.int32)
    elif kind == "u":
        # unsigned: never missing; compared as they are (no cast to a
        # signed or float type, which would wrap or round large values)
        bad = arr > 1
        if bad.any():
            i, j = (int(k) for k in _np.argwhere(bad)[0])
            raise ValueError(f"{what} must hold {_MISSING_WORDS}; {where(i, j)} is {arr[i, j].item()!r}")
        out = arr.astype(_np.int32)
    elif kind == "i":
        bad = (arr != 0) & (arr != 1) & (arr != -1)
        if bad.any():
            i, j = (int(k) for k in _np.argwhere(bad)[0])
            raise ValueError(f"{what} must hold {_MISSING_WORDS}; {where(i, j)} is {arr[i, j].item()!r}")
        out = arr.astype(_np.int32)
        minus_ones = (arr == -1).any(axis=0).tolist()
    elif kind == "f":
        missing = _np.isnan(arr)
        bad = ~(missing | (arr == 0) | (arr == 1) | (arr == -1))
        if bad.any():
            i, j = (int(k) for k in _np.argwhere(bad)[0])
            raise ValueError(f"{what} must hold {_MISSING_WORDS}; {where(i, j)} is {arr[i, j].item()!r}")
        out = _np.where(missing, -1, arr).astype(_np.int32)
        minus_ones = (arr == -1).any(axis=0).tolist()
    else:
        raise ValueError(f"{what} must hold {_MISSING_WORDS}; it holds values of type {arr.dtype}")
    return Matrix(arr.shape[0], arr.shape[1], array=_np.ascontiguousarray(out),
                  columns=columns, index=index, minus_ones=minus_ones)


def binary_matrix(X, what="X"):
    """The checked predictor matrix of ``X`` (2-D array-like of 0/1, with NaN,
    None or -1 for a missing value)."""
    if isinstance(X, (str, bytes)):
        raise ValueError(f"{what} must be a 2-D array-like of 0/1 values, not text")
    if not is_plain(X) and _np is not None:
        return _numpy_matrix(X, what)
    try:
        rows = X if is_plain(X) else list(X)
    except TypeError:
        raise ValueError(f"{what} must be a 2-D array-like of 0/1 values, not {type(X).__name__}") from None
    minus_ones = []
    checked, width = _plain_rows(rows, what, lambda i, j: f"{what}[{i}][{j}]", minus_ones)
    return Matrix(len(checked), width, rows=checked, minus_ones=minus_ones)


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


def _number(v, what, i):
    """A finite float from one element, or a ValueError."""
    if v is None:
        raise ValueError(f"{what}[{i}] is missing; {what} may not have missing values")
    if isinstance(v, bool):
        return float(v)
    if not isinstance(v, numbers.Real):
        raise ValueError(f"{what} must hold numbers; {what}[{i}] is {_shown_value(v)}")
    f = _float(v)
    if math.isnan(f):
        raise ValueError(f"{what}[{i}] is missing (NaN); {what} may not have missing values")
    if math.isinf(f) and isinstance(v, numbers.Integral):
        raise ValueError(f"{what}[{i}] is beyond the range of 64-bit floats ({_shown_value(v)})")
    if math.isinf(f):
        raise ValueError(f"{what} must be finite; {what}[{i}] is {f!r}")
    return f


def _checked_length(values, what, n):
    if len(values) != n:
        raise ValueError(f"{what} has {len(values)} values but X has {n} rows")


FLOAT32_MAX = 3.4028234663852886e38


def response_vector(v, what, n):
    """The response or the times as finite Python floats, None for a missing
    value (None or NaN). Booleans are refused: a response or a time is a
    measurement, and a 0/1 response is given as numbers (as the R package
    asks). Shifting, scaling and the refusal of data that cannot be searched
    (a negative time among them) are the library's."""
    values = _as_list(v, what)
    _checked_length(values, what, n)
    out = []
    for i, x in enumerate(values):
        if isinstance(x, bool):
            raise ValueError(f"{what} must hold numbers, not True/False; {what}[{i}] is {x!r} "
                             f"(give 0 and 1 as numbers if that is meant)")
        if x is None or (isinstance(x, numbers.Real) and math.isnan(_float(x))):
            out.append(None)
            continue
        out.append(_number(x, what, i))
    return out


def indicator_vector(v, what, n):
    """Checked 0/1 values (booleans allowed), as ints."""
    values = _as_list(v, what)
    _checked_length(values, what, n)
    out = []
    for i, x in enumerate(values):
        f = _number(x, what, i)
        if f not in (0.0, 1.0):
            raise ValueError(f"{what} must hold 0 or 1; {what}[{i}] is {x!r}")
        out.append(int(f))
    return out


def weight_vector(v, n):
    """Checked non-negative integer weights whose total fits 32 bits."""
    if v is None:
        return [1] * n
    values = _as_list(v, "weights")
    _checked_length(values, "weights", n)
    out = []
    for i, x in enumerate(values):
        f = _number(x, "weights", i)
        if f < 0:
            raise ValueError(f"weights must be 0 or more; weights[{i}] is {x!r}")
        if f != math.floor(f):
            raise ValueError(f"weights must be whole numbers; weights[{i}] is {x!r}")
        if f > INT32_MAX:
            raise ValueError(f"weights[{i}] = {x!r} does not fit a 32-bit integer")
        out.append(int(f))
    if sum(out) > INT32_MAX:
        raise ValueError(f"the weights add up to {sum(out)}, more than the library's 32-bit "
                         f"group counts hold ({INT32_MAX})")
    return out


# ---- scalars -----------------------------------------------------------

def whole_number(v, what, low, high=None):
    if isinstance(v, bool) or not isinstance(v, numbers.Integral):
        raise ValueError(f"{what} must be a whole number; got {_shown_value(v)}")
    v = int(v)
    if v < low or (high is not None and v > high):
        span = f"from {low} to {high}" if high is not None else f"at least {low}"
        raise ValueError(f"{what} must be {span}; got {v}")
    return v


def real_number(v, what, nonnegative=True):
    if isinstance(v, bool) or not isinstance(v, numbers.Real):
        raise ValueError(f"{what} must be a number; got {_shown_value(v)}")
    f = _float(v)
    if not math.isfinite(f) or abs(f) > FLOAT32_MAX:
        raise ValueError(f"{what} must be a finite number that fits a 32-bit float; got {_shown_value(v)}")
    if nonnegative and f < 0:
        raise ValueError(f"{what} must be 0 or more; got {_shown_value(v)}")
    return f


def shape_limits(max_terms, max_sizes, high):
    """mxterm and mxsize: a limit per term position, at least 1, not increasing
    (None: 3 for the first position, 1 for the others, as the command-line
    tool and the R package choose)."""
    mxterm = whole_number(max_terms, "max_terms", 1, high)
    if max_sizes is None:
        # one term of up to three members, single members after: finds
        # "(a AND b) OR c" and stays quick on a few dozen predictors
        return mxterm, [3] + [1] * (mxterm - 1)
    if isinstance(max_sizes, numbers.Integral) and not isinstance(max_sizes, bool):
        sizes = [whole_number(max_sizes, "max_sizes", 1)] * mxterm
    else:
        if isinstance(max_sizes, (str, bytes)):
            raise ValueError(f"max_sizes must be a whole number or a sequence of them; got {_shown_value(max_sizes)}")
        try:
            sizes = [whole_number(s, "each of max_sizes", 1) for s in _as_list(max_sizes, "max_sizes")]
        except TypeError:
            raise ValueError(f"max_sizes must be a whole number or a sequence of them; "
                             f"got {_shown_value(max_sizes)}") from None
        if len(sizes) != mxterm:
            raise ValueError(f"max_sizes has {len(sizes)} entries but max_terms is {mxterm}: "
                             f"give one size limit per term position")
        for i in range(1, len(sizes)):
            if sizes[i] > sizes[i - 1]:
                raise ValueError(f"max_sizes must not increase from one position to the next; "
                                 f"got {list(sizes)}")
    if any(s > INT32_MAX for s in sizes):
        raise ValueError("each of max_sizes must fit a 32-bit integer")
    return mxterm, sizes


def predictor_names(names, matrix):
    """Names of the nv predictors: given, a DataFrame's columns, or x1, x2, ..."""
    if names is None:
        if matrix.columns is not None:
            names = matrix.columns
        else:
            return [f"x{j + 1}" for j in range(matrix.nv)]
    if isinstance(names, (str, bytes)):
        raise ValueError("names must be a sequence of column names, not a single string")
    names = [str(s) for s in _as_list(names, "names")]
    if len(names) != matrix.nv:
        raise ValueError(f"names has {len(names)} entries but X has {matrix.nv} columns")
    seen = set()
    for s in names:
        if s in seen:
            raise ValueError(f"names must be unique; {_shown_value(s)} appears twice")
        seen.add(s)
    return names
