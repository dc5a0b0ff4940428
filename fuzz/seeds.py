#!/usr/bin/env python3
"""Writes the seed corpora fuzz/corpus/<harness>/ from the cases of the
tests (the worked examples and edge cases of every routine), encoded in the
byte format that fuzz_support.h's Reader decodes. Each encoder below reads
its values in the order its harness decodes them.

    python3 fuzz/seeds.py      # rewrites fuzz/corpus/*/seed-*
"""
import os
import struct

SPECIAL_INTS = [0, -1, 1, 2**31 - 1, -2**31, 2**31 - 2, 99, 100, 101, 9999, 10000,
                10001, 50000, 50001, -100]


class Enc:
    def __init__(self):
        self.b = bytearray()

    def byte(self, v):
        self.b.append(v & 0xFF)
        return self

    def raw32(self, v):
        self.b += struct.pack('<i', v)

    def integer(self, v, lo, hi):
        width = hi - lo + 1
        if 0 <= v - lo < min(width, 0xF0):
            self.byte(v - lo)
        elif v in SPECIAL_INTS:
            self.byte(0xF0 + SPECIAL_INTS.index(v))
        else:
            self.byte(0xFF)
            self.raw32(v)
        return self

    bounded = integer

    def real(self, f):
        tag = f * 4 + 64
        if tag == int(tag) and 0 <= tag < 0xE0:
            self.byte(int(tag))
        else:
            self.byte(0xFF)
            self.b += struct.pack('<f', f)
        return self

    def flag(self, v):
        return self.byte(1 if v else 0)


# ---- term algebra ----------------------------------------------------------

def reduce_seed(terms, member_hi=20):
    e = Enc().integer(len(terms), -2, 12).bounded(member_hi, 1, 200)
    for t in terms:
        e.integer(len(t), 1, 6)
        for m in t:
            e.integer(m, 1, member_hi)
    return e.flag(0)


def reduce_repeats(copies):
    # one term of `copies` copies of member 1 (the long-term branch)
    e = Enc().integer(1, -2, 12).bounded(3, 1, 200).integer(1, 1, 6).integer(1, 1, 3)
    e.flag(1).integer(copies, 95, 105).integer(1, 1, 3)
    for i in range(copies):
        if i % 7 == 6:
            e.integer(1, 1, 3)
    return e


def trans_seed(terms, member_hi=12):
    e = Enc().integer(len(terms), -1, 8).bounded(member_hi, 1, 40)
    for t in terms:
        e.integer(len(t), 1, 5)
    e.flag(0)
    for t in terms:
        for m in t:
            e.integer(m, 1, member_hi)
    return e


def expand_seed(map_len, derived, terms, columns, member_lo=1):
    e = Enc().bounded(map_len, 1, 24).flag(member_lo < 1)
    e.bounded(len(derived), 0, 4)
    for var, col in derived:
        e.bounded(var - 1, 0, map_len - 1).integer(col, 0, 11)
    e.integer(len(terms), -1, 6)
    for t in terms:
        e.integer(len(t), 1, 4)
    for t in terms:
        for m in t:
            e.bounded(m, member_lo, map_len)
    e.bounded(len(columns), 0, 10)
    for col, defn in columns:
        e.bounded(col, 1, 10).integer(len(defn), 0, 4)
        for t in defn:
            e.integer(len(t), 1, 3)
            for m in t:
                e.bounded(m, member_lo, map_len)
    return e


# ---- scoring ---------------------------------------------------------------

def data(e, stride, rows, y, wt, events=None):
    """rows: list of rows of `stride` values (0, 1, -1)."""
    e.bounded(stride, 1, 24).byte(2).bounded(len(rows), 0, 40)
    for r in rows:
        for v in r:
            e.byte(v + 1)
    for v in y:
        e.real(v)
    for w in wt:
        e.integer(w, 0, 3)
    if events is not None:
        for v in events:
            e.integer(v, 0, 1)
    return e


def scoring_list(e, terms, hi=8, lo=-2):
    e.integer(len(terms), lo, hi)
    for t in terms:
        e.integer(len(t), -2, 4)
    for t in terms:
        for m in t:
            e.bounded(m, 1, 24)
    return e


def dtaloo_seed(stride, rows, y, wt, expr, trans, lit, iterm):
    e = data(Enc(), stride, rows, y, wt)
    scoring_list(e, expr)
    scoring_list(e, trans)
    return e.integer(lit, 0, 1).integer(iterm, 0, 1)


