#!/usr/bin/env python3
"""A plain model of the table, written from the rules alone, against the sweep.

    bench/simple_model.py build/release/src/tovelmark-backtest FILE [--coups N]

Plays the sweep's default grid of `--stop aus --vergleich alle --satz restanten,favoriten` (16
runs) on FILE with sets and lists, the way one would write the table down by hand, and
1. compares every run's coups, coups with a stake, stake, win and net with the sweep's CSV;
2. times both: the model's coups per CPU second against the sweep's (`--threads 1`, the CPU time
   of the child process), and prints the ratio.
With --coups N only the first N spins are played by both (a shorter run of the slow model).
"""
import argparse
import csv
import io
import os
import subprocess
import sys
import tempfile
import time

DEFAULT_EXPECTED = [36, 35, 34, 33, 32, 31, 31, 30, 29, 28, 27, 27, 26, 25, 25, 24, 23, 23, 22,
                    22, 21, 20, 20, 19, 19, 18, 18, 17, 17, 16, 16, 16, 15, 15, 14, 14, 14]
ALL = frozenset(range(37))


def play(spins, gates, sleepers_bet, favourites_bet, game_start=2, game_end=37, stop=None,
         expected=DEFAULT_EXPECTED):
    """One run over one permanence after a Reset, every session to the end of the file."""
    balance = 1000
    end_balance = 1000
    counter = 0
    history = []  # game spins, newest first
    board = frozenset()
    stake = 0
    coups = staked = units = won = 0
    for x in spins:
        counter += 1
        if counter > game_end:
            counter = game_start
        win = 36 if x in board else 0
        if win:
            counter = game_start
            end_balance = 1000
        if end_balance > 1070:
            counter = game_start
        coups += 1
        if stake:
            staked += 1
            units += stake
        won += win
        balance += win - stake
        end_balance += win - stake
        board = frozenset()
        if 2 <= counter <= 35:
            sleepers = ALL - {x} - set(history[:counter - 1])
            count = len(sleepers)
            want = expected[counter - 1]
            gate = "gleich" if count == want else "größer" if count > want else "kleiner"
            if gate in gates:
                if sleepers_bet:
                    board = sleepers
                if favourites_bet:
                    board = ALL - sleepers
        history.insert(0, x)
        del history[37:]
        stake = len(board)
        if stop is not None and balance > stop:
            counter = 0
    return {"Coups": coups, "Coups mit Einsatz": staked, "Einsatz": units, "Gewinn": won, "Netto": won - units}


def gate_sets():
    words = ["gleich", "größer", "kleiner"]
    for bits in range(8):
        chosen = {w for i, w in enumerate(words) if bits & (1 << i)}
        yield "+".join(w for w in words if w in chosen) or "keiner", chosen


def child_cpu():
    usage = os.times()
    return usage.children_user + usage.children_system


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sweep")
    parser.add_argument("file")
    parser.add_argument("--coups", type=int, default=0)
    args = parser.parse_args()
    with open(args.file) as f:
        spins = [int(line) for line in f if line.strip() and not line.startswith("#")]
    if args.coups:
        spins = spins[:args.coups]
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("".join(f"{x}\n" for x in spins))
        path = f.name
    try:
        before = child_cpu()
        out = subprocess.run([args.sweep, "--threads", "1", "--stop", "aus", "--vergleich", "alle", "--satz",
                              "restanten,favoriten", "--csv", path], check=True, capture_output=True, text=True).stdout
        sweep_cpu = child_cpu() - before
    finally:
        os.unlink(path)
    rows = {(r["Vergleich"], r["Satz"]): r for r in csv.DictReader(io.StringIO(out), delimiter=";")}

    start = time.process_time()
    results = {}
    for name, gates in gate_sets():
        for placement in ("restanten", "favoriten"):
            results[(name, placement)] = play(spins, gates, placement == "restanten", placement == "favoriten")
    model_cpu = time.process_time() - start

    wrong = 0
    for key, figures in results.items():
        for field, value in figures.items():
            if int(rows[key][field]) != value:
                wrong += 1
                print(f"{key}: {field} sweep {rows[key][field]}, model {value}")
    coups = len(spins) * len(results)
    print(f"{len(results)} runs, {coups} coups: {'every figure equal' if not wrong else f'{wrong} figures differ'}")
    print(f"model {coups / model_cpu / 1e6:.3f} M coups per CPU second ({model_cpu:.2f} s), "
          f"sweep {coups / sweep_cpu / 1e6:.2f} M ({sweep_cpu:.3f} s, whole process), "
          f"ratio {model_cpu / sweep_cpu:.0f}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
