#!/usr/bin/python3
"""Writes resources/sounds/beep.wav: the short beep played when the desktop's sound theme has
no bell. A 150 ms, 880 Hz sine, 16-bit mono at 44.1 kHz, with 10 ms fades at both ends so that
it starts and stops without a click. Run once; the WAV is committed."""

import math
import os
import struct
import sys
import wave

RATE = 44100
FREQUENCY = 880.0
DURATION = 0.150
FADE = 0.010
AMPLITUDE = 0.5 * 32767


def samples():
    count = int(RATE * DURATION)
    fade = int(RATE * FADE)
    for i in range(count):
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        yield int(round(AMPLITUDE * envelope * math.sin(2 * math.pi * FREQUENCY * i / RATE)))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "sounds", "beep.wav")
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main()