def crnch_seed(stride, rows, y, wt, expr, trans, lit, iterm):
    e = data(Enc(), stride, rows, y, wt).byte(1)  # short lists
    scoring_list(e, expr)
    scoring_list(e, trans)
    return e.integer(lit, 0, 1).integer(iterm, 0, 1)


def logrnk_seed(mode, stride, rows, y, wt, events, expr, lit, imiss):
    e = Enc().byte(mode)
    data(e, stride, rows, y, wt, events)
    scoring_list(e, expr)
    return e.integer(lit, 0, 1).integer(imiss, 0, 1)


def logrnk_reused_order(order, times):
    """A call reusing the host's order (mode 2): observations 1..3 of
    values 1, 0, 1; `order` entries of None are kept from the permutation
    (3, 2, 1), the others replace it (values outside 1..3)."""
    e = Enc().byte(2)
    data(e, 1, [[1], [0], [1]], [2.0, 3.0, 1.0], [1] * 3, [1] * 3)
    scoring_list(e, [[1]])
    e.integer(1, 0, 1).integer(1, 0, 1)
    e.byte(0).byte(1)  # the shuffle: (1, 2, 3) -> (3, 2, 1)
    e.byte(0)          # some entries replaced
    for v, t in zip(order, times):
        e.integer(-1 if v is None else v, -1, 50).byte(1 if v is None else 0).real(t)
    return e.integer(1, 1, 3)


def sort2_seed(keys):
    e = Enc().byte(1).integer(len(keys), 0, 40)
    for k in keys:
        e.real(k)
    return e


def sort2_pattern(n, kind):
    e = Enc().byte(0).bounded(n, 0, 8000).byte(kind)
    e.raw32(12345)  # the generator's seed
    return e.bounded(3, 1, 50)


def divi_seed(counts, sums, ssqs, iterm):
    e = Enc().integer(len(counts) - 1, -2, 12)
    for c, s, q in zip(counts, sums, ssqs):
        e.integer(c, 0, 4).real(s).real(q)
    return e.integer(iterm, 0, 1)


# ---- enumeration -----------------------------------------------------------

def parti_seed(n, shape, walk=1):
    e = Enc().integer(n, -1, 9).integer(len(shape), 0, 11)
    for s in shape:
        e.integer(s, 1, 4)
    return e.byte(0).integer(walk, 0, 1).byte(7).bounded(1, 1, 40)


def undo_seed(n, k, r, pos=1):
    return Enc().integer(n, -2, 30).integer(k, -1, 8).integer(r, -1, 200).byte(1).bounded(
        pos, 1, 6)


def embed_seed(terms, ascending=True):
    e = Enc().integer(len(terms), -1, 8).byte(1).flag(1).flag(ascending)
    for t in terms:
        e.bounded(len(t), 1, 4)
    for t in terms:
        for m in t:
            e.integer(m, 1, 9)
    return e


# ---- small routines ---------------------------------------------------------

def idpart_seed(lit_a, terms_a, lit_b, terms_b):
    e = Enc().byte(40)  # B decoded as it stands
    for lit, terms in ((lit_a, terms_a), (lit_b, terms_b)):
        e.integer(lit, 0, 1).integer(len(terms), -1, 5)
        for t in terms:
            e.integer(len(t), -2, 3)
        for t in terms:
            for m in t:
                e.integer(m, 1, 4)
    return e


def same2_seed(a, b):
    e = Enc().byte(1).bounded(1, 1, 5).integer(len(a) - 1, -1, 6)
    e.byte(2).bounded(1, 1, 5).bounded(len(b) - 1, -1, 7)
    for v in a:
        e.integer(v, 1, 4)
    for v in b:
        e.integer(v, 1, 4)
    return e


def hull_seed(scores):
    e = Enc().integer(len(scores), -1, 22).byte(1).integer(1, -3, 3)
    for s in scores:
        e.bounded(1, 1, 3).real(s)  # the step to the next size, then the score
    return e


def windup_seed(kmax, k, maxsize, limits, shape):
    e = Enc().integer(kmax, 0, 10).integer(k, 0, kmax)
    for v in maxsize:
        e.integer(v, 1, 4)
    for lim, s in zip(limits, shape):
        e.integer(lim, 1, 4).flag(0).integer(s, 1, 4)
    return e


