#!/usr/bin/env python3
"""End-to-end test of `zuv --musicxml`.

For every example score and every score of tests/fixtures/musicxml:
  1. zuv runs with --musicxml (a score without MIDI commands gets a tempo
     command in front of its first block, so that zuv writes its MIDI file);
  2. the MusicXML file is well-formed (xmllint --noout);
  3. every element has its children in the order MusicXML 4.0 requires, and
     only values the schema allows (mxorder);
  4. slurs, ties, wedges and endings open and close in pairs, and all parts
     have measures of the same lengths;
  5. the notes a MusicXML reader plays (mxread: pitch, onset, duration, tied
     notes joined) are the notes of zuv's own MIDI file read back with midicsv;
     grace notes, which zuv's MIDI file does not play, and repeats, which it
     does not repeat, are compared without timing instead: grace notes by pitch
     and the onset of the note they belong to, repeats and endings by measure
     and side, against what the score says (EXPECT below);
  6. elements that no timing shows (slurs, dynamics, ornaments, clefs, breaks
     ...) are counted against EXPECT.
Every other fixture that zuv accepts gets steps 1 to 4.

Usage: check_musicxml.py --zuv PATH --source DIR      (the test)
       check_musicxml.py --self-test                  (the checkers reject what they must)
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mxorder  # noqa: E402
import mxread  # noqa: E402

MIDI_GAP = 10  # ticks between a note's end and the next note in zuv's MIDI file

# What the scores of tests/fixtures/musicxml hold that timing does not show.
#   graces:   (MIDI pitch, onset in ticks of the note the grace note belongs to)
#   barlines: (measure, side, bar-style, repeat, ending type, ending number), every part
#   count:    ElementTree path -> number of matches in the whole file
EXPECT = {
    "keyboard": {
        "count": {
            ".//note/chord": 4,
            ".//tuplet[@type='start']": 2,
            ".//time-modification[actual-notes='3'][normal-notes='2']": 6,
            ".//tie[@type='start']": 2,
            ".//slur[@type='start']": 1,
            ".//slur[@type='stop']": 1,
            ".//dynamics/p": 1,
            ".//wedge[@type='crescendo']": 1,
            ".//wedge[@type='stop']": 1,
            ".//attributes/staves": 1,
            ".//note[voice='2']": 13,
            ".//beam[@number='1']": 8,
            ".//sound[@tempo='90']": 1,
        },
    },
    "repeats_graces": {
        "graces": [(69, 240), (76, 1200), (77, 1200)],
        "barlines": [("1", "left", "heavy-light", "forward", "", ""),
                     ("3", "left", "", "", "start", "1"),
                     ("3", "right", "light-heavy", "backward", "stop", "1"),
                     ("4", "left", "", "", "start", "2"),
                     ("4", "right", "", "", "discontinue", "2"),
                     ("8", "right", "light-heavy", "", "", "")],
        "count": {
            ".//measure[@number='0'][@implicit='yes']": 1,
            ".//grace[@slash='yes']": 1,
            ".//slur[@type='start']": 1,
            ".//inverted-mordent": 2,
            ".//mordent": 1,
            ".//fermata[@type='upright']": 1,
            ".//staccato": 1,
            ".//accent": 1,
            ".//tenuto": 1,
            ".//trill-mark": 1,
            ".//wavy-line[@type='start']": 1,
            ".//wavy-line[@type='stop']": 1,
            ".//measure[@number='5']/attributes/key[fifths='2']": 1,
            ".//measure[@number='7']/attributes/time[beats='3']": 1,
            ".//measure[@number='8']/attributes/clef[sign='F']": 1,
        },
    },
    "duet_pages": {
        "barlines": [("8", "right", "light-heavy", "", "", "")],
        "count": {
            ".//score-part": 2,
            ".//work/work-title": 1,
            ".//identification/creator[@type='composer']": 1,
            ".//credit[@page='1']": 2,
            ".//measure[@number='2']/print[@new-page='yes']": 2,
            ".//measure[@number='6']/print[@new-system='yes']": 2,
            ".//measure-style/multiple-rest": 2,
            ".//measure[@number='5']/note/rest[@measure='yes']": 2,
            ".//words[@font-style='italic']": 1,
        },
    },
    "accidentals": {
        "count": {
            ".//note/accidental": 6,
            ".//accidental[@cautionary='yes']": 1,
            ".//note/chord": 2,
            ".//measure[@number='1']/attributes/key[fifths='-1']": 1,
        },
    },
    "notations": {
        "graces": [(74, 960), (81, 1920), (83, 1920)],
        "barlines": [("4", "right", "light-light", "", "", ""),
                     ("7", "right", "none", "", "", ""),
                     ("8", "right", "light-heavy", "", "", "")],
        "count": {
            ".//arpeggiate": 3,
            ".//breath-mark": 1,
            ".//caesura": 1,
            ".//direction-type/segno": 1,
            ".//direction-type/words": 1,
            ".//measure[@number='2']/attributes/clef[sign='C'][line='3']": 1,
            ".//forward": 1,
            ".//time-modification": 5,
            ".//tuplet[@type='start']": 2,
            ".//note[time-modification]/dot": 1,
            ".//fermata[@type='inverted']": 1,
            ".//staccatissimo": 1,
            ".//strong-accent": 1,
            ".//accidental-mark[@placement='above']": 1,
            ".//beam[@number='2']": 1,
            ".//beam[@number='1']": 9,
        },
    },
    "left_out": {
        "count": {".//note": 5},
    },
}

# Steps 5 and 6 run on these; their MIDI files must play what the MusicXML says.
COMPARED_DIRS = ["examples", "tests/fixtures/musicxml", "tests/fixtures/midi"]
# Except: a MIDI pause ("Ip") is silence in the MIDI file that the MusicXML file leaves out,
# and notes above every MIDI pitch are silence in the MIDI file.
NOT_COMPARED = {"tests/fixtures/midi/two_staves.zuv", "tests/fixtures/midi/beyond_midi.zuv"}


def body_start(lines):
    """Index of the first line of the first input block of a score."""
    i = 0

    def next_stored():
        nonlocal i
        while i < len(lines) and lines[i].startswith("%"):
            i += 1

    next_stored()
    if i < len(lines) and lines[i].startswith("---"):
        i += 1
        while i < len(lines) and not lines[i].startswith("---"):
            i += 1
        i += 1
    numbers = []
    while len(numbers) < 12:
        next_stored()
        numbers += lines[i].split()
        i += 1
    instruments = int(numbers[1])
    for _ in range(instruments + 2):  # the names, the clef line and the path line
        next_stored()
        i += 1
    next_stored()
    return i


def with_tempo(text):
    lines = text.split("\n")
    k = body_start(lines)
    lines[k] = "It96 " + lines[k]
    return "\n".join(lines)


def run_zuv(zuv, workdir, job, musicxml=True):
    args = [zuv] + (["--musicxml"] if musicxml else []) + [job]
    return subprocess.run(args, cwd=workdir, capture_output=True, text=True, errors="replace")


def balance_problems(root):
    problems = []
    for part in root.findall("part"):
        pid = part.get("id")
        open_numbers = {"slur": set(), "wedge": set(), "wavy-line": set()}
        ties = 0
        ending = None
        for measure in part.findall("measure"):
            for el in measure.iter():
                if el.tag in open_numbers:
                    number = el.get("number", "1")
                    kind = el.get("type")
                    if kind in ("start", "crescendo", "diminuendo"):
                        if number in open_numbers[el.tag]:
                            problems.append(f"{pid} measure {measure.get('number')}: {el.tag} {number} opened twice")
                        open_numbers[el.tag].add(number)
                    elif kind == "stop":
                        if number not in open_numbers[el.tag]:
                            problems.append(f"{pid} measure {measure.get('number')}: {el.tag} {number} closed, not open")
                        open_numbers[el.tag].discard(number)
                elif el.tag == "tie":
                    ties += 1 if el.get("type") == "start" else -1
                    if ties < 0:
                        problems.append(f"{pid} measure {measure.get('number')}: tie stop without start")
                        ties = 0
                elif el.tag == "ending":
                    if el.get("type") == "start":
                        if ending is not None:
                            problems.append(f"{pid}: ending {el.get('number')} starts inside ending {ending}")
                        ending = el.get("number")
                    else:
                        if ending != el.get("number"):
                            problems.append(f"{pid}: ending {el.get('number')} ends, {ending} is open")
                        ending = None
        for kind, numbers in open_numbers.items():
            if numbers:
                problems.append(f"{pid}: {kind} {sorted(numbers)} never closed")
        if ties:
            problems.append(f"{pid}: {ties} ties never closed")
        if ending is not None:
            problems.append(f"{pid}: ending {ending} never closed")
    return problems


def measure_problems(score):
    problems = []
    parts = list(score.measures.values())
    for other in parts[1:]:
        if [(m[0], m[2]) for m in other] != [(m[0], m[2]) for m in parts[0]]:
            problems.append("the parts' measures differ in number or length")
    return problems


def check_file(path, name):
    """Steps 2 to 4 on one MusicXML file; returns the problems."""
    problems = []
    lint = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
    if lint.returncode != 0:
        return [f"xmllint: {lint.stderr.strip()}"]
    problems += mxorder.check(path)
    root = ET.parse(path).getroot()
    problems += balance_problems(root)
    problems += measure_problems(mxread.read_musicxml(path))
    return [f"{name}: {p}" for p in problems]


def compare_with_midi(path, midi, name):
    """Step 5: the notes against zuv's MIDI file."""
    score = mxread.read_musicxml(path)
    midi_notes = mxread.read_midi(midi)
    unmatched, left = mxread.compare_notes(score.notes, midi_notes, MIDI_GAP)
    if unmatched or left:
        # zuv's MIDI file has so far given a multibar rest the time of one bar.
        collapsed = mxread.read_musicxml(path, collapse_multirests=True)
        u2, l2 = mxread.compare_notes(collapsed.notes, midi_notes, MIDI_GAP)
        if not u2 and not l2:
            print(f"  {name}: the MIDI file plays each multibar rest as one bar; compared on that time")
            return []
        return [f"{name}: MusicXML notes not in the MIDI file (pitch, onset, duration): {unmatched[:8]}",
                f"{name}: MIDI notes not in the MusicXML file: {left[:8]}"]
    return []


