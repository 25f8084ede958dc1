"""The plug-in as Python sees it: the host's loader, its search and its
descriptors, and what a bad plug-in or name gives."""

import hashlib
import os
import pathlib
import pickle
import pydoc
import shutil
import subprocess
import sys

import numpy as np
import pytest

import zavo
from conftest import SPECTRA, run


def test_lists_what_zavo_list_lists(plugin, program):
    out = run(program, "list", "--plugin", plugin.path).stdout.splitlines()
    assert out[0] == f"package {plugin.package_name}" == "package zavo"
    assert [f"{f.index}  {f.name}" for f in plugin.functions] == out[1:]


def test_a_plugin_and_a_function_show_what_they_are(plugin):
    # the plug-in was '<zavo._zavo.Plugin object at 0x...>'
    assert repr(plugin) == str(plugin) == f"<zavo.Plugin 'zavo' of {plugin.path}, 2 functions>"
    assert repr(plugin.functions) == f"[<zavo.Function 0 'DRC-DRC-(3HN|1UDR)' of {plugin.path}>, " \
                                     f"<zavo.Function 1 'DRC-DRC-(3HN|1UDR|Dyre)' of {plugin.path}>]"


def test_version_is_the_program_s(program):
    assert run(program, "--version").stdout.strip() == f"zavo {zavo.__version__}"


def test_help_names_the_module_s_own_types():
    # a signature whose type was bound later named its C++ type
    assert zavo.Plugin.function.__doc__.startswith(
        "function(self: zavo._zavo.Plugin, index_or_name: object) -> zavo._zavo.Function")
    assert "anonymous namespace" not in pydoc.render_doc(zavo, renderer=pydoc.plaintext)


@pytest.mark.parametrize("cls", [zavo.Plugin, zavo.Function])
def test_help_documents_every_member(cls):
    # each said only its name or its signature
    assert cls.__doc__
    for name, member in vars(cls).items():
        if name.startswith("_"):
            continue
        doc = (member.__doc__ or "").split("\n\n")
        text = doc[-1] if isinstance(member, property) or len(doc) > 1 else ""
        assert text.strip() and not text.startswith(name + "("), (cls.__name__, name, member.__doc__)


def test_the_plugin_search_names_the_files_the_module_looks_for():
    # the module looks relative to its own directory, not beside a program:
    # its files are named in full, between ZAVO_PLUGIN and the loader's search
    doc = zavo.default_plugin_path.__doc__
    steps = doc[doc.index("loads: "):].removeprefix("loads: ").strip().split(", else ")
    assert steps[0] == "$ZAVO_PLUGIN" and steps[-1] == "libzavo.so.4 by the loader's search"
    assert len(steps) == 4 and all(os.path.isabs(path) for path in steps[1:-1]), doc


def test_function_by_index_or_name(plugin):
    for f in plugin.functions:
        for key in (f.index, str(f.index), f.name):
            g = plugin.function(key)
            assert (g.index, g.name, g.parameter_names, g.defaults) == (f.index, f.name, f.parameter_names, f.defaults)
    f0, f1 = plugin.functions
    assert len(f0.parameter_names) == len(f0.ascii_names) == len(f0.defaults) == 24
    assert len(f1.parameter_names) == 25 and f1.ascii_names[-1] == "tauD"


@pytest.mark.parametrize("key", [2, "no such function", -1])
def test_unknown_function_is_an_error(plugin, key):
    with pytest.raises(zavo.Error):
        plugin.function(key)


@pytest.mark.parametrize("key", [None, True, 1.0, b"0"], ids=repr)
def test_a_function_key_of_another_type_is_a_type_error(plugin, key):
    # it was looked up by its text: 'unknown function 'True'', and 1.0 as a name
    with pytest.raises(TypeError, match="^index_or_name must be an integer index or a str name, not "
                                        f"{type(key).__name__}$"):
        plugin.function(key)
    assert plugin.function(np.int64(1)).index == 1


