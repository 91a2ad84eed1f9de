"""Structure check of a MusicXML 4.0 score-partwise, written from the schema.

Every element that zuv writes has its content model here, as in the MusicXML
4.0 XSD (sequences, choices and their occurrence limits), as a regular
expression over the names of its child elements; elements without children
are listed with the values their text and attributes may take. check() gives
every departure: an element out of order, missing or repeated too often, a
value or attribute the schema does not allow, or an element the checker does
not know (so nothing zuv writes escapes the check).
"""

import re
import xml.etree.ElementTree as ET

# Content models: element names stand for one child element of that name.
MODELS = {
    "score-partwise": "work? movement-number? movement-title? identification? defaults? credit* part-list part+",
    "work": "work-number? work-title? opus?",
    "identification": "creator* rights* encoding? source? relation* miscellaneous?",
    "encoding": "(encoding-date|encoder|software|encoding-description|supports)*",
    "defaults": "scaling? concert-score? page-layout? system-layout? staff-layout* appearance? music-font? "
                "word-font? lyric-font* lyric-language*",
    "scaling": "millimeters tenths",
    "page-layout": "(page-height page-width)? page-margins{0,2}",
    "page-margins": "left-margin right-margin top-margin bottom-margin",
    "credit": "credit-type* link* bookmark* (credit-image|(credit-words|credit-symbol) "
              "(link* bookmark* (credit-words|credit-symbol))*)",
    "part-list": "part-group* score-part (part-group|score-part)*",
    "score-part": "identification? part-link* part-name part-name-display? part-abbreviation? "
                  "part-abbreviation-display? group* score-instrument* player* (midi-device? midi-instrument?)*",
    "score-instrument": "instrument-name instrument-abbreviation? instrument-sound? (solo|ensemble)? virtual-instrument?",
    "midi-instrument": "midi-channel? midi-name? midi-bank? midi-program? midi-unpitched? volume? pan? elevation?",
    "part": "measure+",
    "measure": "(note|backup|forward|direction|attributes|harmony|figured-bass|print|sound|listening|barline|"
               "grouping|link|bookmark)*",
    "print": "page-layout? system-layout? staff-layout* measure-layout? measure-numbering? part-name-display? "
             "part-abbreviation-display?",
    "attributes": "footnote? level? divisions? key* time* staves? part-symbol? instruments? clef* staff-details* "
                  "(transpose*|for-part*) directive* measure-style*",
    "key": "((cancel? fifths mode?)|(key-step key-alter key-accidental?)*) key-octave*",
    "time": "(((beats beat-type)+ interchangeable?)|senza-misura)",
    "clef": "sign line? clef-octave-change?",
    "transpose": "diatonic? chromatic octave-change? double?",
    "measure-style": "(multiple-rest|measure-repeat|beat-repeat|slash)",
    "note": "((grace ((chord? (pitch|unpitched|rest) tie{0,2})|(cue chord? (pitch|unpitched|rest))))|"
            "(cue chord? (pitch|unpitched|rest) duration)|(chord? (pitch|unpitched|rest) duration tie{0,2})) "
            "instrument* footnote? level? voice? type? dot* accidental? time-modification? stem? notehead? "
            "notehead-text? staff? beam{0,8} notations* lyric* play? listen?",
    "pitch": "step alter? octave",
    "rest": "(display-step display-octave)?",
    "time-modification": "actual-notes normal-notes (normal-type normal-dot*)?",
    "notations": "footnote? level? (tied|slur|tuplet|glissando|slide|ornaments|technical|articulations|dynamics|"
                 "fermata|arpeggiate|non-arpeggiate|accidental-mark|other-notation)*",
    "tuplet": "tuplet-actual? tuplet-normal?",
    "tuplet-actual": "tuplet-number? tuplet-type? tuplet-dot*",
    "ornaments": "((trill-mark|turn|delayed-turn|inverted-turn|delayed-inverted-turn|vertical-turn|"
                 "inverted-vertical-turn|shake|wavy-line|mordent|inverted-mordent|schleifer|tremolo|haydn|"
                 "other-ornament) accidental-mark*)*",
    "articulations": "(accent|strong-accent|staccato|tenuto|detached-legato|staccatissimo|spiccato|scoop|plop|doit|"
                     "falloff|breath-mark|caesura|stress|unstress|soft-accent|other-articulation)*",
    "direction": "direction-type+ offset? footnote? level? voice? staff? sound? listening?",
    "direction-type": "(rehearsal+|segno+|coda+|(words|symbol)+|wedge|dynamics+|dashes|bracket|pedal|metronome|"
                      "octave-shift|harp-pedals|damp|damp-all|eyeglasses|string-mute|scordatura|image|"
                      "principal-voice|percussion+|accordion-registration|staff-divide|other-direction)",
    "dynamics": "(p|pp|ppp|pppp|ppppp|pppppp|f|ff|fff|ffff|fffff|ffffff|mp|mf|sf|sfp|sfpp|fp|rf|rfz|sfz|sffz|fz|n|"
                "pf|sfzp|other-dynamics)*",
    "metronome": "((beat-unit beat-unit-dot* beat-unit-tied* (per-minute|(beat-unit beat-unit-dot* "
                 "beat-unit-tied*)))|(metronome-arrows? metronome-note+ (metronome-relation metronome-note+)?))",
    "sound": "(instrument-change midi-device? midi-instrument? play?)* swing? offset?",
    "barline": "bar-style? footnote? level? wavy-line? segno? coda? fermata{0,2} ending? repeat?",
    "backup": "duration footnote? level?",
    "forward": "duration footnote? level? voice? staff?",
}

