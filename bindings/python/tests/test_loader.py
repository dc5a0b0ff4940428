"""Finding libboolsplit.so: the order of places, and an error that lists
them when none holds a loadable library. Each case runs in a fresh
interpreter, since a process loads the library once."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from _support import PACKAGE_ROOT, REPO_ROOT

import boolsplit
from boolsplit import _loader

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


if __name__ == "__main__":
    unittest.main()
