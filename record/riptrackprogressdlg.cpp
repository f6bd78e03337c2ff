/*
 * Rips one CD track per dialog. The constructor lays out the widgets and calls start, which may
 * ask about an existing target and then posts a private event, so the work begins once exec() runs
 * its loop. event hands that to runStep, which either reads the track straight into the target as
 * WAV, or reads it into a temporary WAV and converts that into a held temporary beside the target
 * before committing it. readTrack streams blocks through an AtomicFile while processEvents lets
 * Cancel set its flag; finish stores the outcome and queues done() with Accepted or Rejected.
 */
#include "riptrackprogressdlg.h"

#include "atomicfile.h"
#include "configuration.h"
#include "converterarguments.h"
#include "generalfuncs.h"
#include "heldtemporary.h"
#include "logging.h"
#include "wavheader.h"
#include "writefailure.h"
#include "lorvanebitratedlg.h"
#include "lorvaneimportprogressdlg.h"
#include "lvaudio.h"
#include "riptracknames.h"
#include "messageservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

// A private event type: start posts it and event turns it into one call of runStep.
constexpr QEvent::Type kRipStepEvent = QEvent::Type(1401);
constexpr int kBlockFrames = 5000;  // 20000 bytes of 16-bit stereo
constexpr int kCdRate = 44100;       // CD audio: every track is read at this rate

// The cause of a failed write of the ripped file, for a message to end with.
QString reasonOf(const AtomicFile& file)
{
    // Empty when the file records no failure, so the message then ends at the path.
    return file.failure().failed() ? "\n\n" + WriteFailureReason(file.failure()) : QString();
}


}  // namespace

QString RipExtension(int fileType)
{
    static const char* const ext[] = {".wav", ".mp3", ".aac", ".mp4", ".m4a", ".wma", ".aif"};
    // qBound keeps an out-of-range type inside the table: -1 gives ".wav" and 9 gives ".aif".
    return ext[qBound(0, fileType, 6)];
}

int RipBitrateMode(int fileType)
{
    // WAV and AIF fall to the default 0, so runStep neither shows the bitrate dialog nor needs one
    // for them.
    switch (fileType) {
    case RipMp3: return LorvaneBitrateDlg::Mp3;
    case RipAac:
    case RipMp4:
    case RipM4a: return LorvaneBitrateDlg::Aac;
    case RipWma: return LorvaneBitrateDlg::Wma;
    default: return 0;
    }
}

CLorvaneRipTrackProgressDlg::CLorvaneRipTrackProgressDlg(const QString& source, int track, const QString& target,
                                                         int fileType, bool overwrite, LorvaneBitrateDlg* bitrate,
                                                         QWidget* parent)
    : QDialog(parent), source(source), track(track), target(target), fileType(fileType), overwrite(overwrite),
      bitrate(bitrate)
{
    setWindowTitle("Rip Track Progress");
    resize(385, 156);
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    lbl_filepath = new QLabel("Saving:", this);
    lbl_filepath->setAlignment(Qt::AlignCenter);
    lbl_persent = new QLabel("100%", this);
    lbl_persent->setAlignment(Qt::AlignCenter);
    progressBar = new QProgressBar(this);
    layout->addWidget(lbl_filepath);
    layout->addWidget(lbl_persent);
    layout->addWidget(progressBar);
    layout->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* row = new QHBoxLayout;
    row->addStretch();
    pb_cancel = new QPushButton("Cancel", this);
    pb_cancel->setMaximumWidth(70);
    row->addWidget(pb_cancel);
    row->addStretch();
    layout->addLayout(row);
    connect(pb_cancel, &QPushButton::clicked, this, &CLorvaneRipTrackProgressDlg::cancelPressed);
    // Called while the dialog is still being constructed; only the overwrite question can run
    // here, and the rip itself waits for the posted event.
    start();
}

QString CLorvaneRipTrackProgressDlg::trackText() const
{
    return QString("Track%1 of %2").arg(track, 2, 10, QChar('0')).arg(source);
}

