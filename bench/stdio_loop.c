/*
 * The throughput baseline: the console's dialogue written the plain way,
 * with fully buffered C stdio and the same poll per pair.
 */
#include <stdio.h>

#include <delaygate/delay_slots.h>

int main(void) {
    static char out[1 << 16];
    int pos = 0;
    int hsec = 0;
    setvbuf(stdout, out, _IOFBF, sizeof out);
    for (;;) {
        fputs("Delaygate(pos, hsec)>", stdout);
        if (scanf("%d %d", &pos, &hsec) != 2) {
            break;
        }
        printf("Delaygate(%d, %d) --> %d\n", pos, hsec, Delaygate(pos, hsec));
    }
    putchar('\n');
    return 0;
}
