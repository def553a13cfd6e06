/* Calls the embedded library from C; exits 0 when its answers are right. */
#include <delaygate/delaygate.h>

#include <stdio.h>

int main(void) {
    const int ok = Delaygate(100, 5) == 0 && Delaygate(0, 100) == -1 &&
                   DayHundredths(1, 1, 1, 1) == 366101;
    printf("C program, delaygate %s: %s\n", DELAYGATE_VERSION_STRING, ok ? "ok" : "wrong answers");
    return ok ? 0 : 1;
}
