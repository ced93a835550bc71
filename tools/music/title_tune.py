#!/usr/bin/env python3
"""The title tune as notes, and its rendering to assets/sound/TitleMusic.ogg.

    tools/music/title_tune.py                 render the tune (needs fluidsynth, a General MIDI
                                              soundfont, sox and oggenc)
    tools/music/title_tune.py --midi FILE     only write one pass of the tune as a MIDI file
    tools/music/title_tune.py --measure FILE  print the loudness of a WAV or OGG file

A cheerful loop in C major at 120 beats a minute: twenty bars, 40 s. A marimba carries the tune,
a glockenspiel sparkles over it, pizzicato strings bounce on the off-beats over a round bass, and
a light kit (kick, side stick, hats, shaker, claps) keeps time.

Seamless loop: the tune is rendered three times in a row and the middle pass is kept, so that its
start already holds the reverb and the ringing notes of the pass before it, exactly as when the
game loops it. At 48 kHz a bar is 96000 samples, a whole number of the synthesiser's 64-sample
blocks, so every pass is rendered alike. The result is normalised to -16 LUFS (integrated
loudness after ITU-R BS.1770: K-weighting and gating, measured here) and encoded as Ogg Vorbis."""

import argparse
import array
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "assets", "sound", "TitleMusic.ogg")
SOUNDFONTS = ["/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2"]

RATE = 48000
BPM = 120
TPQ = 480               # MIDI ticks per quarter note
EIGHTH = TPQ // 2
BAR = 8 * EIGHTH
TARGET_LUFS = -16.0
PEAK_CEILING_DB = -1.0

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """MIDI number of a name like C5, F#4 or Bb3 (C4 = 60)."""
    base = NOTE_NAMES[name[0]]
    rest = name[1:]
    if rest[0] == "#":
        base, rest = base + 1, rest[1:]
    elif rest[0] == "b":
        base, rest = base - 1, rest[1:]
    return 12 * (int(rest) + 1) + base


# ---- the score ---------------------------------------------------------------------------------
# Bars of (note, length in eighths); "-" is a rest. Every bar holds eight eighths.

CHORDS = [  # one or two chords a bar: root name, chord tones (for the strings)
    ["C"], ["Am"], ["F"], ["G"], ["C"], ["Am"], ["Dm", "G"], ["C"],
    ["F"], ["G"], ["Em"], ["Am"], ["F"], ["G"], ["C", "F"], ["G"],
    ["Am"], ["F"], ["Dm"], ["G7"],
]

CHORD_TONES = {
    "C": ["C4", "E4", "G4"], "Am": ["C4", "E4", "A4"], "F": ["C4", "F4", "A4"],
    "G": ["B3", "D4", "G4"], "G7": ["B3", "F4", "G4"], "Dm": ["D4", "F4", "A4"],
    "Em": ["B3", "E4", "G4"],
}
ROOTS = {"C": ("C2", "G2"), "Am": ("A1", "E2"), "F": ("F1", "C2"), "G": ("G1", "D2"),
         "G7": ("G1", "D2"), "Dm": ("D2", "A2"), "Em": ("E2", "B2")}

MELODY = [
    # A: the tune
    "E5:1 G5:1 C6:2 B5:1 C6:1 G5:2",
    "A5:2 G5:1 E5:1 C5:2 E5:2",
    "F5:1 A5:1 C6:2 D6:1 C6:1 A5:2",
    "G5:3 F5:1 E5:2 D5:2",
    "E5:1 G5:1 C6:2 D6:1 E6:1 D6:2",
    "C6:2 A5:1 C6:1 E6:4",
    "D6:1 C6:1 A5:2 B5:1 A5:1 G5:2",
    "C6:6 -:2",
    # B: it climbs
    "A5:2 C6:2 F6:2 E6:2",
    "D6:3 C6:1 B5:2 G5:2",
    "G5:2 B5:2 E6:2 D6:2",
    "C6:6 B5:1 A5:1",
    "A5:1 C6:1 F6:2 E6:1 D6:1 C6:2",
    "B5:1 C6:1 D6:2 G6:2 F6:2",
    "E6:2 C6:2 A5:1 C6:1 F6:2",
    "G6:4 F6:2 D6:2",
    # bridge: lighter, and back to the top
    "E6:2 C6:1 A5:1 E6:2 -:2",
    "F6:2 C6:1 A5:1 F6:2 -:2",
    "D6:1 E6:1 F6:1 A6:1 G6:2 F6:2",
    "E6:1 D6:1 B5:2 D6:2 G5:2",
]

