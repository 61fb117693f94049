/* win32/winsock.cpp: the Winsock start-up and close over BSD sockets. */
#include "win32/winsock.h"

int WSAStartup(WORD version, WSADATA* data) {
    if (data != nullptr) data->wVersion = data->wHighVersion = version;
    return 0;
}

int closesocket(SOCKET s) {
    return close(s) == 0 ? 0 : SOCKET_ERROR;
}
