/*
 * Implements the HID interface on hidapi. The backend copies each enumerated hidapi record into an
 * HidDeviceInfo, and opens devices by vendor id, product id and serial number. Each opened device
 * is wrapped in an object that owns its hidapi handle.
 */
#include "hiddevices.h"

#include <hidapi/hidapi.h>

namespace {
// A null hidapi string becomes an empty QString, so only the has flags below tell a missing string
// from an empty one.
QString fromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

class SystemHidDevice : public HidDevice {
public:
    explicit SystemHidDevice(hid_device* device) : device_(device) {}
    // The wrapper owns the handle: it is closed once, when the object that open returned is
    // destroyed.
    ~SystemHidDevice() override { hid_close(device_); }
    int readTimeout(unsigned char* buffer, size_t length, int milliseconds) override
    {
        return hid_read_timeout(device_, buffer, length, milliseconds);
    }

private:
    hid_device* device_;
};

class SystemHidBackend : public HidBackend {
public:
    int init() override { return hid_init(); }
    void exit() override { hid_exit(); }
    std::vector<HidDeviceInfo> enumerate() override
    {
        std::vector<HidDeviceInfo> list;
        // Vendor and product 0 ask hidapi for every HID device. The list is copied field by field
        // and freed before returning, so no hidapi pointer outlives this call.
        hid_device_info* all = hid_enumerate(0, 0);
        for (hid_device_info* d = all; d; d = d->next) {
            HidDeviceInfo info;
            info.vendorId = d->vendor_id;
            info.productId = d->product_id;
            info.path = QString::fromUtf8(d->path ? d->path : "");
            info.serialNumber = fromWide(d->serial_number);
            info.hasManufacturer = d->manufacturer_string != nullptr;
            info.hasProduct = d->product_string != nullptr;
            info.manufacturer = fromWide(d->manufacturer_string);
            info.product = fromWide(d->product_string);
            info.releaseNumber = d->release_number;
            info.interfaceNumber = d->interface_number;
            list.push_back(info);
        }
        hid_free_enumeration(all);
        return list;
    }
    std::unique_ptr<HidDevice> open(uint16_t vendorId, uint16_t productId, const QString& serial) override
    {
        std::wstring wide = serial.toStdWString();
        // An empty serial passes null, which lets hidapi open the first device with these ids;
        // `wide` keeps the string alive for the call. A failed open yields nullptr rather than a
        // wrapper.
        hid_device* device = hid_open(vendorId, productId, serial.isEmpty() ? nullptr : wide.c_str());
        if (!device) return nullptr;
        return std::make_unique<SystemHidDevice>(device);
    }
};
}  // namespace

std::unique_ptr<HidBackend> CreateSystemHidBackend() { return std::make_unique<SystemHidBackend>(); }
