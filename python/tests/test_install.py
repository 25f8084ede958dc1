"""`cmake --install` puts the module into the prefix's Python site directory,
and the module installed there finds the plug-in installed beside the
program, with no path or variable telling it where."""

import glob
import json
import os
import pathlib
import subprocess
import sys

import pytest

import zavo
from conftest import SPECTRA, without_seconds

# run in the installed tree, by an interpreter that sees only it
SCRIPT = """
import json, sys, zavo
f = zavo.Plugin().function(0)
freq, e1, e2 = zavo.read_spectrum(sys.argv[1])
print(json.dumps({"module": zavo.__file__, "plugin": zavo.Plugin().path,
                  "fit": zavo.fit(f, freq, e1, e2, json.loads(sys.argv[2]), starts=2)}))
"""


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    build = os.environ.get("ZAVO_BUILD_DIR")
    if not build:
        pytest.skip("ZAVO_BUILD_DIR names no CMake build to install")
    prefix = tmp_path_factory.mktemp("install") / "prefix"
    # the build's list of what its user installed, which `cmake --install`
    # rewrites, put back as it was (ctest runs no other install meanwhile)
    manifest = pathlib.Path(build) / "install_manifest.txt"
    users_manifest = manifest.read_bytes() if manifest.exists() else None
    r = subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], capture_output=True, text=True)
    if users_manifest is None:
        manifest.unlink(missing_ok=True)
    else:
        manifest.write_bytes(users_manifest)
    assert r.returncode == 0, r.stderr
    return prefix


def test_the_build_keeps_the_list_of_what_its_user_installed(prefix):
    manifest = pathlib.Path(os.environ["ZAVO_BUILD_DIR"]) / "install_manifest.txt"
    assert not manifest.exists() or str(prefix) not in manifest.read_text(encoding="utf-8")


def test_the_installed_module_finds_the_installed_plug_in(prefix, plugin, start):
    site = prefix / os.environ.get("ZAVO_PYTHON_INSTALL_DIR", "lib/python3/dist-packages")
    assert sorted(os.listdir(site)) == ["zavo"]
    (installed_plugin,) = glob.glob(str(prefix / "lib" / "*" / "libzavo.so.4"))
    env = {k: v for k, v in os.environ.items() if k not in ("ZAVO_PLUGIN", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(site)
    r = subprocess.run([sys.executable, "-c", SCRIPT, str(SPECTRA[0]), json.dumps(start)], capture_output=True,
                       text=True, env=env, cwd=prefix)
    assert r.returncode == 0, r.stderr
    got = json.loads(r.stdout)
    assert got["module"] == str(site / "zavo" / "__init__.py")
    assert got["plugin"] == installed_plugin
    assert got["fit"]["plugin"]["path"] == os.path.realpath(installed_plugin)
    here = zavo.fit(plugin.function(0), *zavo.read_spectrum(str(SPECTRA[0])), start, starts=2)
    assert without_seconds(got["fit"]) == without_seconds(here)
