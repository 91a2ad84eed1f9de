#include "bar/bar.h"

#include <array>

#include <cmath>

#include "bar/beamgroup.h"
#include "bar/beams.h"
#include "bar/notex.h"
#include "bar/room.h"
#include "bar/voices.h"
#include "common/bits.h"
#include "common/format.h"
#include "common/job.h"
#include "common/text.h"
#include "driver/diagnostics.h"
#include "elements/accidentals.h"
#include "elements/chords.h"
#include "elements/dynamics.h"
#include "elements/figures.h"
#include "elements/grace.h"
#include "elements/ornaments.h"
#include "elements/slurs.h"
#include "midi/events.h"
#include "pass2/preamble.h"
#include "texout/sink.h"
#include "texout/texhelpers.h"

namespace zuv {

namespace {

// Room of a repeat inside a bar, in noteheads (the `spfacs` values 14 and 15).
constexpr float kRepeatRoom = 1.32f;
constexpr float kLeftRightRepeatRoom = 2.0f;

// The note spacing of a segment as "\pnotes" takes it: 4 characters.
std::string spacing_text(float w) {
    if (w > 9.995f) return fmt_f(w, 4, 1);
    if (w > 0.995f) return fmt_f(w, 4, 2);
    int h = static_cast<int>(std::lround(100 * w));
    if (w > 0.095f) return "0." + fmt_i(h, 2);
    return "0.0" + fmt_i(h, 1);
}

int staff_of_voice(Job& job, int v) {
    const All& a = job.all;
    if (v <= a.staff_count) return v;
    for (int iv = 1; iv <= a.staff_count; ++iv)
        if (a.nvmx[iv] == 2 && a.ivmx[iv][2] == v) return iv;
    console_line_and_stop(job, "Trouble finding iv!, ivx,nvmx,ivmx:");
}

// Keyboard rests: a rest of a two-voice staff moved clear of the other voice.
void keyboard_rest(Job& job, int iv, int v, int j) {
    All& a = job.all;
    int level = a.note_level[v][j];
    if (level >= 51 || btest(a.note_flags_4[v][j], nf4::kBlankRest) || btest(a.note_orn[v][j], norn::kRestL)) return;
    int mid = ncmid(job, iv, j);
    int b = a.bar_in_block;
    int first = a.bar_end_note[v][b - 1] + 1, count = a.bar_end_note[v][b];
    int neighbour = 0;
    for (int k = j + 1; k <= count; ++k) {
        if (btest(a.note_flags_4[v][k], nf4::kBlankRest)) break;
        if (!btest(a.note_flags_5[v][k], nf5::kRest)) {
            neighbour = k;
            break;
        }
    }
    if (neighbour == 0)
        for (int k = j - 1; k >= first; --k)
            if (!btest(a.note_flags_5[v][k], nf5::kRest)) {
                neighbour = k;
                break;
            }
    if (neighbour == 0) return;
    int t = a.note_level[v][neighbour] - mid + 4;
    bool upper = v > a.staff_count;
    int other = upper ? a.ivmx[iv][1] : a.ivmx[iv][2];
    float rest_time = a.event_time[static_cast<std::size_t>(igetbits(a.note_flags_2[v][j], 8, nf2::kEventIndex))];
    int z = upper ? -50 : 50;
    for (int k = a.bar_end_note[other][b - 1] + 1; k <= a.bar_end_note[other][b]; ++k) {
        int e = igetbits(a.note_flags_2[other][k], 8, nf2::kEventIndex);
        if (e < 1 || std::fabs(a.event_time[static_cast<std::size_t>(e)] - rest_time) >= 0.001f) continue;
        if (btest(a.note_flags_5[other][k], nf5::kRest)) {
            if (a.note_dur[other][k] == a.note_dur[v][j]) return;
        } else {
            z = a.note_level[other][k] - mid + 4;
        }
        break;
    }
    static constexpr int kUpper[8] = {0, 0, 0, 2, 1, 4, 5, 4};
    static constexpr int kLower[8] = {9, 7, 5, 5, 7, 5, 6, 6};
    int dur = a.note_dur[v][j] > 0 ? a.note_dur[v][j] : 1;
    int dl = std::min(7, std::max(0, log2(dur)));
    int y = 0;
    if (upper) {
        int u = kUpper[dl];
        int p = t - u - ((dl == 4 && t >= 9) ? 1 : 0);
        y = std::max(p, z - u + 3);
        if ((y % 2 != 0) && u + y < 10) y -= 1;
    } else {
        int u = kLower[dl];
        int p = t - u + ((dl == 4 && t < 1) ? 2 : 0);
        y = std::min(p, z - u - 3);
        if ((y % 2 != 0) && !(u + y < 0)) y -= 1;
    }
    a.note_level[v][j] = 100 + y;
}

// A header text line ("h") of the block goes above the top staff, once.
void write_heading(Job& job, OutLine& line) {
    Pass2Options& p = job.p2opt;
    for (int k = 1; k <= p.text_line_count; ++k) {
        if (p.text_line_kind[static_cast<std::size_t>(k)] != 'h') continue;
        int level = 12 + p.text_line_offset[static_cast<std::size_t>(k)];
        addstr(job, "\\zcharnote{" + fmt_i(level, 2) + "}{\\bigfont\\kern-30pt " +
                        trimmed(p.text_line[static_cast<std::size_t>(k)]) + "}",
               line);
        p.text_line_kind[static_cast<std::size_t>(k)] = ' ';
    }
    p.text_line_count = 0;
}

// A literal TeX string attached to note j of voice v: a short one joins the
// line, a long one gets a line of its own.
void write_literal(Job& job, int v, int j, OutLine& line) {
    const Comgrace& g = job.comgrace;
    int k = 1;
    while (k <= g.lit_count && !(g.lit_voice[static_cast<std::size_t>(k)] == v && g.lit_note[static_cast<std::size_t>(k)] == j))
        ++k;
    if (k > g.lit_count) {
        console_line_and_stop(job, "Problem finding index for literal string");
    }
    const std::string& text = g.lit_text[static_cast<std::size_t>(k)];
    if (text.size() <= 40) {
        addstr(job, text, line);
        return;
    }
    end_line(job, line);
    texline(job, text + "%");
}

// The ornament bit of a fermata.
constexpr int kFermataBit = 10;

// A rest that fills its whole bar is centred in the bar (not in the pickup bar,
// not with rest options o or b).
bool centred_rest(const Job& job, int v, int j) {
    const All& a = job.all;
    return a.note_dur[v][j] == a.bar_len_cur && !(job.p2drv.first_block && a.pickup_len != 0 && a.bar_in_block == 1) &&
           !btest(a.note_flags_5[v][j], nf5::kRestO) && !btest(a.note_flags_4[v][j], nf4::kBlankRest);
}

// Stem letter of note j of voice v on staff iv: the current beam's, else the stem rule.
char stem_of(Job& job, const BarLayout& lay, int iv, int v, int j, int mid) {
    const All& a = job.all;
    const VoiceBeam& vb = job.combeam.voice[static_cast<std::size_t>(v)];
    int bi = vb.beam_index;
    if (bi >= 1 && bi <= lay.beam_count[static_cast<std::size_t>(v)] && j >= a.beam_first[v][bi] && j <= a.beam_last[v][bi])
        return a.beam_dir[v][bi];
    if (bi >= 2 && bi - 1 <= lay.beam_count[static_cast<std::size_t>(v)] && j >= a.beam_first[v][bi - 1] &&
        j <= a.beam_last[v][bi - 1])
        return a.beam_dir[v][bi - 1];
    return udqq(job, a.note_level[v][j], mid, a.note_flags_4[v][j], a.nvmx[iv], v, a.staff_count);
}

// What a grace group needs of its main note j of the current voice.
GraceMain grace_main_of(const Job& job, int j, int mid, char stem) {
    const All& a = job.all;
    GraceMain gm;
    gm.note = j;
    gm.middle = mid;
    gm.stem = stem;
    gm.spacing_dur = static_cast<float>(a.note_dur[a.ivx][j]);
    gm.accidental_room = accidental_reach_of(job, a.ivx, j);
    return gm;
}

// The segno over every staff, at the segment whose first note of voice 1 carries it.
void write_segno(Job& job) {
    const All& a = job.all;
    std::string mark = "\\segnoo" + istring(job.comtrill.segno_offset) + "9";
    std::string text = "\\znotes" + mark;
    for (int iv = 2; iv <= a.staff_count; ++iv) text += job.header2.staff_sep[static_cast<std::size_t>(iv - 1)] + mark;
    texline(job, text + "\\en%");
}

}  // namespace

bool grace_follows_note(const Job& job, int k, int j) {
    const All& a = job.all;
    int after = job.comgrace.grace_after[static_cast<std::size_t>(k)];
    int last = a.bar_end_note[job.comgrace.grace_voice[static_cast<std::size_t>(k)]][a.bar_in_block];
    return after == 1 || (after == 2 && j != last);
}

std::vector<std::string> bar_end_grace_lines(const BarEndGrace& g, float clear_heads) {
    std::vector<std::string> pieces;
    if (clear_heads > 0) pieces.push_back(zuvshift_text(-clear_heads));
    pieces.insert(pieces.end(), g.pieces.begin(), g.pieces.end());
    if (clear_heads > 0) pieces.push_back(zuvshift_text(clear_heads));
    pieces.push_back("\\en");
    std::vector<std::string> lines;
    std::string line = g.opening;
    for (const std::string& piece : pieces) {
        if (line.size() + piece.size() > 72) {
            lines.push_back(line + "%");
            line.clear();
        }
        line += piece;
    }
    lines.push_back(line + "%");
    return lines;
}

void make2bar(Job& job, BarLayout& lay) {
    All& a = job.all;
    Comnsp& g = job.comnsp;
    BarAssembly& asmb = job.barasm;
    std::array<bool, kMaxVoices + 1> saved_rest{};
    std::array<std::string, kMaxVoices + 1> saved_text{};
    std::array<bool, kMaxVoices + 1> saved_fermata{};
    bool any_saved = false;  // some voice has a whole-bar rest waiting in saved_text
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) start_bar_beams(job, a.ivmx[iv][jv]);
    start_bar_arpeggios(job);
    arrange_voices(job, lay);
    room_in_front(job, lay);
    OutLine line;
    for (int s = 1; s <= g.seg_count; ++s) {
        int first = lay.seg_first[static_cast<std::size_t>(s)];
        int last = lay.seg_last[static_cast<std::size_t>(s)];
        int fv = a.event_voice[static_cast<std::size_t>(first)];
        int fn = a.event_note[static_cast<std::size_t>(first)];
        std::uint32_t ff4 = a.note_flags_4[fv][fn];
        if (fv == 1 && btest(a.note_orn[fv][fn], norn::kSegnoSegment)) write_segno(job);
        bool clef_segment = btest(ff4, nf4::kBarClefChange);
        if (clef_segment) {
            for (int e = first; e <= last; ++e) {
                int v = a.event_voice[static_cast<std::size_t>(e)], n = a.event_note[static_cast<std::size_t>(e)];
                if (btest(a.note_flags_4[v][n], nf4::kClefChange)) {
                    int clef = 0, len = 0;
                    std::string macro;
                    clefsym(a.note_flags_4[v][n], macro, len, clef);
                    wsclef(job, staff_of_voice(job, v), job.header2.noinst, job.header2.clef_chars, clef);
                }
            }
            texline(job, "\\zuvnewclefs");
        }
        if (s >= 2 && fv == 1) {
            bool l = btest(ff4, nf4::kLeftRepeat), rr = btest(ff4, nf4::kRightRepeat);
            bool dbl = btest(ff4, nf4::kDoubleBar), heavy = btest(ff4, nf4::kHeavyDoubleBar);
            if (l || rr || dbl) {
                // A repeat inside the bar takes room that the system's spacing measure gives up.
                float& room = job.p2drv.fixed_space_pt;
                float notehead = job.p2drv.space_unit_pt;
                texline(job, "\\advance\\barno-1%");
                if (l && rr) {
                    texline(job, "\\leftrightrepeat");
                    room += kLeftRightRepeatRoom * notehead;
                } else if (l) {
                    texline(job, "\\leftrepeat");
                    room += kRepeatRoom * notehead;
                } else if (rr) {
                    texline(job, "\\rightrepeat");
                    room += kRepeatRoom * notehead;
                } else {
                    texline(job, "\\doublebar");
                }
            } else if (heavy) {
                console_line(job, "Unexpected mid-bar repeat command R*");
                stop1(job);
            }
            if (btest(a.note_flags_2[fv][fn], nf2::kKeyChange)) {
                int key = a.key;
                texline(job, "\\generalsignature{" + std::string(key < 0 ? "-" : "") + std::to_string(std::abs(key) % 10) + "}%");
                texline(job, "\\zchangecontext\\addspace{-.5\\afterruleskip}%");
            }
        }
        float w = segment_width(job, lay, s) * job.p2bar.elastic_scale;
        line.text = "\\pnotes{" + spacing_text(w) + "}";
        float gap = g.seg_gap[static_cast<std::size_t>(s)];
        for (int iv = 1; iv <= a.staff_count; ++iv) {
            for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
                int v = a.ivmx[iv][jv];
                a.ivx = v;
                a.iv = iv;
                VoiceBeam& vb = job.combeam.voice[static_cast<std::size_t>(v)];
                if (jv == 2)
                    addstr(job, "\\nextvoice", line);
                else if (iv >= 2)
                    addstr(job, std::string(1, job.header2.staff_sep[static_cast<std::size_t>(iv - 1)]), line);
                if (v == a.staff_count && jv == 1) write_heading(job, line);
                float cursor = lay.seg_time[static_cast<std::size_t>(s)];
                bool first_event = true;
                for (int e = first; e <= last; ++e) {
                    if (a.event_voice[static_cast<std::size_t>(e)] != v) continue;
                    int j = a.event_note[static_cast<std::size_t>(e)];
                    job.p2bar.cur_event = e;
                    if (first_event) {
                        job.comoct.octave_state = ncmid(job, iv, j) == 23 ? -2 : 0;
                        first_event = false;
                    }
                    float t = a.event_time[static_cast<std::size_t>(e)];
                    bool figures = v == 1 && job.p2bar.has_figures;
                    if (figures) figures_before(job, t, cursor, gap, line);
                    while (cursor + 0.001f < t) {
                        addstr(job, "\\sk", line);
                        cursor += gap;
                    }
                    putshft(job, j, true, line);
                    write_asks(job, s, v, t, line);
                    if (figures) figure_at_note(job, t, line);
                    if (clef_segment && btest(a.note_flags_4[v][j], nf4::kClefChange)) {
                        std::string macro;
                        int clef = 0, len = 0;
                        clefsym(a.note_flags_4[v][j], macro, len, clef);
                        addstr(job, macro, line);
                    }
                    if (btest(a.note_flags_4[v][j], nf4::kLiteralTeX)) write_literal(job, v, j, line);
                    main_note_arpeggio(job, j, line);
                    std::uint32_t f3 = a.note_flags_3[v][j];
                    std::uint32_t f2 = a.note_flags_2[v][j];
                    // A note set beside the other voice's head: what belongs to
                    // its head is written between a pair of position moves.
                    float beside = voice_shift(job.all, v, j);
                    std::string move_on = beside > 0 ? zuvshift_text(beside) : "";
                    std::string move_back = beside > 0 ? zuvshift_text(-beside) : "";
                    bool have_beam = vb.beam_index <= lay.beam_count[static_cast<std::size_t>(v)];
                    bool resumes = have_beam && j > a.beam_first[v][vb.beam_index] &&
                                   j <= a.beam_last[v][vb.beam_index] && btest(f3, nf3::kBeamContinued);
                    bool written_by_start = false;
                    if (have_beam && (a.beam_first[v][vb.beam_index] == j || resumes)) {
                        std::string open;
                        beamstrt(job, open, lay, s);
                        written_by_start = vb.note_written;
                        if (!written_by_start) {
                            if (btest(f2, nf2::kOptE))
                                open = "\\loff{" + open + "}";
                            else if (btest(f2, nf2::kOptR))
                                open = "\\roff{" + open + "}";
                        }
                        if (!open.empty()) addstr(job, move_on + open + move_back, line);
                        if (written_by_start) {
                            midi_note(job, v, j);
                            cursor += gap;
                            continue;
                        }
                    }
                    // Chord preparation, slurs and ties, chord notes and the note's
                    // accidental come before the note itself, in this order.
                    {
                        int mid = ncmid(job, iv, j);
                        bool rest_note = btest(a.note_flags_5[v][j], nf5::kRest);
                        bool beamed = vb.beam_index <= lay.beam_count[static_cast<std::size_t>(v)] &&
                                      j >= a.beam_first[v][vb.beam_index] && j <= a.beam_last[v][vb.beam_index];
                        char beam_dir = beamed ? a.beam_dir[v][vb.beam_index] : 'u';
                        bool chord = !rest_note && btest(f2, nf2::kHasChord);
                        char stem = beamed ? beam_dir
                                           : udqq(job, a.note_level[v][j], mid, a.note_flags_4[v][j], a.nvmx[iv], v,
                                                  a.staff_count);
                        if (chord) precrd(job, j, stem);
                        if (btest(a.note_flags_4[v][j], nf4::kSlur)) {
                            check_tex_slurs(job);
                            int slur_level = 0;
                            if (beside > 0) addstr(job, move_on, line);
                            dopsslur(job, j, iv, jv, beamed, beam_dir, mid, fnote2(job, v, j), line, slur_level);
                            if (beside > 0) addstr(job, move_back, line);
                        }
                        if (btest(a.note_flags_4[v][j], nf4::kGraceMain)) {
                            int k = find_grace(job, v, j, false);
                            if (k != 0) {
                                TexPieces pieces;
                                float room_after = 0;
                                GraceMain gm = grace_main_of(job, j, mid, stem);
                                dograce(job, gm, GracePlace::BeforeNote, pieces, room_after);
                                grace_slur_to_main(job, k, gm, pieces);
                                pieces.add_to(job, line);
                            }
                        }
                        main_note_dynamics(job, j, mid, beamed, line);
                        if (beside > 0) addstr(job, move_on, line);
                        if (chord) {
                            std::string heads;
                            docrd(job, j, mid, stem, heads);
                            if (!heads.empty()) addstr(job, heads, line);
                        }
                        // MIDI events of the note and its chord notes, or of the rest,
                        // after its ties were drawn.
                        midi_note(job, v, j);
                        main_note_breath(job, j, line);
                        if (!(rest_note && centred_rest(job, v, j)))
                            main_note_ornaments(job, j, mid, beamed, line);
                        if (!rest_note) {
                            std::string accidental;
                            main_note_accidental(job, j, mid, accidental);
                            if (!accidental.empty()) addstr(job, accidental, line);
                        }
                        main_note_dot_shift(job, j, line);
                    }
                    if (btest(a.note_flags_1[v][j], nf1::kStemShort)) {
                        float shorten = static_cast<float>(igetbits(a.note_flags_1[v][j], 3, nf1::kStemShortCode)) / 2 + 0.5f;
                        addstr(job, "\\stemlength{" + fmt_f(std::max(0.0f, 4.66f - shorten), 4, 2) + "}", line);
                        asmb.stem_reset[static_cast<std::size_t>(v)] = true;
                    } else if (asmb.stem_reset[static_cast<std::size_t>(v)]) {
                        addstr(job, "\\stemlength{4.66}", line);
                        asmb.stem_reset[static_cast<std::size_t>(v)] = false;
                    }
                    have_beam = vb.beam_index <= lay.beam_count[static_cast<std::size_t>(v)];
                    bool in_beam = have_beam && j >= a.beam_first[v][vb.beam_index] && j <= a.beam_last[v][vb.beam_index];
                    std::string note;
                    bool rest = btest(a.note_flags_5[v][j], nf5::kRest);
                    if (in_beam) {
                        int bi = vb.beam_index;
                        if (j == a.beam_last[v][bi]) {
                            beamend(job, note);
                            vb.beam_index += 1;
                            if (!btest(f3, nf3::kBeamClosedContinued)) vb.in_xtuplet = 0;
                        } else if (j == a.beam_first[v][bi]) {
                            beamn1(job, note);
                        } else {
                            beamid(job, note);
                        }
                    } else {
                        bool centred = rest && centred_rest(job, v, j);
                        if (rest && job.p2opt.kbdrests && a.nvmx[iv] == 2 && vb.xtup_state == 0)
                            keyboard_rest(job, iv, v, j);
                        notex(job, note);
                        if (centred) {
                            saved_rest[static_cast<std::size_t>(v)] = true;
                            any_saved = true;
                            saved_text[static_cast<std::size_t>(v)] = note;
                            saved_fermata[static_cast<std::size_t>(v)] = btest(a.note_orn[v][j], kFermataBit);
                            lay.voice_bar_mark[static_cast<std::size_t>(v)] = 1;
                            cursor += static_cast<float>(a.bar_len_cur);
                            continue;
                        }
                    }
                    if (!note.empty()) {
                        if (btest(f2, nf2::kOptE) && !in_beam)
                            note = "\\loff{" + note + "}";
                        else if (btest(f2, nf2::kOptR) && !in_beam)
                            note = "\\roff{" + note + "}";
                        addstr(job, note, line);
                    }
                    if (beside > 0) addstr(job, move_back, line);
                    putshft(job, j, false, line);
                    if (btest(a.note_flags_4[v][j], nf4::kGraceMain)) {
                        int k = find_grace(job, v, j, true);
                        if (k != 0 && grace_follows_note(job, k, j)) {
                            int mid = ncmid(job, iv, j);
                            TexPieces pieces;
                            float room_after = 0;
                            dograce(job, grace_main_of(job, j, mid, stem_of(job, lay, iv, v, j, mid)),
                                    GracePlace::AfterNote, pieces, room_after);
                            pieces.add_to(job, line);
                        }
                    }
                    cursor += gap;
                }
                if (v == 1 && job.p2bar.has_figures)
                    figures_before(job, s < g.seg_count ? lay.seg_time[static_cast<std::size_t>(s + 1)] : 1e6f, cursor,
                                   gap, line);
            }
        }
        addstr(job, "\\en", line);
        end_line(job, line);
    }

    // Grace groups written after a voice's last note of the bar (option W).
    // They are drawn left of the next bar line, after the start-of-bar space
    // that makes room for them.
    asmb.left_edge.fill(0);
    for (int iv = 1; iv <= a.staff_count; ++iv)
        for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
            int v = a.ivmx[iv][jv];
            int j = a.bar_end_note[v][a.bar_in_block];
            int k = j > 0 ? find_grace(job, v, j, true) : 0;
            if (k == 0 || job.comgrace.grace_after[static_cast<std::size_t>(k)] != 2) continue;
            a.ivx = v;
            a.iv = iv;
            BarEndGrace group;
            group.staff = iv;
            group.opening = "\\znotes";
            for (int s2 = 2; s2 <= iv; ++s2) group.opening += job.header2.staff_sep[static_cast<std::size_t>(s2 - 1)];
            if (jv == 2) group.opening += "\\nextvoice";
            int mid = ncmid(job, iv, j);
            job.comoct.octave_state = mid == 23 ? -2 : 0;
            TexPieces pieces;
            float room_after = 0;
            GraceMain gm = grace_main_of(job, j, mid, 'u');
            dograce(job, gm, GracePlace::BarEnd, pieces, room_after);
            group.pieces = std::move(pieces.items);
            group.room = bar_end_room(job, lay, iv, v, j, grace_left_shift(job, k, 0));
            asmb.bar_end_graces.push_back(std::move(group));
        }

    // Multibar rest, or centred whole-bar rests.
    if (a.mbrest_bar == a.bar_in_block && a.mbrest_bar > 0) {
        std::string text = "\\def\\atnextbar{\\znotes";
        for (int iv = 1; iv <= a.staff_count; ++iv) {
            if (iv >= 2) text += job.header2.staff_sep[static_cast<std::size_t>(iv - 1)];
            text += "\\mbrest" + istring(a.mbrest_len) +
                    istring(static_cast<int>(std::lround(a.mbrest_start_space))) + "0";
        }
        texline(job, text + "\\en}%");
        a.mbrest_start_space = 0;
        if (a.mbrest_len >= 2) texline(job, "\\advance\\barno" + fmt_int(a.mbrest_len - 1) + "%");
    } else {
        if (any_saved) {
            std::string text = "\\def\\atnextbar{\\znotes";
            for (int iv = 1; iv <= a.staff_count; ++iv) {
                if (iv >= 2) text += job.header2.staff_sep[static_cast<std::size_t>(iv - 1)];
                text += "\\centerbar{";
                for (int jv = 1; jv <= a.nvmx[iv]; ++jv) {
                    int v = a.ivmx[iv][jv];
                    if (!saved_rest[static_cast<std::size_t>(v)]) continue;
                    std::string rest = saved_text[static_cast<std::size_t>(v)];
                    if (rest.size() >= 11 && rest[10] != 'p' &&
                        (rest.rfind("\\liftpause", 0) == 0 || rest.rfind("\\liftPAuse", 0) == 0))
                        rest[9] = 'c';
                    if (saved_fermata[static_cast<std::size_t>(v)]) text += "\\loffset{.39}{\\fermataup7}";
                    text += rest;
                }
                text += "}";
            }
            texline(job, text + "\\en}%");
        }
    }
    midi_bar_end(job);
    // Durations of each voice's last note are kept for the next block.
    if (a.bar_in_block == a.bar_count_blk)
        for (int v = 1; v <= kMaxVoices; ++v)
            if (a.nn[v] > 0) asmb.last_dur[static_cast<std::size_t>(v)] = a.note_dur[v][a.nn[v]];
}

}  // namespace zuv
