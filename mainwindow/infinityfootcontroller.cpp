/*
 * Runs the foot-pedal reader on a thread of its own. A discovery timer living on that thread
 * rescans HID devices by product and manufacturer name. The read loop opens the found pedal,
 * decodes each two-byte report into clicks and emits signals to the owner. StartController
 * initialises the backend and starts the thread; StopController raises the stop flag, wakes the
 * thread and joins it. stopRequested and started are atomics shared with the calling thread, while
 * the connection fields are updated on the reader thread by discovery and the read loop.
 * PedalClickTracker turns the emitted clicks into main-window actions.
 */
#include "infinityfootcontroller.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "logging.h"

// Without a backend given, the hidapi one is made, so the member is never null.
CInfinityFootController::CInfinityFootController(QObject* parent, std::unique_ptr<HidBackend> hid)
    : QThread(parent), backend(hid ? std::move(hid) : CreateSystemHidBackend())
{
}

CInfinityFootController::~CInfinityFootController()
{
    // Stops and joins the thread before the members go. When it never started, StopController
    // returns at once and wait returns immediately.
    StopController();
    wait();
}

void CInfinityFootController::setTimings(int discovery, int readTimeout)
{
    discoveryMs = discovery;
    readTimeoutMs = readTimeout;
}

bool CInfinityFootController::StartController()
{
    stopRequested = false;
    // The backend must initialise (return 0) before the thread starts; on failure nothing runs and
    // started stays false.
    if (backend->init() != 0) {
        qDebug() << "[ CInfinityFootController ] Failed to initialize CInfinityFootController library";
        return false;
    }
    started = true;
    start(QThread::InheritPriority);
    return true;
}

bool CInfinityFootController::StopController()
{
    if (!started.load()) return false;
    // started is cleared first, so a discovery tick that still fires returns at once. The wake-up
    // pulls the reader thread out of its blocking wait so that it sees the stop flag.
    stopRequested = true;
    started = false;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(this))
        dispatcher->wakeUp();
    // Keep the caller's events flowing while the reader ends, so queued pedal
    // signals never block the shut-down.
    while (!wait(10)) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(this))
            dispatcher->wakeUp();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The backend is released only after the reader thread has ended.
    backend->exit();
    return true;
}

void CInfinityFootController::DiscoveryDevices()
{
    if (!started.load()) return;
    bool found = false;
    const std::vector<HidDeviceInfo> devices = backend->enumerate();
    for (const HidDeviceInfo& d : devices) {
        // A stop request during the scan leaves found false, so the scan ends like a lost pedal,
        // with PedalDisconnected when one was announced.
        if (stopRequested.load()) break;
        if (!d.hasProduct || !d.hasManufacturer) continue;
        // The pedal is recognised by its trimmed product and manufacturer strings, not by its ids,
        // and the first match wins.
        if (d.product.trimmed() != "VEC USB Footpedal" || d.manufacturer.trimmed() != "VEC") continue;
        qDebug() << "\n\n[ CInfinityFootController ] Found Infinity Footpedal";
        std::printf("Device Found\n  type: %04hx %04hx\n  path: %s\n  serial_number: %s\n"
                    "  Manufacturer: %s\n  Product:      %s\n  Release:      %hx\n  Interface:    %d\n",
                    d.vendorId, d.productId, d.path.toUtf8().constData(), d.serialNumber.toUtf8().constData(),
                    d.manufacturer.toUtf8().constData(), d.product.toUtf8().constData(), d.releaseNumber,
                    d.interfaceNumber);
        std::fflush(stdout);
        // These ids and this serial are what the read loop passes to open.
        vendorId = d.vendorId;
        productId = d.productId;
        serialNumber = d.serialNumber;
        connected = true;
        found = true;
        break;
    }
    if (!found) {
        // Disconnection is signalled only after a connection was announced. Clearing
        // openFailureLogged lets the next failure to open be logged again.
        if (announced) emit PedalDisconnected();
        announced = false;
        openFailureLogged = false;
        vendorId = 0xFFFF;
        productId = 0xFFFF;
        serialNumber.clear();
        connected = false;
    }
}

void CInfinityFootController::waitForEvents()
{
    // Sleep until the discovery timer (or a stop request) wakes the thread:
    // no busy loop while no pedal is present.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(this);
    if (dispatcher && !stopRequested.load()) dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
}