void CLorvaneRipTrackProgressDlg::start()
{
    // Only a file that is there now, and that the user lets go, is replaced:
    // one that another program puts there meanwhile is not.
    mayReplace = overwrite || FileExists(target);
    // Asked only when overwrite is off and a file is already there; mayReplace is already true for
    // it, so a Yes lets the later commit replace it.
    if (!overwrite && FileExists(target)) {
        MessageRequest ask;
        ask.title = "Overwrite?";
        ask.text = QString("The destination file already exists:\n\n\t%1\n\nDo you want to overwrite it?").arg(target);
        ask.buttons = QMessageBox::Yes | QMessageBox::No;
        ask.icon = QMessageBox::Question;
        if (MessageService::ask(parentWidget(), ask).button != QMessageBox::Yes) {
            // Skipped maps to Accepted in finish, so the rip command goes on with its next track.
            finish(Outcome::Skipped);
            return;
        }
    }
    // Tenths of a percent: readTrack sets percent × 10, so 37.5% puts the bar at 375.
    progressBar->setRange(0, 1000);
    // Posted rather than called, so runStep starts only after exec() has shown the dialog and is
    // processing events.
    QCoreApplication::postEvent(this, new QEvent(kRipStepEvent));
}

bool CLorvaneRipTrackProgressDlg::event(QEvent* e)
{
    // Every other event keeps the normal QDialog handling.
    if (e->type() != kRipStepEvent) return QDialog::event(e);
    runStep();
    return true;
}

// Only sets the flag; the read loop checks it after each processEvents and runStep maps it to
// Cancelled.
void CLorvaneRipTrackProgressDlg::cancelPressed() { cancelled = true; }

void CLorvaneRipTrackProgressDlg::finish(Outcome outcome)
{
    result_ = outcome;
    // Ends the modal run, also when it has not started yet.
    const int code = outcome == Outcome::Done || outcome == Outcome::Skipped || outcome == Outcome::ConversionFailed
                         ? Accepted
                         : Rejected;
    // Queued because finish can run inside start, before exec() has begun; done() then takes
    // effect as soon as the modal loop runs. Done, Skipped and ConversionFailed become Accepted,
    // and every other outcome becomes Rejected.
    QMetaObject::invokeMethod(this, [this, code] { done(code); }, Qt::QueuedConnection);
}

bool CLorvaneRipTrackProgressDlg::readTrack(const QString& path)
{
    lbl_filepath->setText("Opening track: " + trackText());
    lbl_persent->setText("---");
    // Paints the label now, because opening the track blocks before the event loop runs again.
    repaint();
    const lvaudio::Handle stream = lvaudio::OpenCdTrack(source, track);
    if (!stream) {
        ShowMessageBox(this, "Lorvane 5", "Can't open track " + trackText());
        return false;
    }
    const std::int64_t length = lvaudio::Length(stream);
    AtomicFile file(path);
    // The header goes out with a data size of 0 to take up the first 44 bytes; it is rewritten
    // with the real size once the whole track is read.
    bool ok = file.open(QIODevice::WriteOnly) && file.write(PcmWavHeader(2, kCdRate, 0)) == 44;
    if (!ok) {
        ShowMessageBox(this, "Lorvane 5", "Can't create the file:\n\n   " + path + reasonOf(file));
        lvaudio::Free(stream);
        return false;
    }
    std::vector<std::int16_t> block(kBlockFrames * 2);
    std::int64_t done = 0;
    bool first = true;
    while (!cancelled && done < length) {
        const std::int64_t got = lvaudio::ReadInt16(stream, block.data(), kBlockFrames);
        // A zero or negative count ends the loop; the check after the loop then tells a short
        // track from a complete one.
        if (got <= 0) break;  // the end of the track, or a read error (never written)
        // 4 bytes per frame: two channels of 16-bit samples.
        const qint64 bytes = got * 4;
        if (file.write(reinterpret_cast<const char*>(block.data()), bytes) != bytes) {
            ShowMessageBox(this, "Lorvane 5",
                           QString("There was an error when saving the audio:\n\n   %1\n\nSorry, can't continue.")
                               .arg(file.failure().failed() ? WriteFailureReason(file.failure()) : file.errorString()));
            ok = false;
            break;
        }
        done += got;
        if (first) lbl_filepath->setText("Saving: " + target);
        first = false;
        // The max with 1 prevents a division by zero when the stream reports a length of 0.
        const double percent = double(done) * 100.0 / double(std::max<std::int64_t>(1, length));
        lbl_persent->setText(QString::asprintf("Progress: %.1f%%", percent));
        progressBar->setValue(int(percent * 10));
        // Lets the Cancel click and the label and bar updates through during the blocking loop.
        QCoreApplication::processEvents();
    }
    lvaudio::Free(stream);
    if (ok && !cancelled && done < length) {
        // A track that could not be read to its end is not kept as if it were whole.
        ShowMessageBox(this, "Lorvane 5",
                       QString("Could not read the whole of %1 (%2):\n\n   %3 of %4 were read.\n\n"
                               "The track was not saved.")
                           .arg(trackText(), QFileInfo(target).fileName(), RipDuration(done), RipDuration(length)));
        ok = false;
    }
    // cancelWriting drops the partly written temporary, so a cancelled or failed rip leaves
    // nothing at path.
    if (!ok || cancelled) {
        file.cancelWriting();
        return false;
    }
    // Capped so that the RIFF size, data + 36, still fits in 32 bits; at 176400 bytes per second
    // the cap is reached after about 24347 s of audio.
    const quint32 dataBytes = quint32(std::min<std::int64_t>(done * 4, 0xFFFFFFFFLL - 36));
    // A free name is claimed only when the WAV goes straight to the target and there was no file
    // to replace; the temporary WAV of a converted rip is committed plainly.
    const bool claim = path == target && !mayReplace;
    // kept changes only when commitUnderFreeName chooses a name, and an empty result from it makes
    // ok false.
    QString kept = path;
    ok = file.seek(0) && file.write(PcmWavHeader(2, kCdRate, dataBytes)) == 44 &&
         (claim ? !(kept = file.commitUnderFreeName(1, freeNames())).isEmpty() : file.commit());
    if (!ok) ShowMessageBox(this, "Lorvane 5", "Can't create the file:\n\n   " + path + reasonOf(file));
    else if (kept != path) tellKeptBeside(kept);
    lbl_persent->setText("Done!");
    return ok;
}

