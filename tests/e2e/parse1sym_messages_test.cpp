// The pass-1 checks of the block, layout and option symbols, the
// note-attached symbols and the MIDI commands, run end to end: every refusal
// with its ERROR line, marker and zuvaerr.dat; the warnings that continue;
// and scores that use every symbol legally.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

using zuv_e2e::crlf;
using zuv_e2e::Scratch;

namespace {

// One staff, 4/4, no pickup, key 0, npages 1, nsyst 1, size 20, indent 0.
const std::string kHeader = "1 1 4 4 4 4 0 0 1 1 20 0\nPiano\nt\n./\n";
// The same with three systems, for forced line breaks.
const std::string kHeader3 = "1 1 4 4 4 4 0 0 1 3 20 0\nPiano\nt\n./\n";
// Two pages on three systems, for forced page breaks.
const std::string kHeader32 = "1 1 4 4 4 4 0 0 2 3 20 0\nPiano\nt\n./\n";
// The same with npages 0 (nsyst is then bars per system).
const std::string kHeader0 = "1 1 4 4 4 4 0 0 0 1 20 0\nPiano\nt\n./\n";

// Two systems, the first indented by half the line.
const std::string kHeaderHalfIndent = "1 1 4 4 4 4 0 0 1 2 20 .5\nPiano\nt\n./\n";

// Eight staves of one instrument each, for a sixteenth voice.
const std::string kHeader8 = "8 8 4 4 4 4 0 0 1 1 20 0\nA\nB\nC\nD\nE\nF\nG\nH\ntttttttt\n./\n";

// One row of the refusal table: an input made of header plus body, and the place and text of the
// one error it must end in. Line, bar and column are written out by hand for each row, not derived
// from the body, so a change to a header or to the spacing of a body moves the expected numbers
// with it.
struct Refusal {
    // Refers to one of the header strings above rather than holding a copy. Those strings are
    // defined earlier at namespace scope, so they are initialised before the table and live as
    // long as it does. A new header must likewise stand above the table.
    const std::string& header;
    const char* body;
    // Counts from 1 over the whole input, header included. The one-staff headers take four lines,
    // so the first body line is 5. The eight-staff header takes eleven, so the sixteenth body
    // line, which is where the sixteenth voice stands, is 12 + 15 = 27.
    int line;
    // The bar reached by the notes read so far, not by the bar lines. In "c4 d e X:1 f |" the four
    // quarters have already filled the first 4/4 bar when the "|" is read, so the refusal there
    // says bar 2. Errors that point into the header's first line use bar 0.
    int bar;
    // Counts from 1 within the input line. Which character of a symbol is marked differs by
    // message: "h16001" is marked at its "h", "L2M+100" at the first digit of 100 and "Ii129" at
    // its last digit, and all three must match exactly. Work out a new row from the marker that is
    // shown, not from a neighbouring row.
    int column;
    const char* message;  // as shown, without the "!"
};

// Each row is run by itself, so the order of rows has no effect and related symbols are simply
// kept together. A row must be legal up to the fault it is meant to show, since the first refusal
// ends the run. That is why the slur rows begin with "Ap": without it they would stop at the
// message that asks for Ap. Rows at a limit use a value just past it, such as 2731 notehead
// widths: at 6 points each they make 16386, over the 16384 allowed.
const Refusal kRefusals[] = {
    {kHeader, "c4 | d e f /\n", 5, 1, 4, "Bar line marker out of place"},
    {kHeader, "c4 d e X:1 f | /\n", 5, 2, 14, "Bar ended with user-defined shift still on"},
    {kHeader, "m04 c4 d e f /\n", 5, 1, 2, "Digit 0 not allowed here"},
    {kHeader, "m34 c4 d e f /\n", 5, 1, 4, "Expected timing meter and printed meter after \"m\""},
    {kHeader, "m-2434 c4 d e f /\n", 5, 1, 3, "Timing meter numerator must be positive"},
    {kHeader, "K0+0 c4 d e f /\n", 5, 1, 2, "\"K\" (transpose or key change) must be followed by \"+,-\""},
    {kHeader, "K+0 c4 d e f /\n", 5, 1, 4, "1st number after \"K\" must be followed by \"+,-\""},
    {kHeader, "K+x c4 d e f /\n", 5, 1, 3, "Expected a number here"},
    {kHeader, "K+0+1 c4 d K+0+2 e f /\n", 5, 1, 12, "Only one key change allowed per input block"},
    {kHeader, "c4 d e f /\nK+2+1 c4 d e f /\n", 6, 2, 1, "Transposition must be at top of first input block"},
    {kHeader, "K+0+8 c4 d e f /\n", 5, 1, 5, "Key signature cannot have more than 7 sharps or flats"},
    {kHeader, "Cx c4 d e f /\n", 5, 1, 2, "Must have t,s,m,a,n,r,b,f or 1-7 after C"},
    // Pass 2 skips what follows a clef change, "B" or "F" up to the blank.
    {kHeader, "CrTi\nGm\nc4 d e f /\n", 5, 1, 3, "There should be a blank here"},
    {kHeader, "Bc4 d e f /\n", 5, 1, 2, "There should be a blank here"},
    // What pass 2 keeps or reads only in part is refused by pass 1.
    {kHeader, "V1 V2 V3 V4 V5 V6 V7 V8 V9 Va Vb c0 /\n", 5, 1, 31, "Cannot have more than 10 voltas in one input block"},
    {kHeader, "c0\nh\nA heading\nd0 /\n", 6, 2, 1, "You entered \"h\" not at beginning of block"},
    {kHeader, "c4x3 c5D4 d e f /\n", 5, 1, 9, "Only one octave digit allowed on an xtuplet note"},
    {kHeader, "c4 D< d D> e f /\n", 5, 1, 9, "Started one kind of hairpin while other is on"},
    {kHeader8,
     "c0 //\nc0 /\nc0 //\nc0 /\nc0 //\nc0 /\nc0 //\nc0 /\nc0 //\nc0 /\nc0 //\nc0 /\nc0 //\nc0 /\nc0 //\nD< c0 /\n", 27,
     1, 1, "Dynamics can be given only in voices 1 to 15"},
    {kHeader, "c4 Fd e f /\n", 5, 1, 5, "There should be a blank here"},
    {kHeader, "c4 d e f //\nRl c4 d e f /\n", 6, 1, 1, "Repeats can only go in voice 1"},
    {kHeader, "Rlx c4 d e f /\n", 5, 1, 3, "Illegal character after \"R\" (repeat/double bar)"},
    {kHeader, "c4 d e f //\nVa c4 d e f /\n", 6, 1, 1, "Voltas are only allowed in voice #1"},
    {kHeader3, "Lx c4 d e f /\n", 5, 1, 2, "Need integer to define forced line break"},
    {kHeader3, "c4 d e f /\nL3 c4 d e f /\nL2 c4 d e f /\n", 7, 3, 2, "You already forced a line break at a later line"},
    {kHeader3, "L4 c4 d e f /\n", 5, 1, 3, "Forced line break at line num > nsyst"},
    {kHeader3, "c4 d e f /\nL2x c4 d e f /\n", 6, 2, 3, "Must have \" \", \"P\", or \"M\" here"},
    {kHeader3, "c4 d e f /\nL2Px c4 d e f /\n", 6, 2, 4, "Need integer to define forced page break"},
    {kHeader3, "c4 d e f /\nL2P2 c4 d e f /\n", 6, 2, 5, "Forced page break at page num > npages"},
    {kHeader3, "c4 d e f /\nL2P1 c4 d e f /\n", 6, 2, 5, "Forced page break numbers must increase"},
    {kHeader3, "c4 d e f /\nL2M+x c4 d e f /\n", 6, 2, 5, "Integer required here"},
    {kHeader3, "c4 d e f /\nL2Mix c4 d e f /\n", 6, 2, 5, "Decimal number required here"},
    // The TeX file holds the parameter in two digits and the indentation below the line width.
    {kHeader3, "c4 d e f /\nL2M+100 c4 d e f /\n", 6, 2, 5, "Movement break parameter cannot exceed 99"},
    {kHeader3, "c4 d e f /\nL2Mi1.5 c4 d e f /\n", 6, 2, 5,
     "The indentation is a fraction of the line width: 0 or more and less than 1"},
    {kHeader3, "c4 d e f /\nL2Mrx c4 d e f /\n", 6, 2, 5, "Must have \"+\" or \"-\" after \"r\" as movement break option"},
    {kHeader3, "c4 d e f /\nL2Mnx c4 d e f /\n", 6, 2, 5, "New noinst must come here"},
    {kHeader3, "c4 d e f /\nL2Mn:2 c4 d e f /\n", 6, 2, 6, "Only permissible character here is \"1\""},
    {kHeader3, "c4 d e f /\nL2Mn:13 c4 d e f /\n", 6, 2, 7, "Only permissible characters here are \"0\", \"1\", or \"2\""},
    {kHeader3, "c4 d e f /\nL2Mn12 c4 d e f /\n", 6, 2, 6, "Must enter inst. # from orig. list here"},
    {kHeader3, "c4 d e f /\nL2Mn11x c4 d e f /\n", 6, 2, 7, "Must have t,s,m,a,n,r,b,f or 1-7 as clef symbol here"},
    {kHeader3, "c4 d e f /\nL2Mx c4 d e f /\n", 6, 2, 4, "Illegal character after Movement break symbol"},
    {kHeader0, "c4 d e f /\nL2x c4 d e f /\n", 6, 2, 3, "Illegal character in linebreak symbol"},
    {kHeader, "c4 Pl d e f /\n", 5, 1, 4, "Only allowed at beginning of block"},
    {kHeader, "Pc\"abc c4 d e f /\n", 5, 1, 3, "Missing close quote after page number command (P)"},
    {kHeader, "Px c4 d e f /\n", 5, 1, 2, "Only \"l\",\"r\",\"c\" or digit allowed after \"P\""},
    {kHeader, "Tx\nc4 d e f /\n", 5, 1, 2, "Must put \"i\", \"t\", or \"c\" after \"T\""},
    {kHeader, "c4 d e f /\nTt\n", 6, 2, 1, "The text line this symbol needs is missing at the end of the input"},
    {kHeader, "hx c4 d e f /\n", 5, 1, 2, "Illegal character after \"l\", \"w\", or \"h\""},
    // TeX makes no page of 0 points and none beyond its largest dimension.
    {kHeader, "h0 c4 d e f /\n", 5, 1, 1, "Page height must be from 1 to 16000 points"},
    {kHeader, "h.2 c4 d e f /\n", 5, 1, 1, "Page height must be from 1 to 16000 points"},
    {kHeader, "h16001 c4 d e f /\n", 5, 1, 1, "Page height must be from 1 to 16000 points"},
    {kHeader, "c4 w0 d e f /\n", 5, 1, 4, "Line width must be from 1 to 16000 points"},
    {kHeader, "l230i c4 d e f /\n", 5, 1, 1, "Line width must be from 1 to 16000 points"},
    // Refused once the whole input is read, at the symbol or number that asked for the layout.
    {kHeader, "w38 c4 d e f | g a b c /\n", 5, 1, 1, "Line too narrow for the clef, key and bars of system 1"},
    {kHeader3, "w6 c4 d e f /\nc4 d e f /\nc4 d e f /\n", 5, 1, 1,
     "Line too narrow for the clef, key and bars of system 1"},
    // A music size without a TeX size is set at size 20, and 30 points are still too few.
    {kHeader, "w30 S1m201 c4 d e f | g a b c /\n", 5, 1, 1, "Line too narrow for the clef, key and bars of system 1"},
    // ... but pass 2 makes the room for a clef change at size 600, wider than TeX takes.
    {kHeader, "w6.5i S1m600 Cb c4 d e f | g a b c /\n", 5, 1, 1,
     "Line too narrow for the clef, key and bars of system 1"},
    {kHeaderHalfIndent, "c4 d e f | g a b c /\n", 1, 0, 24,
     "Indentation too large: at most 0.45 of the line less its clef and key"},
    {kHeader3, "c4 d e f /\nL2Mi.45 c4 d e f /\nc4 d e f /\n", 6, 2, 5,
     "Indentation too large: at most 0.45 of the line less its clef and key"},
    {kHeader, "c4 d e f /\nh297m c4 d e f /\n", 6, 2, 1, "Symbol must go at top of first input block"},
    {kHeader, "h297x c4 d e f /\n", 5, 1, 5, "Illegal unit; must be \"p\",\"i\",or\"m\""},
    {kHeader, "w c4 d e f /\n", 5, 1, 2, "Symbol \"w\" (width) must be followed by a digit"},
    {kHeader, "l+\ntext\nc4 d e f /\n", 5, 1, 2, "\"+\" or \"-\" not permitted here"},
    {kHeader, "h+x\ntext\nc4 d e f /\n", 5, 1, 3, "There must be a digit here"},
    {kHeader, " h\ntext\nc4 d e f /\n", 5, 1, 2, "\"h\" or \"l\" must be first character in line"},
    {kHeader, "c4 d e f /\nS3 c4 d e f /\n", 6, 2, 1, "\"S\" can only be in first input block"},
    {kHeader, "Sx c4 d e f /\n", 5, 1, 2, "A digit must follow \"S\""},
    {kHeader, "S3Px c4 d e f /\n", 5, 1, 4, "Must have a number here"},
    {kHeader, "S3x c4 d e f /\n", 5, 1, 3, "Illegal character in \"S\" symbol"},
    {kHeader, "S2P3 c4 d e f /\n", 5, 1, 5, "Number of pages cannot exceed number of systems"},
    {kHeader, "Wx c4 d e f /\n", 5, 1, 2, "Expected a number to start here"},
    {kHeader, "ASx c4 d e f /\n", 5, 1, 3, "The only legal entries after \"AS\" are \"-,0\""},
    {kHeader, "Ap+x c4 d e f /\n", 5, 1, 4, "Only letters allowed here are \"s\",\"h\",\"t\",\"c\""},
    {kHeader, " AN1\"a\"\nc4 d e f /\n", 5, 1, 3, "\"AN\" must start in column 1"},
    {kHeader, "ANx\nc4 d e f /\n", 5, 1, 3, "\"AN\" must be followed by inst. #, then quote"},
    {kHeader, "AN1\"abc\nc4 d e f /\n", 5, 1, 4, "In \"AN\", file name must be in quotes"},
    {kHeader, "Ax c4 d e f /\n", 5, 1, 2, "After \"A\" must follow one of the letters abdeiINprRsST"},
    {kHeader, "c4 It96 d e f /\n", 5, 1, 4, "MIDI stuff only allowed at start of block"},
    {kHeader, "Itx c4 d e f /\n", 5, 1, 3, "Expected an integer here for the pause"},
    {kHeader, "Ii129 c4 d e f /\n", 5, 1, 5, "Midi instrument number must be in range 1-128"},
    {kHeader, "Ii+ c4 d e f /\n", 5, 1, 3, "Expected a midi instrument number here"},
    {kHeader, "Iizz c4 d e f /\n", 5, 1, 4, "Unrecognized 2-letter midi instrument name"},
    {kHeader, "Iv0 c4 d e f /\n", 5, 1, 3, "Midi velocity must be in range 1-128"},
    {kHeader, "Ivx c4 d e f /\n", 5, 1, 3, "Expected a midi velocity number here"},
    {kHeader, "Ib200 c4 d e f /\n", 5, 1, 5, "Midi balance must be in range 1-128"},
    {kHeader, "Ibx c4 d e f /\n", 5, 1, 3, "Expected a balance number here"},
    {kHeader, "IT12 c4 d e f /\n", 5, 1, 3, "Expected \"+\" or \"-\" for midi transposition here"},
    {kHeader, "IT+x c4 d e f /\n", 5, 1, 4, "Expected a number here"},
    {kHeader, "IT+5 c4 d e f /\n", 5, 1, 4, "Midi transposition limited to multiples of 12"},
    {kHeader, "Igx c4 d e f /\n", 5, 1, 3, "Expected an integer here for the midi gap"},
    {kHeader, "Ipx c4 d e f /\n", 5, 1, 3, "Expected a number here for the pause"},
    // A pause is a meter event of 1 to 255 sixteenths.
    {kHeader, "Ip0 c4 d e f /\n", 5, 1, 3, "Midi pause must be a multiple of .25 quarter notes, from .25 to 63.75"},
    {kHeader, "Ip.1 c4 d e f /\n", 5, 1, 4, "Midi pause must be a multiple of .25 quarter notes, from .25 to 63.75"},
    {kHeader, "Ip64 c4 d e f /\n", 5, 1, 4, "Midi pause must be a multiple of .25 quarter notes, from .25 to 63.75"},
    {kHeader, "Ip100 c4 d e f /\n", 5, 1, 5, "Midi pause must be a multiple of .25 quarter notes, from .25 to 63.75"},
    {kHeader, "Ip99999999 c4 d e f /\n", 5, 1, 10,
     "Midi pause must be a multiple of .25 quarter notes, from .25 to 63.75"},
    {kHeader, "IMR1MR2 c4 d e f /\n", 5, 1, 6, "You tried to record a MidiMacro while already recording"},
    {kHeader, "IMRx c4 d e f /\n", 5, 1, 4, "Expected MidiMacro ID number here"},
    {kHeader, "IMR21 c4 d e f /\n", 5, 1, 5, "MidiMacro ID cannot exceed 20"},
    {kHeader, "IMR1MP1 c4 d e f /\n", 5, 1, 6, "You tried to play a MidiMacro before ending recording"},
    {kHeader, "IMP1 c4 d e f /\n", 5, 1, 4, "Cannot play a MIDI macro before recording it"},
    {kHeader, "IM c4 d e f /\n", 5, 1, 2, "You tried to end a MidiMacro before starting one"},
    {kHeader, "IM1 c4 d e f /\n", 5, 1, 3, "Illegal character in MidiMacro sub-command"},
    {kHeader, "Ix c4 d e f /\n", 5, 1, 2, "Illegal character in MIDI input data"},
    {kHeader, "o. c4 d e f /\n", 5, 1, 1, "\"o\" must be in same input block, after affected note"},
    {kHeader, "c4 oz d e f /\n", 5, 1, 5, "Illegal ornament"},
    {kHeader, "c4 o:x d e f /\n", 5, 1, 6, "Expected blank after \"o:\""},
    {kHeader, "c4 o: d e f /\n", 5, 1, 6, "Turned off repeated ornaments before they were on"},
    {kHeader, "c4 oex d e f /\n", 5, 1, 6, "Illegal character after \"e\" in edit. accid. symbol"},
    {kHeader, "c4 ofx d e f /\n", 5, 1, 6, "Illegal character after \"f\" in fermata ornament symbol"},
    {kHeader, "c4 og d og e f /\n", 5, 1, 10, "Sorry, only one \"segno\" per input block"},
    {kHeader, "c4 d e f //\nc4 og d e f /\n", 6, 1, 5, "segno can only be in voice 1"},
    {kHeader, "c4 og-x d e f /\n", 5, 1, 7, "Illegal character in segno ornament symbol"},
    {kHeader, "c4 o.x d e f /\n", 5, 1, 6, "Illegal character in ornament symbol"},
    {kHeader, "c4 o.+x d e f /\n", 5, 1, 7, "There should be an integer here"},
    {kHeader, "c4 o.+2: d e f /\n", 5, 1, 8, "Cannot shift AND repeat an ornament"},
    {kHeader, "c4 o.+2+x d e f /\n", 5, 1, 9, "There should be a number here"},
    {kHeader, "c4 o.:x d e f /\n", 5, 1, 7, "\":\" must be followed by blank in \"o: \""},
    {kHeader, "c4 o.: d o.: e f /\n", 5, 1, 13, "Turned on repeated ornaments but already on"},
    {kHeader, "Ap c4 tt d e f /\n", 5, 1, 8, "Cannot use \"t\" as an option on a tie"},
    {kHeader, "Ap c4 su3 d e f /\n", 5, 1, 9, "Slur ID must be second character in slur symbol"},
    {kHeader, "c4 t3 d e f /\n", 5, 1, 4, "Slurs and ties need Ap at the start of the first block"},
    {kHeader, "Ap c4 tf d e f /\n", 5, 1, 8, "Cannot reshape postscript ties this way"},
    {kHeader, "c4 sp d e f /\n", 5, 1, 4, "Slurs and ties need Ap at the start of the first block"},
    {kHeader, "Ap c4 spx d e f /\n", 5, 1, 9, "Expected \"+\" or \"-\" here"},
    {kHeader, "Ap c4 sp+x d e f /\n", 5, 1, 10, "Expected \"s\" or \"t\" here"},
    {kHeader, "Ap c4 s+31 d e f /\n", 5, 1, 10, "Magnitude of slur height adjustment cannot exceed 30"},
    {kHeader, "Ap c4 s+3-6.4 d e f /\n", 5, 1, 13, "Slur horiz shift must be in the range (-6.3,6.3)"},
    {kHeader, "Ap c4 s+3+1+32 d e f /\n", 5, 1, 14, "Slur midheight must be in the range (-31,31)"},
    {kHeader, "Ap c4 s+3+1+3:18 d e f /\n", 5, 1, 16, "Slur curve parameter must be in range (0,7)"},
    {kHeader, "( c4 d ) e f /\n", 5, 1, 1, "Slurs and ties need Ap at the start of the first block"},
    {kHeader, "c4 d e f /\nc8x3 d s e s f4 g a /\n", 6, 2, 8, "Slurs and ties need Ap at the start of the first block"},
    {kHeader, "Ap c4 ssx d e f /\n", 5, 1, 9, "This character must be \"+\" or \"-\""},
    {kHeader, "Ap c4 ss+3+7 d e f /\n", 5, 1, 12, "Slur horiz shift must be in range (-6.3,6.3)"},
    {kHeader, "Ap c4 sx d e f /\n", 5, 1, 8, "Illegal character in slur symbol"},
    {kHeader, "[ c8 [ d e f g a b c /\n", 5, 1, 6, "Started forced beam while another was open"},
    {kHeader, "[m5 c8 d ] e4 f g /\n", 5, 1, 3, "Forced multiplicity for a beam must be 1, 2, 3, or 4"},
    {kHeader, "[x c8 d ] e4 f g /\n", 5, 1, 2, "Illegal character after ["},
    {kHeader, "c4 ] d e f /\n", 5, 1, 4, "Forced beam stop with no corresponding start"},
    {kHeader, "[ c8 d ]-x e4 f g /\n", 5, 1, 10, "Only sequence allowed here is \"[ \""},
    {kHeader, "[ c8 d ][x e4 f g /\n", 5, 1, 10, "This character must be a blank"},
    {kHeader, "[ c8 d ]x e4 f g /\n", 5, 1, 9, "\"]\" must be followed by blank, \"j\", \"-\", or \"[\""},
    {kHeader, "6 c4 d e f /\n", 5, 1, 1, "Cannot put figure before first note in block"},
    {kHeader, "c4 x6 d e f /\n", 5, 1, 6, "Cannot have a blank here in floating figure"},
    // Pass 2 reads a count and a note-length code after the "x".
    {kHeader, "c4 d e f /\nxxxx\n", 6, 2, 2, "A digit must follow \"x\" in a floating figure"},
    {kHeader, "c4 x153 d e f /\n", 5, 1, 6, "Expected a note-length code (9, 0, 2, 4, 8, 1, 3 or 6) here"},
    {kHeader, "c4 6y d e f /\n", 5, 1, 5, "Illegal character in figure"},
    {kHeader, "c4 6+x d e f /\n", 5, 1, 6, "Integer for vertical offset expected here"},
    {kHeader, "c4 6+2# d e f /\n", 5, 1, 7, "Vertical offset must terminate figure"},
    {kHeader, "Gm5 c4 d e f /\n", 5, 1, 3, "A digit less than 5 must follow \"m\" in a grace note"},
    {kHeader, "GXx c4 d e f /\n", 5, 1, 3, "A number must follow \"X\" in a grace note"},
    {kHeader, "G2 a h c4 d e f /\n", 5, 1, 6, "In grace, expected \"a\"-\"g\""},
    {kHeader, "Ga45 c4 d e f /\n", 5, 1, 4, "Only one of \"+-1234567\" allowed here in grace"},
    {kHeader, "Gax c4 d e f /\n", 5, 1, 3, "Illegal character after note name in grace"},
    // Pass 2 reads the whole number: a second digit makes ten or more.
    {kHeader, "G30 c4 d e f /\n", 5, 1, 3, "A grace-note group can have at most 9 notes"},
    {kHeader, "Gs12ab c4 d e f /\n", 5, 1, 4, "A grace-note group can have at most 9 notes"},
    // The note's own letter is no accidental to shift.
    {kHeader, "c4 d e f<1 /\n", 5, 1, 8, "Expected \"f\", \"s\", \"n\" or \"A\" before \"<\" or \">\""},
    {kHeader, "c4 Dppppp d e f /\n", 5, 1, 9, "Wrong length for dynamic mark"},
    {kHeader, "c4 Dxy d e f /\n", 5, 1, 6, "Illegal dynamic mark"},
    {kHeader, "c4 D\"abc d e f /\n", 5, 1, 5, "Dynamic text must be terminated with double quote"},
    {kHeader, "c4 D\"ab\"x d e f /\n", 5, 1, 9, "Expected \"-\", \"+\", or blank here"},
    {kHeader, "c4 Dp+x d e f /\n", 5, 1, 7, "Expected integer here for vertical offset"},
    {kHeader, "c4 Dp+64 d e f /\n", 5, 1, 8, "Vertical offset for dynamic mark must be (-63,63)"},
    {kHeader, "c4 Dp+3x d e f /\n", 5, 1, 8, "Expected \"+\", \"-\", or blank here"},
    {kHeader, "c4 Dp+3+x d e f /\n", 5, 1, 9, "Expected number here for horizontal offset"},
    {kHeader, "c4 Dp+3+25.6 d e f /\n", 5, 1, 12, "Horizontal offset for dynamic mark must be (-25.5,25.5)"},
    {kHeader, "c4 Dp+3+2x d e f /\n", 5, 1, 10, "There should be a blank here"},
    {kHeader, "c4 XPP d e f /\n", 5, 1, 6, "Only one allowed per symbol"},
    {kHeader, "c4 X+x d e f /\n", 5, 1, 6, "Expected a number here"},
    {kHeader, "c4 XPB2 d e f /\n", 5, 1, 8, "Cannot have both \"P\" and \"B\" or \"S\" and \":\""},
    {kHeader, "c4 X:2 d X:2 e X: f /\n", 5, 1, 13, "Started a group shift without stopping prior one"},
    {kHeader, "c4 X: d e f /\n", 5, 1, 6, "Ended a group shift without starting one"},
    {kHeader, "c4 XS d e f /\n", 5, 1, 6, "Must have either a number or a colon in \"X\" symbol"},
    {kHeader, "c4 Xy d e f /\n", 5, 1, 5, "Not allowed in \"X\" symbol"},
    {kHeader, "c4 ?x d e f /\n", 5, 1, 5, "Expecting \"-\""},
    {kHeader, "c4 ?-x d e f /\n", 5, 1, 6, "Expecting number"},
    {kHeader, "\\\\\\\\a\\ c4 d e f /\n", 5, 1, 4, "Literal TeX string cannot start with 4 backslashes"},
    {kHeader, "\\abc c4 d e f /\n", 5, 1, 1, "TeX string must have <129 char, end with backslash"},
    // Pass 2 keeps "\\" whole, so "\\ " does not end the string.
    {kHeader, "c4 \\kern1pt\\\\ d e f /\n", 5, 1, 13,
     "In a TeX string \"\\\\\" is a pair; a single backslash and a blank end the string"},
    // A note shift goes to TeX in points and must stay below 16384 of them:
    // 2731 notehead widths of size 20 are 16386.0 points.
    {kHeader, "c4 XS2731 d e f /\n", 5, 1, 4, "A note shift must be less than 16384 points"},
    {kHeader, "c4 X:-16383.96p d e f X: /\n", 5, 1, 4, "A note shift must be less than 16384 points"},
    {kHeader, "Ap c4 {H d e f /\n", 5, 1, 8, "Cannot reshape postscript ties this way"},
    {kHeader, "Ap c4 ss+31 d e f /\n", 5, 1, 11, "Magnitude of slur height adjustment cannot exceed 30"},
    {kHeader, "[ c8 d ]jx e4 f g /\n", 5, 1, 10, "This character must be a blank"},
    {kHeader, "c4 X2+3 d e f /\n", 5, 1, 6, "Only one allowed per symbol"},
    {kHeader, "c4 XS:2 d e f /\n", 5, 1, 8, "Cannot have both \"P\" and \"B\" or \"S\" and \":\""},
    {kHeader, "S3mx c4 d e f /\n", 5, 1, 4, "Must have a number here"},
    {kHeader, "Gy c4 d e f /\n", 5, 1, 2, "In grace, expected \"a\"-\"g\""},
    {kHeader32, "c4 d e f /\nL2P2 c4 d e f /\nL3P2 c4 d e f /\n", 7, 3, 5, "Forced page break numbers must increase"},
};

// The shown line of the error display: the first 78 columns of the input line.
std::string shown_line(const std::string& text, int line) {
    std::size_t pos = 0;
    for (int k = 1; k < line; ++k) pos = text.find('\n', pos) + 1;
    // The last line may lack its newline. The count is then npos less the position, still far
    // beyond the end, and substr stops at the end of the text. The volta test relies on this when
    // it passes a bare line.
    std::string l = text.substr(pos, text.find('\n', pos) - pos);
    // Works in both directions: a short line is filled with blanks to 78 columns and a longer one
    // is cut there. The padding matters because the expected text goes on with a newline straight
    // after the line, so blanks missing at its end would make the comparison fail.
    l.resize(78, ' ');
    return l;
}

// Checks each refusal in four places: the exit status, the console display with both markers,
// zuvaerr.dat and the log. The checks are EXPECT rather than ASSERT, so a failing row doesn't keep
// the later ones from running, and each prints the body to show which row failed.
TEST(Parse1Sym, EveryRefusalReportsLineBarColumnAndMessage) {
    for (const Refusal& c : kRefusals) {
        // A new scratch area for every row, so that the zuvaerr.dat and a.zul read below can't be
        // left over from the row before.
        Scratch s;
        std::string input = c.header + c.body;
        s.write("a.zuv", input);
        // The "y" answers the question whether to continue, which a forced line break brings up
        // when npages is 0. With another answer the run would end at that question, before a
        // refusal that comes later in the row could be shown.
        auto r = s.run({"a"}, "y");
        // The marks are as many blanks as the column number, not one fewer, because the display
        // puts one blank before the input line. Column 4 of the input is thus the fifth character
        // on the screen, and four blanks bring "v" and "^" right above and below it.
        std::string marks(static_cast<std::size_t>(c.column), ' ');
        // The whole display is built as one string, so a match also proves the order and the
        // spacing: error line, upper marker, input line, lower marker. The newline right after the
        // message means that a longer message beginning with the same words doesn't pass.
        std::string expected = "\n ERROR in line " + std::to_string(c.line) + ", bar " + std::to_string(c.bar) + " " +
                               c.message + "\n" + marks + "v\n " + shown_line(input, c.line) + "\n" + marks + "^\n";
        EXPECT_EQ(r.status, 1) << c.body;
        // Searched for rather than compared with the whole console, since the program prints other
        // lines before the error and some refusals add their own after it.
        EXPECT_NE(r.console.find(expected), std::string::npos) << c.body << "\nexpected:\n" << expected << "\ngot:\n"
                                                              << r.console;
        // Room for six columns, the end mark and one spare. The width in the format is only a
        // minimum, so a line number of eight digits would be cut; the largest in the table is 27.
        char count[8];
        std::snprintf(count, sizeof count, "%6d", c.line);
        EXPECT_EQ(s.read("zuvaerr.dat"), crlf(std::string(count) + "\n")) << c.body;
        std::string log = s.read("a.zul");
        // The log runs the bar number and the message together, as in "bar 1Expected a number
        // here", where the console has a blank between them. This is why the log text is put
        // together separately instead of being cut out of the console text.
        EXPECT_NE(log.find("ERROR in line " + std::to_string(c.line) + ", bar " + std::to_string(c.bar) + c.message +
                           "\r\n"),
                  std::string::npos)
            << c.body;
    }
}

// A line of the usual width holds at most some 340 bars beside its clef and
// bar lines: 360 bars in the header's one system are refused at the header's
// number of systems.
TEST(Parse1Sym, TooManyBarsForOneLineAreRefusedAtTheNumberOfSystems) {
    // 24 blocks of 15 whole notes make the 360 bars, as one "c0" fills a 4/4 bar. No row of the
    // table could show this case, because the input has to be long before the line becomes too
    // narrow at its usual width.
    std::string body;
    for (int block = 0; block < 24; ++block) {
        for (int bar = 0; bar < 15; ++bar) body += "c0 ";
        body += "/\n";
    }
    Scratch s;
    s.write("a.zuv", kHeader + body);
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    // Column 19 is the tenth number of the header's first line, the number of systems: nine single
    // digits with a blank after each take up columns 1 to 18.
    const std::string marks(19, ' ');
    EXPECT_NE(r.console.find("\n ERROR in line 1, bar 0 Line too narrow for the clef, key and bars of system 1\n" +
                             marks + "v\n " + shown_line(kHeader, 1) + "\n" + marks + "^\n"),
              std::string::npos)
        << r.console.substr(r.console.size() > 600 ? r.console.size() - 600 : 0);
    EXPECT_EQ(s.read("zuvaerr.dat"), crlf("     1\n"));
    // The refusal must come before any TeX is written, although it needs the whole input to have
    // been read.
    EXPECT_FALSE(s.exists("a.tex"));
}

// A tie without the option Ap is refused by pass 1 at the tie (it follows
// the note that ends bar 3, so it counts in bar 4), before any TeX is
// written; with Ap the same score is typeset.
// TeX sets a music size it has no size for at its normal size of 20 points;
// the line and indentation checks measure the clef, key and meter at that
// size, not at 201.
TEST(Parse1Sym, LineChecksMeasureAtTheMusicSizeTeXSets) {
    // Two fixtures, one for the line width check and one for the indentation check. Both must get
    // through, so measuring at the larger size in either check would show up here as a refusal.
    for (const char* fixture : {"music_size_without_tex_size.zuv", "indent_music_size_without_tex_size.zuv"}) {
        Scratch s;
        s.copy_fixture(std::string("pass1/") + fixture, "a.zuv");
        auto r = s.run({"a"});
        EXPECT_EQ(r.status, 0) << fixture << "\n" << r.console;
        EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << fixture << "\n" << r.console;
        // A zero status and a console free of errors aren't taken as enough: the TeX file must be
        // there as well, which shows that the run went on beyond the checks.
        EXPECT_TRUE(s.exists("a.tex")) << fixture;
    }
}

TEST(Parse1Sym, TieWithoutApIsRefusedInPassOneAtTheTie) {
    const std::string body = "c24 g25 | c24 g25\nc24 g25 t | g25 t c24 /\n";
    Scratch s;
    s.write("a.zuv", kHeader + body);
    auto r = s.run({"a"});
    EXPECT_EQ(r.status, 1);
    std::string marks(9, ' ');
    // Compares everything from the start of the first pass to the end of the console, unlike the
    // table test, which only searches. Any line printed after the lower marker, such as the start
    // of another pass, would make it fail.
    EXPECT_EQ(r.console.substr(r.console.find("\n Starting first ZUV pass")),
              "\n Starting first ZUV pass\n\n\n ERROR in line 6, bar 4 Slurs and ties need Ap at the start of the "
              "first block\n" + marks + "v\n " + shown_line(kHeader + body, 6) + "\n" + marks + "^\n");
    EXPECT_FALSE(s.exists("a.tex"));
    // The control run: the same body with only "Ap " put before it has to succeed. This shows that
    // the refusal above comes from the missing option and not from another fault in the score.
    Scratch ok;
    ok.write("a.zuv", kHeader + "Ap " + body);
    EXPECT_EQ(ok.run({"a"}).status, 0);
}

// Refusals that add their own console lines to the error display.
TEST(Parse1Sym, RefusalsWithExtraConsoleLines) {
    // Only the extra lines are looked for here, not the full error display. The first case begins
    // with the lower marker of column 4, which proves that the voice number is printed directly
    // below the display. In the last case the 5 of "m3535" is the value named, as it isn't one of
    // the note-length codes 9, 0, 2, 4, 8, 1, 3 and 6.
    struct {
        const char* body;
        const char* console;
    } cases[] = {
        {"c4 m3434 d e f /\n", "    ^\n voice number is           1\n"},
        {"[3 c8 d ] e4 f g /\n",
         " You will have to edit older sources to meet this rqmt,\n"
         " but it was needed to allow 2-digit height adjustments.\n"
         " Sorry for the inconvenience.  --The Management\n"},
        {"m3535 c4 d e f /\n", "\n You entered an invalid note-length value:           5\n"},
    };
    for (const auto& c : cases) {
        Scratch s;
        s.write("a.zuv", kHeader + c.body);
        auto r = s.run({"a"});
        EXPECT_EQ(r.status, 1) << c.body;
        EXPECT_NE(r.console.find(c.console), std::string::npos) << c.body << "\n" << r.console;
    }
}

// The warning uses the same display as a refusal, with the word ERROR and both markers, but the
// run has to go on after it. The marker stands at column 9, the second volta "Vb", not at the
// first one, which is legal by itself.
TEST(Parse1Sym, SecondVoltaInABlockWarnsAndContinues) {
    Scratch s;
    s.write("a.zuv", kHeader + "Va c4 d Vb e f /\n");
    auto r = s.run({"a"});
    std::string warning = "\n *******WARNING********\n\n\n ERROR in line 5, bar 1 There is more than one volta in this input block.\n"
                          "         v\n " + shown_line("Va c4 d Vb e f /", 1) + "\n         ^\n"
                          " This may work in a score, but WILL NOT work in parts.\n"
                          " Safest to have only 1 volta per block, at the start of the block\n";
    EXPECT_NE(r.console.find(warning), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("ERROR", r.console.find(warning) + warning.size()), std::string::npos);
    std::string log = s.read("a.zul");
    // The log text differs from the console text in its blanks: there is none between the bar
    // number and the message, and none at the start of the two lines of advice. The log is
    // therefore checked in two pieces of its own.
    EXPECT_NE(log.find(crlf("*******WARNING********\n\n ERROR in line 5, bar 1There is more than one volta")), std::string::npos);
    EXPECT_NE(log.find(crlf("This may work in a score, but WILL NOT work in parts.\n"
                            "Safest to have only 1 volta per block, at the start of the block\n")),
              std::string::npos);
}

// With npages 0 the header's nsyst means bars per system, so a forced line break is at odds with
// the layout and the program asks before it goes on. The question must appear whatever the answer
// is; only what follows it differs.
TEST(Parse1Sym, LineBreakWithoutPagesAsksWhetherToContinue) {
    const std::string body = "c4 d e f /\nL2 c4 d e f /\n";
    const std::string question =
        "\n WARNING! You forced a line break at line           2  but npage = 0.  Continue?\n";
    for (const char* answer : {"y", "n", ""}) {
        Scratch s;
        s.write("a.zuv", kHeader0 + body);
        auto r = s.run({"a"}, answer);
        EXPECT_NE(r.console.find(question), std::string::npos) << answer << "\n" << r.console;
        // Only the first character of the answer is looked at. Anything but "y" must end the run
        // with status 1.
        if (*answer != 'y') {
            EXPECT_EQ(r.status, 1) << answer;
            // The question must be the very last thing on the console, so a run that is stopped
            // here prints no error display and does no more work that would show.
            EXPECT_EQ(r.console.substr(r.console.size() - question.size()), question) << answer;
        } else {
            // After "y" the forced break itself must be accepted. The test asks only that no error
            // follows and leaves the exit status open.
            EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << r.console;
        }
    }
}

// The counterpart of the refusal table: it catches a check that has become too strict and turns
// away legal symbols, which no row of the table would notice.
TEST(Parse1Sym, ScoresUsingEverySymbolLegallyPass) {
    for (const char* fixture : {"every_symbol.zuv", "every_option.zuv"}) {
        Scratch s;
        s.copy_fixture(std::string("parse1sym/") + fixture, "a.zuv");
        auto r = s.run({"a"});
        EXPECT_EQ(r.status, 0) << fixture;
        EXPECT_EQ(r.console.find("ERROR"), std::string::npos) << fixture << "\n" << r.console;
        // A console with nothing on it would also be free of "ERROR". Looking for "Bar" makes sure
        // that the program really reported on bars of the score.
        EXPECT_NE(r.console.find("Bar"), std::string::npos) << fixture << "\n" << r.console;
    }
}

// The largest note shifts TeX takes: 16383.9 points, and 2730 notehead widths
// (16380 points) at size 20; each is written and taken back after its note.
TEST(Parse1Sym, NoteShiftsJustBelowTheLimitAreWritten) {
    Scratch s;
    // "XS" shifts the single note "d" by a length in points. "X:-2730" opens a group shift to the
    // left, counted in notehead widths, and the bare "X:" closes it. Using both signs and both
    // units tries the limit on the size of the shift, not just on positive numbers.
    s.write("a.zuv", kHeader + "c4 XS16383.9p d X:-2730 e f X: /\n");
    auto r = s.run({"a"});
    // ASSERT here, because the checks below read a.tex and would say nothing useful after a failed
    // run.
    ASSERT_EQ(r.status, 0) << r.console;
    const std::string tex = s.read("a.tex");
    // The order in this string matters. The shift of "d" is taken back directly after the note,
    // before the group shift begins, so the two never add up to a distance beyond the limit.
    EXPECT_NE(tex.find("\\off{16383.9pt}\\ql d\\off{-16383.9pt}\\off{-16380.0pt}"), std::string::npos) << tex;
    // Finds the undoing of the group shift at "X:". The brace right before the digits keeps the
    // opening "\off{-16380.0pt}" from matching, so only the positive shift counts.
    EXPECT_NE(tex.find("\\off{16380.0pt}"), std::string::npos) << tex;
}

}  // namespace
