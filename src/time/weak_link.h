// How a program pays only for what it calls: the one mechanism, in one
// place.
//
// Some parts of the library exist for operations that many programs never
// call, and each is a whole feature in files of its own:
//   - the misuse report (misuse.cpp), linked by DelaygateOnMisuse;
//   - the clock chosen at run time (chosen_clock.cpp), by DelaygateUseClock;
//   - a counting clock (count_clock.cpp), by DelaygateUseCountClock;
//   - delays and periods of days (long_timer.cpp), by DelaygateLong,
//     DelaygateTimerLong and the resume of a paused timer;
//   - judging every timer by the count (arm_on_clock.cpp, which draws in
//     the code for days), by a time base that counts and by
//     DelaygateUseCountClock, through JudgedByCount;
//   - pause and resume (pause.cpp, slot_pause.cpp), by their operations.
// The polls and queries reach all but the last through a weak reference,
// which draws nothing from a static library: the feature is linked when
// the program calls an operation that needs it, and until then the
// reference is null and the poll passes it by, for the cost of one
// compare. (Pause needs no reference: a paused word is answered where it
// is met, and only pause's own operations call its code.)
//
// The same on every build of an ELF target, host or chip, at any
// optimisation level. Targets whose object format has no weak references
// (Windows, macOS) link every feature.
#ifndef DELAYGATE_WEAK_LINK_H
#define DELAYGATE_WEAK_LINK_H

#if defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define DELAYGATE_WEAK_REFERENCE __attribute__((weak)) // NOLINT(cppcoreguidelines-macro-usage)
#else
#define DELAYGATE_WEAK_REFERENCE // NOLINT(cppcoreguidelines-macro-usage)
#endif

namespace delaygate {

// True when the object behind a weak reference is linked: always, where
// references are not weak.
template <typename Pointer>
inline bool Linked(Pointer object) {
    return object != nullptr;
}

} // namespace delaygate

#endif