def compare_expected(path, name, score):
    problems = []
    want = EXPECT.get(name, {})
    root = ET.parse(path).getroot()
    if "graces" in want:
        got = sorted((p, int(t)) for _, p, t in score.graces)
        if got != sorted(want["graces"]):
            problems.append(f"grace notes {got}, expected {sorted(want['graces'])}")
    elif score.graces:
        problems.append(f"unexpected grace notes {score.graces}")
    expected_bars = want.get("barlines")
    if expected_bars is not None:
        for pid in score.measures:
            got = [b[1:] for b in score.barlines if b[0] == pid]
            if got != expected_bars:
                problems.append(f"{pid} bar lines {got}, expected {expected_bars}")
    for query, n in want.get("count", {}).items():
        found = len(root.findall(query))
        if found != n:
            problems.append(f"{query}: {found} found, {n} expected")
    return [f"{name}: {p}" for p in problems]


def tex_problems(tex_path, path, name):
    """The MusicXML file against zuv's own TeX file: as many bars, beams, slurs
    and ties, and clef changes (in place of looking at a page a MusicXML reader
    draws beside zuv's own)."""
    with open(tex_path, errors="replace") as f:
        tex = f.read()
    body = tex[tex.find("% Bar count"):]
    root = ET.parse(path).getroot()
    part = root.find("part")
    problems = []
    bars = tex.count("% Bar count")
    measures = len(part.findall("measure")) - sum(int(m.text) - 1 for m in part.iter("multiple-rest"))
    if bars != measures:
        problems.append(f"{bars} bars in the TeX file, {measures} measures")
    tex_beams = len(re.findall(r"\\[iI]b+[ul]", body))
    xml_beams = sum(1 for b in root.iter("beam") if b.get("number") == "1" and b.text == "begin")
    if tex_beams != xml_beams:
        problems.append(f"{tex_beams} beams in the TeX file, {xml_beams} in the MusicXML file")
    tex_slurs = len(re.findall(r"\\is(?:lur)?[ud]", body))
    xml_slurs = len(root.findall(".//slur[@type='start']")) + len(root.findall(".//tied[@type='start']"))
    if tex_slurs != xml_slurs:
        problems.append(f"{tex_slurs} slurs and ties in the TeX file, {xml_slurs} in the MusicXML file")
    tex_clefs = len(re.findall(r"\\zuvclef", body))
    xml_clefs = sum(len(a.findall("clef")) for m in root.iter("measure") if m.find("attributes/divisions") is None
                    for a in m.findall("attributes"))
    if tex_clefs != xml_clefs:
        problems.append(f"{tex_clefs} clef changes in the TeX file, {xml_clefs} in the MusicXML file")
    return [f"{name}: {p}" for p in problems]


