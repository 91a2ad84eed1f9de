"""A small MusicXML reader and a MIDI reader for the export tests.

read_musicxml() computes what a MusicXML reader plays: every note's MIDI
pitch, onset and duration in ticks (240 to the quarter note, as zuv's MIDI
file), tied notes joined into one; grace notes are listed apart with the onset
of the note they lead to, and the bar lines with repeats and endings are
listed by measure. read_midi() reads a MIDI file back with midicsv.
Only the Python standard library is used.
"""

import subprocess
import xml.etree.ElementTree as ET
from fractions import Fraction

TICKS_PER_QUARTER = 240
STEP_SEMITONES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi_pitch(pitch):
    step = pitch.findtext("step")
    alter = int(float(pitch.findtext("alter", "0")))
    octave = int(pitch.findtext("octave"))
    return 12 * (octave + 1) + STEP_SEMITONES[step] + alter


class Score:
    def __init__(self):
        self.notes = []      # (part, pitch, onset, duration) in ticks, tied notes joined
        self.graces = []     # (part, pitch, onset of the note that follows)
        self.barlines = []   # (part, measure number, location, style, repeat, ending type, ending number)
        self.measures = {}   # part -> list of (number, start, length) in ticks


def read_musicxml(path, collapse_multirests=False):
    """With collapse_multirests a multibar rest of n measures takes the time of
    one, as zuv's MIDI file plays it so far."""
    root = ET.parse(path).getroot()
    score = Score()
    for part in root.findall("part"):
        pid = part.get("id")
        divisions = 1
        transpose = {}       # staff -> semitones
        start = Fraction(0)
        open_ties = {}       # (voice, pitch) -> index into score.notes
        pending_graces = {}  # voice -> graces waiting for the onset of their note
        score.measures[pid] = []
        rest_measures_left = 0   # measures of a multibar rest still to come after its first
        for measure in part.findall("measure"):
            silent = collapse_multirests and rest_measures_left > 0
            rest_measures_left = max(0, rest_measures_left - 1)
            multiple = measure.find("attributes/measure-style/multiple-rest")
            if multiple is not None:
                rest_measures_left = int(multiple.text) - 1
            cursor = Fraction(0)
            longest = Fraction(0)
            voice_end = {}   # voice -> end of its last note so far (in quarters from the start)
            last_onset = Fraction(0)
            for el in measure:
                if el.tag == "attributes":
                    if el.find("divisions") is not None:
                        divisions = int(el.findtext("divisions"))
                    for tr in el.findall("transpose"):
                        staff = tr.get("number", "1")
                        semis = int(tr.findtext("chromatic", "0")) + 12 * int(tr.findtext("octave-change", "0"))
                        transpose[staff] = semis
                elif el.tag == "backup":
                    cursor -= Fraction(int(el.findtext("duration")), divisions)
                elif el.tag == "forward":
                    cursor += Fraction(int(el.findtext("duration")), divisions)
                    longest = max(longest, cursor)
                elif el.tag == "barline":
                    ending = el.find("ending")
                    repeat = el.find("repeat")
                    score.barlines.append((pid, measure.get("number"), el.get("location", "right"),
                                           el.findtext("bar-style", ""),
                                           repeat.get("direction") if repeat is not None else "",
                                           ending.get("type") if ending is not None else "",
                                           ending.get("number") if ending is not None else ""))
                elif el.tag == "note":
                    staff = el.findtext("staff", "1")
                    voice = el.findtext("voice", "1")
                    pitch_el = el.find("pitch")
                    pitch = midi_pitch(pitch_el) + transpose.get(staff, 0) if pitch_el is not None else None
                    if el.find("grace") is not None:
                        if pitch is not None:
                            pending_graces.setdefault(voice, []).append((pid, pitch))
                        continue
                    duration = Fraction(int(el.findtext("duration")), divisions)
                    if el.find("chord") is not None:
                        onset = last_onset
                    else:
                        onset = cursor
                        last_onset = onset
                        cursor += duration
                        longest = max(longest, cursor)
                    ticks_on = (start + onset) * TICKS_PER_QUARTER
                    ticks_len = duration * TICKS_PER_QUARTER
                    for g in pending_graces.pop(voice, []):
                        score.graces.append((g[0], g[1], ticks_on))
                    voice_end[voice] = start + onset + duration
                    if pitch is None:
                        continue
                    ties = [t.get("type") for t in el.findall("tie")]
                    key = (voice, pitch)
                    if "stop" in ties and key in open_ties:
                        k = open_ties.pop(key)
                        p_, pitch_, on_, len_ = score.notes[k]
                        if on_ + len_ == ticks_on:
                            score.notes[k] = (p_, pitch_, on_, len_ + ticks_len)
                            if "start" in ties:
                                open_ties[key] = k
                            continue
                    score.notes.append((pid, pitch, ticks_on, ticks_len))
                    if "start" in ties:
                        open_ties[key] = len(score.notes) - 1
            # Grace notes after a voice's last note of the measure stand at that voice's end.
            for voice, graces in pending_graces.items():
                for g in graces:
                    score.graces.append((g[0], g[1], voice_end.get(voice, start) * TICKS_PER_QUARTER))
            pending_graces = {}
            score.measures[pid].append((measure.get("number"), start * TICKS_PER_QUARTER, longest * TICKS_PER_QUARTER))
            if not silent:
                start += longest
    return score


def read_midi(path):
    """Notes of a MIDI file as (track, pitch, onset, duration) in ticks, via midicsv."""
    out = subprocess.run(["midicsv", path], check=True, capture_output=True, text=True).stdout
    notes = []
    sounding = {}
    for line in out.splitlines():
        fields = [f.strip() for f in line.split(",")]
        if len(fields) < 6 or fields[2] not in ("Note_on_c", "Note_off_c"):
            continue
        track, time, kind, channel, pitch, velocity = fields[0], int(fields[1]), fields[2], fields[3], int(fields[4]), int(fields[5])
        key = (track, channel, pitch)
        if kind == "Note_on_c" and velocity > 0:
            sounding.setdefault(key, []).append(time)
        elif sounding.get(key):
            on = sounding[key].pop(0)
            notes.append((track, pitch, on, time - on))
    return notes


def compare_notes(xml_notes, midi_notes, gap, slack=3):
    """Matches every MusicXML note with a MIDI note of the same pitch and onset
    (within `slack` ticks) that lasts its duration less the MIDI gap. Returns
    the notes left over on either side."""
    left = sorted(midi_notes, key=lambda n: (n[2], n[1]))
    unmatched = []
    for _, pitch, on, length in sorted(xml_notes, key=lambda n: (n[2], n[1])):
        found = None
        for i, (_, mp, mon, mlen) in enumerate(left):
            if mp == pitch and abs(mon - on) <= slack and abs(mlen - (length - gap)) <= slack:
                found = i
                break
        if found is None:
            unmatched.append((pitch, float(on), float(length)))
        else:
            left.pop(found)
    return unmatched, [(p, on, ln) for _, p, on, ln in left]
