#include "mkdemo/ending_world.h"

#include <algorithm>
#include <cstring>

#include "datakit/staff_roll_writer.h"

namespace mkdemo {

namespace {

// A role and who did it.
struct Credit {
    const char* role = ""; // none: the line goes on the role above
    const char* who = "";
};

// A page of credits in two columns, every line as long as the page's
// longest: the roll centres each line by itself, so lines of one length
// keep the columns straight and the page's block in the middle, clear of
// the screen's edges.
std::string CreditPage(const std::vector<Credit>& credits) {
    constexpr size_t GAP = 3;
    size_t roleWidth = 0, whoWidth = 0;
    for (const Credit& c : credits) {
        roleWidth = std::max(roleWidth, std::strlen(c.role));
        whoWidth = std::max(whoWidth, std::strlen(c.who));
    }
    std::string text;
    for (const Credit& c : credits) {
        std::string line = c.role;
        line.resize(roleWidth + GAP, ' ');
        line += c.who;
        line.resize(roleWidth + GAP + whoWidth, ' ');
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

} // namespace

std::vector<std::string> StaffRollCredits() {
    // The cast and the places of the tale, then its music by title and the
    // rest of its making, then the demo's own last words.
    const std::string cast = CreditPage({
        {.role = "The four", .who = "Alden, Sera, Rowan and Mira"},
        {.role = "Aldermere", .who = "Hale the elder, Wenna, Tamsin, Brannock, Oswin"},
        {.role = "Meadow and shrine", .who = "Perrin the traveller, Ysolde the priest"},
        {.role = "The old cellar", .who = "its warden and its two frost wisps"},
        {.role = "The plains", .who = "the ring of old stones and all who roam there"},
    });
    const std::string making = CreditPage({
        {.role = "Music", .who = "Over the Northern Ridge, Morning in Aldermere"},
        {.who = "Over the Meadows, The Cellar, First Light"},
        {.who = "Meadow Skirmish, Field Won"},
        {.role = "Pictures and maps", .who = "drawn by the game's own code"},
        {.role = "Sounds", .who = "made by the game's own code"},
    });
    return {cast, making, "Vostrelane\nA demo of the game\nThanks for playing"};
}

bool WriteEndingWorld(const std::string& gameDir) {
    return datakit::WriteStaffRollPages(gameDir + "grp/staff_roll.krt", StaffRollCredits());
}

} // namespace mkdemo
