// A differential run's first disagreement in words, for a test's failure
// message or a fuzzer's crash report.
#ifndef DELAYGATE_TESTS_MODEL_DESCRIBE_H
#define DELAYGATE_TESTS_MODEL_DESCRIBE_H

#include <cstdint>
#include <sstream>
#include <string>

#include "model/differential.h"

namespace model {

// Describe turns a DiffFailure into text: first the step, the field that differs and both values,
// then the recent steps from its ring of entries. The helpers turn the numeric codes into words,
// and an operation code outside the table gives "?" instead of reading past it.
inline const char* OpName(int32_t op) {
    static const char* const names[] = {
        "Delaygate", "DelaygateEvery", "DelaygateRemaining", "DelaygateNextDue", "DelaygateSlot",
        "DelaygateTimerPoll", "DelaygateTimerEvery", "DelaygateTimerRemaining",
        "DelaygateTimerCancel", "DelaygateNow", "DelaygateTimerPollAt", "DelaygateTimerEveryAt",
        "DelaygateTimerRemainingAt", "DelaygateStatus", "DelaygateTimerStatus",
        "DelaygateTimersNextDueAt", "DelaygateTimerPause", "DelaygateTimerPauseAt",
        "DelaygateTimerResume", "DelaygateTimerResumeAt", "DelaygateTimerPaused", "DelaygatePause",
        "DelaygateResume", "DelaygateLong", "DelaygateTimerLong", "DelaygateRunning",
        "DelaygateTimerRunning", "DelaygateUseClock", "the base's public clock", "DayHundredths",
        "ClockHundredths", "DelaygateNextDueAt", "DelaygateNextEnd", "DelaygateTimersNextEnd",
        "DelaygateTimersPass", "clock step",
        "clock fails", "state check: RemainingAt"};
    // This checks the number of names, not their order: a name must stand at the index of its
    // operation code.
    static_assert(sizeof names / sizeof names[0] == DIFF_OP_COUNT, "a name for every step");
    return op >= 0 && op < DIFF_OP_COUNT ? names[op] : "?";
}

// Own timers count down from -1001, so -1003 is own timer 2. Other values, including negative ones
// such as -5, print as slots.
inline std::string Target(int32_t target) {
    if (target == -999) {
        return "NULL";
    }
    if (target <= -1001) {
        return "own timer " + std::to_string(-1001 - target);
    }
    return "slot " + std::to_string(target);
}

inline std::string FieldName(int32_t field) {
    // Answers of a pass count down from -3: field -5 is answer 2.
    if (field <= -3) {
        return "answer " + std::to_string(-3 - field) + " of the pass";
    }
    if (field == -2) {
        return "the end's count stored";
    }
    if (field == -1) {
        return "slots the model follows (too many touched)";
    }
    if (field == 0) {
        return "answer";
    }
    if (field == 1) {
        return "number of misuse reports";
    }
    // From 2 on, each report takes three fields: field 6 gives (6 - 2) / 3 = 1 and remainder 1, so
    // "misuse report 1 pos".
    static const char* const parts[] = {"what", "pos", "value"};
    return "misuse report " + std::to_string((field - 2) / 3) + " " + parts[(field - 2) % 3];
}

inline std::string Describe(const DiffFailure& f) {
    std::ostringstream out;
    out << "step " << f.step << ": " << FieldName(f.field) << " library " << f.library
        << ", model " << f.model << "\nlast steps, oldest first:\n";
    for (int32_t k = 0; k < f.trail_count; ++k) {
        // The trail is a ring with its oldest entry at trail_start; the modulo carries the walk
        // from the last entry back to index 0.
        const DiffStep& s = f.trail[(f.trail_start + k) % DIFF_TRAIL];
        out << "  clock " << s.clock << ": " << OpName(s.op) << " " << Target(s.target) << " hsec "
            << s.hsec << " now " << s.now << " how " << s.how << "\n";
    }
    return out.str();
}

} // namespace model

#endif
