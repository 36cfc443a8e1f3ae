#!/usr/bin/env python3
"""The tables of the three tools fit a terminal of 100 columns: the sweep's default table (and
--spalten), the analysis' tables, the replay's table with many numbers bet. Prose lines are the
terminal's to wrap; table rows (a line starting with blanks and a digit) and their continuation
lines (20 blanks or more) are checked, counted in characters, not bytes.

Usage: narrow_tables.py BACKTEST ANALYSE REPLAY GAME-SCRIPT
"""
import re
import subprocess
import sys

backtest, analyse, replay, game = sys.argv[1:5]
WIDEST = 100
failures = []


def rows(text):
    return [line for line in text.splitlines() if re.match(r"^ +[0-9]", line) or line.startswith(" " * 20)]


def check(name, command, every_line=False):
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    lines = out.splitlines() if every_line else rows(out)
    if not lines:
        failures.append(f"{name}: no table rows")
    for line in lines:
        if len(line) > WIDEST:
            failures.append(f"{name}: {len(line)} characters: {line}")
    return out


sweep = ["--zufall", "5000", "--stop", "aus,1100", "--vergleich", "gleich,gleich+größer+kleiner",
         "--satz", "favoriten,beide", "--sitzung", "regel,datei"]
table = check("backtest", [backtest, *sweep])
head, rest = table.split("\n\n", 1)
for line in head.splitlines():  # the table above the sentence, every line of it
    if len(line) > WIDEST:
        failures.append(f"backtest: {len(line)} characters: {line}")
if "Rang Einstellung" not in table or "gewonnen % (95 %)" not in table:
    failures.append("backtest: not the narrow table")
wide = subprocess.run([backtest, *sweep, "--breit"], capture_output=True, text=True, check=True).stdout
if max(len(line) for line in wide.split("\n\n", 1)[0].splitlines()) <= 300:
    failures.append("backtest --breit: not the full table")
chosen = subprocess.run([backtest, *sweep, "--spalten", "lauf,netto,e"], capture_output=True, text=True,
                        check=True).stdout.splitlines()
if not re.match(r"^\s*Lauf\s+Netto\s+E$", chosen[1] if chosen[0].startswith("Alle") else chosen[0]):
    failures.append(f"--spalten lauf,netto,e: {chosen[:2]}")
check("analyse", [analyse, "--zufall", "20000", "--seed", "3"])
check("replay", [replay, game])
for line in failures:
    print("FAIL", line)
sys.exit(1 if failures else 0)
