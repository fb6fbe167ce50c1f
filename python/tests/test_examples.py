"""The example scripts of docs/python.md, run against the simulator as a user would run them."""
import os
import pathlib
import subprocess
import sys

import pytest

import corvane

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = pathlib.Path(os.environ.get("CORVANE_EXAMPLES", ROOT / "examples" / "python"))
SCRIPTS = ["list_boxes.py", "download_document.py", "contact_sheet.py", "register_users.py"]


def run(sim, script, *args, extra_env=None):
    env = dict(os.environ, CORVANE_DEVICE=sim.url)
    env.update(extra_env or {})
    done = subprocess.run([sys.executable, str(EXAMPLES / script), *map(str, args)], env=env,
                          capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
    return done


@pytest.fixture
def device():
    with corvane.Simulator(boxes=4, documents_per_box=2) as sim:
        yield sim


def test_list_every_box(device):
    done = run(device, "list_boxes.py")
    assert done.returncode == 0, done.stderr
    lines = done.stdout.splitlines()
    assert len(lines) == 4
    assert lines[0].split() == ["user", "1", "Box", "1", "2", "documents"]


def test_download_a_document(device, tmp_path):
    done = run(device, "download_document.py", 2, "doc-2", tmp_path, "--each-page")
    assert done.returncode == 0, done.stderr
    files = sorted(tmp_path.iterdir())
    assert len(files) == 3 and all(f.read_bytes()[:5] == b"%PDF-" for f in files)
    assert done.stdout.splitlines()[-1] == "3 file(s) in %s" % tmp_path
    missing = run(device, "download_document.py", 2, "no-such", tmp_path)
    assert missing.returncode == 1 and "FILE_NOT_FOUND_ERROR" in missing.stderr


def test_write_a_contact_sheet(device, tmp_path):
    done = run(device, "contact_sheet.py", 3, tmp_path / "sheet")
    assert done.returncode == 0, done.stderr
    page = (tmp_path / "sheet" / "index.html").read_text(encoding="utf-8")
    assert page.count("<figure>") == 2 and "doc-1" in page
    for name in ("USER_3_doc-1.JPEG", "USER_3_doc-2.JPEG"):
        assert 'src="%s"' % name in page and (tmp_path / "sheet" / name).is_file()


def test_register_users_from_csv(device, tmp_path):
    table = tmp_path / "users.csv"
    table.write_text("login_name,name,furigana\nann,Ann Lee,\nben,Ben Ode,bende\n", encoding="utf-8")
    first = run(device, "register_users.py", table)
    assert first.returncode == 0, first.stderr
    assert first.stdout.splitlines() == ["2 of 2 registered", "0 already known"]
    again = run(device, "register_users.py", table)
    assert again.stdout.splitlines() == ["2 already known"]
    with device.client() as c:
        assert [(u.login_name, u.furigana) for u in c.users()] == [("ann", ""), ("ben", "bende")]


def test_the_guide_shows_each_script_whole():
    guide = (ROOT / "docs" / "python.md").read_text(encoding="utf-8")
    for script in SCRIPTS:
        assert (EXAMPLES / script).read_text(encoding="utf-8") in guide, script