def exchng_seed(terms):
    e = Enc().integer(len(terms), -1, 6).byte(1)
    for t in terms:
        e.integer(len(t), -2, 5)
    for t in terms:
        for m in t:
            e.integer(m, -2, 30)
    return e


def outtoa_seed(terms):
    e = Enc().integer(len(terms), -1, 6)
    for t in terms:
        e.integer(len(t), -2, 5)
    for t in terms:
        for m in t:
            e.integer(m, 2, 30)
    return e


# ---- the search --------------------------------------------------------------

def dolum_seed(rows, y, mxsize, pen=-1.0, isurv=0, events=None, texp=0.0, again=None):
    """again: None (one call), 'same' (the call repeated), 'reference'
    (repeated on the reference engine) or 'api' (repeated through
    boolsplit_search on 3 threads). rows may hold values other than 0, 1
    and -1 (the garbage branch of decode_value)."""
    n, nv = len(rows), len(rows[0])
    e = Enc().byte({None: 2, 'same': 1, 'reference': 3, 'api': 5}[again])
    e.byte(1).byte(2).bounded(n, 0, 30).byte(1).bounded(nv, 1, 5).integer(isurv, 0, 1)
    e.integer(len(mxsize), 1, 3)
    for s in mxsize:
        e.integer(s, 1, 3)
    e.flag(0).byte(3)  # nwork: the minimum
    if pen == -1.0:
        e.byte(1)
    else:
        e.byte(0).real(pen)
    if texp == 0.0:
        e.byte(1)
    else:
        e.byte(0).real(texp)
    e.byte(1)  # ichos 0
    for j in range(nv):
        for i in range(n):
            if rows[i][j] in (-1, 0, 1):
                e.byte(rows[i][j] + 1)
            else:
                e.byte(0xE0).integer(rows[i][j], -3, 3)
    if isurv:
        for v in events:
            e.integer(v, 0, 1)
    for v in y:
        if v == int(v) and 0 <= v < 16:
            e.byte(1).byte(int(v))
        else:
            e.byte(0).real(v)
    for _ in range(n):
        e.byte(1)  # weight 1
    return e


def planted_rows():
    rows, y = [], []
    for i in range(16):
        x = [(i >> j) & 1 for j in range(3)]
        rows.append(x)
        y.append(3.0 if (x[0] and x[1]) or x[2] else 0.0)
    return rows, y


def wide_values(rows):
    """rows with a few values outside the byte range."""
    out = [list(r) for r in rows]
    out[1][0] = 16908287
    out[5][1] = 10000
    out[9][2] = 257
    return out


def model_rules_seed(survival, rows, y, wt, events, lst1, lst0, room=(8, 12)):
    """rows: n lists of nv values 0/1/-1; y: floats (None for missing);
    lst1, lst0: lists of terms (lists of predictor numbers)."""
    e = Enc()
    n, nv = len(rows), len(rows[0]) if rows else 0
    e.bounded(n, 0, 40).bounded(nv, 0, 6).flag(survival)
    for j in range(nv):
        for i in range(n):
            e.integer(rows[i][j], -1, 1)
    for i in range(n):
        if y[i] is None:
            e.byte(0).real(0.0)
        else:
            e.byte(7).real(y[i])
        e.integer(wt[i], 0, 3).integer(events[i], 0, 1)
    for terms in (lst1, lst0):
        e.flag(False).bounded(len(terms), 0, 6)
        for t in terms:
            e.bounded(len(t), 0, 4)
            for m in t:
                e.integer(m, 1, nv + 1)
        e.flag(True)
    e.bounded(room[0], 0, 8).bounded(room[1], 0, 12)
    return e