std::function<QString(int)> CLorvaneRipTrackProgressDlg::freeNames() const
{
    const QFileInfo info(target);
    const QString stem = info.absolutePath() + "/" + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    // The lambda captures copies of the strings, so it stays usable after this call; for
    // /a/Song.mp3 it gives /a/Song.mp3, /a/Song-2.mp3, /a/Song-3.mp3, and without a suffix
    // /a/Song-2.
    return [stem, suffix, target = target](int n) {
        return n == 1 ? target : stem + QStringLiteral("-%1").arg(n) + suffix;
    };
}

void CLorvaneRipTrackProgressDlg::tellKeptBeside(const QString& kept)
{
    ShowMessageBox(this, "Lorvane 5",
                   QString("A file of the same name appeared while the track was ripped, and was not written "
                           "over:\n\n   %1\n\nThe track was kept as:\n\n   %2")
                       .arg(target, kept));
}

void CLorvaneRipTrackProgressDlg::runStep()
{
    const int mode = RipBitrateMode(fileType);
    // The dialog is shown only while not yet confirmed, so later tracks of the same run reuse the
    // rate; rejecting it cancels this track.
    if (mode && bitrate && !bitrate->confirmed && bitrate->exec() != QDialog::Accepted) {
        finish(Outcome::Cancelled);
        return;
    }
    // A compressed type without a bitrate dialog cannot pick a rate and fails at once.
    if (mode && !bitrate) {
        LV_ERROR("No bitrate for a compressed rip");
        finish(Outcome::Failed);
        return;
    }
    if (fileType == RipWav) {
        // For WAV the read is the whole rip; a false result is Cancelled when the flag is set and
        // Failed otherwise.
        finish(readTrack(target) ? Outcome::Done : cancelled ? Outcome::Cancelled : Outcome::Failed);
        return;
    }

    // The track as a WAV of its own in the Temp folder, then converted to a
    // temporary name beside the target.
    QTemporaryFile reserve(QDir(GetFolderSetting("Temp")).filePath("rip-XXXXXX.wav"));
    // The file must outlive reserve, because readTrack writes the WAV under this name and runStep
    // removes it itself on every path.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        ShowMessageBox(this, "Lorvane 5", "Can't create the file:\n\n   " + reserve.fileTemplate());
        finish(Outcome::Failed);
        return;
    }
    const QString wav = reserve.fileName();
    // Closed before readTrack writes the same name through its own AtomicFile.
    reserve.close();
    MarkTempFileMade(wav);
    // On failure the reserved name is removed here, since readTrack leaves nothing written under
    // it.
    if (!readTrack(wav)) {
        QFile::remove(wav);
        finish(cancelled ? Outcome::Cancelled : Outcome::Failed);
        return;
    }

    const QString ext = RipExtension(fileType);
    lbl_persent->setText(fileType == RipMp3   ? QString("Converting to mp3 ...")
                         : fileType == RipAif ? QString("Converting to aif ...")
                                              : "Converting to " + ext.mid(1) + "...");
    QStringList args{"-i", wav};
    // 0 when there is no dialog, which only the AIF branch, taking no bitrate, can reach.
    const int rate = bitrate ? bitrate->bitrate : 0;
    // MP3 and the AAC family get the rate with a k suffix, so 192 gives "192k"; WMA gets the plain
    // number. The default branch serves AAC, MP4 and M4A.
    switch (fileType) {
    case RipMp3: args << "-y" << "-ab" << QString("%1k").arg(rate) << "-f" << "mp3"; break;
    case RipWma:
        args << "-y" << "-ab" << QString::number(rate) << "-acodec" << "wmav2" << WmaRateArguments(kCdRate);
        break;
    case RipAif: args << "-y" << "-f" << "aiff"; break;
    default: args << "-ab" << QString("%1k").arg(rate) << "-codec:a" << "aac"; break;
    }
    // Held while the converter writes it, so that no other program takes it for a leftover.
    HeldTemporary part;
    // An empty path, when the held temporary cannot be created, skips the converter and leaves the
    // outcome at ConversionFailed.
    const QString partPath = part.create(QFileInfo(target).absolutePath(), QStringLiteral(".lvrip-"), ext)
                                 ? part.path()
                                 : QString();
    args << partPath;

    Outcome outcome = Outcome::ConversionFailed;
    if (!partPath.isEmpty()) {
        LorvaneImportProgressDlg converter("Rip", "Converting:", "Saving to \"" + target + "\"", wav, partPath,
                                           QString(), this);
        converter.init(args);
        const int code = converter.exec();
        // Rejected from the converter means the user cancelled; an accepted run counts as Done
        // only when the converter reports success.
        if (code == QDialog::Rejected) outcome = Outcome::Cancelled;
        else if (converter.ConverterSucceeded()) outcome = Outcome::Done;
    }
    if (outcome == Outcome::Done) {
        // Over the file that was there when the rip began (the user let it
        // go); never over one that appeared since: the conversion then takes
        // the next free name beside it.
        const QString kept = mayReplace ? (part.commit(target) ? target : QString())
                                        : part.commitUnderFreeName(1, freeNames());
        // A commit that yields no name turns the result into a conversion failure, so the WAV is
        // kept below.
        if (kept.isEmpty()) outcome = Outcome::ConversionFailed;
        else if (kept != target) tellKeptBeside(kept);
    }
    part.remove();
    if (outcome == Outcome::ConversionFailed) {
        // The track is not lost: the WAV stays beside the target, under a
        // name claimed for it (never another file's).
        const QString stem = QFileInfo(target).absolutePath() + "/" + QFileInfo(target).completeBaseName();
        // Names tried are Song.wav, Song-2.wav and so on; CreateNewFile claims one by creating it,
        // so the move below lands on a name held by no other file.
        const QString kept = ClaimFreeName(
            1, [&](int n) { return stem + (n == 1 ? QString() : QString("-%1").arg(n)) + ".wav"; }, CreateNewFile);
        const QByteArray from = QFile::encodeName(wav), to = QFile::encodeName(kept);
        // rename first; the copy covers the case where it fails, such as when the Temp folder lies
        // on another file system.
        if (!kept.isEmpty() && (::rename(from.constData(), to.constData()) == 0 || CopyFileAtomically(wav, kept)))
            ShowMessageBox(this, "Lorvane 5", "The track could not be converted. It was kept as:\n\n   " + kept);
        else {
            // Removes the empty file claimed above when neither the move nor the copy worked.
            if (!kept.isEmpty()) QFile::remove(kept);  // the claimed name, still empty
            ShowMessageBox(this, "Lorvane 5", "The track could not be converted:\n\n   " + target);
        }
    }
    // Reached on every path after the read succeeds; when the WAV was renamed away there is
    // nothing left to remove.
    QFile::remove(wav);
    finish(outcome);
}
