"""Finding libboolsplit.so: the order of places, and an error that lists
them when none holds a usable library (one that loads, of this package's
version and with the structs this package mirrors). The package's version
is the library's. Each case runs in a fresh interpreter, since a process
loads the library once."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from _support import PACKAGE_ROOT, REPO_ROOT

import ctypes
import re

import boolsplit
from boolsplit import _loader, _native

PROBE = ("import boolsplit, sys\n"
         "try:\n"
         "    print(boolsplit.library_path())\n"
         "except boolsplit.LibraryNotFoundError as err:\n"
         "    print('NOT FOUND'); print(err)\n")


def probe(package_root, env_value):
    env = {k: v for k, v in os.environ.items() if k != "BOOLSPLIT_LIBRARY"}
    if env_value is not None:
        env["BOOLSPLIT_LIBRARY"] = env_value
    env["PYTHONPATH"] = package_root
    done = subprocess.run([sys.executable, "-c", PROBE], env=env, capture_output=True,
                          text=True, timeout=60, cwd=tempfile.gettempdir())
    return done.stdout


class Lookup(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)

    def test_places_in_order(self):
        saved = os.environ.pop("BOOLSPLIT_LIBRARY", None)
        try:
            places = [p for _, p in _loader.candidate_paths()]
        finally:
            if saved is not None:
                os.environ["BOOLSPLIT_LIBRARY"] = saved
        self.assertEqual(places, [os.path.join(PACKAGE_ROOT, "boolsplit", "libboolsplit.so"),
                                  os.path.join(REPO_ROOT, "build", "libboolsplit.so")])

    def test_environment_variable_wins_and_may_name_a_folder(self):
        real = boolsplit.library_path()
        shutil.copy(real, os.path.join(self.tmp, "libboolsplit.so"))
        self.assertEqual(probe(PACKAGE_ROOT, self.tmp).strip(),
                         os.path.join(self.tmp, "libboolsplit.so"))
        self.assertEqual(probe(PACKAGE_ROOT, real).strip(), real)

    def test_named_library_missing_or_not_loadable(self):
        missing = os.path.join(self.tmp, "nowhere", "libboolsplit.so")
        out = probe(PACKAGE_ROOT, missing)
        self.assertTrue(out.startswith("NOT FOUND"), out)
        self.assertIn(missing, out)
        self.assertIn("environment variable BOOLSPLIT_LIBRARY", out)
        self.assertIn("no such file", out)
        # an explicit choice that fails is not replaced by the build folder's library
        self.assertNotIn(os.path.join(REPO_ROOT, "build"), out)
        junk = os.path.join(self.tmp, "junk.so")
        with open(junk, "w") as f:
            f.write("not a library")
        out = probe(PACKAGE_ROOT, junk)
        self.assertIn("could not be loaded", out)

    def test_installed_copy_without_library_lists_every_place(self):
        root = os.path.join(self.tmp, "site")
        shutil.copytree(os.path.join(PACKAGE_ROOT, "boolsplit"), os.path.join(root, "boolsplit"),
                        ignore=shutil.ignore_patterns("__pycache__", "*.so"))
        out = probe(root, None)
        self.assertTrue(out.startswith("NOT FOUND"), out)
        self.assertIn(os.path.join(root, "boolsplit", "libboolsplit.so"), out)
        self.assertIn(os.path.normpath(os.path.join(root, os.pardir, os.pardir, "build",
                                                    "libboolsplit.so")), out)
        self.assertIn("BOOLSPLIT_LIBRARY", out)
        # a library put beside the package is found
        shutil.copy(boolsplit.library_path(), os.path.join(root, "boolsplit", "libboolsplit.so"))
        self.assertEqual(probe(root, None).strip(),
                         os.path.join(root, "boolsplit", "libboolsplit.so"))


def run_code(code):
    env = dict(os.environ, PYTHONPATH=PACKAGE_ROOT)
    done = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                          timeout=60, cwd=tempfile.gettempdir())
    return done.stdout + done.stderr


class Version(unittest.TestCase):
    def test_the_package_is_the_library_s_version(self):
        with open(os.path.join(REPO_ROOT, "include", "boolsplit_version.h"), encoding="utf-8") as f:
            stated = re.search(r'#define BOOLSPLIT_VERSION "([0-9.]+)"', f.read()).group(1)
        self.assertEqual(boolsplit.__version__, stated)
        self.assertEqual(_native.version(), stated)

    def test_import_and_version_leave_the_library_unloaded(self):
        out = run_code("import boolsplit\n"
                       "v = boolsplit.__version__\n"
                       "print(boolsplit._loader._library is None, v)\n"
                       "boolsplit.search([[0], [1], [1]], [1.0, 2.0, 2.5])\n"
                       "print(boolsplit._loader._library is None)\n")
        self.assertEqual(out.split(), ["True", boolsplit.__version__, "False"], out)


class Mismatch(unittest.TestCase):
    """A library the package cannot read through its mirror is refused."""

    def test_the_real_library_passes(self):
        self.assertIsNone(_native.check_library(_loader.load_library()))

    def test_reasons(self):
        class Short(ctypes.Structure):
            _fields_ = [("n", ctypes.c_int32)]
        lib = _loader.load_library()
        size = ctypes.sizeof(_native.FitOptions)
        cases = [
            ({"structs": {"boolsplit_fit_options": Short}},
             f"boolsplit_fit_options is {size} bytes in the library, 4 bytes in this package"),
            ({"structs": {"boolsplit_no_such_struct": Short}},
             "boolsplit_no_such_struct is unknown to it"),
            ({"package_version": "99.0.0"},
             f"the library is version {_native.version()}, this package 99.0.0"),
        ]
        for kwargs, reason in cases:
            with self.subTest(reason):
                problem = _native.check_library(lib, **kwargs)
                self.assertIn(reason, problem)
                self.assertIn("from the same sources", problem)

    def test_a_library_of_another_interface_is_not_used(self):
        # a shared library that loads but is no boolsplit: Python's own _ctypes
        import _ctypes
        out = probe(PACKAGE_ROOT, _ctypes.__file__)
        self.assertTrue(out.startswith("NOT FOUND"), out)
        self.assertIn(f"{_ctypes.__file__} (environment variable BOOLSPLIT_LIBRARY): cannot be "
                      f"used: it is not a boolsplit library", out)


if __name__ == "__main__":
    unittest.main()
