#!/usr/bin/python3
"""Draws what zorbik_host wrote with -o DIR: per stage of the link the eye diagram of its
waveform (two unit intervals wide, every bit's trace overlaid, centred on the sampling point the
host found) and its pulse response beside the one before it, as PNG files in DIR.

Usage: scripts/plot.py DIR
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import LineCollection  # noqa: E402

STAGES = {"channel": "channel", "tx": "after the transmitter", "rx": "after the receiver"}
WAVE_STAGES = {"tx": "transmitter output", "channel": "channel output", "rx": "receiver output"}


def read_table(path):
    """A numeric table file: {column name: values}. The first line that is not numbers names the
    columns; lines whose first token is a number are rows."""
    names, rows = None, []
    with open(path) as f:
        for line in f:
            tokens = line.split()
            if not tokens or tokens[0].startswith("##"):
                continue
            try:
                rows.append([float(t) for t in tokens])
            except ValueError:
                if names is None and not rows:
                    names = tokens
    data = np.array(rows, dtype=float).reshape(len(rows), -1)
    if names is None or len(names) != data.shape[1]:
        raise ValueError(f"{path}: no header naming its {data.shape[1]} columns")
    return {n: data[:, i] for i, n in enumerate(names)}


def eye_picture(out, wave, time, stage, spb, latency, skip):
    """Every bit from `skip` on, two unit intervals around its sampling point."""
    dt = time[1] - time[0] if len(time) > 1 else 1.0
    offsets = np.arange(-spb, spb + 1)
    ui = offsets / spb
    segments = []
    for k in range(skip, len(wave) // spb):
        at = k * spb + latency + offsets
        if at[0] < 0 or at[-1] >= len(wave):
            continue
        segments.append(np.column_stack([ui, wave[at]]))
    fig, ax = plt.subplots(figsize=(7, 4.5))
    if segments:
        ax.add_collection(LineCollection(segments, linewidths=0.5, alpha=0.08, colors="C0"))
        values = np.concatenate([s[:, 1] for s in segments])
        pad = 0.05 * (values.max() - values.min() or 1.0)
        ax.set_ylim(values.min() - pad, values.max() + pad)
    ax.set_xlim(-1, 1)
    ax.axvline(0.0, color="0.5", linewidth=0.8, linestyle="--")
    ax.set_xlabel(f"unit intervals from the sampling point ({spb} samples of {dt:.4g} s)")
    ax.set_ylabel("V")
    ax.set_title(f"Eye: {WAVE_STAGES.get(stage, stage)} ({len(segments)} bits)")
    ax.grid(True, alpha=0.3)
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    plt.close(fig)


def pulse_picture(out, time, pulses, stage):
    """The pulse response after the stage beside the one before it."""
    fig, ax = plt.subplots(figsize=(7, 4.5))
    for label, values in pulses:
        ax.plot(time * 1e9, values, linewidth=1.2, label=label)
    # Up to where the responses have died down to a thousandth of their peak.
    stacked = np.abs(np.vstack([v for _, v in pulses]))
    live = np.nonzero(stacked.max(axis=0) > 1e-3 * stacked.max())[0]
    if len(live) and len(time) > 1:
        margin = 0.1 * (time[live[-1]] - time[live[0]]) + (time[1] - time[0])
        ax.set_xlim(max(time[0], time[live[0]] - margin) * 1e9,
                    min(time[-1], time[live[-1]] + margin) * 1e9)
    ax.set_xlabel("time (ns)")
    ax.set_ylabel("pulse response (V per 1 V bit)")
    ax.set_title(f"Pulse response: {STAGES.get(stage, stage)}")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    fig.savefig(out, dpi=110)
    plt.close(fig)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    summary = {k: v[0] for k, v in read_table(os.path.join(folder, "summary.txt")).items()}
    spb = int(round(summary["bit_time"] / summary["sample_interval"]))
    written = []

    pulse_path = os.path.join(folder, "pulse.txt")
    if os.path.exists(pulse_path):
        pulse = read_table(pulse_path)
        order = [s for s in STAGES if s in pulse]
        for i, stage in enumerate(order):
            pulses = [(STAGES[s], pulse[s]) for s in order[max(i - 1, 0):i + 1]]
            out = os.path.join(folder, f"pulse_{stage}.png")
            pulse_picture(out, pulse["time"], pulses, stage)
            written.append(out)

    wave_path = os.path.join(folder, "waveform.txt")
    if os.path.exists(wave_path):
        wave = read_table(wave_path)
        skip = int(summary.get("eye_skip_bits", 0))
        for stage in WAVE_STAGES:
            if stage not in wave:
                continue
            latency = int(summary.get(f"eye_latency_{stage}", spb // 2)) % spb
            out = os.path.join(folder, f"eye_{stage}.png")
            eye_picture(out, wave[stage], wave["time"], stage, spb, latency, skip)
            written.append(out)

    if not written:
        print(f"plot.py: no pulse.txt or waveform.txt in {folder}", file=sys.stderr)
        return 1
    for out in written:
        print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
