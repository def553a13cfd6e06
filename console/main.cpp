// The test console: prompt for a slot and a delay, poll once, echo the call
// with its result, repeat until the input ends.
#include <cstdint>
#include <cstring>

#include "delaygate/delaygate.h"
#include "pair_reader.h"
#include "raw_io.h"

namespace delaygate {
namespace {

constexpr char kPrompt[] = "Delaygate(pos, hsec)>";

#define DELAYGATE_TEXT(x) #x // NOLINT(cppcoreguidelines-macro-usage): a number as text
#define DELAYGATE_NUMBER_TEXT(x) DELAYGATE_TEXT(x) // NOLINT(cppcoreguidelines-macro-usage)

constexpr char kUsage[] =
    "Usage: delaygate [-q | --quiet] [--clock steady|local] [-h | --help | --version]\n"
    "Tries the delaygate polled delay timer by hand: " DELAYGATE_NUMBER_TEXT(
        DELAYGATE_SLOT_COUNT) " slots, numbered from 0,\n"
    "timed by the " DELAYGATE_TIME_BASE_NAME " time base. At each prompt type a slot number and a\n"
    "delay in hundredths of a second (1.." DELAYGATE_NUMBER_TEXT(DELAYGATE_MAX_DELAY) "), for "
    "example 7 250; the console\n"
    "polls Delaygate(pos, hsec) once and prints the result: -1 while the\n"
    "slot's delay runs, 0 otherwise. A delay of 0 cancels the slot. The two\n"
    "numbers are read as a pair wherever the lines break: a line with one\n"
    "number waits for the next line's first number as its delay, and every\n"
    "later pair shifts with it. End the input to quit ("
#ifdef _WIN32
    "Ctrl+Z then Enter"
#else
    "Ctrl+D"
#endif
    "); Ctrl+C works too.\n"
    "\n"
    "  -q, --quiet            print no prompts, only the result lines (for scripts)\n"
    "  --clock steady|local   time by a steady clock, which no change of the wall\n"
    "                         clock moves, or by the local time of day (default:\n"
    "                         the " DELAYGATE_TIME_BASE_NAME " time base)\n"
    "  -h, --help             print this help and exit\n"
    "  --version              print the version and time base and exit\n";
constexpr char kVersion[] =
    "delaygate " DELAYGATE_VERSION_STRING " (time base: " DELAYGATE_TIME_BASE_NAME ")\n";
constexpr int kUsageError = 2;

// Writes value in decimal at out (room for 11 characters); returns the
// characters written. Negating in unsigned arithmetic copes with INT32_MIN.
size_t PutInt(char* out, int32_t value) {
    char digits[12];
    char* start = digits + sizeof digits;
    uint32_t magnitude = value < 0 ? 0U - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--start = '-';
    }
    const auto len = static_cast<size_t>(digits + sizeof digits - start);
    std::memcpy(out, start, len);
    return len;
}

// Output waits here until the console is about to wait for input (or the
// buffer fills), so a piped run costs one write per input chunk while the
// prompt is still on screen before every wait. A buffer that comes after
// another (`before`: the messages after the output) writes that one out
// first whenever it writes, so that for a reader of both streams nothing
// it holds ever arrives ahead of what came before it.
class Output {
public:
    explicit Output(Stream stream, Output* before = nullptr) : stream_(stream), before_(before) {}

    void Append(const char* text, size_t len) {
        if (len > sizeof buffer_ - used_) {
            Flush();
            if (len > sizeof buffer_) {
                failed_ = failed_ || !WriteAll(stream_, text, len);
                return;
            }
        }
        std::memcpy(buffer_ + used_, text, len);
        used_ += len;
    }
    template <size_t N>
    void Append(const char (&text)[N]) {
        Append(text, N - 1);
    }
    void AppendInt(int32_t value) {
        char digits[12];
        Append(digits, PutInt(digits, value));
    }
    void Flush() {
        if (before_ != nullptr) {
            before_->WriteOut();
        }
        WriteOut();
    }
    [[nodiscard]] bool Failed() const { return failed_; }

private:
    // Writes out what this buffer holds, and nothing else.
    void WriteOut() {
        if (used_ > 0 && !WriteAll(stream_, buffer_, used_)) {
            failed_ = true;
        }
        used_ = 0;
    }

