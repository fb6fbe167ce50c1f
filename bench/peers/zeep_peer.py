#!/usr/bin/python3
"""A second SOAP client on corvane's WSDL: zeep (Debian's python3-zeep).

Loads the WSDL of every service the device serves from <base>/ws/qv-wsdl/<path>?wsdl and calls
the box information service through what zeep made of it. Two modes:

  interop --base URL [--ca FILE] [--service PATH]... [--box TYPE:NUMBER[:PASSWORD]]... [--list TYPE:RANGE]...
          [--documents TYPE:NUMBER:PASSWORD:RANGE]...
      prints one JSON object a line: each WSDL's service name, address and operations, then
      the answers in the plain form the interop tests compare with the library's (see
      bench/peers/README.md).
  bench --base URL [--ca FILE] [--endpoint URL] --requests N --boxes K (--keep | --no-keep)
      makes N get_detail_box_information calls for boxes 1..K (named "Box <n>") and prints
      {"requests": N, "seconds": S, "cpu_seconds": C} for the calls alone (C: the CPU time the
      process spent on them, user and system).

Exit status: 0 done, 1 a call failed or an answer was wrong (the reason on stderr), 2 bad
arguments, 77 zeep is not installed.
"""
import argparse
import json
import sys
import time

try:
    import requests
    import zeep
    from zeep.transports import Transport
except ImportError as missing:  # the interop tests skip on this status
    print("zeep_peer: zeep is not installed (apt-get install python3-zeep): %s" % missing,
          file=sys.stderr)
    sys.exit(77)

SERVICES = [
    "setting/box_information",
    "security/authentication_authorization",
    "setting/user_list",
    "setting/address_book",
]
BOX_SERVICE = "setting/box_information"
# As the library does for "PREPARING_NOW": pause, ask again, give up after this many.
PREPARING_PAUSE = 0.3
PREPARING_MAX = 200
TIMEOUT = 20  # seconds, for any one exchange


class Failure(Exception):
    pass


def emit(obj):
    sys.stdout.write(json.dumps(obj, ensure_ascii=False, separators=(",", ":")) + "\n")


def session_for(ca_file, keep):
    session = requests.Session()
    # No proxy and no CA bundle from the environment: the peer talks to the loopback alone, and
    # a bundle named there would take the place of the simulator's CA.
    session.trust_env = False
    if ca_file:
        session.verify = ca_file
    if not keep:
        # One connection per exchange: the server is asked to close it after the answer.
        session.headers["Connection"] = "close"
    return session


def client_for(base, path, session):
    transport = Transport(session=session, timeout=TIMEOUT, operation_timeout=TIMEOUT)
    return zeep.Client("%s/ws/qv-wsdl/%s?wsdl" % (base, path), transport=transport)


def text(value):
    return None if value is None else str(value)


def count(value):
    # A missing count reads as 0, as the library reads it.
    return 0 if value is None else int(value)


def check_result(op, answer, allowed=("SUCCESS",)):
    # zeep hands over an answer of one part as that part alone.
    result = answer if answer is None or isinstance(answer, str) else answer["result"]
    if result is not None and result not in allowed:
        raise Failure("%s answered %s" % (op, result))
    return result


def identification(spec):
    parts = spec.split(":")
    if len(parts) < 2:
        raise Failure("a box is TYPE:NUMBER[:PASSWORD], not %r" % spec)
    return {"type": parts[0], "number": int(parts[1]), "password": ":".join(parts[2:])}


def box_key(ident):
    return "%s:%d" % (ident["type"], ident["number"])


def describe_wsdl(client, path):
    for service in client.wsdl.services.values():
        for port in service.ports.values():
            emit({
                "kind": "wsdl",
                "service": path,
                "name": service.name,
                "address": port.binding_options.get("address"),
                "operations": sorted(port.binding._operations.keys()),
            })


