// The staff roll's credit pages from arbitrary bytes: whatever is accepted
// is three terminated texts within the page's limits, with their line
// counts; whatever is refused leaves the pages empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_stream.h"
#include "screens/staff_roll_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    FileStream stream;
    if (!stream.OpenMemory(data, static_cast<u32>(size))) return 0;
    StaffRollPages pages;
    bool read = ReadStaffRollPages(stream, &pages);
    for (u8 page = 0; page < STAFF_CREDIT_PAGES; ++page) {
        const char* text = pages.text[page];
        size_t length = strnlen(text, STAFF_PAGE_TEXT_LIMIT + 1);
        if (length > STAFF_PAGE_TEXT_LIMIT) std::abort();
        if (!read) {
            if (length != 0 || pages.lines[page] != 0) std::abort();
            continue;
        }
        u32 lines = 1;
        for (size_t i = 0; i < length; ++i)
            if (text[i] == '\n') ++lines;
        if (length == 0 || lines != pages.lines[page] || lines > STAFF_PAGE_LINE_LIMIT) std::abort();
    }
    return 0;
}
