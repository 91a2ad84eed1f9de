// Added room of a system: the extra space that bar assembly asked for in
// front of notes ("\ask" placeholders). Its final widths are settled when the
// system ends, together with the system's spacing measure, so that every note
// gets the room it needs at the spacing the line really has and the line is
// still filled exactly.
#pragma once

#include <vector>

namespace zuv {

// What one note needs in front of it: the distance in points from the start
// of the note before it on its staff (or from the bar line) and the room the
// spacing gives for it, in spacing units.
struct RoomNeed {
    float needed_pt = 0;
    float avail_units = 0;
    float from_time = -1;  // start of the note before it in the bar (64ths); < 0: the bar line
};

// One added-space entry: a time of a bar where the notes starting then may
// need more room than the spacing gives.
struct AddedRoomEntry {
    int bar = 0;      // the bar's serial number in the piece
    float time = 0;   // in the bar, 64ths
    float extra = 0;  // a user-defined space added to the entry (points)
    std::vector<RoomNeed> needs;
};

// The system's entries, and for every "\ask" placeholder written so far
// (in order) the entry it belongs to.
struct SystemRoom {
    std::vector<AddedRoomEntry> entries;
    std::vector<int> placeholders;
};

struct SettledRoom {
    float measure = 0;          // points per spacing unit of the system
    std::vector<float> points;  // added room of each entry
    bool overfull = false;      // the line cannot give every note its room
};

// Settles the entries of a system whose line leaves free_pt points for
// `units` spacing units. An entry's room is what its neediest note lacks
// after the spacing (at the final measure) and the entries between that note
// and the one before it have given; the measure is what the line leaves once
// all the added room is taken out. When no measure of at least the share
// kCrowdedShare of the measure without added room leaves every note its
// room, the system is over-full: the entries are then scaled down so that
// the line still fits at that share.
SettledRoom settle_added_room(const std::vector<AddedRoomEntry>& entries, float free_pt, float units);

// The least share of the unchanged measure that added room may bring a
// system down to.
constexpr float kCrowdedShare = 0.6f;

}  // namespace zuv
