// The three-pedal USB foot switch: finds the pedal every 5 s and reads its
// reports on a thread of its own. A click is a press followed by a release.
#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>
#include <memory>

#include "hiddevices.h"

class CInfinityFootController : public QThread {
    Q_OBJECT
public:
    // Button codes of buttonClicked.
    enum Button { LeftPedal = 1, MiddlePedal = 2, RightPedal = 4 };

    explicit CInfinityFootController(QObject* parent = nullptr, std::unique_ptr<HidBackend> backend = {});
    ~CInfinityFootController() override;

    bool StartController();
    bool StopController();
    bool isStarted() const { return started.load(); }

    // Discovery period and read time-out (tests shorten them).
    void setTimings(int discoveryMs, int readTimeoutMs);

    // Turns one input report into clicks (public for tests; runs on the reader thread).
    void decodeReport(const unsigned char* bytes, int length);

signals:
    void buttonClicked(int key);
    void PedalConnected();
    void PedalDisconnected();

public slots:
    void DiscoveryDevices();

protected:
    void run() override;

private:
    void waitForEvents();

    std::unique_ptr<HidBackend> backend;
    std::atomic<bool> stopRequested{false};
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    QString serialNumber;
    bool connected = false;      // a matching device is present
    bool announced = false;      // PedalConnected was sent (the device really opened)
    bool openFailureLogged = false;
    std::atomic<bool> started{false};
    int pendingPedal = 0;
    int discoveryMs = 5000;
    int readTimeoutMs = 1000;
};

// What the main window does with pedal clicks: a second left click within
// 500 ms goes to the previous loop.
class PedalClickTracker {
public:
    enum Action { None, PlayPause, NextLoop, CurrentLoopStart, PreviousLoop };
    Action click(int button, qint64 nowMs);
    int lastButton() const { return pedalLastButton; }

private:
    int pedalLastButton = 0;
    qint64 pedalLastLeftClickMs = 0;
};