def fixture_is_refused(path):
    with open(path, errors="replace") as f:
        first = f.readline().lower()
    return "stops" in first or "refused" in first


def run_tests(zuv, source):
    problems = []
    checked = compared = 0
    work = tempfile.mkdtemp(prefix="zuv-musicxml-")
    try:
        scores = []
        for d in COMPARED_DIRS:
            for f in sorted(os.listdir(os.path.join(source, d))):
                if f.endswith(".zuv"):
                    scores.append((os.path.join(source, d, f), os.path.join(d, f) not in NOT_COMPARED))
        fixtures = os.path.join(source, "tests", "fixtures")
        for dirpath, _, files in sorted(os.walk(fixtures)):
            if os.path.relpath(dirpath, source) in COMPARED_DIRS:
                continue
            for f in sorted(files):
                if f.endswith(".zuv") and not fixture_is_refused(os.path.join(dirpath, f)):
                    scores.append((os.path.join(dirpath, f), False))
        for src, compare in scores:
            name = os.path.splitext(os.path.basename(src))[0]
            label = os.path.relpath(src, source)
            job_dir = os.path.join(work, label.replace("/", "_"))
            os.makedirs(job_dir)
            with open(src, "rb") as f:
                text = f.read().decode("latin-1")
            shutil.copy(src, os.path.join(job_dir, name + ".zuv"))
            plain = run_zuv(zuv, job_dir, name, musicxml=False)
            if plain.returncode != 0:
                continue  # zuv refuses it without the option too
            if compare and not os.path.exists(os.path.join(job_dir, name + ".mid")):
                with open(os.path.join(job_dir, name + ".zuv"), "wb") as f:
                    f.write(with_tempo(text).encode("latin-1"))
            r = run_zuv(zuv, job_dir, name)
            if r.returncode != 0:
                problems.append(f"{label}: zuv --musicxml failed ({r.returncode}):\n{r.stdout[-800:]}")
                continue
            path = os.path.join(job_dir, name + ".musicxml")
            if not os.path.exists(path):
                problems.append(f"{label}: no {name}.musicxml")
                continue
            found = check_file(path, label)
            problems += found
            checked += 1
            if compare and not found:
                problems += compare_with_midi(path, os.path.join(job_dir, name + ".mid"), label)
                problems += compare_expected(path, name, mxread.read_musicxml(path))
                problems += tex_problems(os.path.join(job_dir, name + ".tex"), path, label)
                compared += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{checked} MusicXML files checked, {compared} compared with their MIDI files")
    for p in problems:
        print("FAIL", p)
    return 0 if not problems and compared >= 11 else 1


