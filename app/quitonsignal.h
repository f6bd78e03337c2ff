// Ending the program on SIGINT and SIGTERM: the signal is handed to the GUI
// thread through a pipe, where the given function runs (closing the window
// the way its close button does, without questions).
#pragma once

#include <functional>

class QObject;

// Installs the handlers; `onSignal` runs on the GUI thread once per signal.
// `context` owns the notifier (the handlers stay, the function is dropped
// with it).
void QuitOnSignals(QObject* context, std::function<void()> onSignal);
