// Added room of a system: the extra space that bar assembly asked for in
// front of notes ("\ask" placeholders). Its final widths are settled when the
// system ends, together with the system's spacing measure, so that every note
// gets the room it needs at the spacing the line really has and the line is
// still filled exactly.
#pragma once

#include <vector>

#include "pass2/room_records.h"

namespace zuv {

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
// the line still fits at that share. The measure also never falls below
// `least_measure`, where the notes without an entry would lack room.
SettledRoom settle_added_room(const std::vector<AddedRoomEntry>& entries, float free_pt, float units,
                              float least_measure = 0);

// The least share of the unchanged measure that added room may bring a
// system down to.
constexpr float kCrowdedShare = 0.5f;

}  // namespace zuv
