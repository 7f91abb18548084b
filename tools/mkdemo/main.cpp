// Builds the demo data set beside the game: mkdemo <game folder>.
// "mkdemo --repair <game folder>" writes it only when the set there is not
// whole (what every build runs); "mkdemo --preview <folder>" writes the
// pictures as plain PNG files instead.
#include <cstdio>
#include <cstring>

#include "mkdemo/demo.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--preview") == 0) return mkdemo::WritePreviews(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--repair") == 0 && argv[2][0] != '\0')
        return mkdemo::RepairDemoData(argv[2]) ? 0 : 1;
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: mkdemo [--repair] <game folder>\n");
        return 2;
    }
    return mkdemo::WriteDemoData(argv[1]) ? 0 : 1;
}
