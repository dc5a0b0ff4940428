"""boolsplit.lowlevel: the routines as the header declares them, the shared
blocks, and calls with every argument by reference."""

import ctypes
import re
import unittest

from _support import HAVE_NUMPY, HEADER, f32, i32, ptr

from boolsplit import lowlevel

_C_TYPES = {"int32_t": ctypes.c_int32, "float": ctypes.c_float, "double": ctypes.c_double}


def header_routines():
    """name -> (return type, [(argument, ctypes type)]) from include/boolsplit.h."""
    text = re.sub(r"/\*.*?\*/", " ", open(HEADER).read(), flags=re.S)
    found = {}
    for ret, name, args in re.findall(r"BOOLSPLIT_API\s+(\w+)\s+(\w+_)\s*\(([^)]*)\)\s*;", text):
        parsed = []
        for arg in (a.strip() for a in args.split(",")):
            if arg in ("void", ""):
                continue
            m = re.fullmatch(r"(\w+)\s*\*\s*(\w+)", arg)
            parsed.append((m.group(2), _C_TYPES[m.group(1)]))
        found[name] = (None if ret == "void" else _C_TYPES[ret], parsed)
    return found


def header_blocks():
    text = open(HEADER).read()
    blocks = {name: int(size) * ctypes.sizeof({"int32_t": ctypes.c_int32,
                                               "unsigned char": ctypes.c_ubyte}[kind])
              for kind, name, size in re.findall(
                  r"extern BOOLSPLIT_API (int32_t|unsigned char) (\w+_)\[(\d+)\];", text)}
    if "extern BOOLSPLIT_API boolsplit_partix partix_;" in text:
        blocks["partix_"] = 41 * 4
    return blocks


class AsTheHeaderDeclares(unittest.TestCase):
    def test_signatures_match_the_header(self):
        declared = header_routines()
        self.assertEqual(set(declared), set(lowlevel.ROUTINES))
        for name, (ret, args) in declared.items():
            with self.subTest(name):
                self.assertEqual(lowlevel.arguments(name), args)
                self.assertIs(lowlevel.restype(name), ret)

    def test_every_routine_is_exported_with_its_argtypes(self):
        for name in lowlevel.ROUTINES:
            with self.subTest(name):
                fn = getattr(lowlevel, name)
                self.assertEqual(fn.argtypes, [ctypes.POINTER(t) for _, t in lowlevel.arguments(name)])
                self.assertIs(fn.restype, lowlevel.restype(name))

    def test_shared_blocks_have_the_header_sizes(self):
        declared = header_blocks()
        self.assertEqual(set(declared), set(lowlevel.BLOCKS))
        for name, size in declared.items():
            with self.subTest(name):
                self.assertEqual(ctypes.sizeof(getattr(lowlevel, name)), size)

    def test_unknown_names(self):
        with self.assertRaises(AttributeError):
            lowlevel.nosuch_
        with self.assertRaises(KeyError):
            lowlevel.routine("printf")

    def test_wrong_argument_types_are_refused(self):
        with self.assertRaises(ctypes.ArgumentError):
            lowlevel.ncm_(ptr(f32(5)), ptr(i32(2)))
        with self.assertRaises(ctypes.ArgumentError):
            lowlevel.ncm_(5, 2)
        with self.assertRaises(TypeError):
            lowlevel.ncm_(ptr(i32(5)))

    def test_signature_text(self):
        self.assertEqual(lowlevel.signature("ncm_"), "int32_t ncm_(int32_t *n, int32_t *m)")
        self.assertEqual(lowlevel.signature("outit_"), "void outit_(void)")


