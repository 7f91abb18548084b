// The first file a writer could not write, with the system's reason, so a
// tool that writes many files through several writers can say why the
// first one failed (a full disk, a folder that cannot be written) instead
// of only that something did.
#pragma once

#include <cerrno>
#include <string>

namespace datakit {

struct WriteFailure {
    std::string path;
    // The errno of the failed call; 0 when no call failed (the writer
    // refused the data itself).
    int error = 0;
};

// Forgets the failure noted so far.
void ClearWriteFailure();
// The first failure since the last ClearWriteFailure, or null.
const WriteFailure* FirstWriteFailure();
// "No space left on device"; empty when the failure had no system reason.
std::string FailureReason(const WriteFailure& failure);

// Runs write (which writes path) with errno cleared, and notes its failure
// with the errno it left: the failed call is the last a writer makes before
// it gives up, the removal of its half-written file succeeding after it.
void NoteWriteFailure(const std::string& path, int error);
template <class Write> bool NotedWrite(const std::string& path, Write&& write) {
    errno = 0;
    bool ok = write();
    if (!ok) NoteWriteFailure(path, errno);
    return ok;
}

} // namespace datakit
