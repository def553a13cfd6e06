// Turns the console's input bytes into pairs of 32-bit numbers, reports of
// unusable tokens, and the end of input. Pure logic over a caller's buffer:
// no allocation, no I/O of its own.
#ifndef DELAYGATE_PAIR_READER_H
#define DELAYGATE_PAIR_READER_H

#include <cstddef>
#include <cstdint>

namespace delaygate {

// Fills buf with up to cap (> 0) bytes of input and returns how many it put
// there; 0 means the input has ended. The reader calls it only when every
// byte it had is used up, that is right before it would have to wait.
using FillFunction = size_t (*)(void* context, char* buf, size_t cap);

enum class InputEvent {
    kPair,      // two whole numbers in the 32-bit range
    kBadToken,  // a token that is not one; the rest of its line was skipped
    kBlankLine, // a line with nothing but whitespace, where a pair would start
    kLoneNumber, // input ended after a first number: pos holds it, nothing more
    kEnd,       // input ended
};

// What the reader knows of a rejected token: its first bytes, to name it.
struct BadToken {
    static constexpr size_t kKeptBytes = 32;
    enum class Reason { kNotANumber, kOutOfRange };

    Reason reason = Reason::kNotANumber;
    char text[kKeptBytes] = {};
    size_t keptLength = 0; // bytes of text in use
    bool truncated = false; // the token was longer than kKeptBytes
};

class PairReader {
public:
    // buffer must outlive the reader; capacity > 0.
    PairReader(char* buffer, size_t capacity, FillFunction fill, void* context);

    // Reads up to the next event. pos is written for kPair and kLoneNumber,
    // hsec only for kPair, bad only for kBadToken. kLoneNumber is followed by
    // kEnd, and after kEnd every further call returns kEnd again. A blank
    // line between the two numbers of a pair is only whitespace.
    InputEvent Next(int32_t* pos, int32_t* hsec, BadToken* bad);

private:
    static constexpr int kEndOfInput = -1;
    struct Token;

    int Peek();
    void Skip() { ++next_; }
    // Consumes a whitespace-delimited token and its delimiter; false at end
    // of input.
    bool ReadToken(Token* token);
    void SkipRestOfLine();
    // Skips whitespace up to a pair's first token; true if that meant
    // passing a line that holds nothing else.
    bool SkipToPair();

    char* buffer_;
    size_t capacity_;
    FillFunction fill_;
    void* context_;
    const char* next_;
    const char* end_;
    bool ended_ = false;
    // Nothing but whitespace has been consumed since the last line break
    // (or the start of input).
    bool lineBlank_ = true;
};

// Writes a one-line message naming token into out (always NUL-terminated,
// line break included when it fits) and returns its length. Bytes that
// could upset a terminal are shown escaped.
size_t DescribeBadToken(const BadToken& token, char* out, size_t cap);

// The same for a command-line argument the console does not know (arg is
// NUL-terminated; its first BadToken::kKeptBytes bytes are shown).
size_t DescribeUnknownArgument(const char* arg, char* out, size_t cap);

// The same for a clock name --clock does not know; NULL when the name is
// missing.
size_t DescribeUnknownClock(const char* name, char* out, size_t cap);

} // namespace delaygate

#endif
