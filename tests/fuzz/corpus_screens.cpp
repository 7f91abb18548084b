// Seeds for the screens' own files: the staff roll's credit pages.
#include "corpus.h"
#include "datakit/staff_roll_writer.h"

FUZZ_CORPUS(staff_roll_pages) {
    const std::string folder = fuzz_corpus::SeedFolder();
    datakit::WriteStaffRollPages(folder + "credits.krt",
                                 {"Programming   Us\nMusic   Us", "Vostrelane", "Thanks"});
    datakit::WriteStaffRollPages(folder + "two.krt", {"a", "b"});
    datakit::WriteStaffRollPages(folder + "lines.krt", {"1\n2\n3\n4\n5", "1\n2\n3\n4\n5\n6", "c"});
}
