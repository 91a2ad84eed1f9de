// Records of the room added in front of notes: what each note needs, the
// added-space entries of a system and of a bar, and the values the final
// copy writes into the "\ask" and "\xardspace" placeholders.
#pragma once

#include <utility>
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

// Emptied need tables kept for their room: entries are made and dropped in
// every bar and every system, and a table taken from here needs no new
// memory once the first ones have grown.
struct SpareNeeds {
    std::vector<std::vector<RoomNeed>> tables;

    // An empty table (with the room of one given back, when there is one).
    std::vector<RoomNeed> take() {
        if (tables.empty()) return {};
        std::vector<RoomNeed> t = std::move(tables.back());
        tables.pop_back();
        return t;
    }
    void give(std::vector<RoomNeed>&& t) {
        if (t.capacity() == 0) return;
        t.clear();
        tables.push_back(std::move(t));
    }
};

// The system's entries, and for every "\ask" placeholder written so far
// (in order) the entry it belongs to.
struct SystemRoom {
    std::vector<AddedRoomEntry> entries;
    std::vector<int> placeholders;
    // The least measure (points per spacing unit) at which the notes that
    // got no entry still have their room.
    float least_measure = 0;
    bool crowded = false;  // some note lacks room at pass 1's spacing
    SpareNeeds spare;      // need tables of earlier systems' entries (room only, no content)

    // Adds an entry whose needs are a copy of `needs`.
    void add(int bar, float time, const std::vector<RoomNeed>& needs) {
        entries.push_back(AddedRoomEntry{bar, time, 0, spare.take()});
        entries.back().needs.assign(needs.begin(), needs.end());
    }
    // Empties the room for the next system as a fresh one, keeping the
    // tables' memory.
    void clear() {
        for (AddedRoomEntry& e : entries) spare.give(std::move(e.needs));
        std::vector<AddedRoomEntry> kept_entries = std::move(entries);
        std::vector<int> kept_placeholders = std::move(placeholders);
        SpareNeeds kept_spare = std::move(spare);
        *this = SystemRoom{};
        kept_entries.clear();
        kept_placeholders.clear();
        entries = std::move(kept_entries);
        placeholders = std::move(kept_placeholders);
        spare = std::move(kept_spare);
    }
};

// Values known only at the end of the piece.
struct FinalSpaces {
    std::vector<float> hard_spaces;  // `comhsp`: one per "\xardspace" placeholder, in order
    std::vector<float> ask_values;   // `comas3`: one per "\ask" placeholder, in order
};

// The additional-space list of the bar (`comas1`).
struct AskList {
    int count = 0;
    std::vector<float> time, space, extra;
    float space_sum = 0, extra_sum = 0;
};

}  // namespace zuv
