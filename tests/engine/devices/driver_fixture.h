/* A sensor record for driver tests, made as the engine makes one (zeroed,
 * sensitivity 1, angular rate 0.087266, identity rotation), with the port
 * of an emulated device. The drivers are called directly on it. */
#ifndef TESTS_DEVICES_DRIVER_FIXTURE_H
#define TESTS_DEVICES_DRIVER_FIXTURE_H

#include "core/services.h"
#include "ziz/devices.h"
#include "ziz/records.h"

struct BareSensor {
    ZIZsensor* sensor;

    /* port: an open port or null. */
    explicit BareSensor(ZIZserialport* port) {
        sensor = (ZIZsensor*)_ZIZmem_calloc(1, sizeof(ZIZsensor));
        sensor->rotation[3] = 1.0f;
        sensor->lastorientation[3] = 1.0f;
        sensor->sensitivity = 1.0f;
        sensor->angularrate = 0.087266f;
        sensor->serial = port;
    }
    ~BareSensor() {
        ZIZserial_close(sensor->serial);
        ZIZfree(sensor->rawdata);
        ZIZfree(sensor->rawdata2);
        ZIZfree(sensor);
    }
    BareSensor(const BareSensor&) = delete;
    BareSensor& operator=(const BareSensor&) = delete;
};

#endif