# The glockenspiel: sparse bells in the tune, doubling the climb, leading the bridge.
BELLS = [
    "G6:4 -:4", "-:8", "A6:4 -:4", "-:8", "G6:4 -:4", "-:8", "F6:2 -:2 D6:2 -:2", "E6:2 G6:2 C7:4",
    "A6:2 C7:2 F7:2 E7:2", "D7:3 C7:1 B6:2 G6:2", "G6:2 B6:2 E7:2 D7:2", "C7:6 -:2",
    "A6:1 C7:1 F7:2 E7:1 D7:1 C7:2", "B6:1 C7:1 D7:2 G7:2 F7:2", "E7:2 C7:2 -:4", "G7:4 -:4",
    "A6:1 C7:1 E7:1 C7:1 A6:1 C7:1 E7:1 C7:1", "A6:1 C7:1 F7:1 C7:1 A6:1 C7:1 F7:1 C7:1",
    "F6:1 A6:1 D7:1 A6:1 F6:1 A6:1 D7:1 A6:1", "G6:1 B6:1 D7:1 F7:1 -:4",
]

# Instruments: General MIDI program numbers (counted from 0).
MARIMBA, GLOCKENSPIEL, PIZZICATO, FINGERED_BASS = 12, 9, 45, 33
KICK, SIDE_STICK, CLAP, CLOSED_HAT, OPEN_HAT, SHAKER, TAMBOURINE = 36, 37, 39, 42, 46, 70, 54


def parse_bar(text):
    out = []
    t = 0
    for item in text.split():
        name, length = item.split(":")
        length = int(length)
        if name != "-":
            out.append((t, length * EIGHTH, pitch(name)))
        t += length * EIGHTH
    if t != BAR:
        raise ValueError(f"bar {text!r} holds {t / EIGHTH} eighths")
    return out


class Track:
    def __init__(self, channel, program=None, volume=100, pan=64, reverb=40):
        self.channel = channel
        self.events = []  # (tick, order, bytes)
        if program is not None:
            self.control(0, 0xC0, program)
        self.control(0, 0xB0, 7, volume)
        self.control(0, 0xB0, 10, pan)
        self.control(0, 0xB0, 91, reverb)
        self.control(0, 0xB0, 93, 0)

    def control(self, tick, status, *data):
        self.events.append((tick, 0, bytes([status | self.channel, *data])))

    def note(self, tick, length, key, velocity):
        # note-offs sort before note-ons at the same tick, so a repeated key sounds again
        self.events.append((tick, 1, bytes([0x90 | self.channel, key, velocity])))
        self.events.append((tick + length, 0, bytes([0x80 | self.channel, key, 0])))


