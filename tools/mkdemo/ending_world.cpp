#include "mkdemo/ending_world.h"

#include <cstdio>

#include "datakit/staff_roll_writer.h"

namespace mkdemo {

namespace {

// A role and who did it, in two columns.
std::string CreditLine(const char* role, const char* who) {
    char line[96];
    std::snprintf(line, sizeof line, "%-32s%s", role, who);
    return line;
}

} // namespace

std::vector<std::string> StaffRollCredits() {
    // The cast and the places of the tale, then its music by title, then the
    // demo's own last words.
    const std::vector<std::string> cast = {
        CreditLine("The four", "Alden, Sera, Rowan and Mira"),
        CreditLine("Aldermere", "Hale the elder, Wenna, Tamsin, Brannock, Oswin"),
        CreditLine("The meadow and the shrine", "Perrin the traveller, Ysolde the priest"),
        CreditLine("The old cellar", "its warden and its two frost wisps"),
        CreditLine("The plains", "the ring of old stones and all who roam there"),
    };
    const std::vector<std::string> music = {
        CreditLine("Music", "Over the Northern Ridge, Morning in Aldermere"),
        CreditLine("", "Over the Meadows, The Cellar, First Light"),
        CreditLine("", "Meadow Skirmish, Field Won"),
        CreditLine("Pictures, sounds and maps", "drawn and written by the game's own code"),
    };
    auto page = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines)
            text += (text.empty() ? "" : "\n") + l;
        return text;
    };
    return {page(cast), page(music), "Vostrelane\nA demo of the game\nThanks for playing"};
}

bool WriteEndingWorld(const std::string& gameDir) {
    return datakit::WriteStaffRollPages(gameDir + "grp/staff_roll.krt", StaffRollCredits());
}

} // namespace mkdemo