INTEGER = re.compile(r"-?[0-9]+$")
DECIMAL = re.compile(r"-?([0-9]+(\.[0-9]*)?|\.[0-9]+)$")
ANY = None
YES_NO = {"yes", "no"}
ACCIDENTALS = {"sharp", "natural", "flat", "double-sharp", "sharp-sharp", "flat-flat", "natural-sharp",
               "natural-flat", "quarter-flat", "quarter-sharp", "three-quarters-flat", "three-quarters-sharp",
               "double-flat", "triple-sharp", "triple-flat", "other"}
NOTE_TYPES = {"1024th", "512th", "256th", "128th", "64th", "32nd", "16th", "eighth", "quarter", "half", "whole",
              "breve", "long", "maxima"}

# Elements without children: the text they may hold (a set, a pattern, ANY, or "" for empty).
LEAVES = {
    "work-title": ANY, "creator": ANY, "software": ANY, "supports": "", "millimeters": DECIMAL, "tenths": DECIMAL,
    "page-height": DECIMAL, "page-width": DECIMAL, "left-margin": DECIMAL, "right-margin": DECIMAL,
    "top-margin": DECIMAL, "bottom-margin": DECIMAL, "credit-type": ANY, "credit-words": ANY, "part-name": ANY,
    "instrument-name": ANY, "midi-channel": INTEGER, "midi-program": INTEGER, "pan": DECIMAL,
    "divisions": DECIMAL, "fifths": INTEGER, "beats": re.compile(r"[0-9]+([+][0-9]+)*$"),
    "beat-type": INTEGER, "staves": INTEGER, "sign": {"G", "F", "C", "percussion", "TAB", "jianpu", "none"},
    "line": INTEGER, "diatonic": INTEGER, "chromatic": DECIMAL, "octave-change": INTEGER,
    "multiple-rest": INTEGER, "grace": "", "chord": "", "step": set("ABCDEFG"), "alter": DECIMAL,
    "octave": re.compile(r"[0-9]$"), "duration": DECIMAL, "tie": "", "voice": ANY, "type": NOTE_TYPES, "dot": "",
    "accidental": ACCIDENTALS, "actual-notes": INTEGER, "normal-notes": INTEGER,
    "stem": {"down", "up", "double", "none"}, "notehead": {"normal", "x", "diamond", "slash", "square", "circled"},
    "staff": INTEGER, "beam": {"begin", "continue", "end", "forward hook", "backward hook"}, "tied": "",
    "slur": "", "tuplet-number": INTEGER, "trill-mark": "", "inverted-mordent": "", "mordent": "",
    "other-ornament": ANY, "wavy-line": "", "accidental-mark": ACCIDENTALS, "staccato": "", "staccatissimo": "",
    "tenuto": "", "accent": "", "strong-accent": "", "breath-mark": {"", "comma", "tick", "upbow", "salzedo"},
    "caesura": {"", "normal", "thick", "short", "curved", "single"},
    "fermata": {"", "normal", "angled", "square", "double-angled", "double-square", "double-dot", "half-curve",
                "curlew"},
    "arpeggiate": "", "words": ANY, "segno": "", "wedge": "", "beat-unit": NOTE_TYPES, "per-minute": ANY,
    "bar-style": {"regular", "dotted", "dashed", "heavy", "light-light", "light-heavy", "heavy-light",
                  "heavy-heavy", "tick", "short", "none"},
    "ending": ANY, "repeat": "",
    "p": "", "pp": "", "ppp": "", "pppp": "", "mp": "", "mf": "", "f": "", "fp": "", "sfz": "", "ff": "",
    "fff": "", "ffff": "",
}

