/* devices/serial.cpp: the serial port record's closing. The engine calls it
 * when a sensor that holds a port is deleted or its driver fails to open.
 */
#include "devices/serial.h"

#include "win32/system.h" // CloseHandle

#include "core/services.h"

void ZIZserial_close(ZIZserialport* port) {
    if (port == nullptr) return;
    (void)CloseHandle(port->handle);
    ZIZfree(port);
}
