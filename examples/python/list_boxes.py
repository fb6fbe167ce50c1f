#!/usr/bin/python3
"""Lists every box of the device in CORVANE_DEVICE, with the number of documents in each."""
import corvane

with corvane.Client() as device:
    for box in device.boxes("all"):
        kind = "fax" if box.type is corvane.BoxType.FAX_CONFIDENTIAL_RX else "user"
        if box.password_required:
            print(f"{kind} {box.number:>5}  {box.name}  (password)")
            continue
        documents = device.documents(box.number, fax=kind == "fax")
        print(f"{kind} {box.number:>5}  {box.name}  {len(documents)} documents")
