// Where the console's messages go, by what its standard output and standard
// error are: at a terminal a message is written at once, so that a person
// sees it as soon as the line it answers; to one file it waits in the
// output's own buffer; to two files in a buffer of its own. POSIX only: the
// test stands the two streams on a pseudo-terminal and on pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>

#include "raw_io.h"

namespace delaygate {

// The route by name in a failure's message.
void PrintTo(ErrorRoute route, std::ostream* out) {
    *out << (route == ErrorRoute::kDirect       ? "direct"
             : route == ErrorRoute::kWithOutput ? "with the output"
                                                : "buffered");
}

} // namespace delaygate

namespace {

using delaygate::ErrorRoute;

// The route with descriptors `out` and `err` standing as standard output
// and standard error for the call; the test's own are put back after.
ErrorRoute RouteWith(int out, int err) {
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    dup2(out, 1);
    dup2(err, 2);
    const ErrorRoute route = delaygate::RouteOfErrors();
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    return route;
}

TEST(ErrorRoute, FollowsWhatTheTwoStreamsAre) {
    int first[2];
    int second[2];
    ASSERT_EQ(pipe(first), 0);
    ASSERT_EQ(pipe(second), 0);
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY); // NOLINT(cppcoreguidelines-pro-type-vararg): POSIX open
    ASSERT_GE(side, 0);
    EXPECT_EQ(RouteWith(first[1], side), ErrorRoute::kDirect) << "standard error at a terminal";
    EXPECT_EQ(RouteWith(side, side), ErrorRoute::kDirect) << "both at one terminal";
    EXPECT_EQ(RouteWith(first[1], first[1]), ErrorRoute::kWithOutput) << "both on one pipe";
    EXPECT_EQ(RouteWith(first[1], second[1]), ErrorRoute::kBuffered) << "two pipes";
    for (const int fd : {first[0], first[1], second[0], second[1], terminal, side}) {
        close(fd);
    }
}

} // namespace
