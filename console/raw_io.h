// Unbuffered reads and writes on the standard streams; the console keeps
// its own buffers so that it alone decides when output is flushed.
#ifndef DELAYGATE_RAW_IO_H
#define DELAYGATE_RAW_IO_H

#include <cstddef>

namespace delaygate {

enum class Stream { kOutput, kError };

// Reads up to cap bytes of standard input, waiting for at least one.
// Returns the count, 0 at the end of input, or -1 on a read error.
long ReadInput(char* buf, size_t cap);

// True when standard input is a terminal, where a person types.
bool InputIsTerminal();

// Writes all len bytes to the stream; false if it could not.
bool WriteAll(Stream stream, const char* data, size_t len);

// Where the console's messages for standard error may wait before they are
// written, so that a message still comes right after the output line it
// belongs to for whoever reads both streams.
enum class ErrorRoute {
    kDirect,     // written at once, after the output so far: at a terminal, or
                 // where it cannot tell whether the two streams are one file
    kWithOutput, // the two streams are one file (2>&1): in the output's buffer
    kBuffered,   // two different files: a buffer of its own, flushed with the output's
};
ErrorRoute RouteOfErrors();

} // namespace delaygate

#endif
