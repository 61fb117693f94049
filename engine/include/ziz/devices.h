/* ziz/devices.h: what the engine and the application see of the serial-port
 * layer. A port is an opaque record: the serial layer makes it when it opens
 * a port, the application hands it to ZIZsensor_new, and the sensor owns it
 * from then on. The engine never reads or writes the port itself; it only
 * passes the record to the sensor's driver functions and closes it.
 */
#ifndef ZIZ_DEVICES_H
#define ZIZ_DEVICES_H

/* An open serial port (the layout is private to the serial layer). */
struct ZIZserialport;

/* Closes the port's communications handle and frees the record; a null
 * record does nothing. The record must not be used afterwards. */
void ZIZserial_close(ZIZserialport* port);

/* The frame pass's network step: sends the records pending on the engine's
 * UDP channel and polls once. Nothing while the channel is closed. Never
 * blocks. */
void _ZIZnet_flush();

#endif