def test_a_path_object_names_the_plugin(plugin):
    assert zavo.Plugin(pathlib.Path(plugin.path)).path == plugin.path


def test_a_library_that_is_not_a_plugin(tmp_path):
    with pytest.raises(zavo.Error, match="cannot load the plug-in"):
        zavo.Plugin(str(tmp_path / "missing.so"))
    text = tmp_path / "text.so"
    text.write_text("not a library")
    with pytest.raises(zavo.Error, match="cannot load"):
        zavo.Plugin(str(text))
    with pytest.raises(zavo.Error, match="cannot load"):
        zavo.Plugin(text)


def search_in_subprocess(env):
    code = "import zavo\ntry:\n    print(zavo.Plugin().path)\nexcept zavo.Error as e:\n    print('error:', e)\n"
    return subprocess.run([sys.executable, "-c", code], env={**os.environ, **env},
                          capture_output=True, text=True, check=True).stdout.strip()


def test_environment_variable_comes_before_the_build_tree(plugin, tmp_path):
    assert search_in_subprocess({"ZAVO_PLUGIN": ""}) == plugin.path
    assert search_in_subprocess({"ZAVO_PLUGIN": str(tmp_path / "elsewhere.so")}).startswith(
        f"error: {tmp_path / 'elsewhere.so'}: cannot load the plug-in")


def test_a_search_that_finds_nothing_names_what_python_can_do(tmp_path):
    # the module without a plug-in beside it: it named --plugin, the program's option
    module = tmp_path / "a" / "b" / "zavo"
    shutil.copytree(pathlib.Path(zavo.__file__).parent, module, ignore=shutil.ignore_patterns("*.so.*"))
    env = {k: v for k, v in os.environ.items() if k != "ZAVO_PLUGIN"}
    code = "import zavo\ntry:\n    zavo.Plugin()\nexcept zavo.Error as e:\n    print(e)\n"
    r = subprocess.run([sys.executable, "-c", code], env=dict(env, PYTHONPATH=str(module.parent)),
                       capture_output=True, text=True, check=True)
    assert r.stdout.startswith("no plug-in found (looked for $ZAVO_PLUGIN, else ")
    assert r.stdout.endswith(", else libzavo.so.4 by the loader's search): name one with zavo.Plugin(path) or "
                             "ZAVO_PLUGIN\n")
    with pytest.raises(ValueError, match="^path: empty, naming no plug-in$"):
        zavo.Plugin("")


def test_functions_and_plugins_pickle_as_their_path_and_index(plugin):
    f = pickle.loads(pickle.dumps(plugin.function(1)))
    assert (f.index, f.name, f.plugin.path) == (1, plugin.function(1).name, plugin.path)
    assert pickle.loads(pickle.dumps(plugin)).path == plugin.path


def test_default_plugin_is_beside_the_module_or_in_the_build_tree(plugin):
    # pip puts the plug-in beside the module; CMake's build tree has it in src/
    here = pathlib.Path(zavo._zavo.__file__).parent
    assert plugin.path in (str(here / "libzavo.so.4"), os.path.normpath(here / "../../src/libzavo.so.4"))


def test_a_relative_path_names_the_file_loaded_wherever_the_process_goes(plugin, start, tmp_path,
                                                                        monkeypatch):
    # a file of the same name where the process goes next is not the plug-in
    here, name = os.path.split(plugin.path)
    (tmp_path / name).write_text("not the plug-in\n")
    monkeypatch.chdir(here)
    f = zavo.Plugin(name).function(0)
    monkeypatch.chdir(tmp_path)
    freq, e1, e2 = zavo.read_spectrum(str(SPECTRA[0]))
    recorded = zavo.fit(f, freq, e1, e2, start, starts=1)["plugin"]
    assert recorded["path"] == os.path.realpath(plugin.path)
    assert recorded["sha256"] == hashlib.sha256(pathlib.Path(plugin.path).read_bytes()).hexdigest()
    assert pickle.loads(pickle.dumps(f)).plugin.path == os.path.join(here, name)
