/* devices/serial.h: the serial port record, private to the serial layer and
 * its device drivers. Only the record and its closing exist so far: the
 * engine stores ports in sensors and closes them; opening a port, its
 * settings and its reads and writes belong to the device layer proper.
 */
#ifndef DEVICES_SERIAL_H
#define DEVICES_SERIAL_H

#include <type_traits>

#include "win32/wintypes.h"
#include "ziz/devices.h"

/* One open port. Made with _ZIZmem_alloc by the port's opening, freed by
 * ZIZserial_close. */
struct ZIZserialport {
    HANDLE handle; /* the communications handle; closed by ZIZserial_close */
};
static_assert(std::is_trivial_v<ZIZserialport>);

#endif
