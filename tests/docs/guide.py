#!/usr/bin/env python3
"""The player's guide in docs/guide.md is the window's short guide (F1, MakeShortGuide in
src/desktop/help.cpp) written as Markdown: the window's text is the one source. Without --write,
checks that docs/guide.md is what this script makes of it; with --write, writes it.
Usage: guide.py SOURCE_DIR [--write]"""
import html.parser
import pathlib
import re
import sys
import textwrap

root = pathlib.Path(sys.argv[1])
source = (root / "src/desktop/help.cpp").read_text(encoding="utf-8")
body = source[source.index("MakeShortGuide(") :]
body = body[body.index("Paragraphs({") : body.index("});")]
literals = re.findall(r'"((?:[^"\\]|\\.)*)"', body)
guide_html = "".join(bytes(s, "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8") for s in literals)


class Markdown(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.blocks = []  # (kind, text)
        self.text = ""
        self.list = None  # "ol" or "ul"
        self.number = 0
        self.row = []

    def flush(self, kind):
        text = re.sub(r"\s+", " ", self.text).strip()
        self.text = ""
        if text:
            self.blocks.append((kind, text))

    def handle_starttag(self, tag, attrs):
        if tag in ("ol", "ul"):
            self.list, self.number = tag, 0
        elif tag == "li":
            self.number += 1
        elif tag == "tr":
            self.row = []
        self.text += {"b": "**", "i": "*", "code": "`"}.get(tag, "")

    def handle_endtag(self, tag):
        self.text += {"b": "**", "i": "*", "code": "`"}.get(tag, "")
        if tag == "h3":
            self.flush("h")
        elif tag == "p":
            self.flush("p")
        elif tag == "li":
            self.flush(f"{self.number}." if self.list == "ol" else "-")
        elif tag in ("ol", "ul"):
            self.blocks.append(("end", ""))
        elif tag == "td":
            self.row.append(re.sub(r"\s+", " ", self.text).strip())
            self.text = ""
        elif tag == "tr":
            self.blocks.append(("row", self.row))
        elif tag == "table":
            self.blocks.append(("end", ""))

    def handle_data(self, data):
        self.text += data


parser = Markdown()
parser.feed(guide_html)
lines = [
    "# Kurzanleitung",
    "",
    "<!-- Made by tests/docs/guide.py from the window's short guide (F1, src/desktop/help.cpp);"
    " change the guide there and run: python3 tests/docs/guide.py . --write -->",
    "",
]
in_table = False
for kind, text in parser.blocks:
    if kind == "h":
        lines += [f"## {text}", ""]
    elif kind == "p":
        lines += textwrap.wrap(text, 100, break_long_words=False, break_on_hyphens=False) + [""]
    elif kind == "row":
        if not in_table:
            lines += ["| Tasten | Befehl |", "|---|---|"]
            in_table = True
        lines.append(f"| {text[0]} | {text[1]} |")
    elif kind == "end":
        if lines[-1] != "":
            lines.append("")
        in_table = False
    else:  # a list item
        wrapped = textwrap.wrap(text, 100 - len(kind) - 1, break_long_words=False, break_on_hyphens=False)
        lines.append(f"{kind} {wrapped[0]}")
        lines += [" " * (len(kind) + 1) + w for w in wrapped[1:]]
markdown = "\n".join(lines).rstrip() + "\n"

target = root / "docs/guide.md"
if sys.argv[2:] == ["--write"]:
    target.write_text(markdown, encoding="utf-8")
elif not target.exists() or target.read_text(encoding="utf-8") != markdown:
    print("docs/guide.md differs from the window's short guide: python3 tests/docs/guide.py . --write")
    sys.exit(1)
