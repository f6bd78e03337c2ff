// The few HID operations the foot pedal needs, behind an interface so that
// tests can stand in a fake device. The real one stands on hidapi (hidraw).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct HidDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString path;
    QString serialNumber;
    QString manufacturer;  // empty when the device has none
    QString product;       // empty when the device has none
    uint16_t releaseNumber = 0;
    int interfaceNumber = -1;
    bool hasManufacturer = false;
    bool hasProduct = false;
};

class HidDevice {
public:
    virtual ~HidDevice() = default;
    // Bytes read (0 on time-out), or -1 on an error.
    virtual int readTimeout(unsigned char* buffer, size_t length, int milliseconds) = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    virtual int init() = 0;  // 0 on success
    virtual void exit() = 0;
    virtual std::vector<HidDeviceInfo> enumerate() = 0;
    virtual std::unique_ptr<HidDevice> open(uint16_t vendorId, uint16_t productId, const QString& serial) = 0;
};

// hidapi on hidraw.
std::unique_ptr<HidBackend> CreateSystemHidBackend();
