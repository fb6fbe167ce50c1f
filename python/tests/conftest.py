import pytest

import corvane


@pytest.fixture
def sim():
    """A simulator of 12 user boxes with 3 documents each and one user, for one test."""
    with corvane.Simulator(boxes=12, documents_per_box=3,
                           users=[("alice", "Alice-Pw-77", "Alice Example")]) as s:
        yield s


@pytest.fixture
def client(sim):
    with corvane.Client(sim.url, timeout=20) as c:
        yield c
