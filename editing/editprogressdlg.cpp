/*
 * Runs an edit on a worker thread while the GUI thread waits in a local event loop behind a modal
 * progress box. The worker's receiver posts each changed percentage to the GUI thread as a queued
 * call. The box's cancel and reject signals set an atomic flag, and the receiver hands that flag
 * back to the worker on its next report. When the work returns, the worker queues a quit to the
 * loop; the GUI thread then joins it and hides the box.
 */
#include "editprogressdlg.h"

#include "editprogress.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <thread>

namespace {

// Receives the worker's reports and hands them to the GUI thread.
class QueuedProgress : public CEditProgress {
public:
    QueuedProgress(QProgressDialog* dialog, std::function<void(int)> shown) : dialog(dialog), shown(std::move(shown)) {}
    bool editProgress(int percent) override
    {
        // exchange stores the new value and returns the old one, so only a change posts a call: a
        // second report of 40 posts nothing. The start value of -1 makes the first report always
        // post.
        if (percent != last.exchange(percent)) {
            // The QPointer is tested on the GUI thread, so a call that runs after the box is gone
            // skips setValue.
            QPointer<QProgressDialog> box(dialog);
            const std::function<void(int)> status = shown;
            QMetaObject::invokeMethod(
                dialog,
                [box, status, percent] {
                    // A report of 100 shows as 99, so the box never reaches its maximum while the
                    // edit runs.
                    if (box && !box->wasCanceled()) box->setValue(qBound(0, percent, 99));
                    if (status) status(percent);
                },
                Qt::QueuedConnection);
        }
        return !cancel;
    }
    std::atomic<bool> cancel{false};

private:
    QProgressDialog* dialog;
    std::function<void(int)> shown;
    std::atomic<int> last{-1};
};

}  // namespace

AudioEditResult RunEditWithProgress(QWidget* parent, const QString& label,
                                    const std::function<AudioEditResult(CEditProgress*)>& work,
                                    const std::function<void(int)>& shown)
{
    QProgressDialog dialog(label, "Cancel", 0, 100, parent);
    dialog.setObjectName("EditProgressDialog");
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    QueuedProgress progress(&dialog, shown);
    // The Cancel button, closing the box and Escape all stop the edit.
    QObject::connect(&dialog, &QProgressDialog::canceled, [&progress] { progress.cancel = true; });
    QObject::connect(&dialog, &QDialog::rejected, [&progress] { progress.cancel = true; });
    dialog.show();

    QEventLoop loop;
    AudioEditResult result = AudioEditWriteFailed;
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        result = work(&progress);
        finished = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // The quit is queued, so a quit posted just after this check still ends exec once it starts.
    if (!finished) loop.exec();
    worker.join();
    // Reports still queued for the box go nowhere once it is gone.
    dialog.hide();
    // Only a successful edit reports 100, directly on the GUI thread.
    if (shown && result == AudioEditOk) shown(100);
    return result;
}