# ---- Self-test: the checkers must reject broken files ----

GOOD = """<score-partwise version="4.0"><part-list><score-part id="P1"><part-name>A</part-name></score-part>
</part-list><part id="P1"><measure number="1"><barline location="left"><ending number="1, 2" type="start">1.2.</ending>
</barline><attributes><divisions>1</divisions><key><fifths>0</fifths></key>
<time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><tie type="start"/><voice>1</voice>
<type>whole</type><notations><tied type="start"/><slur type="start" number="1"/></notations></note>
<barline location="right"><bar-style>light-heavy</bar-style><ending number="1, 2" type="stop"/>
<repeat direction="backward"/></barline></measure><measure number="2"><note><pitch><step>C</step>
<octave>4</octave></pitch><duration>4</duration><tie type="stop"/><voice>1</voice><type>whole</type>
<notations><tied type="stop"/><slur type="stop" number="1"/></notations></note></measure></part>
</score-partwise>"""

BROKEN = [
    ("duration before the pitch", "<pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>",
     "<duration>4</duration><pitch><step>C</step><octave>4</octave></pitch>"),
    ("time before key", "<key><fifths>0</fifths></key>\n<time><beats>4</beats><beat-type>4</beat-type></time>",
     "<time><beats>4</beats><beat-type>4</beat-type></time><key><fifths>0</fifths></key>"),
    ("repeat before ending", '<ending number="1, 2" type="stop"/>\n<repeat direction="backward"/>',
     '<repeat direction="backward"/><ending number="1, 2" type="stop"/>'),
    ("voice before tie", '<tie type="start"/><voice>1</voice>', '<voice>1</voice><tie type="start"/>'),
    ("two pitches", "<octave>4</octave></pitch><duration>4</duration><tie type=\"start\"/>",
     "<octave>4</octave></pitch><rest/><duration>4</duration><tie type=\"start\"/>"),
    ("a grace note with a duration", "<note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><tie type=\"start\"/>",
     "<note><grace/><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration><tie type=\"start\"/>"),
    ("no measure number", '<measure number="2">', "<measure>"),
    ("an unknown element", "<type>whole</type><notations><tied type=\"start\"/>",
     "<type>whole</type><stemlet/><notations><tied type=\"start\"/>"),
    ("a bad note type", "<type>whole</type><notations><tied type=\"start\"/>",
     "<type>semibreve</type><notations><tied type=\"start\"/>"),
    ("a bad ending number", 'number="1, 2" type="stop"', 'number="1." type="stop"'),
    ("a part not in the list", '<part id="P1">', '<part id="P2">'),
    ("line before sign", "<sign>G</sign><line>2</line>", "<line>2</line><sign>G</sign>"),
]

