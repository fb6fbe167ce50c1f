"""The Client's methods against the simulator: each one's main path and its errors."""
import datetime
import os
import pathlib

import pytest

import corvane


# --- boxes ---------------------------------------------------------------------------------

def test_boxes_lists_every_box_in_order_with_its_fields(client):
    boxes = client.boxes()
    assert [b.number for b in boxes] == list(range(1, 13))
    first = boxes[0]
    assert isinstance(first, corvane.Box)
    assert first.type is corvane.BoxType.USER
    assert first.name == "Box 1"
    assert first.owner == "owner1"
    assert first.owner_type is corvane.OwnerType.LOCAL_USER
    assert first.security is corvane.SecurityMode.PRIVATE
    assert first.password_required is False


def test_boxes_of_each_kind(client):
    client.create_box(7, "Fax seven", fax=True)
    fax = client.boxes("fax")
    assert [(b.type, b.number) for b in fax] == [(corvane.BoxType.FAX_CONFIDENTIAL_RX, 7)]
    every = client.boxes(corvane.BoxType.USER)
    assert len(every) == 12
    both = client.boxes("all")
    assert len(both) == 13 and both[-1].type is corvane.BoxType.FAX_CONFIDENTIAL_RX
    with pytest.raises(ValueError):
        client.boxes("polling")


def test_a_listing_of_5000_boxes():
    with corvane.Simulator(boxes=5000) as sim, sim.client(timeout=120) as c:
        boxes = c.boxes(range=500)
        assert len(boxes) == 5000
        assert [b.number for b in boxes] == list(range(1, 5001))
        assert boxes[4999].name == "Box 5000"


def test_box_details_and_its_errors(sim, client):
    box = client.box(3)
    assert (box.number, box.name, box.quota, box.used, box.overwrite) == (3, "Box 3", 100, 0, False)
    with pytest.raises(corvane.DeviceError) as missing:
        client.box(99)
    assert missing.value.code == "BOX_NOT_FOUND_ERROR"
    sim.set_box_password(4, "box-pw-4")
    with pytest.raises(corvane.DeviceError) as refused:
        client.box(4)
    assert refused.value.code == "INVALID_PASSWORD_ERROR"
    assert client.box(4, "box-pw-4").name == "Box 4"


@pytest.mark.parametrize("number", ["x1", "-3", "1.5"])
def test_a_box_number_the_library_refuses(client, number):
    with pytest.raises(ValueError) as refused:
        client.box(number)
    assert str(refused.value).startswith("box %s: " % number)
    assert len(str(refused.value)) > len("box %s: " % number) + 5  # the library's reason


def test_create_modify_and_remove_boxes(client):
    made = client.create_box(20, "Team", password="team-pw", owner="carol",
                             security=corvane.SecurityMode.SHARED, quota=50)
    assert (made.number, made.name, made.owner, made.security, made.quota) == (
        20, "Team", "carol", corvane.SecurityMode.SHARED, 50)
    with pytest.raises(corvane.DeviceError) as twice:
        client.create_box(20, "Again")
    assert twice.value.code != ""
    changed = client.modify_box(20, "team-pw", name="Team B", quota=60)
    # What was not named keeps its value.
    assert (changed.name, changed.quota, changed.owner) == ("Team B", 60, "carol")
    client.modify_box(20, "team-pw", new_password="next-pw")
    with pytest.raises(corvane.DeviceError):
        client.box(20, "team-pw")
    kept = client.remove_boxes([(20, "next-pw"), 77])
    assert kept == [corvane.NotRemoved(77, "BOX_NOT_FOUND_ERROR", corvane.BoxType.USER)]
    assert 20 not in [b.number for b in client.boxes()]
    with pytest.raises(ValueError):
        client.remove_boxes([])


def test_quota_and_polling_box(client):
    assert client.quota() == 2048
    polling = client.polling_box()
    assert polling == corvane.PollingBox(auto_delete=False, overwrite=False)


# --- documents -----------------------------------------------------------------------------

def test_documents_with_dates_and_enumerations(client):
    docs = client.documents(2)
    assert [d.name for d in docs] == ["doc-1", "doc-2", "doc-3"]
    d = docs[0]
    assert (d.pages, d.size, d.color, d.paper_size) == (2, 1000, corvane.ColorMode.MONOCHROME, "A4")
    assert d.registered == datetime.datetime(2025, 1, 2, 9, 1, 0)
    assert client.documents(2, range=1) == docs  # one document per answer, same listing
    with pytest.raises(corvane.DeviceError):
        client.documents(99)
    assert client.documents(polling=True) == []
    with pytest.raises(ValueError):
        client.documents()