def detail(service, ident):
    answer = service.get_detail_box_information(identification_information=[ident])
    check_result("get_detail_box_information", answer)
    entries = answer["detail_information"] or []
    if len(entries) != 1:
        raise Failure("get_detail_box_information of %s gave %d entries" % (box_key(ident), len(entries)))
    d = entries[0]
    c = d["common"]
    return {
        "kind": "detail",
        "type": text(c["type"]),
        "number": count(c["number"]),
        "name": c["name"],
        "owner": text(c["owner"]),
        "owner_type": text(c["owner_type"]),
        "permission": text(c["permission_setting"]),
        "quota": count(d["quota_size"]),
        "storage_period": count(d["storage_period"]),
        "used": count(d["used_size"]),
        "over_write": d["over_write"] == "ON",
    }


def read_pages(op, read, enumeration, field):
    """Reads an enumeration until ALL_GET_COMPLETE; the rows of every page, in order."""
    rows = []
    preparing = 0
    for _ in range(100000):  # far more pages than any listing here has
        answer = read(enumeration=enumeration)
        result = check_result(op, answer, ("SUCCESS", "ALL_GET_COMPLETE", "PREPARING_NOW"))
        if result == "PREPARING_NOW":
            preparing += 1
            if preparing > PREPARING_MAX:
                raise Failure("%s kept preparing" % op)
            time.sleep(PREPARING_PAUSE)
            continue
        rows.extend(answer[field] or [])
        if result == "ALL_GET_COMPLETE":
            return rows
    raise Failure("%s never completed" % op)


def box_listing(service, box_type, chunk):
    created = service.create_box_enumeration(type=box_type, range=chunk)
    check_result("create_box_enumeration", created)
    enumeration = created["enumeration"]
    rows = read_pages("get_box_information", service.get_box_information, enumeration, "information")
    check_result("destroy_box_enumeration", service.destroy_box_enumeration(enumeration=enumeration))
    for r in rows:
        c = r["common"]
        emit({
            "kind": "box",
            "list": box_type,
            "type": text(c["type"]),
            "number": count(c["number"]),
            "name": c["name"],
            "owner": text(c["owner"]),
            "owner_type": text(c["owner_type"]),
            "permission": text(c["permission_setting"]),
            "password_required": r["access_permission"] == "PASSWORD",
        })
    emit({"kind": "box_listing", "list": box_type, "rows": len(rows)})


def timestamp(t):
    # The device's broken-down time: the year from 1900, the month from 0.
    return "%04d/%02d/%02d %02d:%02d:%02d" % (t["year"] + 1900, t["month"] + 1, t["day"],
                                              t["hour"], t["minute"], t["second"])


def document_listing(service, ident, chunk):
    created = service.create_document_enumeration(identification_information=ident, range=chunk)
    check_result("create_document_enumeration", created)
    enumeration = created["enumeration"]
    rows = read_pages("get_document_information", service.get_document_information, enumeration,
                      "document_information")
    check_result("destroy_document_enumeration",
                 service.destroy_document_enumeration(enumeration=enumeration))
    for r in rows:
        c = r["common"]
        emit({
            "kind": "document",
            "box": box_key(ident),
            "name": c["name"],
            "pages": count(c["page_count"]),
            "resolution": text(c["resolution"]),
            "paper": text(c["paper_size"]),
            "registered": timestamp(c["register_date"]),
            "size": count(r["data_size"]),
            "form": text(r["form"]),
        })
    emit({"kind": "document_listing", "box": box_key(ident), "rows": len(rows)})


def run_interop(args):
    session = session_for(args.ca, keep=True)
    box_client = None
    if BOX_SERVICE not in (args.service or SERVICES):
        raise Failure("the box service %s is not among the services" % BOX_SERVICE)
    for path in args.service or SERVICES:
        client = client_for(args.base, path, session)
        describe_wsdl(client, path)
        if path == BOX_SERVICE:
            box_client = client
    service = box_client.service
    for spec in args.box:
        emit(detail(service, identification(spec)))
    for spec in args.list:
        box_type, _, chunk = spec.partition(":")
        box_listing(service, box_type, int(chunk or "100"))
    for spec in args.documents:
        head, _, chunk = spec.rpartition(":")
        document_listing(service, identification(head), int(chunk))


def status_kb(name):
    """A "Name:   1234 kB" line of /proc/self/status, in kB; -1 when it cannot be read."""
    try:
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith(name + ":"):
                    return int(line[len(name) + 1:].split()[0])
    except OSError:
        pass
    return -1


