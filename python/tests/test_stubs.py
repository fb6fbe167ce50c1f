"""The stubs beside the module: they name what the module has, and mypy checks scripts by them."""
import ast
import inspect
import os
import pathlib
import subprocess
import sys

import pytest

import corvane

PACKAGE = pathlib.Path(corvane.__file__).parent
EXAMPLES = pathlib.Path(os.environ.get(
    "CORVANE_EXAMPLES", pathlib.Path(__file__).resolve().parents[2] / "examples" / "python"))


def stub_classes():
    tree = ast.parse((PACKAGE / "__init__.pyi").read_text(encoding="utf-8"))
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}


def test_the_stubs_lie_beside_the_module():
    assert (PACKAGE / "__init__.pyi").is_file() and (PACKAGE / "py.typed").is_file()


def test_every_public_name_and_signature_is_in_the_stubs():
    classes = stub_classes()
    assert set(corvane.__all__) <= set(classes)
    for name in ("Client", "Simulator"):
        stub = {f.name: f for f in classes[name].body if isinstance(f, ast.FunctionDef)}
        for method, fn in inspect.getmembers(getattr(corvane, name), inspect.isfunction):
            if method.startswith("_") and method not in ("__init__", "__enter__", "__exit__"):
                continue
            assert method in stub, (name, method)
            real = [p for p in inspect.signature(fn).parameters if p != "self"]
            args = stub[method].args
            typed = [a.arg for a in args.posonlyargs + args.args + args.kwonlyargs if a.arg != "self"]
            if args.vararg:
                typed.append(args.vararg.arg)
            if args.kwarg:
                typed.append(args.kwarg.arg)
            assert typed == real, (name, method)
    for record in ("Box", "Document", "Thumbnail", "DownloadedFile", "User", "NotRemoved",
                   "Registration", "PollingBox"):
        fields = [f.name for f in corvane.dataclasses.fields(getattr(corvane, record))]
        annotated = [n.target.id for n in classes[record].body if isinstance(n, ast.AnnAssign)]
        assert annotated == fields, record
    for enum_name in ("BoxType", "SecurityMode", "OwnerType", "ColorMode", "ImageType",
                      "ColorSelection", "AuthenticationType"):
        values = [n.value.value for n in classes[enum_name].body if isinstance(n, ast.Assign)]
        assert values == [m.value for m in getattr(corvane, enum_name)], enum_name


def mypy(tmp_path, *files):
    env = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    return subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir",
                           str(tmp_path / "cache"), "--strict", "--python-executable",
                           sys.executable, *map(str, files)],
                          env=env, capture_output=True, text=True, timeout=300)


@pytest.mark.skipif(subprocess.run([sys.executable, "-m", "mypy", "--version"],
                                   capture_output=True).returncode != 0,
                    reason="mypy is not installed (apt-get install mypy)")
def test_mypy_checks_scripts_by_the_stubs(tmp_path):
    good = mypy(tmp_path, *sorted(EXAMPLES.glob("*.py")))
    assert good.returncode == 0, good.stdout + good.stderr
    wrong = tmp_path / "wrong.py"
    wrong.write_text(
        "import corvane\n"
        "with corvane.Client('127.0.0.1') as c:\n"
        "    b = c.box(1)\n"
        "    n: int = b.name\n"             # a str
        "    c.download(1, 'x', 42)\n"     # a folder is a path
        "    c.boxes(kind='user')\n",      # no such parameter
        encoding="utf-8")
    bad = mypy(tmp_path, wrong)
    assert bad.returncode == 1
    assert [line.split(":")[1] for line in bad.stdout.splitlines() if ": error:" in line] == [
        "4", "5", "6"], bad.stdout
