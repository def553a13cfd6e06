// Tokenising and checking the console's input.
#include "pair_reader.h"

namespace delaygate {
namespace {

constexpr uint64_t kMaxNegativeMagnitude = uint64_t{1} << 31; // 2147483648
constexpr uint64_t kMaxPositive = kMaxNegativeMagnitude - 1;
// Magnitudes stop growing here: enough to know a token is out of range,
// however many digits follow.
constexpr uint64_t kMagnitudeCap = kMaxNegativeMagnitude + 1;

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

} // namespace

struct PairReader::Token {
    BadToken shown;
    uint64_t magnitude = 0;
    size_t length = 0;
    size_t digits = 0;
    bool negative = false;
    bool junk = false;      // a byte that is neither a digit nor a leading sign
    bool endedLine = false; // the token's delimiter was the line break

    void Add(int c) {
        if (shown.keptLength < BadToken::kKeptBytes) {
            shown.text[shown.keptLength++] = static_cast<char>(c);
        } else {
            shown.truncated = true;
        }
        if (IsDigit(c)) {
            ++digits;
            if (magnitude < kMagnitudeCap) {
                magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
            }
        } else if (length == 0 && (c == '+' || c == '-')) {
            negative = c == '-';
        } else {
            junk = true;
        }
        ++length;
    }

    [[nodiscard]] bool IsNumber() const { return digits > 0 && !junk; }
    [[nodiscard]] bool InRange() const {
        return magnitude <= (negative ? kMaxNegativeMagnitude : kMaxPositive);
    }
    [[nodiscard]] int32_t Value() const {
        // In range, so -magnitude fits; computed in 64 bits to avoid negating
        // INT32_MIN in 32.
        const auto wide = static_cast<int64_t>(magnitude);
        return static_cast<int32_t>(negative ? -wide : wide);
    }
    [[nodiscard]] bool Usable() const { return IsNumber() && InRange(); }
    void Reject(BadToken* bad) const {
        *bad = shown;
        bad->reason = IsNumber() ? BadToken::Reason::kOutOfRange : BadToken::Reason::kNotANumber;
    }
};

PairReader::PairReader(char* buffer, size_t capacity, FillFunction fill, void* context)
    : buffer_(buffer), capacity_(capacity), fill_(fill), context_(context), next_(buffer),
      end_(buffer) {}

int PairReader::Peek() {
    if (next_ == end_) {
        if (ended_) {
            return kEndOfInput;
        }
        const size_t got = fill_(context_, buffer_, capacity_);
        if (got == 0) {
            ended_ = true; // sticky: typing on after an end of input is not read
            return kEndOfInput;
        }
        next_ = buffer_;
        end_ = buffer_ + (got < capacity_ ? got : capacity_);
    }
    return static_cast<unsigned char>(*next_);
}

bool PairReader::ReadToken(Token* token) {
    int c = Peek();
    while (IsSpace(c)) {
        Skip();
        c = Peek();
    }
    if (c == kEndOfInput) {
        return false;
    }
    // The delimiter is consumed with the token, so that a pair ended by a
    // line break is complete without looking at (and waiting for) more input.
    lineBlank_ = false;
    while (c != kEndOfInput && !IsSpace(c)) {
        token->Add(c);
        Skip();
        c = Peek();
    }
    if (c != kEndOfInput) {
        token->endedLine = c == '\n';
        lineBlank_ = token->endedLine;
        Skip();
    }
    return true;
}

bool PairReader::SkipToPair() {
    // Stops before a token, or right after a blank line's break so that a
    // terminal's Enter is answered before the reader waits for more.
    for (int c = Peek(); IsSpace(c); c = Peek()) {
        Skip();
        if (c == '\n') {
            if (lineBlank_) {
                return true;
            }
            lineBlank_ = true;
        }
    }
    return false;
}

void PairReader::SkipRestOfLine() {
    for (int c = Peek(); c != kEndOfInput; c = Peek()) {
        Skip();
        if (c == '\n') {
            lineBlank_ = true;
            return;
        }
    }
}

InputEvent PairReader::Next(int32_t* pos, int32_t* hsec, BadToken* bad) {
    Token first;
    Token second;
    const Token* rejected = nullptr;
    if (SkipToPair()) {
        return InputEvent::kBlankLine;
    }
    if (!ReadToken(&first)) {
        return InputEvent::kEnd;
    }
    if (!first.Usable()) {
        rejected = &first;
    } else if (!ReadToken(&second)) {
        *pos = first.Value();
        return InputEvent::kLoneNumber;
    } else if (!second.Usable()) {
        rejected = &second;
    }
    if (rejected != nullptr) {
        rejected->Reject(bad);
        if (!rejected->endedLine) {
            SkipRestOfLine();
        }
        return InputEvent::kBadToken;
    }
    *pos = first.Value();
    *hsec = second.Value();
    return InputEvent::kPair;
}

namespace {

// Appends to a fixed buffer, dropping what does not fit but always leaving
// room for the terminating NUL.
class Writer {
public:
    Writer(char* out, size_t cap) : out_(out), cap_(cap) {}
    void Put(char c) {
        if (used_ + 1 < cap_) {
            out_[used_++] = c;
        }
    }
    void Put(const char* text) {
        for (; *text != '\0'; ++text) {
            Put(*text);
        }
    }
    size_t Finish() {
        if (cap_ > 0) {
            out_[used_] = '\0';
        }
        return used_;
    }

private:
    char* out_;
    size_t cap_;
    size_t used_ = 0;
};

} // namespace

namespace {

// Writes text in double quotes, escaping what could upset a terminal.
void PutQuoted(Writer& writer, const char* text, size_t len, bool truncated) {
    static const char kHex[] = "0123456789abcdef";
    writer.Put('"');
    for (size_t i = 0; i < len; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            writer.Put('\\');
            writer.Put(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7f) {
            writer.Put(static_cast<char>(c));
        } else {
            writer.Put('\\');
            writer.Put('x');
            writer.Put(kHex[c >> 4]);
            writer.Put(kHex[c & 0xf]);
        }
    }
    if (truncated) {
        writer.Put("...");
    }
    writer.Put('"');
}

} // namespace

size_t DescribeBadToken(const BadToken& token, char* out, size_t cap) {
    Writer writer(out, cap);
    writer.Put("delaygate: ");
    PutQuoted(writer, token.text, token.keptLength, token.truncated);
    writer.Put(token.reason == BadToken::Reason::kOutOfRange
                   ? " is outside -2147483648..2147483647"
                   : " is not a whole decimal number");
    writer.Put("; skipping the rest of the line\n");
    return writer.Finish();
}

namespace {

// Writes the first BadToken::kKeptBytes bytes of a NUL-terminated argument.
void PutArgument(Writer& writer, const char* arg) {
    size_t len = 0;
    while (len < BadToken::kKeptBytes && arg[len] != '\0') {
        ++len;
    }
    PutQuoted(writer, arg, len, arg[len] != '\0');
}

} // namespace

size_t DescribeUnknownArgument(const char* arg, char* out, size_t cap) {
    Writer writer(out, cap);
    writer.Put("delaygate: unknown argument ");
    PutArgument(writer, arg);
    writer.Put("; see delaygate --help\n");
    return writer.Finish();
}

size_t DescribeUnknownClock(const char* name, char* out, size_t cap) {
    Writer writer(out, cap);
    writer.Put("delaygate: --clock takes steady or local");
    if (name != nullptr) {
        writer.Put(", not ");
        PutArgument(writer, name);
    }
    writer.Put("\n");
    return writer.Finish();
}

} // namespace delaygate
