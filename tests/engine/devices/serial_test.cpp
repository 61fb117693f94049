// The serial port record's closing: the handle is released, the record
// freed, a null record ignored.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/services.h"
#include "devices/serial.h"

namespace {

TEST(SerialClose, ReleasesTheHandleAndTheRecord) {
    int fd = open("/dev/null", O_RDWR);
    ASSERT_GE(fd, 0);
    ZIZserialport* port = (ZIZserialport*)_ZIZmem_alloc(sizeof(ZIZserialport));
    port->handle = (HANDLE)(std::intptr_t)fd;
    ZIZserial_close(port);
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is still open";
    EXPECT_EQ(errno, EBADF);
}

TEST(SerialClose, NullIsIgnored) {
    ZIZserial_close(nullptr);
}

} // namespace
