"""How many predictors the library's 32-bit candidate counts allow for given
term sizes: the rule behind status 5, so that its message can name the limit.

The rule (the same as the command-line tool's): with N = nv + 1 variables
(the predictors and the derived variable of the later steps) and every term
size s the search can reach (1 up to max_sizes[0] when max_terms >= 2, else
1), s x C(N, s) must fit in 32 bits.
"""

from __future__ import annotations

import math

INT32_MAX = 2147483647


def counts_fit(nv, max_terms, max_sizes):
    n = nv + 1
    if n > INT32_MAX:
        return False
    largest = min(max_sizes[0], n) if max_terms >= 2 else 1
    return all(s * math.comb(n, s) <= INT32_MAX for s in range(1, largest + 1))


def predictor_limit(max_terms, max_sizes):
    """The most predictors a search with these shape limits may have."""
    low, high = 0, INT32_MAX - 1  # counts_fit(low) holds; find the last that does
    while low < high:
        mid = (low + high + 1) // 2
        if counts_fit(mid, max_terms, max_sizes):
            low = mid
        else:
            high = mid - 1
    return low


def status5_detail(nv, max_terms, max_sizes):
    """Why the library refused a search with status 5, in words, or "" when
    the predictor counts are not the reason."""
    if counts_fit(nv, max_terms, max_sizes):
        return ""
    largest = max_sizes[0] if max_terms >= 2 else 1
    return (f"{nv} predictors are too many for terms of up to {largest} members: the "
            f"library counts candidates in 32 bits and allows at most "
            f"{predictor_limit(max_terms, max_sizes)} predictors with max_sizes starting at "
            f"{largest}; give smaller max_sizes or fewer predictors")