def test_rename_move_and_remove_documents(client):
    client.rename_document(1, "doc-1", "plan")
    assert [d.name for d in client.documents(1)] == ["plan", "doc-2", "doc-3"]
    with pytest.raises(corvane.DeviceError):
        client.rename_document(1, "no-such", "x")
    client.move_documents(1, ["plan"], 5)
    with pytest.raises(corvane.DeviceError) as taken:
        client.move_documents(1, ["doc-2"], 5)  # box 5 holds a doc-2 already
    assert taken.value.code == "OVER_WRITE_ERROR"
    client.move_documents(1, ["doc-2"], 5, overwrite=True)
    assert [d.name for d in client.documents(1)] == ["doc-3"]
    assert {"plan", "doc-2"} <= {d.name for d in client.documents(5)}
    with pytest.raises(corvane.DeviceError):
        client.move_documents(1, ["gone"], 5)
    kept = client.remove_documents(5, ["plan", "nope"])
    assert kept == [corvane.NotRemoved("nope", "DOCUMENT_NOT_FOUND_ERROR")]
    assert "plan" not in [d.name for d in client.documents(5)]
    assert client.remove_documents(5, all=True) == []
    assert client.documents(5) == []
    with pytest.raises(ValueError):
        client.remove_documents(5)  # neither names nor all


# --- pictures and files --------------------------------------------------------------------

def test_thumbnails_into_a_folder(client, tmp_path):
    thumbs = client.thumbnails(3, tmp_path / "t")
    assert [t.document for t in thumbs] == ["doc-1", "doc-2", "doc-3"]
    for t in thumbs:
        assert isinstance(t.path, pathlib.Path) and t.path.parent == (tmp_path / "t").resolve()
        assert t.path.stat().st_size == t.size > 0
        assert t.path.read_bytes()[:2] == b"\xff\xd8"  # JPEG
    assert thumbs[1].pages == 3
    client.remove_documents(4, all=True)
    assert client.thumbnails(4, tmp_path / "empty") == []
    with pytest.raises(corvane.DeviceError):
        client.thumbnails(99, tmp_path)


def test_preview_of_a_page(client, tmp_path):
    picture = client.preview(1, "doc-2", 2, tmp_path)
    assert picture.document == "doc-2" and picture.path.stat().st_size == picture.size > 0
    with pytest.raises(corvane.DeviceError):
        client.preview(1, "doc-2", 9, tmp_path)
    with pytest.raises(corvane.DeviceError):
        client.preview(1, "missing", 1, tmp_path)


def test_download_whole_and_per_page(client, tmp_path):
    seen = []
    files = client.download(1, "doc-3", tmp_path, progress=seen.append)
    assert len(files) == 1 and files[0].path.read_bytes()[:5] == b"%PDF-"
    assert seen == files
    pages = client.download(1, "doc-2", tmp_path / "pages", each_page=True, type="jpeg",
                            color=corvane.ColorSelection.GRAYSCALE)
    assert len(pages) == 3 and len({p.path for p in pages}) == 3
    assert all(p.path.read_bytes()[:2] == b"\xff\xd8" for p in pages)
    with pytest.raises(corvane.DeviceError):
        client.download(1, "missing", tmp_path)
    with pytest.raises(ValueError):
        client.download(1, "doc-2", tmp_path, type="png")
    with pytest.raises(ValueError):
        client.download(1, "doc-2", tmp_path, color="sepia")


def test_a_64_mib_download_byte_for_byte(sim, client, tmp_path):
    size = 64 << 20
    sim.set_job_file_size(size)
    files = client.download(2, "doc-1", tmp_path)
    assert len(files) == 1 and files[0].size == size
    chunk = 1 << 20
    with open(files[0].path, "rb") as f:
        for offset in range(0, size, chunk):
            assert f.read(chunk) == corvane.Simulator.job_file_bytes(offset, chunk), offset
        assert f.read(1) == b""


def test_a_failed_download_leaves_no_file(sim, client, tmp_path):
    sim.script_fault("start_downloading_data", drop=True)
    with pytest.raises(ConnectionError):
        client.download(1, "doc-1", tmp_path)
    assert os.listdir(tmp_path) == []


# --- login and users -----------------------------------------------------------------------

def test_login_logout_and_status(client):
    assert client.auth_status() is corvane.AuthenticationType.LOCAL_AUTHENTICATION
    with pytest.raises(ValueError):
        client.logout()  # no session yet
    with pytest.raises(corvane.DeviceError) as wrong:
        client.login("alice", "not-her-password")
    assert wrong.value.code.startswith("INVALID_")
    client.login("alice", "Alice-Pw-77")
    client.logout()
    with pytest.raises(ValueError):
        client.logout()


