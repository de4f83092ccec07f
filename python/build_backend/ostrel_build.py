"""The package's build backend: setuptools' own, once it is clear that the
interpreter being installed into can build and run the package.

Without this check an interpreter whose setuptools cannot make wheels (no
``wheel`` package) ends in "invalid command 'bdist_wheel'", and one without
NumPy installs a package that fails at its first import. Both now stop the
installation with a message that names what is missing and how to get it.
"""

import importlib.util
import sys

# Module name, what it is for, Debian's package of it.
_NEEDED = (
    ("setuptools", "setuptools", "python3-setuptools"),
    ("wheel", "setuptools' wheel support", "python3-wheel"),
    ("numpy", "NumPy, which the package's results are made of", "python3-numpy"),
)


def _check_interpreter() -> None:
    missing = [(what, package) for module, what, package in _NEEDED
               if importlib.util.find_spec(module) is None]
    if not missing:
        return
    names = " and ".join(what for what, _ in missing)
    packages = " ".join(package for _, package in missing)
    raise RuntimeError(
        f"ostrel cannot be installed with {sys.executable}: it lacks {names}. "
        f"On Debian: apt-get install {packages}, then make the environment with "
        "/usr/bin/python3 -m venv --system-site-packages, which sees them.")


if importlib.util.find_spec("setuptools") is None:
    _check_interpreter()
from setuptools import build_meta as _setuptools  # noqa: E402


def get_requires_for_build_wheel(config_settings=None):
    return _setuptools.get_requires_for_build_wheel(config_settings)


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    _check_interpreter()
    return _setuptools.prepare_metadata_for_build_wheel(metadata_directory, config_settings)


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    _check_interpreter()
    return _setuptools.build_wheel(wheel_directory, config_settings, metadata_directory)


def build_sdist(sdist_directory, config_settings=None):
    return _setuptools.build_sdist(sdist_directory, config_settings)
