/* The public header compiles as strict C99 and the library links from C. */
#include <delaygate/delay_slots.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    /* The initializer is positional with hours second, so the 12 must weigh 12 * 360000 = 4320000
       hundredths below. */
    ClockReading noon = {0, 12, 0, 0};
    char version[32];
    int failures = 0;
    (void)snprintf(version, sizeof version, "%d.%d.%d", DELAYGATE_VERSION_MAJOR,
                   DELAYGATE_VERSION_MINOR, DELAYGATE_VERSION_PATCH);
    if (strcmp(version, DELAYGATE_VERSION_STRING) != 0) {
        printf("version string %s, numbers %s\n", DELAYGATE_VERSION_STRING, version);
        ++failures;
    }
    if (sizeof(ClockReading) != 4) {
        puts("ClockReading is not four bytes");
        ++failures;
    }
    if (ClockHundredths(noon) != 4320000 || DayHundredths(1, 0, 0, 0) != 360000) {
        puts("time of day weighed wrongly");
        ++failures;
    }
    /* Slots run from 0 to 99, so 100 answers 0; the zero delay leaves slot 0 idle for the arming
       that follows. */
    if (Delaygate(100, 10) != 0 || Delaygate(0, 0) != 0) {
        puts("out-of-range slot or cancel did not answer 0");
        ++failures;
    }
    if (Delaygate(0, 360000) != -1) {
        puts("a one-hour delay did not start");
        ++failures;
    }
    /* The 5 counts the if checks above and must change with them; a check with two conditions adds
       at most one failure. */
    printf("%d passed, %d failed\n", 5 - failures, failures);
    return failures == 0 ? 0 : 1;
}
