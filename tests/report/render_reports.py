#!/usr/bin/env python3
"""Renders each kind of HTML report in a real browser (headless chromium) and checks it.

For every report: no console message (an error, a refused load), every plot element present, a
screenshot at a phone's and a desktop's width that is not empty, a PDF of more than one page (each
section on its own page), a hostile file name shown as text and never as markup, nothing loaded
from elsewhere, and the plots' numbers read back from the SVG's geometry equal to the JSON of the
same run.

Usage: render_reports.py BACKTEST ANALYSE CHROMIUM SPINS-FILE [SHOTS-FOLDER]
Exit 77 (skipped) when chromium is missing.
"""
import html.parser
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

BACKTEST, ANALYSE, CHROMIUM, SPINS = (os.path.abspath(a) if os.sep in a else a for a in sys.argv[1:5])
SHOTS = sys.argv[5] if len(sys.argv) > 5 else None
HOSTILE = "<script>alert(1)</script>.txt"
failures = []


def fail(kind, message):
    failures.append(f"{kind}: {message}")


class Dom(html.parser.HTMLParser):
    """The elements of a page as (tag, attributes, text inside) with the path of classes above."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.stack = []
        self.text = []

    def handle_starttag(self, tag, attrs):
        element = {"tag": tag, "attrs": dict(attrs), "parents": [e["attrs"] for e in self.stack], "text": ""}
        self.elements.append(element)
        if tag not in ("meta", "br", "link", "img", "input", "hr", "wbr"):
            self.stack.append(element)

    def handle_startendtag(self, tag, attrs):
        self.elements.append({"tag": tag, "attrs": dict(attrs), "parents": [e["attrs"] for e in self.stack], "text": ""})

    def handle_endtag(self, tag):
        if any(e["tag"] == tag for e in self.stack):
            while self.stack and self.stack.pop()["tag"] != tag:
                pass

    def handle_data(self, data):
        self.text.append(data)
        for element in self.stack:
            element["text"] += data

    def find(self, tag, cls=None):
        return [e for e in self.elements if e["tag"] == tag and (cls is None or cls in e["attrs"].get("class", "").split())]


def chromium(*args, page):
    """Runs headless chromium on `page`; returns (stdout, console lines)."""
    command = [CHROMIUM, "--headless", "--disable-gpu", "--no-first-run", "--enable-logging=stderr", "--v=0",
               "--hide-scrollbars", "--user-data-dir=" + PROFILE]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    done = subprocess.run(command + list(args) + ["file://" + page], capture_output=True, text=True, timeout=120)
    console = [line for line in done.stderr.splitlines() if ":CONSOLE" in line]
    return done.stdout, console


def png_varies(path):
    """True when the PNG's pixels are not all one colour (the page drew something)."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG"):
        return False
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            width = struct.unpack(">I", data[at + 8:at + 12])[0]
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    # Rows start with a filter byte; distinct byte values beyond a few mean more than one colour.
    return len(set(raw[: 4 * width * 200])) > 16


def check_page(kind, page, expect):
    """The checks every report gets; returns the parsed DOM."""
    dom_text, console = chromium("--dump-dom", "--virtual-time-budget=2000", page=page)
    if console:
        fail(kind, "console: " + " | ".join(console))
    dom = Dom()
    dom.feed(dom_text)
    scripts = dom.find("script")
    if len(scripts) != 1:
        fail(kind, f"{len(scripts)} script elements (the hostile name became markup?)")
    if HOSTILE not in "".join(dom.text):
        fail(kind, "the hostile file name is not shown as text")
    for element in dom.elements:
        for name in ("src", "href"):
            value = element["attrs"].get(name, "")
            if value and not value.startswith(("#", "data:")):
                fail(kind, f"loads {value}")
    for tag, cls, least in expect:
        found = len(dom.find(tag, cls))
        if found < least:
            fail(kind, f"{found} of {tag}.{cls}, expected at least {least}")
    sortable = dom.find("table", "sortable")
    if not sortable:
        fail(kind, "no results table")
    for name, width, height in (("phone", 390, 844), ("desktop", 1280, 900)):
        shot = os.path.join(WORK, f"{kind}-{name}.png")
        chromium(f"--window-size={width},{height}", f"--screenshot={shot}", page=page)
        if not os.path.exists(shot) or not png_varies(shot):
            fail(kind, f"empty screenshot at {name} width")
        elif SHOTS:
            shutil.copy(shot, SHOTS)
    pdf = os.path.join(WORK, f"{kind}.pdf")
    chromium(f"--print-to-pdf={pdf}", "--no-pdf-header-footer", page=page)
    pages = open(pdf, "rb").read().count(b"/Type /Page\n") + open(pdf, "rb").read().count(b"/Type /Page>") if os.path.exists(pdf) else 0
    if pages < 2:
        fail(kind, f"the PDF has {pages} pages, expected a page per section")
    return dom