class ByReference(unittest.TestCase):
    def test_counting_routines(self):
        self.assertEqual(lowlevel.ncm_(ptr(i32(5)), ptr(i32(2))), 10)
        # C(40, 20) does not fit 32 bits: the count saturates
        self.assertEqual(lowlevel.ncm_(ptr(i32(40)), ptr(i32(20))), 2147483647)
        a = lowlevel.int32_array([3, 1, 3])
        b = lowlevel.int32_array([1, 3, 2, 3])
        one, three, four = ptr(i32(1)), ptr(i32(3)), ptr(i32(4))
        self.assertEqual(lowlevel.same2_(a, one, three, b, one, four), 1)
        self.assertEqual(lowlevel.same2_(b, one, four, a, one, three), 0)
        lowlevel.outit_()

    def test_sort2_moves_tags_with_keys(self):
        keys = lowlevel.float32_array([3.5, -1.0, 2.0, 2.0, 0.0, 9.0, 1.0, 4.0, 8.0])
        tags = lowlevel.int32_array(range(1, 10))
        lowlevel.sort2_(ptr(i32(9)), keys, tags)
        self.assertEqual(list(keys), sorted(keys))
        original = [3.5, -1.0, 2.0, 2.0, 0.0, 9.0, 1.0, 4.0, 8.0]
        self.assertEqual([original[t - 1] for t in tags], list(keys))

    def test_row_form_and_dtaloo(self):
        # three predictors: stride 13, observation 2's predictor 1 at position 14
        rows = [[1, 0, 1], [1, -1, 0]]
        xr, stride = lowlevel.row_form(rows)
        self.assertEqual(stride, 13)
        self.assertEqual((xr[13], xr[14], xr[15], xr[0], xr[2]), (1, -1, 0, 1, 1))
        lowlevel.dims_[0] = stride
        # expression x1 (literal 1), transposition x1 (literal 0); one
        # observation of weight 3 and response 2 in the expression group
        ec, es, em, _ = lowlevel.term_list([[1]])
        tc, ts, tm, _ = lowlevel.term_list([[1]])
        ecnt, tcnt = lowlevel.int32_array(2), lowlevel.int32_array(2)
        esum, essq, tsum, tssq = (lowlevel.float64_array(2) for _ in range(4))
        lowlevel.dtaloo_(xr, lowlevel.float32_array([2.0, 5.0]), ptr(i32(1)), em, ptr(ec), es,
                         tm, ptr(tc), ts, ptr(i32(1)), lowlevel.int32_array([3, 1]), ptr(i32(1)),
                         ecnt, esum, essq, tcnt, tsum, tssq, ptr(i32(0)))
        self.assertEqual((ecnt[1], esum[1], essq[1], tcnt[1]), (3, 6.0, 12.0, 0))

    def test_dolum_sets_the_row_stride(self):
        lowlevel.dims_[0] = -7
        n, nv = 3, 4
        x = lowlevel.int32_array([0, 1, 1] * nv)
        lst = [lowlevel.int32_array(lowlevel.LIST_LEN) for _ in range(2)]
        hxy = [lowlevel.float32_array(20) for _ in range(2)]
        ierr = i32(-1)
        lowlevel.dolum_(x, lowlevel.float32_array([1, 2, 3]), lowlevel.int32_array([1, 1, 1]),
                        ptr(i32(n)), ptr(i32(nv)), ptr(i32((n - 1) * (nv + 10) + nv)), lst[0],
                        lst[1], hxy[0], hxy[1], ptr(i32(0)), ptr(f32(-1)), ptr(ierr), ptr(i32()),
                        ptr(i32(1)), lowlevel.int32_array([1]), ptr(f32()),
                        lowlevel.int32_array(2000), ptr(f32()), ptr(f32(0)), ptr(i32(0)))
        self.assertIn(ierr.value, (0, 1))
        self.assertEqual(lowlevel.dims_[0], nv + 10)

    def test_partix_view(self):
        view = lowlevel.partix_
        self.assertEqual((len(view.equal_size), len(view.last_rank), len(view.offset),
                          len(view.rank)), (10, 10, 11, 10))
        # the view is the library's storage: writes through one view are seen by another
        lowlevel.wk3_[99] = 12345
        self.assertEqual(lowlevel.block("wk3_")[99], 12345)
        self.assertEqual(ctypes.addressof(lowlevel.wk3_), ctypes.addressof(lowlevel.block("wk3_")))

    @unittest.skipUnless(HAVE_NUMPY, "numpy is not installed")
    def test_numpy_arrays_by_pointer(self):
        import numpy as np
        keys = np.array([5.0, 1.0, 3.0], dtype=np.float32)
        tags = np.array([1, 2, 3], dtype=np.int32)
        lowlevel.sort2_(ptr(i32(3)), lowlevel.as_pointer(keys), lowlevel.as_pointer(tags))
        self.assertEqual((keys.tolist(), tags.tolist()), ([1.0, 3.0, 5.0], [2, 3, 1]))
        with self.assertRaises(TypeError):
            lowlevel.as_pointer(np.zeros(3, dtype=np.int64))
        with self.assertRaises(ValueError):
            lowlevel.as_pointer(np.zeros((4, 4), dtype=np.int32)[:, 1])
        frozen = np.zeros(3, dtype=np.int32)
        frozen.flags.writeable = False
        with self.assertRaises(ValueError):
            lowlevel.as_pointer(frozen)


if __name__ == "__main__":
    unittest.main()
