/* Device emulators for the driver tests: each device family is a small
 * class on the master side of a pseudo-terminal, and the driver under test
 * opens the slave side as "COMn" (ZIZCOMn names it).
 *
 *   PtyDevice        the pseudo-terminal and the plumbing: what the driver
 *                    wrote arrives in on_input (split into records by
 *                    on_record by default), replies go out with send(), and
 *                    settings() reads the termios the driver chose.
 *   DeviceTime       replaces the engine clock and sleep while it lives:
 *                    every clock reading advances one millisecond and every
 *                    sleep its length, and both first pump the registered
 *                    devices, so a driver that waits seconds for an answer
 *                    gets it in microseconds and a silent device times out
 *                    in milliseconds.
 *   SpaceballDevice  answers reset, status queries, sync and data requests.
 *   SpaceControlDevice
 *                    answers the version query, logs the commands.
 *
 * A new family derives from PtyDevice, overrides on_record (or on_input for
 * a binary protocol) and answers with send(). Nothing here waits on the
 * real clock for long: each wait is bounded (a fraction of a millisecond per
 * clock reading, a few milliseconds per sleep, a second for a reply to
 * reach the slave side).
 */
#ifndef TESTS_DEVICES_EMULATOR_H
#define TESTS_DEVICES_EMULATOR_H

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/* One device on the master side of a pseudo-terminal. */
class PtyDevice {
public:
    PtyDevice();
    virtual ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    /* True when the pseudo-terminal was made. */
    bool ok() const { return master_ >= 0; }
    /* The slave device's path, which the driver opens. */
    const std::string& path() const { return path_; }
    /* Makes "COMn" name this device (sets ZIZCOMn) for the test's life. */
    void publish(int port);

    /* The settings the driver chose, read on the slave side. */
    struct termios settings() const;
    /* Speed, data bits, parity letter ('N', 'E', 'O', 'M', 'S') and stop
     * bits of those settings, and whether they are raw (no echo, no line
     * editing, no translation of CR and NL). */
    int baud() const;
    int data_bits() const;
    char parity() const;
    int stop_bits() const;
    bool raw() const;

    /* Reads what the driver wrote, waiting up to wait_us for the first byte
     * (0: only what is there), and hands it to on_input. */
    void pump(int wait_us);
    /* Writes bytes to the driver and waits (a second at most) until the
     * slave side can read them. */
    void send(const std::string& bytes);
    /* Bytes waiting on the slave side, not yet read by the driver. */
    int unread() const;
    /* Sends bytes once the fake clock (DeviceTime) reaches now + delay:
     * scripted data that arrives while the driver waits. */
    void send_at(std::int64_t delay, const std::string& bytes);
    /* Sends the timed bytes that are due; DeviceTime calls it. */
    void send_due(std::int64_t now);

    /* Everything the driver wrote, and its records (CR-ended, CR dropped,
     * empty ones kept) in order. */
    std::string written;
    std::vector<std::string> records;

protected:
    /* Raw bytes from the driver. The default appends them to written and
     * cuts records at CR, calling on_record for each. */
    virtual void on_input(const std::string& bytes);
    /* One record from the driver, CR dropped. */
    virtual void on_record(const std::string& record) { (void)record; }

private:
    int master_ = -1;
    int slave_ = -1;   /* held open so the device never hangs up */
    std::string path_;
    std::string partial_;
    std::vector<std::pair<std::int64_t, std::string>> timed_; /* due time, bytes */
    std::string variable_; /* ZIZCOMn while published */
};

/* Replaces the engine clock and sleep for its lifetime; registered devices
 * are pumped at every reading and sleep. One at a time. */
class DeviceTime {
public:
    explicit DeviceTime(std::vector<PtyDevice*> devices = {});
    ~DeviceTime();
    DeviceTime(const DeviceTime&) = delete;
    DeviceTime& operator=(const DeviceTime&) = delete;

    void add(PtyDevice* device);
    /* Fake milliseconds since the start. */
    static std::int64_t now();
    /* Total milliseconds slept through the sleep hook. */
    static std::int64_t slept();
    /* Lets the devices take what the driver wrote and answer it (between
     * two frames, where the driver reads no clock). */
    static void settle();
};

/* The Spaceball: 9600 8N1, packets ended by CR with escaped data bytes. */
class SpaceballDevice : public PtyDevice {
public:
    /* Builds a packet with its data bytes escaped and a CR. */
    static std::string packet(char letter, const std::string& data);
    /* A 'D' packet in the "SSV" layout: period, translation, rotation. */
    static std::string data(std::uint16_t period, const std::int16_t t[3], const std::int16_t r[3]);
    /* A 'K' packet for a 9-bit button mask. */
    static std::string keys(unsigned mask);

    bool answers_reset = true;  /* banner on "@RESET" */
    int sync_answers = 1 << 30; /* how many "%sync" get their " sync" */
    std::string firmware = "@2 Firmware version 2.63 created on 24-Oct-1997";
    std::string mode = "SSVHN";               /* the 'M' reply's letters */
    std::deque<std::string> script;           /* data packets, one per "d" */
    int data_requests = 0;                    /* "d" records received */
    int syncs = 0;                            /* "%sync" records received */

protected:
    void on_record(const std::string& record) override;
};

/* The SpaceControl: 9600 8N2, text records ended by CR. */
class SpaceControlDevice : public PtyDevice {
public:
    /* A 'd' record of six axes (each -32768..32767) in the alphabet. */
    static std::string data(const int axes[6]);

    bool present = true; /* answers "vQ" */
    std::string version = "vSPACE MOUSE V5.32 (c) 1996\r";
    int version_queries = 0;

protected:
    void on_record(const std::string& record) override;
};

#endif
