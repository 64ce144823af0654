#!/usr/bin/env python3
"""Writes assets/audios/sirene_ocorrencia.wav: the built-in occurrence siren.

A two-tone (high/low) siren of 2 s, mono 16-bit at 22,050 Hz, made to be played in an endless loop:
each tone lasts a whole number of its own periods and the phase runs on across tone changes, so
neither the changes nor the wrap from the end back to the start produce a click.
Usage: scripts/make_siren.py [output path]
"""
import math
import struct
import sys
import wave
from pathlib import Path

RATE = 22050
SEGMENT_SECONDS = 0.5            # each tone; 4 segments = 2 s
TONES_HZ = (960.0, 720.0)        # high, low: whole periods per segment (480 and 360)
SEGMENTS = 4
PEAK = 0.7                       # of full scale: loud, with headroom
# Odd harmonics give the tone the hard edge of a siren horn without clipping.
HARMONICS = ((1, 1.0), (3, 0.30), (5, 0.12))


def samples():
    per_segment = int(RATE * SEGMENT_SECONDS)
    phase = 0.0
    for segment in range(SEGMENTS):
        step = 2.0 * math.pi * TONES_HZ[segment % 2] / RATE
        for _ in range(per_segment):
            yield sum(weight * math.sin(k * phase) for k, weight in HARMONICS)
            phase += step
        # Whole periods per segment: the phase is back at a multiple of 2*pi here.
        phase = math.fmod(phase, 2.0 * math.pi)
        if phase > math.pi:
            phase -= 2.0 * math.pi


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets/audios/sirene_ocorrencia.wav"
    out.parent.mkdir(parents=True, exist_ok=True)
    wave_form = list(samples())
    scale = PEAK * 32767 / max(abs(v) for v in wave_form)
    data = b"".join(struct.pack("<h", int(round(v * scale))) for v in wave_form)
    with wave.open(str(out), "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(data)
    print(f"{out}: {len(data) // 2} samples, {len(data) / 2 / RATE:.2f} s")


if __name__ == "__main__":
    main()
