// Descriptors 0, 1 and 2 as the commands assume them.  A program started with
// one of them closed (`zavo fit ... >&-`, a daemon's child) would hand that
// number to the first file it opens, and the report or a message meant for
// the closed stream would go into that file: a result file's temporary, or a
// curve.
#pragma once

namespace zavo_host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, against
// its direction (standard input for writing, the outputs for reading), so
// that a read or write there fails as it would have on the closed
// descriptor (EBADF: "cannot write to standard output"), and no file the
// program opens takes its number.  Call first, before any file is opened.
void open_standard_descriptors();

}  // namespace zavo_host
