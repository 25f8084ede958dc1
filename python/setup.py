"""Builds the module zavo with the project's own CMake build.

    pip install ./python        (Debian: in a venv made with
                                 --system-site-packages, or add
                                 --break-system-packages)

CMake configures the whole repository with ZAVO_BUILD_PYTHON=ON for the
running interpreter and builds two targets, the native module _zavo and the
plug-in libzavo; both go into the package, where zavo.Plugin() finds the
plug-in beside the module.  Everything it needs comes from Debian: cmake,
ninja-build, g++, pybind11-dev, python3-pybind11, python3-dev, python3-numpy
and the host's libraries (libceres-dev, libcli11-dev, nlohmann-json3-dev,
libplplot-dev).
"""

import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(zavo\s+VERSION\s+([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        package = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        import pybind11  # Debian's python3-pybind11: where pybind11-dev's CMake files are

        configure = [
            "cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", f"-DPython_EXECUTABLE={sys.executable}",
            f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
            "-DZAVO_BUILD_PYTHON=ON", "-DZAVO_BUILD_TESTS=OFF", "-DZAVO_BUILD_BENCH=OFF",
            "-DZAVO_BUILD_EXAMPLES=OFF", "-DZAVO_INSTALL=OFF",
        ]
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_zavo", "zavo"], check=True)
        package.mkdir(parents=True, exist_ok=True)
        (module,) = (build / "python" / "zavo").glob("_zavo*.so")
        shutil.copyfile(module, package / module.name)
        # the plug-in under its soname, where the module's search looks first
        shutil.copyfile((build / "src" / "libzavo.so.4").resolve(), package / "libzavo.so.4")


if not (ROOT / "CMakeLists.txt").is_file():
    sys.exit("zavo: build from the repository: python/ needs the project around it")

setup(
    name="zavo",
    version=project_version(),
    description="Fit functions for dielectric spectroscopy: the zavo plug-in and its fit engine",
    packages=["zavo"],
    ext_modules=[CMakeExtension("zavo._zavo")],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.11",
    install_requires=["numpy"],
    zip_safe=False,
)
