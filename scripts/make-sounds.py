#!/usr/bin/env python3
"""Synthesises the game's sound effects and its looping music track into game/data.

Every sound is computed here from oscillators, envelopes and seeded noise; WAV files are written with Python's
wave module, OGG files are the same samples encoded by sox (in its repeatable mode, -R). The music loop is
exactly eight bars long and what rings past its end is folded back onto its start, so it loops without a seam.

    scripts/make-sounds.py         # writes game/data/*.wav and game/data/*.ogg (needs sox with Vorbis)
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data")
RATE = 22050


# ---- Oscillators and helpers ----------------------------------------------------------------------------------

def note(name):
    """'A4' -> frequency in Hz (equal temperament, A4 = 440)."""
    names = {"C": -9, "C#": -8, "D": -7, "D#": -6, "E": -5, "F": -4, "F#": -3, "G": -2, "G#": -1, "A": 0,
             "A#": 1, "B": 2}
    octave = int(name[-1])
    return 440.0 * 2 ** ((names[name[:-1]] + 12 * (octave - 4)) / 12)


def square(phase, duty=0.5):
    return 1.0 if (phase % 1.0) < duty else -1.0


def triangle(phase):
    p = phase % 1.0
    return 4 * p - 1 if p < 0.5 else 3 - 4 * p


def tone(samples, start, seconds, freq, wave_fn, volume, attack=0.004, decay=None, freq_end=None):
    """Adds a tone into samples at start (seconds). decay: time constant of an exponential fade."""
    n = int(seconds * RATE)
    first = int(start * RATE)
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq if freq_end is None else freq * (freq_end / freq) ** (i / n)
        phase += f / RATE
        env = min(1.0, t / attack) if attack > 0 else 1.0
        env *= math.exp(-t / decay) if decay else 1.0
        env *= min(1.0, (n - i) / (0.004 * RATE))  # no click at the end
        j = first + i
        if j < len(samples):
            samples[j] += volume * env * wave_fn(phase)


def noise_burst(samples, start, seconds, volume, decay, rng, highpass=False):
    first = int(start * RATE)
    last = 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        v = rng.uniform(-1, 1)
        out = v - last if highpass else v
        last = v
        j = first + i
        if j < len(samples):
            samples[j] += volume * math.exp(-t / decay) * out


def silence(seconds):
    return [0.0] * int(seconds * RATE)


def normalise(samples, peak=0.8):
    top = max(1e-9, max(abs(s) for s in samples))
    return [s * peak / top for s in samples]


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s)) * 32767)) for s in samples))


def save(name, samples):
    samples = normalise(samples)
    path = os.path.join(OUT, name)
    if name.endswith(".wav"):
        write_wav(path, samples)
    else:
        with tempfile.NamedTemporaryFile(suffix=".wav") as tmp:
            write_wav(tmp.name, samples)
            subprocess.run(["sox", "-R", tmp.name, "-C", "3", path], check=True)


# ---- Effects ---------------------------------------------------------------------------------------------------

def effects(rng):
    s = silence(0.09)
    tone(s, 0, 0.09, note("C5"), lambda p: square(p, 0.25), 0.5, decay=0.03)
    save("bounce.wav", s)

    s = silence(0.05)
    tone(s, 0, 0.05, 300, triangle, 0.6, decay=0.015)
    save("wall.ogg", s)

    s = silence(0.14)
    tone(s, 0, 0.05, note("B5"), triangle, 0.6, decay=0.04)
    tone(s, 0.045, 0.09, note("E6"), triangle, 0.6, decay=0.04)
    save("brick.ogg", s)

    s = silence(0.3)
    for f, v in ((1200, 0.5), (1870, 0.35), (2540, 0.3), (3310, 0.2)):
        tone(s, 0, 0.3, f, lambda p: math.sin(2 * math.pi * p), v, attack=0.001, decay=0.07)
    noise_burst(s, 0, 0.02, 0.3, 0.005, rng)
    save("steel.wav", s)

    s = silence(0.3)
    for i, n in enumerate(("C5", "E5", "G5", "C6")):
        tone(s, i * 0.06, 0.12, note(n), lambda p: square(p, 0.5), 0.35, decay=0.05)
    save("powerup.ogg", s)

    s = silence(0.75)
    tone(s, 0, 0.7, 700, lambda p: square(p, 0.5), 0.45, decay=0.35, freq_end=110)
    save("lose.wav", s)

    s = silence(0.8)
    for i, n in enumerate(("A4", "C5", "E5", "A5")):
        tone(s, i * 0.09, 0.12, note(n), lambda p: square(p, 0.25), 0.35, decay=0.08)
    for n in ("A4", "C#5", "E5"):
        tone(s, 0.38, 0.4, note(n), triangle, 0.3, decay=0.18)
    save("start.ogg", s)

    s = silence(1.5)
    for i, (n, d) in enumerate((("E4", 0.25), ("D4", 0.25), ("C4", 0.25))):
        tone(s, i * 0.25, d, note(n), triangle, 0.5, decay=0.2)
    tone(s, 0.75, 0.75, note("A3"), triangle, 0.55, decay=0.4)
    tone(s, 0.75, 0.75, note("A2"), lambda p: square(p, 0.5), 0.15, decay=0.4)
    save("gameover.ogg", s)

    s = silence(0.04)
    tone(s, 0, 0.04, 880, lambda p: math.sin(2 * math.pi * p), 0.5, decay=0.015)
    save("blip.wav", s)


# ---- Music -----------------------------------------------------------------------------------------------------

def music(rng):
    bpm = 128
    beat = 60 / bpm
    bars = 8
    length = bars * 4 * beat
    s = silence(length + 1.0)  # room for tails, folded back below

    chords = [("A2", ("A4", "C5", "E5")), ("F2", ("F4", "A4", "C5")), ("C3", ("C5", "E5", "G5")),
              ("G2", ("G4", "B4", "D5"))] * 2
    melody = [("E5", 1), ("D5", 0.5), ("C5", 0.5), ("A4", 2),
              ("C5", 1), ("A4", 1), ("F4", 2),
              ("G4", 1), ("C5", 1), ("E5", 1.5), ("G5", 0.5),
              ("D5", 2), ("B4", 2),
              ("E5", 1), ("G5", 0.5), ("E5", 0.5), ("A5", 2),
              ("A5", 1), ("G5", 0.5), ("F5", 0.5), ("C5", 2),
              ("E5", 1), ("D5", 1), ("C5", 1), ("E5", 1),
              ("D5", 1.5), ("B4", 0.5), ("G4", 2)]

    for bar, (root, arp) in enumerate(chords):
        t0 = bar * 4 * beat
        for e in range(8):  # bass in eighths, the octave on the off-beats
            f = note(root) * (2 if e % 2 else 1)
            tone(s, t0 + e * beat / 2, beat / 2, f, lambda p: square(p, 0.5), 0.22, decay=0.12)
        for k in range(16):  # arpeggio in sixteenths
            f = note(arp[k % 3]) * (2 if k % 6 >= 3 else 1)
            tone(s, t0 + k * beat / 4, beat / 4, f, lambda p: square(p, 0.125), 0.07, decay=0.05)
        for b in range(4):  # drums: kick on 1 and 3, snare on 2 and 4, hats in eighths
            tb = t0 + b * beat
            if b % 2 == 0:
                tone(s, tb, 0.14, 130, lambda p: math.sin(2 * math.pi * p), 0.6, attack=0.001, decay=0.05,
                     freq_end=40)
            else:
                noise_burst(s, tb, 0.16, 0.25, 0.045, rng)
            noise_burst(s, tb, 0.03, 0.08, 0.008, rng, highpass=True)
            noise_burst(s, tb + beat / 2, 0.03, 0.06, 0.008, rng, highpass=True)

    t = 0.0
    for n, beats in melody:
        tone(s, t, beats * beat * 0.95, note(n), triangle, 0.22, attack=0.01, decay=beats * beat * 0.8)
        t += beats * beat

    n = int(length * RATE)
    loop = s[:n]
    for i, v in enumerate(s[n:]):
        loop[i % n] += v
    save("music.ogg", loop)


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(2024)
    effects(rng)
    music(rng)
    print("sounds written to", os.path.normpath(OUT))


if __name__ == "__main__":
    sys.exit(main())