void CInfinityFootController::run()
{
    if (!started.load()) {
        qDebug() << "[ CInfinityFootController ] Please, start CInfinityFootController with StartController method";
        return;
    }
    QTimer timer;
    // The timer is made here so that it belongs to the reader thread. The direct connection runs
    // discovery on that thread, where the read loop pumps events.
    connect(&timer, &QTimer::timeout, this, &CInfinityFootController::DiscoveryDevices, Qt::DirectConnection);
    timer.start(discoveryMs);
    // A first discovery runs at once, without waiting for the first tick.
    DiscoveryDevices();

    unsigned char buffer[256];
    while (!stopRequested.load()) {
        std::unique_ptr<HidDevice> device;
        if (connected) {
            device = backend->open(vendorId, productId, serialNumber);
            if (!device) {
                // Typically missing permissions: say so once, not every 5 s,
                // and do not announce a pedal that cannot be used.
                if (!openFailureLogged)
                    qDebug() << "[ CInfinityFootController ] Failed to open footpedal device";
                openFailureLogged = true;
                connected = false;
            } else {
                openFailureLogged = false;
                if (!announced) {
                    announced = true;
                    emit PedalConnected();
                }
            }
        }
        while (device && connected && !stopRequested.load()) {
            // Each read blocks up to readTimeoutMs. 0 bytes is a time-out; a negative count is an
            // error that leaves the inner loop.
            const int n = device->readTimeout(buffer, sizeof buffer, readTimeoutMs);
            if (n == 0) {
                QThread::usleep(100);
            } else if (n < 0) {
                qDebug() << "[ CInfinityFootController ] Failed to read from device";
                break;
            } else {
                decodeReport(buffer, n);
            }
            // Let the discovery timer run while reading.
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(this))
                dispatcher->processEvents(QEventLoop::AllEvents);
        }
        // True only when the inner loop ended on a read error: the device was open, discovery has
        // not dropped it and no stop came. The handle is closed before the wait in every case.
        const bool readFailed = device != nullptr && connected && !stopRequested.load();
        device.reset();
        if (readFailed) connected = false;  // the next discovery decides
        waitForEvents();
    }
    timer.stop();
    disconnect(&timer, nullptr, this, nullptr);
}

void CInfinityFootController::decodeReport(const unsigned char* bytes, int length)
{
    // Only two-byte reports count. The first byte holds the pressed pedals and is remapped: 1 to
    // code 1, 4 to 2, 2 to 3. Example: {4,x} stores 2, and a following {0,x} release emits
    // RightPedal.
    if (length != 2) return;
    int code;
    switch (bytes[0]) {
    case 0: code = 0; break;
    case 1: code = 1; break;
    case 2: code = 3; break;
    case 4: code = 2; break;
    default: return;  // several pedals at once
    }
    // A press, or a lone release, is only remembered; a click needs the next report to be a
    // release. A second press instead of a release clears the pending pedal without a click.
    if (pendingPedal == 0) {
        pendingPedal = code;
        return;
    }
    if (code == 0) {
        switch (pendingPedal) {
        case 1:
            qDebug() << "[ InfinityFootController ] Left clicked";
            emit buttonClicked(LeftPedal);
            break;
        case 3:
            qDebug() << "[ InfinityFootController ] Middle clicked";
            emit buttonClicked(MiddlePedal);
            break;
        case 2:
            qDebug() << "[ InfinityFootController ] Right clicked";
            emit buttonClicked(RightPedal);
            break;
        }
    }
    pendingPedal = 0;
}

PedalClickTracker::Action PedalClickTracker::click(int button, qint64 nowMs)
{
    // A double click is a left click within 500 ms of the remembered one while the remembered
    // button is left. Example: left at 1000 gives CurrentLoopStart and remembers 1000; left at
    // 1400 gives PreviousLoop and forgets; left at 1600 would instead give CurrentLoopStart again.
    // Middle and right clear the memory, so a left click after them is never a double.
    if (nowMs > pedalLastLeftClickMs + 500 || button != pedalLastButton) {
        switch (button) {
        case CInfinityFootController::MiddlePedal:
            pedalLastButton = 0;
            pedalLastLeftClickMs = 0;
            return PlayPause;
        case CInfinityFootController::RightPedal:
            pedalLastButton = 0;
            pedalLastLeftClickMs = 0;
            return NextLoop;
        case CInfinityFootController::LeftPedal:
            pedalLastButton = 1;
            pedalLastLeftClickMs = nowMs;
            return CurrentLoopStart;
        default:
            pedalLastButton = button;
            pedalLastLeftClickMs = nowMs;
            return None;
        }
    }
    pedalLastButton = 0;
    pedalLastLeftClickMs = 0;
    return PreviousLoop;
}