def memory_window_open():
    """The memory window of the timed calls, as the benchmark's own phases read it: the
    resident set's high-water mark reset to its present size ("5" to clear_refs), then VmRSS."""
    try:
        with open("/proc/self/clear_refs", "w") as clear:
            clear.write("5")
    except OSError:
        pass  # without the reset the high-water mark also covers the set-up
    return status_kb("VmRSS")


def run_bench(args):
    session = session_for(args.ca, keep=args.keep)
    client = client_for(args.base, BOX_SERVICE, session)
    service = client.service
    if args.endpoint:
        # The calls may go to another device than the one that gave the WSDL (the canned
        # device answers the calls alone).
        service = client.create_service(str(client.service._binding.name), args.endpoint)
    idents = [{"type": "USER", "number": n, "password": ""} for n in range(1, args.boxes + 1)]
    # Warm-up: the first calls build zeep's serialisers and open the first connection.
    for k in range(20):
        detail(service, idents[k % args.boxes])
    rss_before = memory_window_open()
    start = time.perf_counter()
    cpu_start = time.process_time()
    for k in range(args.requests):
        ident = idents[k % args.boxes]
        answer = service.get_detail_box_information(identification_information=[ident])
        entries = answer["detail_information"] or []
        if answer["result"] not in (None, "SUCCESS") or len(entries) != 1 or \
                entries[0]["common"]["name"] != "Box %d" % ident["number"]:
            raise Failure("request %d: unexpected answer for box %d" % (k, ident["number"]))
    seconds = time.perf_counter() - start
    cpu_seconds = time.process_time() - cpu_start
    emit({"requests": args.requests, "seconds": seconds, "cpu_seconds": cpu_seconds,
          "rss_before_kb": rss_before, "hwm_after_kb": status_kb("VmHWM")})


def main():
    parser = argparse.ArgumentParser(description="zeep on corvane's WSDL")
    sub = parser.add_subparsers(dest="mode", required=True)
    interop = sub.add_parser("interop")
    interop.add_argument("--base", required=True)
    interop.add_argument("--ca")
    interop.add_argument("--service", action="append", default=[])
    interop.add_argument("--box", action="append", default=[])
    interop.add_argument("--list", action="append", default=[])
    interop.add_argument("--documents", action="append", default=[])
    bench = sub.add_parser("bench")
    bench.add_argument("--base", required=True)
    bench.add_argument("--ca")
    bench.add_argument("--endpoint")
    bench.add_argument("--requests", type=int, required=True)
    bench.add_argument("--boxes", type=int, required=True)
    keep = bench.add_mutually_exclusive_group(required=True)
    keep.add_argument("--keep", dest="keep", action="store_true")
    keep.add_argument("--no-keep", dest="keep", action="store_false")
    args = parser.parse_args()
    # Only the simulator on this machine is ever a peer.
    host = args.base.split("://", 1)[-1].split("/", 1)[0].rsplit(":", 1)[0]
    if host not in ("127.0.0.1", "localhost"):
        print("zeep_peer: the base must be on the loopback, not %s" % args.base, file=sys.stderr)
        return 2
    endpoint = getattr(args, "endpoint", None)
    if endpoint:
        to = endpoint.split("://", 1)[-1].split("/", 1)[0].rsplit(":", 1)[0]
        if to not in ("127.0.0.1", "localhost"):
            print("zeep_peer: the endpoint must be on the loopback, not %s" % endpoint, file=sys.stderr)
            return 2
    if args.mode == "bench" and (args.boxes < 1 or args.requests < 0):
        print("zeep_peer: --boxes must be at least 1", file=sys.stderr)
        return 2
    sys.stdout.reconfigure(encoding="utf-8")
    try:
        run_interop(args) if args.mode == "interop" else run_bench(args)
    except Failure as failure:
        print("zeep_peer: %s" % failure, file=sys.stderr)
        return 1
    except Exception as error:  # a transport or parsing failure of zeep's own
        print("zeep_peer: %s: %s" % (type(error).__name__, error), file=sys.stderr)
        return 1
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
