"""Waiting without the GIL, Ctrl-C during a call, and secrets kept out of every text."""
import _thread
import threading
import pytest

import corvane
from conftest import requests_of, wait_for_request


def _interrupt_when_held(sim, operation):
    """Ctrl-C for the main thread once a request of `operation` is held at the device."""
    seen = requests_of(sim, operation)

    def interrupt():
        wait_for_request(sim, operation, seen)
        _thread.interrupt_main()

    thread = threading.Thread(target=interrupt)
    thread.start()
    return thread


def test_two_threads_with_two_clients_run_at_once(sim):
    # One client's request is held at the device; the other client's calls go on meanwhile,
    # which they could not if the first thread kept the GIL while it waits.
    sim.script_fault("get_detail_box_information", delay=60)
    held = {}

    def slow():
        with sim.client(timeout=90) as c:
            held["box"] = c.box(1)

    first = threading.Thread(target=slow)
    first.start()
    wait_for_request(sim, "get_detail_box_information")
    with sim.client() as second:
        names = [second.documents(n)[0].name for n in range(1, 13)]
        boxes = second.boxes()
    assert names == ["doc-1"] * 12 and len(boxes) == 12
    assert first.is_alive() and "box" not in held
    sim.clear_faults()
    sim.release_delays()
    first.join(30)
    assert not first.is_alive() and held["box"].number == 1


def test_threads_sharing_one_client_take_turns(sim):
    with sim.client() as c:
        results = {}

        def work(n):
            results[n] = [c.box(n).name for _ in range(10)]

        threads = [threading.Thread(target=work, args=(n,)) for n in range(1, 5)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        assert results == {n: ["Box %d" % n] * 10 for n in range(1, 5)}


def test_ctrl_c_cancels_a_call_and_the_client_goes_on(sim):
    with sim.client(timeout=60) as c:
        sim.script_fault("get_detail_box_information", delay=60)
        timer = _interrupt_when_held(sim, "get_detail_box_information")
        with pytest.raises(KeyboardInterrupt):
            c.box(1)
        timer.join()
        sim.clear_faults()
        sim.release_delays()
        assert c.box(2).number == 2


def test_ctrl_c_stops_a_whole_listing_and_the_client_goes_on(sim):
    with sim.client(timeout=60) as c:
        sim.script_fault("create_box_enumeration", delay=60)
        timer = _interrupt_when_held(sim, "create_box_enumeration")
        with pytest.raises(KeyboardInterrupt):
            c.boxes()
        timer.join()
        sim.clear_faults()
        sim.release_delays()
        assert len(c.boxes()) == 12


def test_ctrl_c_during_a_download_leaves_no_file(sim, tmp_path):
    with sim.client(timeout=60) as c:
        sim.script_fault("start_downloading_data", delay=60)
        timer = _interrupt_when_held(sim, "start_downloading_data")
        with pytest.raises(KeyboardInterrupt):
            c.download(1, "doc-1", tmp_path)
        timer.join()
        sim.clear_faults()
        sim.release_delays()
        assert list(tmp_path.iterdir()) == []
        assert len(c.download(1, "doc-1", tmp_path)) == 1


SECRETS = ["Alice-Pw-77", "wrong-pw-secret", "box-secret-9", "new-box-secret", "x" * 80]


def _texts_of(*objects):
    out = []
    for o in objects:
        out += [repr(o), str(o)]
        if isinstance(o, BaseException):
            out += [repr(a) for a in o.args]
        if hasattr(o, "__dict__"):
            out.append(repr(vars(o)))
    return out


def test_no_secret_in_any_repr_or_message(sim):
    sim.set_box_password(3, "box-secret-9")
    seen = []
    c = corvane.Client(sim.url, user="alice", password="Alice-Pw-77")
    seen += _texts_of(c)
    with c:
        c.login("alice", "Alice-Pw-77")  # a token now rides on every call
        seen += _texts_of(c)
        for call in [lambda: c.login("alice", "wrong-pw-secret"),
                     lambda: c.login("alice", "x" * 80),        # refused by the library
                     lambda: c.box(3, "wrong-pw-secret"),
                     lambda: c.box("3x", "box-secret-9"),        # refused by the library
                     lambda: c.documents(3, "wrong-pw-secret"),
                     lambda: c.download(3, "doc-1", "/nonexistent-dir-of-test/x", password="wrong-pw-secret"),
                     lambda: c.modify_box(3, "wrong-pw-secret", new_password="new-box-secret"),
                     lambda: c.remove_boxes([(3, "wrong-pw-secret")]),
                     lambda: c.create_box(3, "dup", password="new-box-secret")]:
            try:
                result = call()
            except Exception as e:  # every error kind, each checked below
                seen += _texts_of(e)
            else:
                seen += _texts_of(result)
        seen += _texts_of(c.box(3, "box-secret-9"), c.modify_box(3, "box-secret-9",
                                                                   new_password="new-box-secret"))
        seen += _texts_of(*c.boxes(), *c.documents(3, "new-box-secret"))
    seen += _texts_of(c)
    assert len(seen) > 30
    for text in seen:
        for secret in SECRETS:
            assert secret not in text, (secret, text)


def test_the_simulator_s_repr_shows_no_user_password():
    with corvane.Simulator(boxes=1, users=[("u", "Sim-Secret-1", "U")]) as sim:
        assert "Sim-Secret-1" not in repr(sim)


def test_the_interpreter_ends_cleanly_with_a_daemon_thread_in_a_call(tmp_path):
    import subprocess
    import sys
    script = tmp_path / "exit_in_call.py"
    script.write_text(
        "import threading, time, corvane\n"
        "sim = corvane.Simulator(boxes=2, record_requests=True).start()\n"
        "c = corvane.Client(sim.url, timeout=60)\n"
        "sim.script_fault('get_detail_box_information', delay=60)\n"
        "threading.Thread(target=c.box, args=(1,), daemon=True).start()\n"
        "end = time.monotonic() + 30\n"
        "while not sim.requests() and time.monotonic() < end:\n"
        "    time.sleep(0.01)\n"
        "assert sim.requests(), 'the request did not arrive'\n"
        "print('leaving')\n", encoding="utf-8")
    done = subprocess.run([sys.executable, str(script)], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "leaving\n"


def test_credentials_in_a_device_url_are_not_shown(sim):
    url = sim.url.replace("http://", "http://admin:Url-Secret-5@")
    with corvane.Client(url) as c:
        assert "Url-Secret-5" not in repr(c) and "***@127.0.0.1" in repr(c)
        assert len(c.boxes()) == 12
