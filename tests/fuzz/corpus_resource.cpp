// Seeds for the resource-reader target: a script of reads over a few bytes,
// string reads past the end, and far seeks.
#include <vector>

#include "corpus.h"

FUZZ_CORPUS(resource) {
    // Script (first half): read u32, u16, u8, string of 3 ('3' | (11 << 3)).
    fuzz_corpus::WriteSeed("reads", {0x02, 0x01, 0x00, 0x5B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x78, 0x56, 0x34, 0x12, 0x34, 0x12, 0x07, 'a',  'b',  'c'});
    fuzz_corpus::WriteSeed("past_end", {0xFB, 0x02, 0x02, 0x07, 1, 2, 3, 4});
    fuzz_corpus::WriteSeed("far_seek", {0x85, 0x02, 0x03, 0x00, 9, 9, 9, 9});
    fuzz_corpus::WriteSeed("one_byte", {0x02});
}
