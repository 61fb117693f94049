/* ziz/devices.h: what the engine and the application see of the device
 * layer: the serial ports and the driver functions of the serial 3D
 * controllers.
 *
 * A port is an opaque record: the serial layer makes it when it opens a
 * port, the application hands it to ZIZsensor_new, and the sensor owns it
 * from then on (the engine closes it when the sensor is deleted or its
 * driver's open fails). The engine never reads or writes the port itself;
 * it only passes the record to the sensor's driver functions and closes it.
 *
 * A driver is three functions for ZIZsensor_new: open (once, at creation;
 * 0 discards the sensor), update (once per frame: leaves the sensor's
 * relative motion and button word for that frame) and close (at deletion).
 * Drivers scale translation by the sensor's sensitivity and rotation by its
 * angular rate, and zero the axes named by its constraint bits. Problems are
 * reported as engine warnings; a device's bytes never end the program.
 */
#ifndef ZIZ_DEVICES_H
#define ZIZ_DEVICES_H

#include "ziz/records.h"
#include "ziz/types.h"

/* An open serial port (the layout is private to the serial layer). */
struct ZIZserialport;

/* ------------------------------------------------------------------ */
/* Serial ports (devices/serial).                                     */
/* ------------------------------------------------------------------ */

/* The value of ZIZserial_read for a waiting read that ran out of time or a
 * read the system refused. */
#define ZIZ_SERIAL_NOANSWER 0xffff

/* How long a waiting read waits for its bytes, in milliseconds. */
#define ZIZ_SERIAL_WAIT_MS 3000

/* Opens the port named "COM1", "COM2", ... with the settings (baud rate,
 * parity letter 'N', 'E', 'O', 'M' or 'S', data bits 5..8, stop bits 1 or 2),
 * DTR and RTS raised, reads returning at once with what has arrived. Null
 * when any step fails (the port is then closed again) or the name is null.
 * The record is freed by ZIZserial_close. */
[[nodiscard]] ZIZserialport* ZIZserial_open(const char* name, int baud, char parity, int databits,
                                            int stopbits);

/* Closes the port's communications handle and frees the record; a null
 * record does nothing. The record must not be used afterwards. */
void ZIZserial_close(ZIZserialport* port);

/* Reads up to count bytes into buffer (which holds count bytes). Without
 * wait: what has arrived, 0 when nothing has. With wait: keeps reading
 * until count bytes have come, or gives ZIZ_SERIAL_NOANSWER when
 * ZIZ_SERIAL_WAIT_MS pass first (the bytes that did come are in buffer).
 * A read the system refuses: ZIZ_SERIAL_NOANSWER. Null port or buffer, or
 * a count below 1: 0. */
u16 ZIZserial_read(ZIZserialport* port, void* buffer, int count, u8 wait);

/* Writes length bytes of data; a negative length writes the zero-terminated
 * text. The bytes written (a length below 1 writes nothing: 0). Null: 0. */
u16 ZIZserial_write(ZIZserialport* port, const void* data, int length);

/* Changes the speed; true when the port took it. Null: false. */
bool ZIZserial_setbaud(ZIZserialport* port, int baud);
/* The speed in bits per second; -1 when unreadable or null. */
int ZIZserial_getbaud(ZIZserialport* port);
/* Changes the data bits (5..8); true when the port took them. Null: false. */
bool ZIZserial_setbytesize(ZIZserialport* port, u8 databits);
/* The data bits; -1 when unreadable or null. */
int ZIZserial_getbytesize(ZIZserialport* port);
/* Raises (on non-zero) or lowers the RTS line. Null: nothing. */
void ZIZserial_setrts(ZIZserialport* port, u8 on);
/* Received bytes waiting to be read; 0 when unreadable or null. */
int ZIZserial_inqueue(ZIZserialport* port);

/* ------------------------------------------------------------------ */
/* Spaceball driver (devices/spaceball), 9600 8N1.                    */
/* ------------------------------------------------------------------ */

/* Resets and configures the device on the sensor's port; 1 when it
 * answered, 0 without a port or when it never answers (a warning). One
 * Spaceball at a time: the newest sensor takes the device over. */
int ZIZspaceball_open(ZIZsensor* sensor);
/* Does nothing: the engine closes the port. */
void ZIZspaceball_close(ZIZsensor* sensor);
/* Reads every waiting packet: motion into the relative record, buttons
 * into the button word (bits 0..8 held, 9..17 pressed and 18..26 released
 * since the last update); asks for the next data packet. */
void ZIZspaceball_update(ZIZsensor* sensor);
/* As update, but only the largest of the six axes moves. */
void ZIZspaceball_update_dominant(ZIZsensor* sensor);
/* Makes the device take its present position as rest, and the relative
 * record no motion. */
