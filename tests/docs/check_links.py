#!/usr/bin/env python3
"""Every relative link in README.md and docs/*.md names a file or folder that exists, and every
link to a heading of a Markdown file of this tree names a heading it has.
Usage: check_links.py SOURCE_DIR"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1])
link = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
code = re.compile(r"```.*?```", re.S)


def anchors(path):
    # GitHub's rule: lower case, punctuation but "-" and "_" dropped, blanks to "-".
    found = set()
    for line in code.sub("", path.read_text(encoding="utf-8")).splitlines():
        if line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            found.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return found


failures = []
for page in [root / "README.md", *sorted((root / "docs").glob("*.md"))]:
    text = code.sub("", page.read_text(encoding="utf-8"))
    for target in link.findall(text):
        if re.match(r"[a-z]+:", target):
            continue  # http:, https:, mailto:
        name, _, anchor = target.partition("#")
        path = (page.parent / name).resolve() if name else page
        if not path.exists():
            failures.append(f"{page.relative_to(root)}: {target}: no such file")
        elif anchor and path.suffix == ".md" and anchor not in anchors(path):
            failures.append(f"{page.relative_to(root)}: {target}: no such heading")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
