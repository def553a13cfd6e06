// Standard-stream I/O on file descriptors. On Windows the C runtime's
// descriptors are in text mode, so line breaks go out as CRLF and CRLF
// input arrives as LF.
#include "raw_io.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <io.h>
#define DG_READ _read
#define DG_WRITE _write
#define DG_ISATTY _isatty
#else
#include <sys/stat.h>
#include <unistd.h>
#define DG_READ read
#define DG_WRITE write
#define DG_ISATTY isatty
#endif

namespace delaygate {
namespace {

// Both platforms take the count as an unsigned int at most.
constexpr size_t kMaxChunk = INT_MAX / 2;

unsigned Chunk(size_t len) { return static_cast<unsigned>(len < kMaxChunk ? len : kMaxChunk); }

} // namespace

long ReadInput(char* buf, size_t cap) {
    for (;;) {
        const auto got = DG_READ(0, buf, Chunk(cap));
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

bool InputIsTerminal() { return DG_ISATTY(0) != 0; }

bool WriteAll(Stream stream, const char* data, size_t len) {
    const int fd = stream == Stream::kOutput ? 1 : 2;
    while (len > 0) {
        const auto put = DG_WRITE(fd, data, Chunk(len));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        len -= static_cast<size_t>(put);
    }
    return true;
}

ErrorRoute RouteOfErrors() {
#ifdef _WIN32
    return ErrorRoute::kDirect; // no cheap, sure test for one file behind two handles
#else
    struct stat output {};
    struct stat error {};
    if (DG_ISATTY(2) != 0 || fstat(1, &output) != 0 || fstat(2, &error) != 0) {
        return ErrorRoute::kDirect;
    }
    return output.st_dev == error.st_dev && output.st_ino == error.st_ino ? ErrorRoute::kWithOutput
                                                                          : ErrorRoute::kBuffered;
#endif
}

} // namespace delaygate