def close(a, b, tolerance=1e-9):
    return abs(a - b) <= tolerance * max(1.0, abs(a), abs(b))


def plot_of(element):
    """The data-* scale of the plot group around an element."""
    for attrs in reversed(element["parents"]):
        if "plot" in attrs.get("class", "").split():
            return {k[5:]: float(v) for k, v in attrs.items() if k.startswith("data-")}
    raise ValueError("no plot around")


def value_from_y(element, y):
    s = plot_of(element)
    return s["low"] + (s["y0"] - y) / (s["y0"] - s["y1"]) * (s["high"] - s["low"])


def check_backtest():
    kind = "backtest"
    page = os.path.join(WORK, "backtest.html")
    run = subprocess.run([BACKTEST, "--stop", "aus,1100", "--vergleich", "gleich,gleich+größer,kleiner",
                          "--zufallsbasis", "2", "--zufall", "3000", "--json", "--bericht", page, HOSTILE],
                         capture_output=True, text=True, cwd=WORK)
    if run.returncode != 0:
        return fail(kind, f"status {run.returncode}: {run.stderr}")
    result = json.loads(run.stdout)
    runs = {r["lauf"]: r for r in result["laeufe"]}
    dom = check_page(kind, page, [("svg", "interval", 1), ("rect", "bar", len(runs)), ("rect", "band", 1),
                                  ("svg", "histogram", 1), ("rect", "bin", 2), ("polyline", "curve", 2),
                                  ("line", "threshold", 1)])
    # Bars: the width over the axis is the share of evenings won.
    for bar in dom.find("rect", "bar"):
        s = plot_of(bar)
        share = float(bar["attrs"]["width"]) / (s["x1"] - s["x0"]) * s["max"]
        expected = runs[int(bar["attrs"]["data-key"])]["anteilGewonnen"]
        if expected is None or not close(share, expected):
            fail(kind, f"bar of run {bar['attrs']['data-key']}: {share} against {expected}")
    # Histogram: the best setting's bins hold all its evenings, each bin's height its count.
    best = result["laeufe"][0]
    series = [e for e in dom.find("g", "series")]
    bins = [b for b in dom.find("rect", "bin") if b["parents"][-1].get("data-name", "").startswith("Beste")]
    if sum(float(b["attrs"]["data-count"]) for b in bins) != best["sitzungen"]:
        fail(kind, f"the best setting's histogram holds {sum(float(b['attrs']['data-count']) for b in bins)} "
                   f"evenings, the JSON {best['sitzungen']}")
    for b in bins:
        height = value_from_y(b, float(b["attrs"]["y"]))
        if not close(height, float(b["attrs"]["data-count"]), 1e-6):
            fail(kind, f"a bin's height {height} against its count {b['attrs']['data-count']}")
    if not series:
        fail(kind, "no histogram series")
    # Curves: where the net and E end, against the run's net and e-value.
    curves = dom.find("polyline", "curve")
    half = len(curves) // 2
    for curve in curves[:half]:
        r = runs[int(curve["attrs"]["data-key"])]
        last_y = float(curve["attrs"]["points"].split()[-1].split(",")[1])
        if not close(float(curve["attrs"]["data-last"]), r["netto"]) or \
                abs(value_from_y(curve, last_y) - r["netto"]) > 0.01 * max(1, abs(r["netto"])):
            fail(kind, f"net curve of run {r['lauf']} ends at {curve['attrs']['data-last']}, the JSON {r['netto']}")
    for curve in curves[half:]:
        r = runs[int(curve["attrs"]["data-key"])]
        # E below 10^-10 is drawn at -10 (the caption says so).
        if not close(float(curve["attrs"]["data-last"]), max(r["eWertLn"] / math.log(10), -10.0)):
            fail(kind, f"E curve of run {r['lauf']} ends at {curve['attrs']['data-last']}, the JSON {r['eWertLn']}")
    threshold = dom.find("line", "threshold")[0]
    m = result["zusammenfassung"]["bonferroniUeber"]
    if not close(float(threshold["attrs"]["data-value"]), math.log10(m / 0.05)):
        fail(kind, "the threshold is not m/5 %")


