/* win32/winsock.h: the Windows Sockets 1.1 subset the engine's network
 * channel calls, over BSD sockets. socket, setsockopt, getsockopt, bind,
 * sendto, recvfrom, select, gethostname, gethostbyname, htonl and htons
 * are the system's own and keep their names; this adds what Winsock has
 * beyond them.
 *   WSAStartup    nothing to start: fills the version and gives 0
 *   closesocket   close
 * SOCKET is a descriptor, INVALID_SOCKET -1, SOCKET_ERROR -1.
 */
#ifndef WIN32_WINSOCK_H
#define WIN32_WINSOCK_H

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "win32/wintypes.h"

typedef int SOCKET;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
};

/* Always 0; the data holds the requested version. */
int WSAStartup(WORD version, WSADATA* data);
/* Closes the socket; 0 or SOCKET_ERROR. */
int closesocket(SOCKET s);

#endif
