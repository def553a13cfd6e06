/* The embedding application's own library, which polls a delay. */
#include <delaygate/delaygate.h>

int EmbedWaiting(void) { return Delaygate(0, 100) != 0; }