def check_risk():
    kind = "risiko"
    page = os.path.join(WORK, "risiko.html")
    table = os.path.join(WORK, "abend.txt")
    # A table with the stop rule off plays on until the loss limit or the length ends the evening.
    with open(table, "w") as f:
        f.write(":check CheckBox6 off\n" + "".join(f"{n}\n" for n in (3, 17, 0, 25, 8, 31, 12, 5)))
    os.replace(table, os.path.join(WORK, HOSTILE))
    run = subprocess.run([BACKTEST, "--risiko", HOSTILE, "--abende", "400", "--sitzung", "120", "--verlustgrenze",
                          "-300", "--json", "--bericht", page], capture_output=True, text=True, cwd=WORK)
    if run.returncode != 0:
        return fail(kind, f"status {run.returncode}: {run.stderr}")
    result = json.loads(run.stdout)
    dom = check_page(kind, page, [("svg", "interval", 1), ("rect", "bar", 3), ("svg", "histogram", 1),
                                  ("rect", "bin", 1)])
    shares = {"ziel": result["anteilZiel"], "verlustgrenze": result["anteilVerlustgrenze"],
              "offen": result["anteilOffen"]}
    for bar in dom.find("rect", "bar"):
        s = plot_of(bar)
        share = float(bar["attrs"]["width"]) / (s["x1"] - s["x0"]) * s["max"]
        if not close(share, shares[bar["attrs"]["data-key"]]):
            fail(kind, f"bar {bar['attrs']['data-key']}: {share} against {shares[bar['attrs']['data-key']]}")
    bins = dom.find("rect", "bin")
    counts = [float(b["attrs"]["data-count"]) for b in bins]
    if counts != [float(c) for c in result["endsaldo"]["anzahl"]]:
        fail(kind, "the histogram's bins differ from the JSON's final balances")
    for b in bins:
        if not close(value_from_y(b, float(b["attrs"]["y"])), float(b["attrs"]["data-count"]), 1e-6):
            fail(kind, "a bin's height is not its count")
    first = float(bins[0]["attrs"]["data-from"]) if bins else None
    if first != result["endsaldo"]["ab"]:
        fail(kind, f"the histogram starts at {first}, the JSON at {result['endsaldo']['ab']}")


def check_analysis():
    kind = "analyse"
    page = os.path.join(WORK, "analyse.html")
    shutil.copy(SPINS, os.path.join(WORK, HOSTILE))
    run = subprocess.run([ANALYSE, HOSTILE, "--zufall", "3700", "--seed", "5", "--json", "--bericht", page],
                         capture_output=True, text=True, cwd=WORK)
    if run.returncode != 0:
        return fail(kind, f"status {run.returncode}: {run.stderr}")
    result = json.loads(run.stdout)["auswertungen"]
    dom = check_page(kind, page, [("svg", "wheel", len(result)), ("path", "pocket", 37 * len(result)),
                                  ("svg", "expectation", len(result)), ("rect", "bar", 47 * len(result)),
                                  ("rect", "band", len(result))])
    for k, charts in enumerate(zip(dom.find("svg", "wheel"), dom.find("svg", "expectation"))):
        analysis = result[k]
        numbers = analysis["zahlen"]
        start = dom.elements.index(charts[0])
        end = dom.elements.index(charts[1])
        pockets = [e for e in dom.elements[start:end] if e["tag"] == "path"]
        for pocket in pockets:
            n = int(pocket["attrs"]["data-number"])
            if not close(float(pocket["attrs"]["data-z"]), numbers[n]["z"]):
                fail(kind, f"pocket {n}: z {pocket['attrs']['data-z']} against {numbers[n]['z']}")
        following = dom.elements[end:]
        bars = [e for e in following if e["tag"] == "rect" and e["attrs"].get("class") == "bar"][:37]
        for bar in bars:
            n = int(bar["attrs"]["data-key"])
            top = value_from_y(bar, float(bar["attrs"]["y"]))
            if abs(top - numbers[n]["anzahl"]) > 1e-6 * max(1, numbers[n]["anzahl"]):
                fail(kind, f"bar of {n} reaches {top}, the JSON counts {numbers[n]['anzahl']}")


PROFILE = tempfile.mkdtemp(prefix="report-profile.")
WORK = tempfile.mkdtemp(prefix="report-render.")
try:
    if not shutil.which(CHROMIUM):
        print("chromium is not installed")
        sys.exit(77)
    os.makedirs(os.path.join(WORK, os.path.dirname(HOSTILE)))
    shutil.copy(SPINS, os.path.join(WORK, HOSTILE))
    check_backtest()
    check_risk()
    check_analysis()
finally:
    shutil.rmtree(PROFILE, ignore_errors=True)
    shutil.rmtree(WORK, ignore_errors=True)
for line in failures:
    print("FAIL", line)
sys.exit(1 if failures else 0)