def test_a_device_that_wants_a_session():
    with corvane.Simulator(boxes=2, require_login=True, users=[("bob", "Bob-Pw", "Bob")]) as sim:
        with sim.client() as anonymous:
            with pytest.raises(corvane.DeviceError) as refused:
                anonymous.boxes()
            assert refused.value.code == "ACCESS_ERROR"
            anonymous.login("bob", "Bob-Pw")
            assert len(anonymous.boxes()) == 2
        # A client with an account logs in when the device first asks for a session.
        with sim.client(user="bob", password="Bob-Pw") as c:
            assert [b.number for b in c.boxes()] == [1, 2]
        with sim.client(user="bob", password="wrong") as c:
            with pytest.raises(corvane.DeviceError):
                c.boxes()


def test_users_and_their_registration(client):
    assert client.users() == [corvane.User("alice", "Alice Example", "", "1")]
    got = client.add_users([corvane.User("bob", "Bob"), ("carol", "Carol", "karoru"),
                            {"login_name": "dave", "name": "Dave"}])
    assert got == corvane.Registration(3, 3)
    assert [u.login_name for u in client.users()] == ["alice", "bob", "carol", "dave"]
    with pytest.raises(ValueError):
        client.add_users([("", "Nameless")])  # a login name is required


def test_address_book_registration(sim, client):
    got = client.add_addresses([("Erin", "erin@example.com"), {"name": "Frank", "fax": "0123"}])
    assert got == corvane.Registration(2, 2)
    ids = [a[0] for a in sim._n().addresses()]
    group = client.add_group_address("team", ids)
    assert group.registered == 1
    names = [a[1] for a in sim._n().addresses()]
    assert names == ["Erin", "Frank", "team"]
    with pytest.raises(ValueError):
        client.add_group_address("empty", [])
    with pytest.raises(ValueError):
        client.add_addresses([("Nobody",)])  # neither mail nor fax


# --- the device's answers ------------------------------------------------------------------

@pytest.mark.parametrize("fault, error, text", [
    (dict(device_result="INTERNAL_ERROR"), corvane.DeviceError, "refused: INTERNAL_ERROR"),
    (dict(device_result="INVALID_VALUE_ERROR", soap_fault=True), corvane.DeviceError,
     "SOAP fault"),
    (dict(http_status=500), ConnectionError, "HTTP 500"),
    (dict(http_status=401), ConnectionError, "HTTP 401"),
    (dict(drop=True), ConnectionError, "SOAP_EOF"),
])
def test_each_kind_of_failure_raises_its_error(sim, client, fault, error, text):
    sim.script_fault("get_detail_box_information", **fault)
    with pytest.raises(error) as failed:
        client.box(1)
    assert str(failed.value).startswith("box 1: ") and text in str(failed.value)
    if error is corvane.DeviceError:
        assert failed.value.code in ("INTERNAL_ERROR", "SOAP_CLI_FAULT", "SOAP_SVR_FAULT")
    sim.clear_faults()
    assert client.box(1).number == 1  # the client goes on


def test_a_refusal_s_attributes(sim, client):
    sim.set_box_password(6, "pw-6")
    with pytest.raises(corvane.DeviceError) as refused:
        client.box(6, "wrong-pw")
    e = refused.value
    assert (e.code, e.number, e.soap_status, e.http_status) == ("INVALID_PASSWORD_ERROR", 5, 0, 200)
    assert "INVALID_PASSWORD_ERROR" in str(e) and "box 6" in str(e)
    assert isinstance(e, Exception) and not isinstance(e, (ValueError, OSError))


def test_a_time_out_cancels_the_call(sim, tmp_path):
    with sim.client(timeout=0.5) as c:
        sim.script_fault("get_detail_box_information", delay=30)
        with pytest.raises(TimeoutError) as late:
            c.box(1)
        assert "0.5 s" in str(late.value)
        sim.clear_faults()
        sim.release_delays()
        assert c.box(1).number == 1


def test_no_device_and_connection_refused(monkeypatch, tmp_path):
    monkeypatch.delenv("CORVANE_DEVICE", raising=False)
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path))  # no configuration file
    with pytest.raises(ValueError):
        corvane.Client()
    with corvane.Simulator(boxes=1) as sim:
        url = sim.url
    with corvane.Client(url, timeout=5) as c:  # the simulator has gone
        with pytest.raises(ConnectionError):
            c.boxes()


def test_the_device_from_the_environment(sim, monkeypatch):
    monkeypatch.setenv("CORVANE_DEVICE", sim.url)
    with corvane.Client() as c:
        assert len(c.boxes()) == 12


