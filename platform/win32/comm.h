/* win32/comm.h: the serial communications part of the Win32 subset the
 * engine's device layer calls, over termios:
 *   CreateFileA         opens "COMn": the device named by the environment
 *                       variable ZIZCOMn, else /dev/ttyS<n-1>; exclusive
 *                       (flock), raw, never the controlling terminal
 *   SetupComm           queue sizes (accepted; the kernel's queues serve)
 *   GetCommState, SetCommState
 *                       the control block as termios: speed, data bits,
 *                       parity, stop bits, flow control; DTR and RTS modes
 *                       as modem-line ioctls
 *   BuildCommDCBA       fills a control block from "baud=9600 parity=N
 *                       data=8 stop=1"
 *   GetCommTimeouts, SetCommTimeouts
 *                       read time-outs, carried out by poll in ReadFile
 *   ReadFile, WriteFile reads and writes of a port (or any descriptor)
 *   ClearCommError      clears nothing; reports the bytes waiting in and out
 *   EscapeCommFunction  RTS, DTR, break and XON/XOFF as ioctls
 * CloseHandle (win32/system.h) closes a port and releases its lock.
 *
 * Meanings the callers keep: a handle carries the POSIX descriptor as its
 * value (INVALID_HANDLE_VALUE is -1); failures give FALSE or
 * INVALID_HANDLE_VALUE and leave reporting to the caller. A port opened
 * twice fails the second time, in this process or another. A refused
 * modem-line ioctl (a pseudo-terminal has no modem lines) is not a failure.
 *
 * NOTE: queue sizes and write time-outs are not carried out: writes wait
 * (bounded, see WriteFile) until the kernel has taken every byte.
 */
#ifndef WIN32_COMM_H
#define WIN32_COMM_H

#include "win32/system.h"
#include "win32/wintypes.h"

/* ---- CreateFileA arguments ---------------------------------------------- */

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x80
#define MAXDWORD 0xffffffffu

/* ---- Control block ------------------------------------------------------ */

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

#define ONESTOPBIT 0
#define ONE5STOPBITS 1 /* taken as two stop bits: termios has no 1.5 */
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2 /* taken as enabled: termios has no DTR handshake */

#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2 /* hardware flow control (CRTSCTS) */
#define RTS_CONTROL_TOGGLE 3    /* taken as enabled */

/* A port's settings. Only the fields below exist; what is not carried out
 * on Linux is said beside the field. */
struct DCB {
    DWORD DCBlength;             /* sizeof(DCB); not checked */
    DWORD BaudRate;              /* bits per second: one of the standard termios speeds */
    DWORD fBinary : 1;           /* always on: termios raw mode */
    DWORD fParity : 1;           /* check parity of received bytes (INPCK) */
    DWORD fOutxCtsFlow : 1;      /* CTS output flow control (CRTSCTS) */
    DWORD fOutxDsrFlow : 1;      /* not carried out */
    DWORD fDtrControl : 2;       /* DTR_CONTROL_* */
    DWORD fDsrSensitivity : 1;   /* not carried out */
    DWORD fTXContinueOnXoff : 1; /* not carried out */
    DWORD fOutX : 1;             /* XON/XOFF on output (IXON) */
    DWORD fInX : 1;              /* XON/XOFF on input (IXOFF) */
    DWORD fErrorChar : 1;        /* not carried out */
    DWORD fNull : 1;             /* not carried out */
    DWORD fRtsControl : 2;       /* RTS_CONTROL_* */
    DWORD fAbortOnError : 1;     /* not carried out */
    BYTE ByteSize;               /* data bits, 5..8 */
    BYTE Parity;                 /* NOPARITY .. SPACEPARITY */
    BYTE StopBits;               /* ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS */
    char XonChar;                /* start character of XON/XOFF flow control */
    char XoffChar;               /* stop character */
};

/* Read and write time-outs in milliseconds. A read ends when count bytes
 * have arrived, or when more than ReadIntervalTimeout passes between two
 * bytes, or when ReadTotalTimeoutMultiplier * count +
 * ReadTotalTimeoutConstant has passed (0 and 0: no total limit).
 * ReadIntervalTimeout MAXDWORD with both totals 0: the read returns at once
 * with what has arrived, possibly nothing. All zero: the read waits for
 * count bytes. The write fields are kept and not carried out. */
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

