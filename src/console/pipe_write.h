// A write that may meet a pipe whose reader has gone: it gives EPIPE instead of ending the
// program with SIGPIPE, whatever the signal's disposition.
#pragma once

#include <sys/types.h>

#include <cstddef>

// write(2) with SIGPIPE held back when it is not ignored; a SIGPIPE that this write raised is
// taken back, one that was pending before is left. Returns what write returned; errno as write
// left it.
ssize_t writeWithoutSigpipe(int fd, const char* bytes, std::size_t count);