void ZIZspaceball_rezero(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* SpaceControl driver (devices/spacecontrol), 9600 8N2.              */
/* ------------------------------------------------------------------ */

/* Identifies ("SPACE MOUSE") and configures the device; 1 when found, 0
 * without a port or when it is not found (a line on standard output). */
int ZIZspacecontrol_open(ZIZsensor* sensor);
/* Lowers the line control. */
void ZIZspacecontrol_close(ZIZsensor* sensor);
/* Reads the waiting records: motion into the relative record, keys into
 * the button word. */
void ZIZspacecontrol_update(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Polhemus driver (devices/polhemus), 9600 8N1.                      */
/* ------------------------------------------------------------------ */

/* Aligns the tracker's frame to the receiver's pose and keeps its
 * orientation as reference; 1 when both set-up frames arrived. */
int ZIZisotrak_open(ZIZsensor* sensor);
/* Reinitialises the tracker. */
void ZIZisotrak_close(ZIZsensor* sensor);
/* Takes what has arrived of the requested record; a complete one becomes
 * the relative motion and asks for the next. */
void ZIZisotrak_update(ZIZsensor* sensor);
/* Two receivers on one tracker, each a sensor: unit 1 (with the port)
 * configures the tracker and takes both receivers' first readings, unit 2
 * (no port) joins the newest tracker. Unit 1's update reads both records
 * and moves both sensors; unit 2's does nothing. */
int ZIZisotrak2_open(ZIZsensor* sensor);
/* Unit 1 frees the tracker's shared state; unit 2 leaves it. */
void ZIZisotrak2_close(ZIZsensor* sensor);
void ZIZisotrak2_update(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Logitech and CrystalEyesVR drivers (devices/logitech), 1200 7N1,   */
/* switched to 19200 8N1 by the reset.                                */
/* ------------------------------------------------------------------ */

/* Reset and first record; 1 on success, 0 with a warning. The mouse form
 * uses the other angle convention. */
int ZIZlogitech_open(ZIZsensor* sensor);
int ZIZlogitech_open_mouse(ZIZsensor* sensor);
/* Waits 100 ms and drops what is waiting (both drivers). */
void ZIZlogitech_close(ZIZsensor* sensor);
void ZIZlogitech_update(ZIZsensor* sensor);
int ZIZcrystaleyes_open(ZIZsensor* sensor);
int ZIZcrystaleyes_open_alt(ZIZsensor* sensor);
void ZIZcrystaleyes_update(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Fastrak driver (devices/fastrak), 19200 8N1; unit = receiver 1..4, */
/* unit 1 with the port, opened first.                                */
/* ------------------------------------------------------------------ */

int ZIZfastrak_open(ZIZsensor* sensor);
void ZIZfastrak_close(ZIZsensor* sensor);
void ZIZfastrak_update(ZIZsensor* sensor);
/* Filter settings on the tracker's port; 1 when the values are in range
 * (0..1, low <= high) and the command went whole. */
int ZIZfastrak_setfilter_v(ZIZsensor* sensor, float F, float low, float high, float factor);
int ZIZfastrak_setfilter_x(ZIZsensor* sensor, float F, float low, float high, float factor);
void ZIZfastrak_resetfilter_v(ZIZsensor* sensor);
void ZIZfastrak_resetfilter_x(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Bird driver (devices/bird), 9600 8N1; unit = bus address 1..14,    */
/* the first unit with the port, opened first.                        */
/* ------------------------------------------------------------------ */

int ZIZbird_open(ZIZsensor* sensor);
void ZIZbird_close(ZIZsensor* sensor);
void ZIZbird_update(ZIZsensor* sensor);
/* Sends 0xF0 + unit, 'A', byte; 1 when sent. */
int ZIZbird_command(ZIZsensor* sensor, u8 byte);
/* Declares an extended range transmitter at address 1 on port; only while
 * no bird port is open. */
int ZIZbird_useert(ZIZserialport* port);
/* The unit's last raw reading. */
void ZIZbird_getlast(ZIZsensor* sensor, float position[3], float quat[4]);
/* The update with automatic hemisphere switching: a bird whose readings
 * show it crossed its hemisphere's boundary is switched to the hemisphere
 * it is in (the command goes after the last bird's record); its readings
 * give no motion until then, and disagreeing ones are dropped with a
 * warning at every tenth. */
void ZIZbird_update_hemisphere(ZIZsensor* sensor);

/* ------------------------------------------------------------------ */
/* Network channel (devices/net).                                     */
/* ------------------------------------------------------------------ */

/* The channel is closed at start; settings change only while it is
 * closed. Port 1233 (1024..5000), mask "255.255.255.0" (a dotted text whose
 * first number is 255), range 1 (kept, not used). */

/* Opens the channel with the settings given (null / 0 keep the present
 * ones); true when its socket is ready. Failures are warnings. */
bool ZIZnet_open(const char* mask, int port, int range);
/* Closes the channel. */
void ZIZnet_close();
bool ZIZnet_setport(int port);
bool ZIZnet_setgroup(const char* mask);
bool ZIZnet_setrange(int range);
int ZIZnet_getport();
int ZIZnet_getrange();
/* Queues a record of length 1..256 bytes, type 1..255 (1 bytes, 2 16-bit
 * values, others 32-bit values, each sent in network order) and a tag;
 * false while closed or out of range. The bytes form sends them as they
 * are whatever the type. */
bool ZIZnet_send(const void* data, int length, int type, int tag);
bool ZIZnet_sendbytes(const void* data, int length, int type, int tag);
/* The next record's type (0 none) with its tag and length, not consumed. */
int ZIZnet_peek(int* tag, int* length);
/* Reads the next record into buffer (capacity bytes): its type, 0 when
 * none, -1 when it does not fit (it stays). The bytes form restores the
 * bytes as sent. */
int ZIZnet_read(void* buffer, int capacity, int* tag, int* length);
int ZIZnet_readbytes(void* buffer, int capacity, int* tag, int* length);
/* Drops the next record. */
void ZIZnet_skip();

/* The frame pass's network step: sends the records pending on the engine's
 * UDP channel and polls once. Nothing while the channel is closed. Never
 * blocks. */
void _ZIZnet_flush();

#endif
