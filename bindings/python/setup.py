"""Builds libboolsplit.so into the package, so that an installed package
(pip install bindings/python, or a wheel built from it) carries its own
library. The metadata is in pyproject.toml.

The library's sources are those of the folders listed in the project's
library-folders.txt (every *.cpp of each), compiled with the CMake build's
floating-point flags so that the results equal its results bit for bit.
They are taken from the folder named by the environment variable
BOOLSPLIT_SOURCE_ROOT, else from the project when this is its
bindings/python, else from the copy that a source distribution carries
(library/). The version is the library's, read from
include/boolsplit_version.h, whose copy the package carries beside the
library (boolsplit.__version__ reads it there).
"""

import glob
import os
import platform
import re
import shutil

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARY_FILE = "libboolsplit.so"
VERSION_HEADER = "boolsplit_version.h"

# Every rounding as written: no fused multiply-add, no extended precision,
# no fast-math (the CMake build's BOOLSPLIT_FP_FLAGS).
FP_FLAGS = ["-ffp-contract=off", "-fno-fast-math"]
if re.match(r"x86_64|amd64|i.86", platform.machine().lower()):
    FP_FLAGS += ["-msse2", "-mfpmath=sse"]


def source_root():
    """The folder holding library-folders.txt, include/ and the library's folders."""
    explicit = os.environ.get("BOOLSPLIT_SOURCE_ROOT")
    project = os.path.join(HERE, os.pardir, os.pardir)
    in_project = os.path.realpath(os.path.join(project, "bindings", "python")) == \
        os.path.realpath(HERE)
    # the project when this is its bindings/python, else a source
    # distribution's own copy
    places = ([explicit] if explicit else
              [project] if in_project else [os.path.join(HERE, "library")])
    for place in places:
        if os.path.isfile(os.path.join(place, "library-folders.txt")):
            return os.path.abspath(place)
    raise SystemExit("boolsplit: the library's sources were not found in " +
                     " or ".join(os.path.abspath(p) for p in places) +
                     " (install from the project's bindings/python, or set "
                     "BOOLSPLIT_SOURCE_ROOT to the project's folder)")


def library_folders(root):
    """The folders of library-folders.txt: its lines that begin with a
    lowercase letter, as the CMake build reads them."""
    with open(os.path.join(root, "library-folders.txt"), encoding="utf-8") as f:
        return [line.rstrip("\r\n") for line in f if re.match("[a-z]", line)]


def version(root):
    """BOOLSPLIT_VERSION of the library's version header."""
    path = os.path.join(root, "include", VERSION_HEADER)
    with open(path, encoding="utf-8") as f:
        found = re.search(r'^#define BOOLSPLIT_VERSION "(\d+\.\d+\.\d+)"', f.read(), re.M)
    if found is None:
        raise SystemExit(f"boolsplit: no BOOLSPLIT_VERSION in {path}")
    return found.group(1)


def library_sources(root):
    sources = []
    for folder in library_folders(root):
        sources += sorted(glob.glob(os.path.join(root, folder, "*.cpp")))
    if not sources:
        raise SystemExit(f"boolsplit: no library sources in the folders of "
                         f"{os.path.join(root, 'library-folders.txt')}")
    return sources


class build_library(build_ext):
    """Links the library as boolsplit/libboolsplit.so, a plain shared
    library that the package loads with ctypes (no Python module inside),
    compiling the sources in parallel."""

    def finalize_options(self):
        super().finalize_options()
        if not self.parallel:
            self.parallel = min(4, os.cpu_count() or 1)

    def get_ext_filename(self, fullname):
        # called with the full name and with its last part alone
        parts = fullname.split(".")
        if parts[-1] == "libboolsplit":
            return os.path.join(*parts[:-1], LIBRARY_FILE)
        return super().get_ext_filename(fullname)

    def get_export_symbols(self, ext):
        return []

    def build_extension(self, ext):
        # the sources are named here, not in setup(): setuptools refuses
        # paths outside this folder in the package's file lists
        if ext.name == "boolsplit.libboolsplit":
            ext.sources = library_sources(ROOT)
            # the exports held to the interface, as in the CMake build
            exports = os.path.join(ROOT, "include", "boolsplit.map")
            if os.path.isfile(exports):
                ext.extra_link_args = ext.extra_link_args + ["-Wl,--version-script=" + exports]
                ext.depends = ext.depends + [exports]
            # the version header goes beside the library, for __version__
            package = os.path.dirname(self.get_ext_fullpath(ext.name))
            os.makedirs(package, exist_ok=True)
            shutil.copy2(os.path.join(ROOT, "include", VERSION_HEADER), package)
        super().build_extension(ext)


class sdist_with_library(sdist):
    """A source distribution carries a copy of the library's sources in
    library/, laid out as in the project."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        root = source_root()
        target = os.path.join(base_dir, "library")
        os.makedirs(os.path.join(target, "include"), exist_ok=True)
        shutil.copy2(os.path.join(root, "library-folders.txt"), target)
        for pattern in ("*.h", "*.map"):
            for path in glob.glob(os.path.join(root, "include", pattern)):
                shutil.copy2(path, os.path.join(target, "include"))
        for folder in library_folders(root):
            os.makedirs(os.path.join(target, folder), exist_ok=True)
            for pattern in ("*.cpp", "*.h", "*.hpp", "*.inc"):
                for path in glob.glob(os.path.join(root, folder, pattern)):
                    shutil.copy2(path, os.path.join(target, folder))


ROOT = source_root()

library = Extension(
    "boolsplit.libboolsplit",
    sources=[],
    include_dirs=[os.path.join(ROOT, "include"), os.path.join(ROOT, "src")],
    language="c++",
    extra_compile_args=["-std=c++17", "-Wall", "-Wextra", "-pthread", "-fvisibility=hidden",
                        "-fvisibility-inlines-hidden"]
    + FP_FLAGS,
    extra_link_args=["-pthread", "-Wl,--no-undefined"],
    libraries=["m"],
)

setup(version=version(ROOT), ext_modules=[library],
      cmdclass={"build_ext": build_library, "sdist": sdist_with_library})
