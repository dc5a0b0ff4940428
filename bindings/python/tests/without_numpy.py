"""Runs every test with numpy and pandas hidden, as on a Python that has the
standard library only: the plain-list paths must stand alone."""

import os
import sys
import unittest

sys.modules["numpy"] = None   # makes "import numpy" fail
sys.modules["pandas"] = None

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

if __name__ == "__main__":
    suite = unittest.defaultTestLoader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
