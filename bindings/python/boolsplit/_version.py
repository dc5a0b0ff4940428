"""The package's version: the one statement of it, include/boolsplit_version.h,
read without loading the library. An installed package carries a copy of
that header beside its library; in the project the header is read where it
stands. A copy of the package without the header takes the version of the
library it loads (``version`` is then None)."""

import os
import re

_HEADER = "boolsplit_version.h"
_HERE = os.path.dirname(os.path.abspath(__file__))
_PLACES = (os.path.join(_HERE, _HEADER),
           os.path.join(_HERE, os.pardir, os.pardir, os.pardir, "include", _HEADER))


def header_version(path):
    """The "MAJOR.MINOR.PATCH" of BOOLSPLIT_VERSION in the header at path, or None."""
    try:
        with open(path, encoding="utf-8") as f:
            found = re.search(r'^#define BOOLSPLIT_VERSION "(\d+\.\d+\.\d+)"', f.read(), re.M)
    except OSError:
        return None
    return found.group(1) if found else None


def _version():
    for place in _PLACES:
        found = header_version(place)
        if found is not None:
            return found
    return None


version = _version()