def build_tracks(passes):
    lead = Track(0, MARIMBA, volume=112, pan=60, reverb=45)
    bells = Track(1, GLOCKENSPIEL, volume=70, pan=84, reverb=60)
    strings = Track(2, PIZZICATO, volume=78, pan=40, reverb=40)
    bass = Track(3, FINGERED_BASS, volume=96, pan=64, reverb=10)
    drums = Track(9, None, volume=90, pan=64, reverb=25)
    bars = len(MELODY)
    for p in range(passes):
        for b in range(bars):
            t0 = (p * bars + b) * BAR
            bridge = b >= 16
            for t, length, key in parse_bar(MELODY[b]):
                # a touch of accent on the beats, detached so the marimba rings
                vel = 104 if t % TPQ == 0 else 92
                lead.note(t0 + t, max(EIGHTH // 2, length - 30), key, vel)
            for t, length, key in parse_bar(BELLS[b]):
                bells.note(t0 + t, length, key, 58 if b < 8 else 50)
            chords = CHORDS[b]
            half = BAR // len(chords)
            for i, chord in enumerate(chords):
                c0 = t0 + i * half
                root, fifth = (pitch(n) for n in ROOTS[chord])
                # round bass: root, a bounce on the root, the fifth
                if len(chords) == 1:
                    pattern = [(0, 420, root), (3 * EIGHTH, 200, root), (4 * EIGHTH, 420, fifth),
                               (6 * EIGHTH, 420, root + 12 if bridge else root)]
                else:
                    pattern = [(0, 420, root), (2 * EIGHTH, 420, fifth)]
                for t, length, key in pattern:
                    bass.note(c0 + t, length, key, 92 if t == 0 else 80)
                # strings on the off-beats
                for k in range(half // TPQ):
                    for key in CHORD_TONES[chord]:
                        strings.note(c0 + k * TPQ + EIGHTH, 150, pitch(key),
                                     50 if bridge else 62)
            drum_bar(drums, t0, b)
    return [lead, bells, strings, bass, drums]


def drum_bar(d, t0, b):
    bridge = b >= 16
    for k in range(8):
        t = t0 + k * EIGHTH
        if k % 2 == 1 or not bridge:
            d.note(t, 60, CLOSED_HAT, 44 if k % 2 else 36)
        d.note(t, 60, SHAKER, 30)
        d.note(t + EIGHTH // 2, 60, SHAKER, 22)
    if not bridge:
        d.note(t0, 120, KICK, 84)
        d.note(t0 + 4 * EIGHTH, 120, KICK, 74)
        d.note(t0 + 5 * EIGHTH, 120, KICK, 52)
        for beat in (1, 3):
            d.note(t0 + beat * TPQ, 120, CLAP if 8 <= b < 16 else SIDE_STICK, 60)
    else:
        d.note(t0, 120, KICK, 60)
        if b == 19:  # a little lift back into the tune
            d.note(t0 + 6 * EIGHTH, 120, TAMBOURINE, 54)
            d.note(t0 + 7 * EIGHTH, 120, OPEN_HAT, 44)
    if b == 15:
        d.note(t0 + 7 * EIGHTH, 120, TAMBOURINE, 50)


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def midi_bytes(tracks, end_tick):
    chunks = []
    tempo = Track(0)
    tempo.events = [(0, 0, b"\xff\x51\x03" + (60_000_000 // BPM).to_bytes(3, "big")),
                    (0, 0, b"\xff\x58\x04\x04\x02\x18\x08")]
    for tr in [tempo] + tracks:
        data = bytearray()
        now = 0
        for tick, _, ev in sorted(tr.events, key=lambda e: (e[0], e[1])):
            data += vlq(tick - now) + ev
            now = tick
        data += vlq(max(0, end_tick - now)) + b"\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(chunks), TPQ)
    return header + b"".join(chunks)


def write_midi(path, passes, tail_bars=0):
    tracks = build_tracks(passes)
    with open(path, "wb") as f:
        f.write(midi_bytes(tracks, (passes * len(MELODY) + tail_bars) * BAR))


# ---- loudness (ITU-R BS.1770-4) ----------------------------------------------------------------

def biquad(x, b, a):
    b0, b1, b2 = b
    _, a1, a2 = a
    y = array.array("d", bytes(8 * len(x)))
    x1 = x2 = y1 = y2 = 0.0
    for i, v in enumerate(x):
        out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, out
        y[i] = out
    return y


def k_weighting(rate):
    """The two K-weighting stages (high shelf, then high pass) for a sample rate."""
    f0, g, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / rate)
    vh = 10 ** (g / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0), \
            (1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / rate)
    a0 = 1 + k / q + k * k
    high = (1, -2, 1), (1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return shelf, high


def read_wav(path):
    with wave.open(path) as w:
        rate, ch, width, n = w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes()
        raw = w.readframes(n)
    if width != 2:
        raise ValueError(f"{path}: 16-bit samples expected")
    data = array.array("h", raw)
    if sys.byteorder == "big":
        data.byteswap()
    return rate, [array.array("d", (v / 32768 for v in data[c::ch])) for c in range(ch)]


def loudness(rate, channels):
    """Integrated loudness in LUFS and the sample peak in dBFS."""
    (sb, sa), (hb, ha) = k_weighting(rate)
    block, step = int(0.4 * rate), int(0.1 * rate)
    powers = None
    peak = max(max(abs(v) for v in ch) for ch in channels)
    for ch in channels:
        y = biquad(biquad(ch, sb, sa), hb, ha)
        sq = array.array("d", (v * v for v in y))
        prefix = array.array("d", [0.0])
        acc = 0.0
        for v in sq:
            acc += v
            prefix.append(acc)
        zs = [(prefix[i + block] - prefix[i]) / block for i in range(0, len(sq) - block + 1, step)]
        powers = zs if powers is None else [p + z for p, z in zip(powers, zs)]
    lk = [-0.691 + 10 * math.log10(p) if p > 0 else -math.inf for p in powers]
    gated = [p for p, l in zip(powers, lk) if l > -70]
    rel = -0.691 + 10 * math.log10(sum(gated) / len(gated)) - 10
    final = [p for p, l in zip(powers, lk) if l > -70 and l > rel]
    lufs = -0.691 + 10 * math.log10(sum(final) / len(final))
    return lufs, 20 * math.log10(peak) if peak > 0 else -math.inf


def measure(path, work=None):
    if not path.endswith(".wav"):
        work = work or tempfile.mkdtemp()
        wav = os.path.join(work, "measure.wav")
        subprocess.run(["sox", "-V1", path, "-b", "16", wav], check=True)
        path = wav
    return loudness(*read_wav(path))


def seam_report(path):
    """The jump across the loop point against the typical jump between neighbouring samples."""
    rate, chans = read_wav(path)
    worst = 0.0
    typical = 0.0
    for ch in chans:
        worst = max(worst, abs(ch[0] - ch[-1]))
        diffs = sorted(abs(ch[i + 1] - ch[i]) for i in range(0, len(ch) - 1, 7))
        typical = max(typical, diffs[int(len(diffs) * 0.99)])
    return worst, typical


# ---- rendering ---------------------------------------------------------------------------------

def need(tool):
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is not installed (scripts/install-deps --art installs it)")


def render(out):
    for tool in ("fluidsynth", "sox", "oggenc"):
        need(tool)
    font = next((f for f in SOUNDFONTS if os.path.exists(f)), None)
    if font is None:
        sys.exit("no General MIDI soundfont (apt-get install fluid-soundfont-gm)")
    loop = len(MELODY) * 4 * RATE * 60 // BPM  # samples in one pass
    with tempfile.TemporaryDirectory() as work:
        mid = os.path.join(work, "tune.mid")
        write_midi(mid, 3)
        raw = os.path.join(work, "raw.wav")
        subprocess.run(["fluidsynth", "-q", "-n", "-i", "-R", "1", "-C", "0", "-g", "0.5",
                        "-r", str(RATE), "-O", "s16", "-T", "wav", "-F", raw, font, mid],
                       check=True, stdout=subprocess.DEVNULL)
        middle = os.path.join(work, "middle.wav")
        subprocess.run(["sox", "-V1", raw, middle, "trim", f"{loop}s", f"{loop}s"], check=True)
        # the pass after the kept one starts like the kept one, tails and all
        after = os.path.join(work, "after.wav")
        subprocess.run(["sox", "-V1", raw, after, "trim", f"{2 * loop}s", "4800s"], check=True)
        lufs, peak = measure(middle)
        gain = TARGET_LUFS - lufs
        if peak + gain > PEAK_CEILING_DB:
            gain = PEAK_CEILING_DB - peak
        final = os.path.join(work, "final.wav")
        subprocess.run(["sox", "-V1", middle, final, "gain", f"{gain:.2f}"], check=True)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run(["oggenc", "-Q", "-q", "3", "--serial", "20240601", "-o", out, final],
                       check=True)
        check = measure(out, work)
        decoded = os.path.join(work, "decoded.wav")
        subprocess.run(["sox", "-V1", out, "-b", "16", decoded], check=True)
        worst, typical = seam_report(decoded)
        _, a = read_wav(after)
        _, m = read_wav(middle)
        drift = max(max(abs(x - y) for x, y in zip(ca[:4800], cm[:4800])) for ca, cm in zip(a, m))
        with wave.open(decoded) as w:
            frames = w.getnframes()
    print(f"wrote {out}: {os.path.getsize(out)} bytes, {frames} samples "
          f"({frames / RATE:.2f} s; one pass is {loop})")
    print(f"loudness {check[0]:.1f} LUFS (BS.1770 integrated), sample peak {check[1]:.1f} dBFS")
    print(f"loop seam: jump {worst:.4f}, 99th percentile of neighbouring jumps {typical:.4f}; "
          f"next pass against this one's start differs by at most {drift:.5f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--midi", metavar="FILE", help="write one pass as MIDI and stop")
    ap.add_argument("--measure", metavar="FILE", help="print the loudness of a file and stop")
    ap.add_argument("--out", default=OUT, help="the OGG file to write")
    args = ap.parse_args()
    if args.midi:
        write_midi(args.midi, 1, tail_bars=1)
        return
    if args.measure:
        lufs, peak = measure(args.measure)
        print(f"{args.measure}: {lufs:.1f} LUFS integrated, sample peak {peak:.1f} dBFS")
        return
    render(args.out)


if __name__ == "__main__":
    main()