def test_the_device_as_the_command_line_host_chooses_it(sim, monkeypatch, tmp_path):
    # The environment first, with its port; else the configuration file; what is given stays.
    config = tmp_path / "corvane" / "config"
    config.parent.mkdir()
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path))
    monkeypatch.delenv("CORVANE_DEVICE", raising=False)
    monkeypatch.delenv("CORVANE_PORT", raising=False)
    config.write_text("# the lab's device\ndevice = 127.0.0.1\nport = %d\n" % sim.port)
    with corvane.Client() as c:
        assert c.box(1).number == 1
    monkeypatch.setenv("CORVANE_DEVICE", "127.0.0.1")
    monkeypatch.setenv("CORVANE_PORT", "1")  # nothing listens there: the environment won
    with corvane.Client(timeout=5) as c:
        with pytest.raises(ConnectionError):
            c.box(1)
    monkeypatch.setenv("CORVANE_PORT", "x")
    with pytest.raises(ValueError, match="CORVANE_PORT"):
        corvane.Client()
    monkeypatch.delenv("CORVANE_DEVICE")
    # Lines the file must not hold are named by line, never shown.
    for bad, says in [("password = Pw-in-file-4410", "passwords do not go"),
                      ("colour = Pw-in-file-4410", "unknown setting"),
                      ("port = 99999", "port"), ("device", "name = value")]:
        config.write_text("device = 127.0.0.1\n" + bad + "\n")
        with pytest.raises(ValueError, match=says) as refused:
            corvane.Client()
        assert "line 2" in str(refused.value)
        assert "Pw-in-file-4410" not in str(refused.value)


def test_address_forms(sim):
    with corvane.Client("127.0.0.1", port=sim.port) as c:
        assert c.box(1).number == 1
    with pytest.raises(ValueError):
        corvane.Client(sim.url, port=80)
    with pytest.raises(ValueError):
        corvane.Client(sim.url, tls=True)


def test_tls_with_the_simulator_s_ca():
    with corvane.Simulator(boxes=3, tls=True) as sim:
        assert sim.url.startswith("https://")
        with sim.client() as c:
            assert len(c.boxes()) == 3
        with corvane.Client(sim.url, tls=True, timeout=5) as untrusted:  # the system's CAs
            with pytest.raises(ConnectionError):
                untrusted.boxes()


def test_a_closed_client(sim):
    c = corvane.Client(sim.url)
    c.close()
    c.close()
    with pytest.raises(ValueError):
        c.boxes()
    assert "closed" in repr(c)


def test_enumerations_carry_the_library_s_wire_texts():
    texts = corvane._native.wire_texts()
    for cls, table in [(corvane.BoxType, "box_type"), (corvane.SecurityMode, "security"),
                       (corvane.OwnerType, "owner_type"), (corvane.ImageType, "image_type"),
                       (corvane.AuthenticationType, "authentication")]:
        library = {t for t in texts[table].values() if t and t != "unknown"}
        assert {m.value for m in cls} == library, cls


def test_the_polling_box_s_documents(sim, client, tmp_path):
    sim.add_document(None, "poll-a", pages=2)
    sim.add_document(None, "poll-b", pages=1)
    assert [(d.name, d.pages) for d in client.documents(polling=True)] == [("poll-a", 2), ("poll-b", 1)]
    thumbs = client.thumbnails(None, tmp_path / "t", polling=True)
    assert [t.document for t in thumbs] == ["poll-a", "poll-b"] and all(t.path.is_file() for t in thumbs)
    assert client.preview(None, "poll-a", 2, tmp_path / "p", polling=True).path.is_file()
    files = client.download(None, "poll-a", tmp_path / "d", each_page=True, polling=True)
    assert len(files) == 2
    client.rename_document(None, "poll-b", "poll-c", polling=True)
    assert client.remove_documents(names=["poll-c", "missing"], polling=True) == [
        corvane.NotRemoved("missing", "DOCUMENT_NOT_FOUND_ERROR")]
    assert [d.name for d in client.documents(polling=True)] == ["poll-a"]
    client.remove_documents(polling=True, all=True)
    assert client.documents(polling=True) == []


def test_a_progress_function_that_raises_ends_the_download(sim, client, tmp_path):
    calls = []

    def stop_at_the_second(f):
        calls.append(f)
        if len(calls) == 2:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError):
        client.download(2, "doc-2", tmp_path, each_page=True, progress=stop_at_the_second)
    assert len(calls) == 2 and list(tmp_path.iterdir()) == []
    assert len(client.download(2, "doc-2", tmp_path, each_page=True)) == 3


def test_names_beyond_ascii_both_ways(sim, client, tmp_path):
    made = client.create_box(30, "経理部", owner="çelik")
    assert (made.name, made.owner) == ("経理部", "çelik")
    assert [b.name for b in client.boxes() if b.number == 30] == ["経理部"]
    sim.add_document(30, "請求書 2025/3", pages=1)
    assert [d.name for d in client.documents(30)] == ["請求書 2025/3"]
    files = client.download(30, "請求書 2025/3", tmp_path)
    # The library keeps a name the device sent inside the folder: no "/" reaches the path.
    assert len(files) == 1 and files[0].path.parent == tmp_path.resolve()
    assert files[0].path.read_bytes()[:5] == b"%PDF-"
