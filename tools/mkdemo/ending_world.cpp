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
    const char* us = "The Vostrelane project";
    return {CreditLine("Programming", us) + "\n" + CreditLine("Pictures drawn by code", us) + "\n" +
                CreditLine("Music and sounds", us) + "\n" + CreditLine("Maps, people and battles", us),
            "Vostrelane\nA demo of the game", "Thanks for playing"};
}

bool WriteEndingWorld(const std::string& gameDir) {
    return datakit::WriteStaffRollPages(gameDir + "grp/staff_roll.krt", StaffRollCredits());
}

} // namespace mkdemo