/* Queue state reported by ClearCommError. */
struct COMSTAT {
    DWORD cbInQue;  /* bytes received and not yet read */
    DWORD cbOutQue; /* bytes written and not yet sent */
};

/* Overlapped operation is not offered: the argument must be null. */
struct OVERLAPPED;
struct SECURITY_ATTRIBUTES;

/* EscapeCommFunction codes. */
#define SETXOFF 1  /* act as if XOFF was received */
#define SETXON 2   /* act as if XON was received */
#define SETRTS 3   /* raise RTS */
#define CLRRTS 4   /* lower RTS */
#define SETDTR 5   /* raise DTR */
#define CLRDTR 6   /* lower DTR */
#define SETBREAK 8 /* start sending a break */
#define CLRBREAK 9 /* end it */

/* ---- Operations --------------------------------------------------------- */

/* Opens the port "COMn" (n 1..255, no leading zero; "\\.\COMn" too) for
 * reading and writing: the device in the environment variable ZIZCOMn, else
 * /dev/ttyS<n-1>. The device must be a terminal; it is locked exclusively
 * (flock), put in raw mode with the receiver on and modem control lines
 * ignored, and its reads get the all-zero time-outs. share must be 0,
 * creation OPEN_EXISTING and overlapped flags absent. Any other name, a
 * missing device, one that is not a terminal or one already locked:
 * INVALID_HANDLE_VALUE. */
[[nodiscard]] HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                                 DWORD creation, DWORD flags, HANDLE templatefile);

/* Accepts the queue sizes of a port (the kernel's fixed queues serve);
 * FALSE when the handle is not a terminal. */
BOOL SetupComm(HANDLE port, DWORD inqueue, DWORD outqueue);

/* Fills dcb from the port's termios settings and modem lines. FALSE when
 * the handle is not a terminal (dcb untouched). */
BOOL GetCommState(HANDLE port, DCB* dcb);

/* Applies dcb: speed, data bits, parity, stop bits, flow control, then
 * raises or lowers DTR and RTS as their control modes say. FALSE, with the
 * port unchanged, for a speed that termios lacks, data bits outside 5..8,
 * an unknown parity or stop-bit code, or a handle that is not a terminal.
 * FALSE too when the device does not take the settings (a pseudo-terminal
 * takes only 8 data bits without parity; it may then have taken the rest). */
BOOL SetCommState(HANDLE port, const DCB* dcb);

/* Fills the fields named in text, words "key=value" separated by blanks:
 * baud (a number), parity (n, e, o, m, s in either case), data (5..8), stop
 * (1, 1.5, 2). XON/XOFF and hardware flow control are switched off; other
 * fields stay. FALSE for an unknown key or a bad value (dcb then partly
 * filled, as on Win32). */
BOOL BuildCommDCBA(LPCSTR text, DCB* dcb);

/* Stores the port's time-outs for ReadFile; FALSE for a null record or a
 * handle that is not a terminal. */
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);

/* Copies the port's time-outs out; FALSE for a null record or a handle
 * that is not a terminal. */
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);

/* Reads up to count bytes, waiting as the port's time-outs say (a handle
 * that is not a port reads once, waiting as its descriptor does). *done is
 * the number read. FALSE on a read error or a non-null overlapped record. */
BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);

/* Writes count bytes. When the kernel cannot take them at once the write
 * waits for room, at most 2 s without progress. *done is the number
 * written. FALSE on a write error or time-out (done then tells how many
 * bytes went). */
BOOL WriteFile(HANDLE handle, const void* buffer, DWORD count, DWORD* done, OVERLAPPED* overlapped);

/* Nothing to clear on Linux: *errors (when given) becomes 0 and stat (when
 * given) receives the queue counts. FALSE when the counts cannot be read. */
BOOL ClearCommError(HANDLE port, DWORD* errors, COMSTAT* stat);

/* Carries out one of the codes above. FALSE for an unknown code or a
 * handle that is not a terminal; a modem-line ioctl that the device
 * refuses (a pseudo-terminal) still gives TRUE. */
BOOL EscapeCommFunction(HANDLE port, DWORD function);

/* Drops what the layer keeps for a port's descriptor; CloseHandle calls it
 * before closing any descriptor, so a reused descriptor number never
 * inherits a closed port's time-outs. */
void w32_comm_forget(int fd);

#endif
