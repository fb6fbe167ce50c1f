#!/usr/bin/python3
"""Writes a contact sheet of a box: contact_sheet.py BOX FOLDER gives FOLDER/index.html."""
import html
import pathlib
import sys

import corvane

box, folder = int(sys.argv[1]), pathlib.Path(sys.argv[2])
with corvane.Client() as device:
    thumbnails = device.thumbnails(box, folder)

cells = []
for t in thumbnails:
    when = t.registered.strftime("%Y-%m-%d %H:%M") if t.registered else ""
    cells.append(
        f'<figure><img src="{html.escape(t.path.name)}" alt="">'
        f"<figcaption>{html.escape(t.document)}<br>{t.pages or '?'} pages {when}</figcaption>"
        "</figure>")
page = (f"<!doctype html><meta charset=utf-8><title>Box {box}</title>"
        "<style>figure{display:inline-block;margin:8px;text-align:center}</style>"
        f"<h1>Box {box}</h1>{''.join(cells)}\n")
(folder / "index.html").write_text(page, encoding="utf-8")
print(f"{len(thumbnails)} thumbnails, {folder / 'index.html'}")
