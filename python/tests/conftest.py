import time

import pytest

import corvane


@pytest.fixture
def sim():
    """A simulator of 12 user boxes with 3 documents each and one user, for one test; it keeps
    the operation of each request, so that a test can wait for one to arrive."""
    with corvane.Simulator(boxes=12, documents_per_box=3, record_requests=True,
                           users=[("alice", "Alice-Pw-77", "Alice Example")]) as s:
        yield s


def wait_for_request(sim, operation, seen=0, deadline=30.0):
    """Waits until more than `seen` requests of `operation` have reached the simulator."""
    end = time.monotonic() + deadline
    while requests_of(sim, operation) <= seen:
        assert time.monotonic() < end, "no %s request arrived" % operation
        time.sleep(0.01)


@pytest.fixture
def client(sim):
    with corvane.Client(sim.url, timeout=20) as c:
        yield c


def requests_of(sim, operation):
    """How many requests of `operation` reached the simulator (its body's element is named
    after the operation, with "Request" after it)."""
    return sum(1 for r in sim.requests() if r in (operation, operation + "Request"))