PLACEMENT = {"above", "below"}
START_STOP = {"start", "stop"}
# Attributes: name -> allowed values (set or pattern); a leading "!" marks a required one.
ATTRIBUTES = {
    "score-partwise": {"version": {"4.0"}},
    "supports": {"!element": ANY, "!type": YES_NO, "attribute": ANY, "value": ANY},
    "credit": {"page": INTEGER},
    "creator": {"type": ANY},
    "credit-words": {"default-x": DECIMAL, "default-y": DECIMAL, "font-size": DECIMAL,
                     "justify": {"left", "center", "right"}, "valign": {"top", "middle", "bottom", "baseline"}},
    "page-margins": {"type": {"odd", "even", "both"}},
    "score-part": {"!id": ANY}, "score-instrument": {"!id": ANY}, "midi-instrument": {"!id": ANY},
    "part": {"!id": ANY},
    "measure": {"!number": ANY, "implicit": YES_NO},
    "print": {"new-system": YES_NO, "new-page": YES_NO},
    "time": {"symbol": {"common", "cut", "single-number", "note", "dotted-note", "normal"}, "print-object": YES_NO},
    "clef": {"number": INTEGER}, "transpose": {"number": INTEGER},
    "grace": {"slash": YES_NO}, "rest": {"measure": YES_NO},
    "tie": {"!type": START_STOP}, "tied": {"!type": {"start", "stop", "continue", "let-ring"}},
    "accidental": {"cautionary": YES_NO, "parentheses": YES_NO},
    "notehead": {"parentheses": YES_NO},
    "beam": {"number": re.compile(r"[1-8]$")},
    "slur": {"!type": {"start", "stop", "continue"}, "number": re.compile(r"([1-9]|1[0-6])$"), "placement": PLACEMENT},
    "tuplet": {"!type": START_STOP, "number": re.compile(r"([1-9]|1[0-6])$"),
               "show-number": {"actual", "both", "none"}},
    "wavy-line": {"!type": {"start", "stop", "continue"}, "number": re.compile(r"([1-9]|1[0-6])$")},
    "accidental-mark": {"placement": PLACEMENT, "parentheses": YES_NO},
    "staccato": {"placement": PLACEMENT},
    "fermata": {"type": {"upright", "inverted"}},
    "direction": {"placement": PLACEMENT},
    "words": {"font-style": {"normal", "italic"}},
    "wedge": {"!type": {"crescendo", "diminuendo", "stop", "continue"}, "number": re.compile(r"([1-9]|1[0-6])$")},
    "sound": {"tempo": DECIMAL},
    "barline": {"location": {"right", "left", "middle"}},
    "ending": {"!number": re.compile(r"(?:[ ]*|[1-9][0-9]*(?:, ?[1-9][0-9]*)*)$"),
               "!type": {"start", "stop", "discontinue"}},
    "repeat": {"!direction": {"backward", "forward"}},
}


def _regex(model):
    names = re.sub(r"[a-z][a-z0-9-]*", lambda m: "(?:" + m.group(0) + ",)", model)
    return re.compile(names.replace(" ", "") + "$")


_COMPILED = {name: _regex(model) for name, model in MODELS.items()}


def _allowed(spec, value):
    if spec is ANY:
        return True
    if isinstance(spec, set):
        return value in spec
    if isinstance(spec, str):
        return value == spec
    return bool(spec.fullmatch(value))


def _check(el, path, problems):
    where = path + "/" + el.tag
    attrs = ATTRIBUTES.get(el.tag, {})
    for key, spec in attrs.items():
        if key.startswith("!") and key[1:] not in el.attrib:
            problems.append(f"{where}: attribute {key[1:]} missing")
    for key, value in el.attrib.items():
        spec = attrs.get(key, attrs.get("!" + key, "unknown"))
        if spec == "unknown":
            problems.append(f"{where}: attribute {key} not expected")
        elif not _allowed(spec, value):
            problems.append(f"{where}: attribute {key}={value!r} not allowed")
    children = list(el)
    text = (el.text or "").strip()
    if el.tag in MODELS:
        names = "".join(c.tag + "," for c in children)
        if not _COMPILED[el.tag].match(names):
            problems.append(f"{where}: children {[c.tag for c in children]} do not fit {MODELS[el.tag]!r}")
        if text:
            problems.append(f"{where}: text {text!r} in an element of element content")
    elif el.tag in LEAVES:
        if children:
            problems.append(f"{where}: children {[c.tag for c in children]} in an element without children")
        if not _allowed(LEAVES[el.tag], text):
            problems.append(f"{where}: text {text!r} not allowed")
    else:
        problems.append(f"{where}: element unknown to the checker")
    for c in children:
        _check(c, where, problems)


def check_root(root):
    problems = []
    if root.tag != "score-partwise":
        return [f"root element is {root.tag}, not score-partwise"]
    _check(root, "", problems)
    ids = [sp.get("id") for sp in root.iter("score-part")]
    parts = [p.get("id") for p in root.findall("part")]
    if ids != parts:
        problems.append(f"parts {parts} do not match the part list {ids}")
    return problems


def check(path):
    return check_root(ET.parse(path).getroot())


def check_text(text):
    return check_root(ET.fromstring(text))
