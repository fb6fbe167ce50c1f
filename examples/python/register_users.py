#!/usr/bin/python3
"""Registers users from a CSV file with the columns login_name,name[,furigana]:
register_users.py users.csv"""
import csv
import sys

import corvane

with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = [corvane.User(r["login_name"], r["name"], r.get("furigana") or "")
            for r in csv.DictReader(f)]

with corvane.Client() as device:
    known = {u.login_name for u in device.users()}
    new = [u for u in rows if u.login_name not in known]
    if new:
        done = device.add_users(new)
        print(f"{done.registered} of {done.asked} registered")
        if done.first_refused is not None:
            sys.exit(f"{new[done.first_refused].login_name}: {done.first_refusal}")
    print(f"{len(rows) - len(new)} already known")
