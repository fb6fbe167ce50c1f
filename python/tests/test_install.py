"""`cmake --install` gives a package that imports and runs from its site-packages alone."""
import os
import pathlib
import subprocess
import sys

import pytest

BUILD = os.environ.get("CORVANE_BUILD_DIR")
CMAKE = os.environ.get("CORVANE_CMAKE", "cmake")
SITE = os.environ.get("CORVANE_PYTHON_SITE")


@pytest.mark.skipif(not BUILD or not SITE, reason="run by ctest, which names the build tree")
def test_the_installed_package_runs_from_its_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    done = subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(prefix)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    package = prefix / SITE / "corvane"
    assert {"__init__.py", "__init__.pyi", "py.typed"} <= {p.name for p in package.iterdir()}
    script = ("import corvane, pathlib\n"
              "with corvane.Simulator(boxes=2) as s, s.client() as c:\n"
              "    print(pathlib.Path(corvane.__file__).parent, len(c.boxes()))\n")
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "LD_LIBRARY_PATH")}
    env["PYTHONPATH"] = str(prefix / SITE)
    ran = subprocess.run([sys.executable, "-c", script], env=env, capture_output=True, text=True,
                         timeout=60, cwd=str(tmp_path))
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.split() == [str(package), "2"]
