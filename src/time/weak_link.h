// What a size build on an ELF target links only when the program calls it.
//
// A few parts of the library exist for operations that most firmware never
// calls: the misuse report (DelaygateOnMisuse) and the clock chosen at run
// time (DelaygateUseClock). The polls reach them through a weak reference,
// which draws nothing from a static library: the part is linked when the
// program calls the operation that installs it, and until then the
// reference is null and the poll passes it by, for the cost of one compare.
// Hosts, and targets whose object format has no weak references, link
// everything as before.
#ifndef DELAYGATE_WEAK_LINK_H
#define DELAYGATE_WEAK_LINK_H

#if defined(__ELF__) && defined(__OPTIMIZE_SIZE__) && (defined(__GNUC__) || defined(__clang__))
#define DELAYGATE_LINKED_WHEN_CALLED 1 // NOLINT(cppcoreguidelines-macro-usage)
#define DELAYGATE_WEAK_REFERENCE __attribute__((weak)) // NOLINT(cppcoreguidelines-macro-usage)
#else
#define DELAYGATE_WEAK_REFERENCE // NOLINT(cppcoreguidelines-macro-usage)
#endif

namespace delaygate {

// True when the object behind a weak reference is linked: always, where
// references are not weak.
template <typename Pointer>
inline bool Linked(Pointer object) {
#if defined(DELAYGATE_LINKED_WHEN_CALLED)
    return object != nullptr;
#else
    (void)object;
    return true;
#endif
}

} // namespace delaygate

#endif
