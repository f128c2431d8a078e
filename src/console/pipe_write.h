// A write that may meet a pipe whose reader has gone: it gives EPIPE instead of ending the
// program with SIGPIPE, whatever the signal's disposition.
#pragma once

#include <sys/types.h>

#include <cstddef>

// writeUnlessEnding (console/signals.h) with SIGPIPE held back when it is not ignored; a
// SIGPIPE that this write raised is taken back, one that was pending before is left. Returns
// what the write returned, errno as it left it. When a terminating signal has come and the
// descriptor would make the write wait, ends the program as the signal does (ProgramEnd).
ssize_t writeWithoutSigpipe(int fd, const char* bytes, std::size_t count);
