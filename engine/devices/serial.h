/* devices/serial.h: the serial port record, private to the serial layer and
 * its device drivers, and the layer's two neutral line operations. The
 * public operations (open, close, read, write, settings, lines, queue) are
 * in ziz/devices.h.
 */
#ifndef DEVICES_SERIAL_H
#define DEVICES_SERIAL_H

#include <type_traits>

#include "win32/wintypes.h"
#include "ziz/devices.h"

/* One open port. Made with _ZIZmem_alloc by ZIZserial_open, freed by
 * ZIZserial_close. */
struct ZIZserialport {
    HANDLE handle; /* the communications handle; closed by ZIZserial_close */
};
static_assert(std::is_trivial_v<ZIZserialport>);

/* A bytes-waiting query that asks nothing of the port: always 0. */
int _ZIZserial_inqueue_stub(ZIZserialport* port);

/* A line operation that changes nothing: always 0 (false). */
int _ZIZserial_setline_stub(ZIZserialport* port, u8 on);

#endif
