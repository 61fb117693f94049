/* devices/net.cpp: the UDP channel's per-frame operations. No part of the
 * program opens the channel, so the state holds only the closed flag and
 * both operations return at once.
 */
#include "devices/net.h"

/* The channel's state. Process-wide: one channel per engine. */
static struct {
    bool open; /* false for the whole run: nothing opens the channel */
} s_net = {false};

void _ZIZnet_flush() {
    if (!s_net.open) return;
}

void _ZIZnet_poll() {
    if (!s_net.open) return;
}