BROKEN_BALANCE = [
    ("a slur never closed", '<slur type="stop" number="1"/>', ""),
    ("a tie never closed", '<tie type="stop"/>', ""),
]


def self_test():
    failures = []
    if mxorder.check_text(GOOD) or balance_problems(ET.fromstring(GOOD)):
        failures.append(f"the good file is rejected: {mxorder.check_text(GOOD) + balance_problems(ET.fromstring(GOOD))}")
    for what, old, new in BROKEN:
        assert old in GOOD, what
        if not mxorder.check_text(GOOD.replace(old, new, 1)):
            failures.append(f"not rejected: {what}")
    for what, old, new in BROKEN_BALANCE:
        assert old in GOOD, what
        if not balance_problems(ET.fromstring(GOOD.replace(old, new, 1))):
            failures.append(f"not rejected: {what}")
    # The reader joins the tied notes and times them.
    with tempfile.NamedTemporaryFile("w", suffix=".musicxml", delete=False) as f:
        f.write(GOOD)
    try:
        notes = mxread.read_musicxml(f.name).notes
    finally:
        os.unlink(f.name)
    if notes != [("P1", 60, 0, 1920)]:
        failures.append(f"reader: {notes}")
    if body_start(["% c", "---", "\\def\\x{}", "---", "1 1 4 4 4 4", "0 0 1 1 20 0", "Flute", "t", "./", "c4 /"]) != 9:
        failures.append("body_start")
    for f in failures:
        print("FAIL", f)
    print(f"self-test: {len(BROKEN) + len(BROKEN_BALANCE)} broken files, {len(failures)} failures")
    return 1 if failures else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--zuv")
    ap.add_argument("--source")
    ap.add_argument("--self-test", action="store_true")
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    for tool in ("xmllint", "midicsv"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed")
            return 77  # skipped
    return run_tests(os.path.abspath(args.zuv), os.path.abspath(args.source))


if __name__ == "__main__":
    sys.exit(main())
