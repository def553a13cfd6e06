// The console's input reading: pairs, rejected tokens and the end of input,
// whatever the chunks the input arrives in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pair_reader.h"

namespace {

using delaygate::BadToken;
using delaygate::InputEvent;
using delaygate::PairReader;

// Input handed out in chunks of at most `chunk` bytes, as a pipe or a
// terminal might deliver it.
struct ScriptedInput {
    std::string text;
    size_t chunk;
    size_t offset = 0;
    int fills = 0;

    static size_t Fill(void* context, char* buf, size_t cap) {
        auto* in = static_cast<ScriptedInput*>(context);
        ++in->fills;
        size_t n = std::min({cap, in->chunk, in->text.size() - in->offset});
        in->text.copy(buf, n, in->offset);
        in->offset += n;
        return n;
    }
};

// The events for a whole input, written as "P(pos,hsec)", "N[text]" for a
// token that is not a number, "R[text]" for one out of range, "B" for a
// blank line, "L(pos)" for a lone number at the end, and "E".
std::string Events(const std::string& text, size_t chunk, size_t bufferSize = 64) {
    ScriptedInput input{text, chunk};
    std::string buffer(bufferSize, '\0');
    PairReader reader(buffer.data(), buffer.size(), ScriptedInput::Fill, &input);
    std::string events;
    for (int guard = 0; guard < 1000; ++guard) {
        int32_t pos = 0;
        int32_t hsec = 0;
        BadToken bad;
        switch (reader.Next(&pos, &hsec, &bad)) {
        case InputEvent::kPair:
            events += "P(" + std::to_string(pos) + "," + std::to_string(hsec) + ") ";
            break;
        case InputEvent::kBadToken:
            events += bad.reason == BadToken::Reason::kOutOfRange ? "R[" : "N[";
            events += std::string(bad.text, bad.keptLength) + (bad.truncated ? "...] " : "] ");
            break;
        case InputEvent::kBlankLine:
            events += "B ";
            break;
        case InputEvent::kLoneNumber:
            events += "L(" + std::to_string(pos) + ") ";
            EXPECT_EQ(reader.Next(&pos, &hsec, &bad), InputEvent::kEnd) << "the end follows";
            return events + "E";
        case InputEvent::kEnd:
            EXPECT_EQ(reader.Next(&pos, &hsec, &bad), InputEvent::kEnd) << "end is sticky";
            return events + "E";
        }
    }
    return events + "runaway";
}

struct Case {
    const char* input;
    const char* events;
};

const Case kCases[] = {
    // Layout: one pair per line, several per line, split over lines, any
    // whitespace including tabs and CRLF line ends.
    {"7 250\n", "P(7,250) E"},
    {"1 2 3 4 5 6\n", "P(1,2) P(3,4) P(5,6) E"},
    {"3\n500\n", "P(3,500) E"},
    {"  \t3\r\n\r\n\t 500 \r\n", "P(3,500) E"},
    {"\v3\f4", "P(3,4) E"},
    {"", "E"},
    // Blank lines: each one where a pair would start, whatever whitespace it
    // holds; not the end of a line that had tokens, nor one inside a pair.
    {" \n\t\r\n", "B B E"},
    {"\n1 2\n\n3 4 \n\r\n", "B P(1,2) B P(3,4) B E"},
    {"1 2 \n3\n\n4\n", "P(1,2) P(3,4) E"},
    // Numbers: signs, leading zeros (decimal), the 32-bit limits.
    {"+3 -0\n", "P(3,0) E"},
    {"010 0009\n", "P(10,9) E"},
    {"-2147483648 2147483647\n", "P(-2147483648,2147483647) E"},
    {"0000000000000000000000042 1\n", "P(42,1) E"},
    // End of input: a half pair is not polled, but named.
    {"5 6 7", "P(5,6) L(7) E"},
    {"5 6\n7\n\n", "P(5,6) L(7) E"},
    {"-0", "L(0) E"},
    // Unusable tokens skip the rest of their line, and only that.
    {"abc 1 2\n3 4\n", "N[abc] P(3,4) E"},
    {"1 x 9 9\n3 4\n", "N[x] P(3,4) E"},
    {"1\nx\n3 4\n", "N[x] P(3,4) E"},
    {"1 2 junk\n3 4\n", "P(1,2) N[junk] P(3,4) E"},
    {"12abc 5\n", "N[12abc] E"},
    {"1.5 2\n", "N[1.5] E"},
    {"0x10 2\n", "N[0x10] E"},
    {"- 5\n+ 5\n+-5 5\n5- 5\n", "N[-] N[+] N[+-5] N[5-] E"},
    {"1,2\n3 4", "N[1,2] P(3,4) E"},
    {"2147483648 1\n", "R[2147483648] E"},
    {"1 -2147483649\n", "R[-2147483649] E"},
    // Ten digits past the limit must not wrap or stick at it.
    {"-21474836480 1\n", "R[-21474836480] E"},
    {"21474836470 1\n", "R[21474836470] E"},
    {"-21474836481 1\n", "R[-21474836481] E"},
    {"99999999999999999999999999 1\n7 8\n", "R[99999999999999999999999999] P(7,8) E"},
    {"bad", "N[bad] E"},
    {"x\n\n\n1 2\n", "N[x] B B P(1,2) E"},
    {"1 x\n\n", "N[x] B E"},
    {"xx 5\n\n", "N[xx] B E"},
};

TEST(PairReader, ReadsPairsAndRejectsWhatIsNotOne) {
    for (const Case& c : kCases) {
        for (size_t chunk : {1U, 2U, 3U, 7U, 4096U}) {
            EXPECT_EQ(Events(c.input, chunk), c.events)
                << "input \"" << c.input << "\" in chunks of " << chunk;
        }
    }
}

TEST(PairReader, TokensAndLinesMayOutgrowTheBuffer) {
    const std::string longJunk(10000, 'z');
    const std::string longNumber = std::string(5000, '0') + "77";
    EXPECT_EQ(Events(longJunk + " 1 2 " + longJunk + "\n1 2\n", 4096, 16),
              "N[" + longJunk.substr(0, BadToken::kKeptBytes) + "...] P(1,2) E");
    EXPECT_EQ(Events(longNumber + "\n" + longNumber + "\n", 5, 16), "P(77,77) E");
    EXPECT_EQ(Events(std::string("\0\x01\xff 1 2\n3 4\n", 12), 3, 4),
              "N[" + std::string("\0\x01\xff", 3) + "] P(3,4) E");
}

TEST(PairReader, AnswersAPairWithoutWaitingForMoreInput) {
    // At a terminal each read returns one line. A pair complete in that line
    // must be answered before the reader asks for (and waits on) the next.
    ScriptedInput input{"3 500\n4 600\n", 6};
    char buffer[64];
    PairReader reader(buffer, sizeof buffer, ScriptedInput::Fill, &input);
    int32_t pos = 0;
    int32_t hsec = 0;
    BadToken bad;
    ASSERT_EQ(reader.Next(&pos, &hsec, &bad), InputEvent::kPair);
    EXPECT_EQ(input.fills, 1);
    ASSERT_EQ(reader.Next(&pos, &hsec, &bad), InputEvent::kPair);
    EXPECT_EQ(input.fills, 2);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(hsec, 600);
    // Likewise a rejected token at the end of its line: its report comes
    // before the next line is read.
    ScriptedInput junk{"oops\n1 2\n", 5};
    PairReader junkReader(buffer, sizeof buffer, ScriptedInput::Fill, &junk);
    ASSERT_EQ(junkReader.Next(&pos, &hsec, &bad), InputEvent::kBadToken);
    EXPECT_EQ(junk.fills, 1);
}

TEST(DescribeBadToken, NamesTheTokenOnOneSafeLine) {
    struct DescribeCase {
        std::string text;
        BadToken::Reason reason;
        bool truncated;
        const char* line;
    };
    const DescribeCase cases[] = {
        {"abc", BadToken::Reason::kNotANumber, false,
         "delaygate: \"abc\" is not a whole decimal number; skipping the rest of the line\n"},
        {"4294967296", BadToken::Reason::kOutOfRange, false,
         "delaygate: \"4294967296\" is outside -2147483648..2147483647; skipping the rest of the line\n"},
        {std::string("a\"\\\x1b[2J\n\x7f", 9), BadToken::Reason::kNotANumber, false,
         "delaygate: \"a\\\"\\\\\\x1b[2J\\x0a\\x7f\" is not a whole decimal number; skipping the rest of the line\n"},
        {"zzz", BadToken::Reason::kNotANumber, true,
         "delaygate: \"zzz...\" is not a whole decimal number; skipping the rest of the line\n"},
    };
    for (const DescribeCase& c : cases) {
        BadToken token;
        token.reason = c.reason;
        token.truncated = c.truncated;
        c.text.copy(token.text, BadToken::kKeptBytes);
        token.keptLength = c.text.size();
        char line[256];
        const size_t length = delaygate::DescribeBadToken(token, line, sizeof line);
        EXPECT_EQ(std::string(line, length), c.line);
    }
    // Too small a buffer truncates but still terminates.
    BadToken token;
    char tiny[8];
    EXPECT_EQ(delaygate::DescribeBadToken(token, tiny, sizeof tiny), 7U);
    EXPECT_STREQ(tiny, "delayga");
}

TEST(DescribeUnknownClock, NamesTheClockOnOneSafeLine) {
    char line[256];
    size_t length = delaygate::DescribeUnknownClock("monotonic\x1b", line, sizeof line);
    EXPECT_EQ(std::string(line, length),
              "delaygate: --clock takes steady or local, not \"monotonic\\x1b\"\n");
    length = delaygate::DescribeUnknownClock(nullptr, line, sizeof line);
    EXPECT_EQ(std::string(line, length), "delaygate: --clock takes steady or local\n");
}

TEST(DescribeUnknownArgument, NamesTheArgumentOnOneSafeLine) {
    const struct {
        const char* arg;
        const char* line;
    } cases[] = {
        {"-x", "delaygate: unknown argument \"-x\"; see delaygate --help\n"},
        {"\x1b]0;t\a", "delaygate: unknown argument \"\\x1b]0;t\\x07\"; see delaygate --help\n"},
        {"0123456789012345678901234567890123456789",
         "delaygate: unknown argument \"01234567890123456789012345678901...\"; see delaygate --help\n"},
    };
    for (const auto& c : cases) {
        char line[256];
        const size_t length = delaygate::DescribeUnknownArgument(c.arg, line, sizeof line);
        EXPECT_EQ(std::string(line, length), c.line) << "argument " << c.arg;
    }
}

} // namespace
