// libFuzzer target for the console's input reading. Each input is read in
// chunks and through a buffer whose sizes come from its first two bytes, and
// the events must match a plain, whole-input model of the same rules:
// whitespace-separated tokens; a token is a number when it is an optional
// sign and decimal digits in the 32-bit range; a bad token skips the rest of
// its line and drops a half-read pair; a line of whitespace alone, where a
// pair would start, is a blank line; a half pair at the end is named.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pair_reader.h"

namespace {

using delaygate::BadToken;
using delaygate::InputEvent;
using delaygate::PairReader;

struct Event {
    InputEvent kind;
    int32_t pos = 0;
    int32_t hsec = 0;
    std::string shown; // first bytes of a bad token
    bool operator==(const Event& other) const {
        return kind == other.kind && pos == other.pos && hsec == other.hsec &&
               shown == other.shown;
    }
};

void Require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "property violated: %s\n", what);
        abort();
    }
}

bool IsSpace(char c) { return std::strchr(" \t\n\r\v\f", c) != nullptr && c != '\0'; }

// The model: parses a token on its own, with no streaming and no caps.
bool ModelNumber(std::string_view token, int32_t* value) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty()) {
        return false;
    }
    for (char c : token) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    while (token.size() > 1 && token[0] == '0') {
        token.remove_prefix(1);
    }
    if (token.size() > 10) {
        return false;
    }
    const long long magnitude = std::stoll(std::string(token));
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) {
        return false;
    }
    *value = static_cast<int32_t>(signedValue);
    return true;
}

std::vector<Event> Model(std::string_view text) {
    std::vector<Event> events;
    bool haveFirst = false;
    int32_t first = 0;
    // Line by line; the last line may lack its break.
    for (size_t lineStart = 0; lineStart < text.size();) {
        const size_t breakAt = text.find('\n', lineStart);
        const bool ended = breakAt != std::string_view::npos;
        const std::string_view line =
            text.substr(lineStart, ended ? breakAt - lineStart : std::string_view::npos);
        lineStart = ended ? breakAt + 1 : text.size();
        if (ended && !haveFirst &&
            std::all_of(line.begin(), line.end(), [](char c) { return IsSpace(c); })) {
            events.push_back({InputEvent::kBlankLine, 0, 0, {}});
            continue;
        }
        for (size_t i = 0;;) {
            while (i < line.size() && IsSpace(line[i])) {
                ++i;
            }
            if (i == line.size()) {
                break;
            }
            const size_t start = i;
            while (i < line.size() && !IsSpace(line[i])) {
                ++i;
            }
            const std::string_view token = line.substr(start, i - start);
            int32_t value = 0;
            if (!ModelNumber(token, &value)) {
                events.push_back({InputEvent::kBadToken, 0, 0,
                                  std::string(token.substr(0, BadToken::kKeptBytes))});
                haveFirst = false;
                break; // the rest of the line is skipped
            }
            if (haveFirst) {
                events.push_back({InputEvent::kPair, first, value, {}});
            } else {
                first = value;
            }
            haveFirst = !haveFirst;
        }
    }
    if (haveFirst) {
        events.push_back({InputEvent::kLoneNumber, first, 0, {}});
    }
    events.push_back({InputEvent::kEnd, 0, 0, {}});
    return events;
}

struct Chunks {
    std::string_view text;
    size_t chunk;
    size_t offset = 0;
    bool endReported = false;

    static size_t Fill(void* context, char* buf, size_t cap) {
        auto* in = static_cast<Chunks*>(context);
        Require(!in->endReported, "asked for input again after its end");
        const size_t n = std::min({cap, in->chunk, in->text.size() - in->offset});
        std::memcpy(buf, in->text.data() + in->offset, n);
        in->offset += n;
        in->endReported = n == 0;
        return n;
    }
};

std::vector<Event> Read(std::string_view text, size_t chunk, size_t bufferSize) {
    // Exactly bufferSize bytes on the heap, so that AddressSanitizer sees
    // any access past the reader's buffer.
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    Chunks input{text, chunk};
    PairReader reader(buffer.get(), bufferSize, Chunks::Fill, &input);
    std::vector<Event> events;
    for (;;) {
        Event event{};
        BadToken bad;
        event.kind = reader.Next(&event.pos, &event.hsec, &bad);
        if (event.kind == InputEvent::kBadToken) {
            Require(bad.keptLength <= BadToken::kKeptBytes, "kept more than the token buffer");
            event.shown.assign(bad.text, bad.keptLength);
            char line[256];
            const size_t length = delaygate::DescribeBadToken(bad, line, sizeof line);
            Require(length > 0 && line[length - 1] == '\n', "message is not one whole line");
            for (size_t k = 0; k + 1 < length; ++k) {
                const auto c = static_cast<unsigned char>(line[k]);
                Require(c >= 0x20 && c < 0x7f, "message carries a control byte");
            }
        }
        events.push_back(event);
        if (event.kind == InputEvent::kEnd) {
            return events;
        }
        Require(events.size() <= text.size() + 1, "more events than input bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t chunk = 1 + data[0] % 64;
    const size_t bufferSize = 1 + data[1] % 48;
    const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

    Require(Read(text, chunk, bufferSize) == Model(text), "reader disagrees with the model");

    // Junk on a line of its own never costs a later valid pair.
    const std::string withTail = std::string(text) + "\nx\n7 8\n";
    const std::vector<Event> tail = Read(withTail, chunk, bufferSize);
    Require(tail.size() >= 3, "tail events missing");
    Require(tail[tail.size() - 3].kind == InputEvent::kBadToken, "junk line not reported");
    Require(tail[tail.size() - 2] == Event{InputEvent::kPair, 7, 8, {}}, "valid pair lost");
    return 0;
}
