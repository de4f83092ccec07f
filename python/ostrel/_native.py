"""Finding and loading the native libraries.

The library (``libostrel.so.3``) is looked for in this order:

1. ``OSTREL_LIBRARY``: the path of the library file, or of a folder holding
   it. When the variable is set, nothing else is tried: a named library that
   cannot be loaded is an error, never a reason to load some other one.
2. The package's own folder (a library copied in before ``pip install``).
3. The system's loader (``LD_LIBRARY_PATH``, the ``ldconfig`` cache, e.g. a
   ``cmake --install`` into ``/usr/local``).

The measurement layer (``libostrelmeasure.so``) is looked for in
``OSTREL_MEASURE_LIBRARY`` (same rules), then beside the library that was
loaded, then where a build tree puts it (``measure/c_api/`` of the build
folder whose ``src/`` holds the library), then in the package's folder, then
by the system's loader. So one ``OSTREL_LIBRARY`` is enough in a build tree,
and none after ``cmake --install`` into a prefix the loader searches.

A library that cannot be found, that is not Ostrel's (a file that loads but
lacks the functions this package calls), or that answers a major version
other than the one this package was written for, raises ImportError naming
where it was looked for.
"""

from __future__ import annotations

import ctypes
import os
from typing import List, Optional, Tuple

#: The major version of the library this package speaks to.
MAJOR_VERSION = 3

LIBRARY_NAME = "libostrel.so.3"
MEASURE_LIBRARY_NAME = "libostrelmeasure.so"

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def _candidates(variable: str, file_name: str,
                extra_dirs: Tuple[str, ...]) -> Tuple[List[Tuple[str, str]], bool]:
    """The places to try, as (description, path or name) pairs, and whether
    they come from the environment variable alone."""
    named = os.environ.get(variable)
    if named:
        path = os.path.join(named, file_name) if os.path.isdir(named) else named
        return [(f"{variable}={named}", path)], True
    places = []
    for folder in extra_dirs + (_PACKAGE_DIR,):
        places.append((folder, os.path.join(folder, file_name)))
    places.append(("the system's loader", file_name))
    return places, False


def _load(variable: str, file_name: str, what: str,
          extra_dirs: Tuple[str, ...] = ()) -> Tuple[ctypes.CDLL, str]:
    places, _ = _candidates(variable, file_name, extra_dirs)
    tried = []
    for description, path in places:
        is_file_path = os.sep in path
        if is_file_path and not os.path.exists(path):
            tried.append(f"  {description}: no {path}")
            continue
        try:
            return ctypes.CDLL(path), path
        except OSError as error:
            tried.append(f"  {description}: {error}")
    raise ImportError(
        f"ostrel: {what} {file_name} could not be loaded. Looked in:\n"
        + "\n".join(tried)
        + f"\nSet {variable} to the library's path, or see docs/python.md.")


_library: Optional[ctypes.CDLL] = None
_library_path = ""


def library() -> Tuple[ctypes.CDLL, str]:
    """The loaded libostrel and where it came from; loads it on first use
    and checks its major version."""
    global _library, _library_path
    if _library is None:
        loaded, path = _load("OSTREL_LIBRARY", LIBRARY_NAME, "the library")
        try:
            version_of = loaded.OstrelVersion
        except AttributeError:
            raise ImportError(
                f"ostrel: {path} loads but is not Ostrel's library (it has no OstrelVersion). "
                "Set OSTREL_LIBRARY to libostrel.so.3, or see docs/python.md.") from None
        version_of.argtypes = []
        version_of.restype = ctypes.c_int32
        version = version_of()
        if version // 100 != MAJOR_VERSION:
            raise ImportError(
                f"ostrel: the library at {path} answers version {version} "
                f"(major {version // 100}); this package needs major {MAJOR_VERSION}. "
                "Set OSTREL_LIBRARY to a library of that major version.")
        _library, _library_path = loaded, path
    return _library, _library_path


def measure_library() -> Tuple[ctypes.CDLL, str]:
    """The loaded measurement layer and where it came from. libostrel is
    loaded first, so the layer binds to that same library."""
    _, path = library()
    extra: Tuple[str, ...] = ()
    if os.sep in path:
        beside = os.path.dirname(os.path.abspath(path))
        # In a build folder the library is in src/ and the layer in measure/c_api/.
        extra = (beside, os.path.join(os.path.dirname(beside), "measure", "c_api"))
    return _load("OSTREL_MEASURE_LIBRARY", MEASURE_LIBRARY_NAME, "the measurement layer", extra)
