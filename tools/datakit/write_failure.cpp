/*
 * Keeps one failure in a function-local static that the functions here share; once it is filled,
 * later failures are dropped until ClearWriteFailure empties it.
 */
#include "datakit/write_failure.h"

#include <cstring>
#include <optional>

namespace datakit {

namespace {
std::optional<WriteFailure>& First() {
    static std::optional<WriteFailure> first;
    return first;
}
} // namespace

void ClearWriteFailure() {
    First().reset();
}

const WriteFailure* FirstWriteFailure() {
    // Points into the shared slot, so it must not be used after ClearWriteFailure.
    return First() ? &*First() : nullptr;
}

std::string FailureReason(const WriteFailure& failure) {
    return failure.error != 0 ? std::strerror(failure.error) : std::string();
}

void NoteWriteFailure(const std::string& path, int error) {
    if (!First()) First() = WriteFailure{path, error};
}

} // namespace datakit