    Stream stream_;
    Output* before_;
    char buffer_[1 << 16] = {};
    size_t used_ = 0;
    bool failed_ = false;
};

struct Console {
    Output output{Stream::kOutput};
    Output errors{Stream::kError, &output}; // with ErrorRoute::kBuffered
    ErrorRoute route = ErrorRoute::kDirect;
    bool readFailed = false;

    // Writes out everything that waits: the output first, as it came first.
    void Flush() { errors.Flush(); }
};

// How the dialogue looks, from the command line and standard input.
struct Dialogue {
    bool prompts = true;       // false with --quiet
    bool blankReprompts = false; // an empty line typed at a terminal asks again
    DelaygateClock clock = nullptr; // --clock; NULL: the build's time base
};

size_t FillFromStdin(void* context, char* buf, size_t cap) {
    auto* console = static_cast<Console*>(context);
    console->Flush(); // the read may wait: show everything first
    if (console->output.Failed()) {
        return 0; // nobody sees the answers any more: stop reading
    }
    const long got = ReadInput(buf, cap);
    if (got < 0) {
        console->readFailed = true;
        return 0;
    }
    return static_cast<size_t>(got);
}

// A message for standard error, after the output line it belongs to for a
// reader of both streams. Only at a terminal, or where the streams' files
// cannot be told apart, does it cost a flush and a write of its own.
void ReportError(Console& console, const char* message, size_t len) {
    switch (console.route) {
    case ErrorRoute::kWithOutput:
        console.output.Append(message, len);
        break;
    case ErrorRoute::kBuffered:
        console.errors.Append(message, len);
        break;
    case ErrorRoute::kDirect:
        console.output.Flush(); // keep the message after the prompt it answers
        WriteAll(Stream::kError, message, len);
        break;
    }
}

// The console being run, for the misuse handler, which has no context of
// its own.
Console* running = nullptr;

template <size_t N>
size_t Put(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return N - 1;
}

// One line on standard error for a poll the timer cannot serve as asked;
// the poll still answers, and its echo line follows as always and says
// what it answered. Only for a slot out of range is that answer known here:
// a delay that cannot run still polls a running slot.
void ReportMisuse(int32_t what, int32_t pos, int32_t hsec) {
    char message[160];
    size_t len = Put(message, "delaygate: ");
    if (what == DELAYGATE_MISUSE_SLOT) {
        len += Put(message + len, "slot ");
        len += PutInt(message + len, pos);
        len += Put(message + len, " is outside 0..");
        len += PutInt(message + len, DELAYGATE_SLOT_COUNT - 1);
        len += Put(message + len, "; the poll answers 0\n");
    } else {
        len += Put(message + len, "a delay of ");
        len += PutInt(message + len, hsec);
        len += Put(message + len, " hundredths cannot run; delays are 1..");
        len += PutInt(message + len, DELAYGATE_MAX_DELAY);
        len += Put(message + len, " (0 cancels)\n");
    }
    ReportError(*running, message, len);
}

// Names a first number that the input ended without a delay for.
void ReportLoneNumber(Console& console, int32_t pos) {
    char message[128];
    size_t len = Put(message, "delaygate: the input ended after ");
    len += PutInt(message + len, pos);
    len += Put(message + len, " with no delay to pair it with; it was not polled\n");
    ReportError(console, message, len);
}

int Run(const Dialogue& dialogue) {
    static Console console;
    console.route = RouteOfErrors();
    running = &console;
    DelaygateOnMisuse(ReportMisuse);
    DelaygateUseClock(dialogue.clock);
    static char input[1 << 16];
    PairReader reader(input, sizeof input, FillFromStdin, &console);
    int32_t pos = 0;
    int32_t hsec = 0;
    bool prompt = dialogue.prompts;
    for (;;) {
        if (prompt) {
            console.output.Append(kPrompt);
        }
        prompt = dialogue.prompts;
        BadToken bad;
        switch (reader.Next(&pos, &hsec, &bad)) {
        case InputEvent::kPair: {
            const int32_t result = Delaygate(pos, hsec);
            Output& out = console.output;
            out.Append("Delaygate(");
            out.AppendInt(pos);
            out.Append(", ");
            out.AppendInt(hsec);
            out.Append(") --> ");
            out.AppendInt(result);
            out.Append("\n");
            break;
        }
        case InputEvent::kBadToken: {
            char message[256];
            ReportError(console, message, DescribeBadToken(bad, message, sizeof message));
            break;
        }
        case InputEvent::kBlankLine:
            // Piped input keeps its old, quiet way with empty lines.
            prompt = prompt && dialogue.blankReprompts;
            break;
        case InputEvent::kLoneNumber:
            ReportLoneNumber(console, pos);
            prompt = false; // the end follows at once
            break;
        case InputEvent::kEnd:
            // End the prompt's line so that whatever runs next starts on a
            // fresh one.
            if (dialogue.prompts) {
                console.output.Append("\n");
            }
            console.Flush();
            if (console.output.Failed()) {
                static const char kMessage[] = "delaygate: cannot write standard output\n";
                WriteAll(Stream::kError, kMessage, sizeof kMessage - 1);
                return 1;
            }
            if (console.readFailed) {
                static const char kMessage[] = "delaygate: cannot read standard input\n";
                ReportError(console, kMessage, sizeof kMessage - 1);
                console.Flush();
                return 1;
            }
            return 0;
        }
    }
}

bool Is(const char* arg, const char* shortName, const char* longName) {
    return (shortName != nullptr && std::strcmp(arg, shortName) == 0) ||
           std::strcmp(arg, longName) == 0;
}

// The clock --clock names, as `name` or as "--clock=name"; false for a
// name it does not know.
bool ClockNamed(const char* name, DelaygateClock* clock) {
    if (std::strcmp(name, "steady") == 0) {
        *clock = DelaygateSteadyClock;
    } else if (std::strcmp(name, "local") == 0) {
        *clock = DelaygateLocalClock;
    } else {
        return false;
    }
    return true;
}

int RefuseArgument(const char* arg) {
    char message[256];
    const size_t len = DescribeUnknownArgument(arg, message, sizeof message);
    WriteAll(Stream::kError, message, len);
    return kUsageError;
}

int RefuseClock(const char* name) {
    char message[256];
    const size_t len = DescribeUnknownClock(name, message, sizeof message);
    WriteAll(Stream::kError, message, len);
    return kUsageError;
}

// Takes the clock --clock names: -1 to go on, or the exit status.
int TakeClock(const char* name, Dialogue* dialogue) {
    return ClockNamed(name, &dialogue->clock) ? -1 : RefuseClock(name);
}

bool IsQuestion(const char* arg) { return Is(arg, "-h", "--help") || Is(arg, nullptr, "--version"); }

// Answers -h, --help or --version; the exit status.
int Answer(const char* question) {
    const bool written = Is(question, "-h", "--help")
                             ? WriteAll(Stream::kOutput, kUsage, sizeof kUsage - 1)
                             : WriteAll(Stream::kOutput, kVersion, sizeof kVersion - 1);
    return written ? 0 : 1;
}

// Answers -h, --help and --version (the first of them given) and refuses
// any argument it does not know, before the dialogue starts. Returns the
// exit status, or -1 to run the console as dialogue says.
int HandleArguments(int argc, char** argv, Dialogue* dialogue) {
    static const char kClockOption[] = "--clock";
    static const char kClockIs[] = "--clock=";
    const char* question = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int status = -1;
        if (Is(arg, "-q", "--quiet")) {
            dialogue->prompts = false;
        } else if (std::strcmp(arg, kClockOption) == 0) {
            status = i + 1 < argc ? TakeClock(argv[++i], dialogue) : RefuseClock(nullptr);
        } else if (std::strncmp(arg, kClockIs, sizeof kClockIs - 1) == 0) {
            status = TakeClock(arg + sizeof kClockIs - 1, dialogue);
        } else if (IsQuestion(arg)) {
            question = question != nullptr ? question : arg;
        } else {
            status = RefuseArgument(arg);
        }
        if (status >= 0) {
            return status;
        }
    }
    if (question != nullptr) {
        return Answer(question);
    }
    dialogue->blankReprompts = InputIsTerminal();
    return -1;
}

} // namespace
} // namespace delaygate

int main(int argc, char** argv) {
    delaygate::Dialogue dialogue;
    const int status = delaygate::HandleArguments(argc, argv, &dialogue);
    return status >= 0 ? status : delaygate::Run(dialogue);
}
