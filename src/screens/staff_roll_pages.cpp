/*
 * Fills the staff roll's pages from grp\staff_roll.krt in the program's directory, or from
 * built-in texts when that file does not open or does not parse. The file holds a page count, then
 * for each page a length and that many scrambled bytes, and nothing after them. Both sources pass
 * through SetPage and its limits. A failed read leaves the pages cleared, so a damaged file is
 * never shown in part.
 */
#include "screens/staff_roll_pages.h"

#include <cstdio>
#include <cstring>

#include "base/file_stream.h"
#include "base/running_key_xor.h"
#include "base/string_util.h"
#include "platform/encoding.h"

namespace {

// The lines of a text, or 0 when it breaks the page's limits.
u8 CountLines(const char* text, u32 length) {
    // Counting starts at 1, so a text without a newline is one line and a trailing newline adds an
    // empty one. A zero byte is refused, as it would end the stored string early.
    u8 lines = 1;
    u32 lineBytes = 0;
    for (u32 i = 0; i < length; ++i) {
        if (text[i] == 0) return 0;
        if (text[i] == '\n') {
            if (++lines > STAFF_PAGE_LINE_LIMIT) return 0;
            lineBytes = 0;
        } else if (++lineBytes > STAFF_PAGE_LINE_BYTES) {
            return 0;
        }
    }
    return lines;
}

bool SetPage(StaffRollPages* pages, u8 page, const char* text, u32 length) {
    u8 lines = CountLines(text, length);
    // Checked before the copy, which needs length + 1 bytes with the terminator.
    if (lines == 0 || length > STAFF_PAGE_TEXT_LIMIT) return false;
    std::memcpy(pages->text[page], text, length);
    pages->text[page][length] = 0;
    pages->lines[page] = lines;
    return true;
}

} // namespace

bool ReadStaffRollPages(FileStream& stream, StaffRollPages* pages) {
    *pages = StaffRollPages{};
    u32 count = 0;
    if (!stream.ReadVarU32(&count) || count != STAFF_CREDIT_PAGES) return false;
    for (u8 page = 0; page < STAFF_CREDIT_PAGES; ++page) {
        u32 length = 0;
        // The length is checked before the read because text is a fixed buffer of
        // STAFF_PAGE_TEXT_LIMIT bytes.
        if (!stream.ReadVarU32(&length) || length == 0 || length > STAFF_PAGE_TEXT_LIMIT ||
            stream.RemainingRead() < static_cast<i64>(length)) {
            *pages = StaffRollPages{};
            return false;
        }
        char text[STAFF_PAGE_TEXT_LIMIT];
        // Each page gets a new key made from its own length, so no page depends on the one before.
        RunningKeyXor key(length);
        if (stream.ReadBytes(text, length) != length) {
            *pages = StaffRollPages{};
            return false;
        }
        key.UnscrambleInPlace(reinterpret_cast<u8*>(text), length);
        if (!SetPage(pages, page, text, length)) {
            *pages = StaffRollPages{};
            return false;
        }
    }
    if (stream.RemainingRead() != 0) {
        *pages = StaffRollPages{};
        return false;
    }
    return true;
}

void BuiltInStaffRollPages(StaffRollPages* pages) {
    *pages = StaffRollPages{};
    // Must outlive the loop below, as texts keeps a pointer to it.
    char credits[STAFF_PAGE_TEXT_LIMIT + 1];
    std::snprintf(credits, sizeof credits, platform::Sjis("%-32sKv\n%-32sKv\n%-32sKv\n%-32sKv\n%-32sKv"),
                  platform::Sjis("キャラクタデザイン"), platform::Sjis("２Ｄ・３Ｄグラフィックス"),
                  platform::Sjis("サウンド"), platform::Sjis("音楽"), platform::Sjis("プログラミング"));
    const char* texts[STAFF_CREDIT_PAGES] = {
        credits, platform::Sjis("ＴＨＡＮＫＳ\nβテストに協力してくれた方々"),
        platform::Sjis("ＴＨＡＮＫＳ\nＶｏｓｔｒｅｌａｎｅを応援してくれる人すべて")};
    for (u8 page = 0; page < STAFF_CREDIT_PAGES; ++page)
        SetPage(pages, page, texts[page], static_cast<u32>(std::strlen(texts[page])));
}

void LoadStaffRollPages(StaffRollPages* pages) {
    char directory[PATH_BUFFER_SIZE];
    char path[PATH_BUFFER_SIZE];
    GetExeDirectory(directory);
    FileStream stream;
    if (FormatPath(path, sizeof path, "%s\\grp\\staff_roll.krt", directory) && stream.Open(path)) {
        // A file that does not open falls back silently; only one that opens and fails is
        // reported.
        if (ReadStaffRollPages(stream, pages)) return;
        std::fprintf(stderr,
                     "Vostrelane: grp/staff_roll.krt is damaged: the staff roll shows its own pages\n");
    }
    BuiltInStaffRollPages(pages);
}
