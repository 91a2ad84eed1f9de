// The ornament word (note_orn, and word 3 of a chord-note record): bits 0-21
// hold one ornament each. One table gives, per bit, the ornament's name, how
// a score spells it after "o", the macro that draws it and where it goes;
// the note reader, the ornament writer, the beams and the MusicXML output
// all take the bits from here. The word's other bits are in notestore.h (norn).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zuv {

namespace ornbit {
constexpr int kLeftParen = 0;      // "("
constexpr int kTrillSign = 1;      // "s"
constexpr int kShake = 2;          // "t"
constexpr int kMordent = 3;        // "m"
constexpr int kSegno = 4;          // "g"; in voice 1 it also starts a spacing segment
constexpr int kTrillX = 5;         // "x"
constexpr int kTrillPlus = 6;      // "+"
constexpr int kTrill = 7;          // "T": trill with an extension line
constexpr int kStaccatoAbove = 8;  // "u"
constexpr int kStaccatissimo = 9;  // "p"
constexpr int kFermata = 10;       // "f"
constexpr int kStaccato = 11;      // "."
constexpr int kTenuto = 12;        // "_"
constexpr int kRightParen = 13;    // ")"
constexpr int kFermataDown = 14;   // "fd"
constexpr int kTrillVariant = 15;  // "Tt"
constexpr int kEditSharp = 16;     // "es"
constexpr int kEditFlat = 17;      // "ef"
constexpr int kEditNatural = 18;   // "en"
constexpr int kAccent = 19;        // ">"
constexpr int kStrongAccent = 20;  // "^"
constexpr int kEditBracket = 21;   // "e?": the editorial accidental in brackets
}  // namespace ornbit

constexpr int kOrnamentBitCount = 22;
constexpr std::uint32_t kOrnamentBits = (1u << kOrnamentBitCount) - 1u;

// Where an ornament goes by default.
enum class OrnamentPlace {
    AtHead,      // at the head's own level (parentheses)
    Above,       // above the note and the staff's middle
    AboveClose,  // just above the head or the stem end
    HeadSide,    // next to the head, opposite the stem
    Below,       // below the note and the staff's middle
};

// When an ornament is drawn with its other macro.
enum class OrnamentVariant {
    None,
    LongNote,   // the note lasts more than 47 64ths
    BelowSide,  // it stands below the head
    Bracketed,  // the word also holds the editorial bracket
    Lowered,    // its shift puts it more than 7 levels down
};

struct Ornament {
    int bit;
    std::string_view name;
    std::string_view spelling;       // what follows "o" in a score
    std::string_view macro;          // empty: drawn by another writer (segno, trills)
    std::string_view other_macro;    // the form drawn when `variant` applies
    OrnamentVariant variant;
    OrnamentPlace place;
};

inline constexpr std::array<Ornament, kOrnamentBitCount> kOrnaments{{
    {ornbit::kLeftParen, "left parenthesis", "(", "\\lpn", "", OrnamentVariant::None, OrnamentPlace::AtHead},
    {ornbit::kTrillSign, "trill sign", "s", "\\mtr", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kShake, "shake", "t", "\\shake", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kMordent, "mordent", "m", "\\mordent", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kSegno, "segno", "g", "", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kTrillX, "x trill", "x", "\\xtr", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kTrillPlus, "+ trill", "+", "\\ptr", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kTrill, "trill", "T", "", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kStaccatoAbove, "staccato above", "u", "\\upz", "", OrnamentVariant::None, OrnamentPlace::AboveClose},
    {ornbit::kStaccatissimo, "staccatissimo", "p", "\\uppz", "", OrnamentVariant::None, OrnamentPlace::AboveClose},
    {ornbit::kFermata, "fermata", "f", "\\fermataup", "\\Fermataup", OrnamentVariant::LongNote,
     OrnamentPlace::Above},
    {ornbit::kStaccato, "staccato", ".", "\\upz", "\\lpz", OrnamentVariant::BelowSide, OrnamentPlace::HeadSide},
    {ornbit::kTenuto, "tenuto", "_", "\\ust", "\\lst", OrnamentVariant::BelowSide, OrnamentPlace::HeadSide},
    {ornbit::kRightParen, "right parenthesis", ")", "\\rpn", "", OrnamentVariant::None, OrnamentPlace::AtHead},
    {ornbit::kFermataDown, "fermata down", "fd", "\\fermatadown", "\\Fermatadown", OrnamentVariant::LongNote,
     OrnamentPlace::Below},
    {ornbit::kTrillVariant, "trill variant", "Tt", "", "", OrnamentVariant::None, OrnamentPlace::Above},
    {ornbit::kEditSharp, "editorial sharp", "es", "\\esharp", "\\qsharp", OrnamentVariant::Bracketed,
     OrnamentPlace::Above},
    {ornbit::kEditFlat, "editorial flat", "ef", "\\eflat", "\\qflat", OrnamentVariant::Bracketed,
     OrnamentPlace::Above},
    {ornbit::kEditNatural, "editorial natural", "en", "\\enat", "\\qnat", OrnamentVariant::Bracketed,
     OrnamentPlace::Above},
    {ornbit::kAccent, "accent", ">", "\\usf", "\\lsf", OrnamentVariant::Lowered, OrnamentPlace::AboveClose},
    {ornbit::kStrongAccent, "strong accent", "^", "\\usfz", "", OrnamentVariant::None, OrnamentPlace::AboveClose},
    {ornbit::kEditBracket, "editorial brackets", "e?", "\\qedit", "", OrnamentVariant::None, OrnamentPlace::Above},
}};

// Row k of the table is bit k.
constexpr bool ornaments_in_bit_order() {
    for (int k = 0; k < kOrnamentBitCount; ++k)
        if (kOrnaments[static_cast<std::size_t>(k)].bit != k) return false;
    return true;
}
static_assert(ornaments_in_bit_order());

inline const Ornament& ornament(int bit) { return kOrnaments[static_cast<std::size_t>(bit)]; }

// The bit of the ornament spelt with the single letter c; -1 when none is.
constexpr int ornament_of_letter(char c) {
    for (const Ornament& o : kOrnaments)
        if (o.spelling.size() == 1 && o.spelling[0] == c) return o.bit;
    return -1;
}

// The ornaments that go over the note (the segno aside, which bar assembly
// writes): under an upward beam they take the beam's height.
constexpr std::uint32_t ornaments_over_note() {
    std::uint32_t bits = 0;
    for (const Ornament& o : kOrnaments)
        if ((o.place == OrnamentPlace::Above || o.place == OrnamentPlace::AboveClose) && o.bit != ornbit::kSegno)
            bits |= 1u << o.bit;
    return bits;
}

}  // namespace zuv
