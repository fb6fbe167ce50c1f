#!/usr/bin/python3
"""Box details a second from Python: the corvane module against zeep on one simulator.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--rounds 5] [--requests 2000]
    (or: cmake --build build --target corvane_python_bench)

The simulator (corvane.Simulator, 5,000 user boxes) runs in this process. Each round has its
phases in turn, their order swapped every round: this process makes `requests` box() calls
through the module (one client, a kept connection, after 20 warm-up calls), and zeep
(bench/peers/zeep_peer.py, a child process, a kept connection) makes as many
get_detail_box_information calls; a third phase makes the calls through the native part
alone (corvane._native, no records), to show what the package's Python layer costs, and a
fourth makes them from 4 threads with a client each (zeep stays one thread). Each
phase's rate counts its calls alone. It prints each round's rates and their ratios, then the
median of the per-round ratios. Not a test: nothing is
asserted about the figures.
"""
import argparse
import json
import pathlib
import statistics
import subprocess
import sys
import threading
import time

import corvane

PEER = pathlib.Path(__file__).resolve().parent / "peers" / "zeep_peer.py"
BOXES = 5000


def module_phase(sim, requests):
    with corvane.Client(sim.url, timeout=30) as device:
        for k in range(20):
            device.box(1 + k % BOXES)
        start = time.perf_counter()
        cpu = time.process_time()
        for k in range(requests):
            n = 1 + k % BOXES
            if device.box(n).name != "Box %d" % n:
                raise SystemExit("box %d: unexpected answer" % n)
        seconds = time.perf_counter() - start
        # The simulator's threads run in this process too: its CPU time counts here.
        return requests / seconds, time.process_time() - cpu


def threads_phase(sim, requests, threads=4):
    """The same number of calls from `threads` threads, a client each: the calls wait with the
    GIL released, so the threads' calls overlap."""
    clients = [corvane.Client(sim.url, timeout=30) for _ in range(threads)]
    failures = []

    def work(device, first):
        for k in range(first, requests, threads):
            n = 1 + k % BOXES
            if device.box(n).name != "Box %d" % n:
                failures.append(n)

    try:
        for device in clients:
            for k in range(20):
                device.box(1 + k % BOXES)
        workers = [threading.Thread(target=work, args=(c, i)) for i, c in enumerate(clients)]
        start = time.perf_counter()
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        seconds = time.perf_counter() - start
    finally:
        for device in clients:
            device.close()
    if failures:
        raise SystemExit("box %d: unexpected answer" % failures[0])
    return requests / seconds, 0.0


def native_phase(sim, requests):
    """The same calls through the native part alone, without the package's records and
    checks: what the Python layer costs."""
    with corvane.Client(sim.url, timeout=30) as device:
        native = device._n()
        for k in range(20):
            native.box(2, str(1 + k % BOXES), "", 30.0)
        start = time.perf_counter()
        for k in range(requests):
            got = native.box(2, str(1 + k % BOXES), "", 30.0)
            if got["ending"] != "COMPLETED" or got["results"][0]["code"] != 0:
                raise SystemExit("box %d: unexpected answer" % (1 + k % BOXES))
        return requests / (time.perf_counter() - start), 0.0


def zeep_phase(sim, requests):
    base = sim.url.split("/ws/", 1)[0]
    done = subprocess.run(
        ["/usr/bin/python3", str(PEER), "bench", "--base", base, "--requests", str(requests),
         "--boxes", str(BOXES), "--keep"],
        capture_output=True, text=True, timeout=3600)
    if done.returncode == 77:
        raise SystemExit("zeep is not installed (apt-get install python3-zeep)")
    if done.returncode != 0:
        raise SystemExit("zeep_peer failed: %s" % done.stderr.strip())
    figures = json.loads(done.stdout.strip().splitlines()[-1])
    return figures["requests"] / figures["seconds"], figures["cpu_seconds"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--requests", type=int, default=2000)
    args = parser.parse_args()
    if args.rounds < 1 or args.requests < 1:
        parser.error("--rounds and --requests must be at least 1")
    ratios = []
    with corvane.Simulator(boxes=BOXES) as sim:
        print("%d rounds of %d box details each, kept connections, %d boxes" % (
            args.rounds, args.requests, BOXES))
        print("round  module/s  native/s  4 threads/s  zeep/s  module/zeep  module/native"
              "  4 threads/zeep  CPU us/call module(+sim)  zeep")
        layer, threaded = [], []
        for r in range(args.rounds):
            phases = [("module", module_phase), ("native", native_phase),
                      ("threads", threads_phase), ("zeep", zeep_phase)]
            if r % 2:
                phases.reverse()
            got = {name: run(sim, args.requests) for name, run in phases}
            ratio = got["module"][0] / got["zeep"][0]
            ratios.append(ratio)
            layer.append(got["module"][0] / got["native"][0])
            threaded.append(got["threads"][0] / got["zeep"][0])
            print("%5d  %8.0f  %8.0f  %11.0f  %6.0f  %11.2f  %13.2f  %14.2f  %24.1f  %5.1f" % (
                r + 1, got["module"][0], got["native"][0], got["threads"][0], got["zeep"][0],
                ratio, layer[-1], threaded[-1], got["module"][1] / args.requests * 1e6,
                got["zeep"][1] / args.requests * 1e6))
            sys.stdout.flush()
    print("median of the per-round ratios, module/zeep: %.2f (rounds %s)" % (
        statistics.median(ratios), ", ".join("%.2f" % x for x in ratios)))
    print("median of the per-round ratios, module/native part alone: %.2f" % statistics.median(layer))
    print("median of the per-round ratios, module from 4 threads/zeep: %.2f" %
          statistics.median(threaded))


if __name__ == "__main__":
    main()
