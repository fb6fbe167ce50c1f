#!/usr/bin/python3
"""Downloads a document as PDF: download_document.py BOX NAME FOLDER [--each-page]."""
import getpass
import os
import sys

import corvane

box, name, folder = sys.argv[1:4]
each_page = "--each-page" in sys.argv[4:]
# A box with a password: CORVANE_BOX_PASSWORD, else asked for on the terminal.
password = os.environ.get("CORVANE_BOX_PASSWORD")
if password is None and sys.stdin.isatty():
    password = getpass.getpass(f"Password of box {box} (empty for none): ")

with corvane.Client(timeout=120) as device:
    try:
        files = device.download(int(box), name, folder, each_page=each_page, password=password,
                                progress=lambda f: print(f"  {f.path.name}: {f.size} bytes"))
    except corvane.DeviceError as e:
        sys.exit(f"{name}: {e.code}")
print(f"{len(files)} file(s) in {folder}")