def seeds():
    s = {}
    s['fuzz_reduce'] = [reduce_seed(t) for t in (
        [], [[5]], [[5, 5]], [[5], [5]], [[2, 1], [1, 2]], [[1, 2, 3], [2], [3, 1]],
        [[4, 4, 2], [2, 4]], [[3, 4], [5], [3, 4, 6]])] + [reduce_repeats(c) for c in (100, 101, 102)]
    s['fuzz_trans'] = [trans_seed(t) for t in (
        [[1, 2], [3, 4]], [[1, 2], [1, 3]], [[1, 2, 3], [4, 5], [6]], [[5, 6]], [[5], [6]],
        [[1, 2]] * 3, [[7]], [], [[1, 2, 3, 4], [5, 6, 7, 8, 9], [10, 11, 1, 2, 3]])]
    col1 = (1, [[1, 2], [3]])
    s['fuzz_expand'] = [
        expand_seed(10, [], [], []),
        expand_seed(10, [], [[4, 5]], []),
        expand_seed(10, [(9, 1)], [[9, 4]], [col1]),
        expand_seed(10, [(9, 1)], [[4, 9], [5]], [col1]),
        expand_seed(10, [(9, 1)], [[2, 9]], [col1]),
        expand_seed(10, [(9, 1)], [[4, 9]], [(1, [[9]])]),
        expand_seed(10, [(9, 1)], [[9, 4], [6]], [(1, [])]),
        expand_seed(10, [(9, 1), (8, 2)], [[9, 8]], [(1, [[3]]), (2, [[5]])]),
        expand_seed(10, [(9, 1), (8, 2)], [[9]], [(1, [[8, 2]]), (2, [[9, 3]])]),
    ]
    two_groups = dict(stride=1, rows=[[1], [1], [0]], y=[0.0, 2.0, 4.0], wt=[1, 1, 2],
                      expr=[[1]], trans=[[1]], lit=1, iterm=0)
    s['fuzz_dtaloo'] = [dtaloo_seed(**two_groups),
                        dtaloo_seed(2, [[1, -1], [0, 1], [1, 1]], [1.0, -0.5, 3.0], [3, 1, 0],
                                    [[1], [2]], [[1, 2]], 1, 1)]
    s['fuzz_crnch'] = [crnch_seed(**two_groups),
                       crnch_seed(1, [[1], [0]], [1.0, 3.0], [1, 1], [[1]], [[1]], 1, 0),
                       crnch_seed(1, [[1], [1], [1]], [0.0, 2.0, 4.0], [1, 1, 2], [[1]], [[1]],
                                  1, 0)]
    s['fuzz_logrnk'] = [
        logrnk_seed(0, 1, [[1], [1], [0], [0]], [1.0, 2.0, 3.0, 4.0], [1] * 4, [1] * 4,
                    [[1]], 1, 1),
        logrnk_seed(0, 1, [[1], [0], [1]], [2.0, 2.0, 5.0], [1] * 3, [1, 1, 0], [[1]], 1, 1),
        logrnk_seed(0, 1, [[1], [0], [1], [0]], [0.0, 0.0, 3.0, 3.0], [1] * 4, [1, 1, 1, 0],
                    [[1]], 1, 1),
        # the regression case of an order entry outside 1..n
        logrnk_reused_order([None, 100000, None], [1.0, 2.0, 3.0]),
    ]
    s['fuzz_sort2'] = [sort2_seed([]), sort2_seed([3.0, 1.0, 2.0, 1.0, 0.0, 5.0, 4.0]),
                       sort2_seed([2.0, 2.0, 1.0, 7.0, 3.0, 3.0, 0.5, 9.0, 1.0]),
                       sort2_pattern(1000, 2), sort2_pattern(5000, 3)]
    s['fuzz_divi'] = [divi_seed([2, 0, 3], [2.0, 0.0, 6.0], [2.5, 0.0, 14.0], 1),
                      divi_seed([0, 0], [0.0, 0.0], [0.0, 0.0], 0)]
    s['fuzz_ncm'] = [Enc().integer(n, -6, 70).integer(m, -2, 40) for n, m in (
        (5, 0), (5, -1), (0, 0), (3, 5), (46341, 2), (1626, 3), (35, 10), (46342, 2))]
    s['fuzz_undo'] = [undo_seed(4, 2, r) for r in range(1, 7)] + [
        undo_seed(5, 3, 10), undo_seed(6, 6, 1), undo_seed(5, 2, 3, pos=3)]
    s['fuzz_embed'] = [embed_seed(t, asc) for t, asc in (
        ([[1, 2, 3], [2, 3]], True), ([[1, 2], [2, 3]], True), ([[4, 5], [1, 2, 3], [2, 3]], True),
        ([[1, 2], [2, 2]], True), ([[5, 1], [1]], False), ([[3]], True))]
    s['fuzz_parti'] = [parti_seed(n, sh, w) for n, sh, w in (
        (4, [2, 1], 1), (5, [1], 1), (4, [2, 2], 1), (4, [2, 1, 1], 1), (4, [2, 2, 2, 1], 1),
        (6, [3, 2], 1), (12, [1] * 10, 1), (2, [3], 1), (2, [1, 1, 1], 1), (2, [2, 1], 1),
        (0, [1], 1), (3, [1, 2], 1), (3, [1, 2], 0), (3, [2, 2], 0), (4, [2, 2], 0))]
    s['fuzz_idpart'] = [
        idpart_seed(1, [[1, 2], [3]], 1, [[3], [2, 1]]),
        idpart_seed(0, [[1, 2], [3]], 1, [[3], [2, 1]]),
        idpart_seed(1, [[1, 1]], 1, [[1, 2]]),
        idpart_seed(0, [], 0, []),
    ]
    s['fuzz_same2'] = [same2_seed([2, 2], [2, 3, 2]), same2_seed([2, 2], [2, 3])]
    s['fuzz_hull'] = [hull_seed(sc) for sc in (
        [10.0, 12.0, 20.0], [10.0, 12.0, 14.0], [10.0, 9.0], [10.0, 18.0, 20.0, 21.0])]
    s['fuzz_windup'] = [windup_seed(2, 2, [3, 2], [3, 2], [3, 1]),
                        windup_seed(2, 2, [3, 2], [3, 2], [3, 2]),
                        windup_seed(3, 2, [3, 2, 1], [3, 2], [3, 2])]
    s['fuzz_exchng'] = [exchng_seed([[4, 5], [6]]), exchng_seed([]),
                        # the sizes -1, -2^31, 5, -2, -2, -2 (sum below -2^31)
                        Enc().byte(0x2f).byte(0xff).integer(-1, -2, 5).integer(-2**31, -2, 5)
                        .integer(5, -2, 5).integer(-2, -2, 5).integer(-2, -2, 5)
                        .integer(-2, -2, 5)]
    s['fuzz_outtoa'] = [outtoa_seed([[4, 7]]), outtoa_seed([[4, 6], [3]]), outtoa_seed([])]
    s['fuzz_outit'] = [Enc().integer(13, 0, 40)]
    rows, y = planted_rows()
    s['fuzz_dolum'] = [
        dolum_seed(rows, y, [2, 1]),
        dolum_seed(rows, y, [2, 1], again='same'),
        dolum_seed(rows, y, [2, 2], again='reference'),
        dolum_seed(rows, y, [1]),
        dolum_seed(rows, y, [2, 2], texp=1.0),
        dolum_seed(rows, y, [2, 1], pen=30.0),
        dolum_seed(rows, [float(i % 5 + 1) for i in range(16)], [2, 1], isurv=1,
                   events=[1 if v else 0 for v in y]),
        dolum_seed(rows, [float(i % 5 + 1) for i in range(16)], [2, 1], isurv=1,
                   events=[1 if v else 0 for v in y], again='reference'),
        dolum_seed(rows, y, [2, 1], again='api'),
        # predictor values a byte cannot hold: boolsplit_search receives
        # them narrowed (16908287 as -1, 10000 as 16)
        dolum_seed(wide_values(rows), y, [2, 1], again='api'),
    ]
    grid = [[a, b, c] for a in (0, 1, -1) for b in (0, 1) for c in (1, 0)]
    times = [float(i % 7 + 1) for i in range(len(grid))]
    s['fuzz_model_rules'] = [
        model_rules_seed(False, grid, [float(i % 5) - 2.0 for i in range(len(grid))],
                         [1 + i % 2 for i in range(len(grid))], [0] * len(grid),
                         [[1], [2]], [[1, 2]]),
        model_rules_seed(True, grid, times, [1] * len(grid),
                         [1 if i % 3 else 0 for i in range(len(grid))], [[1, 3]], [[1], [3]]),
        model_rules_seed(False, grid, [None if i % 4 == 0 else 2.5 for i in range(len(grid))],
                         [i % 3 for i in range(len(grid))], [0] * len(grid), [[2]], [[2]],
                         room=(0, 0)),
    ]
    return s


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for harness, cases in seeds().items():
        d = os.path.join(here, 'corpus', harness)
        os.makedirs(d, exist_ok=True)
        for f in os.listdir(d):
            if f.startswith('seed-'):
                os.remove(os.path.join(d, f))
        for i, e in enumerate(cases):
            with open(os.path.join(d, 'seed-%02d' % i), 'wb') as f:
                f.write(bytes(e.b))


if __name__ == '__main__':
    main()
