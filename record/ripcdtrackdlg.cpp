/*
 * Lets the user pick a CD drive or a CUE/TOC image, lists its tracks with names, previews a single
 * selected track and rips the selected tracks. The sources list is kept parallel to the drive
 * combo box, so a combo index finds its drive or image path, and imageSources marks which entries
 * are images. Every change of source or naming option goes through refreshTrackList, which rereads
 * the disc and names its tracks from the online database, from CD-Text or from a base filename.
 * The destination folder is a process-wide static shared by every instance of the dialog. Ripping
 * runs one modal progress dialog per selected track.
 */
#include "ripcdtrackdlg.h"

#include "configuration.h"
#include "generalfuncs.h"
#include "logging.h"
#include "lorvanebitratedlg.h"
#include "lvaudio.h"
#include "messageservice.h"
#include "riptracknames.h"
#include "riptrackprogressdlg.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Any setting that is missing, or all of them when there are no settings, keeps the default from
// CdDatabaseServer.
lvaudio::CdDatabaseServer databaseServer()
{
    lvaudio::CdDatabaseServer server;
    if (gsettings) {
        server.host = gsettings->value("Lorvane 5/CDDBServer", server.host).toString();
        server.port = gsettings->value("Lorvane 5/CDDBPort", server.port).toInt();
        server.timeoutSeconds = gsettings->value("Lorvane 5/CDDBTimeout", server.timeoutSeconds).toInt();
    }
    return server;
}

}  // namespace

// A function-local static, so the last folder survives closing the dialog. The constructor fills
// it from the folder setting only while it is empty, and browse and riptrack overwrite it.
QString& CLorvaneRipCDTrackDlg::destinationFolder()
{
    static QString folder;
    return folder;
}

CLorvaneRipCDTrackDlg::CLorvaneRipCDTrackDlg(QWidget* parent) : QDialog(parent)
{
    buildForm();
    setWindowTitle("Rip CD Track");
    if (destinationFolder().isEmpty()) destinationFolder() = GetFolderSetting("Audio");
    le_wheretosave->setText(destinationFolder());
    connect(chb_useLookup, &QCheckBox::toggled, this, &CLorvaneRipCDTrackDlg::uselookup);
    connect(rb_freedb, &QRadioButton::toggled, this, &CLorvaneRipCDTrackDlg::freedbSet);
    connect(rb_cdtext, &QRadioButton::toggled, this, &CLorvaneRipCDTrackDlg::cdtextSet);
    // The toggle handlers connected above would each refresh the track list. populateDriveList
    // blocks them while it sets its defaults, so the list is built once, by the refreshTrackList
    // call at the end.
    populateDriveList();
    connect(cb_filetype, qOverload<int>(&QComboBox::activated), this, &CLorvaneRipCDTrackDlg::cdFiletypeChanged);
    connect(pb_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(pb_browse, &QPushButton::clicked, this, &CLorvaneRipCDTrackDlg::browse);
    connect(pb_image, &QPushButton::clicked, this, &CLorvaneRipCDTrackDlg::browseImage);
    connect(cb_cdDrive, qOverload<int>(&QComboBox::activated), this, &CLorvaneRipCDTrackDlg::cdDriveChanged);
    connect(lw_cdtrack, &QListWidget::itemSelectionChanged, this, &CLorvaneRipCDTrackDlg::cdTrackSelectionChanged);
    connect(chb_overwrite, &QCheckBox::toggled, this, &CLorvaneRipCDTrackDlg::overwriteToggled);
    connect(chb_autoplay, &QCheckBox::toggled, this, &CLorvaneRipCDTrackDlg::autoplayToggled);
    connect(pb_riptrack, &QPushButton::clicked, this, &CLorvaneRipCDTrackDlg::riptrack);
    lw_cdtrack->setSelectionMode(QAbstractItemView::ExtendedSelection);
    refreshTrackList();
}

// ripBitrate is deleted explicitly here and before each new one is made. Deleting a Qt child
// removes it from its parent, so the parent does not delete it a second time.
CLorvaneRipCDTrackDlg::~CLorvaneRipCDTrackDlg()
{
    if (preview.IsPlaying()) preview.Stop();
    delete ripBitrate;
}

void CLorvaneRipCDTrackDlg::buildForm()
{
    resize(432, 584);
    QFont font("Arial");
    font.setPointSize(10);
    setFont(font);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(20, 20, 20, 20);
    top->addWidget(new QLabel("CD Drive From Which to Rip:", this));
    auto* driveRow = new QHBoxLayout;
    cb_cdDrive = new QComboBox(this);
    pb_image = new QPushButton("Image...", this);
    pb_image->setToolTip("Rip from a CD image (CUE/BIN)");
    driveRow->addWidget(cb_cdDrive, 1);
    driveRow->addWidget(pb_image);
    top->addLayout(driveRow);
    top->addWidget(new QLabel("Track to Rip:", this));
    lw_cdtrack = new QListWidget(this);
    top->addWidget(lw_cdtrack);

    auto* group = new QGroupBox("TrackNaming", this);
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(4, 4, 4, 4);
    chb_useLookup = new QCheckBox("Use lookup", group);
    // The label shows the host read from the settings when the form is built. A later settings
    // change is not reflected here.
    rb_freedb = new QRadioButton("Online disc database (" + databaseServer().host + ")", group);
    rb_cdtext = new QRadioButton("CD-Text", group);
    auto* buttons = new QButtonGroup(group);
    buttons->addButton(rb_freedb);
    buttons->addButton(rb_cdtext);
    grid->addWidget(chb_useLookup, 0, 0, 1, 2);
    grid->addWidget(rb_freedb, 1, 0);
    grid->addItem(new QSpacerItem(101, 20), 1, 1);
    grid->addWidget(rb_cdtext, 2, 0);
    auto* baseColumn = new QVBoxLayout;
    baseColumn->addWidget(new QLabel("Use base filename:", group));
    le_baseFilename = new QLineEdit(group);
    baseColumn->addWidget(le_baseFilename);
    grid->addLayout(baseColumn, 0, 2, 3, 1);
    top->addWidget(group);

    top->addWidget(new QLabel("Save as type:", this));
    cb_filetype = new QComboBox(this);
    // The item order matters: the chosen index is stored as fileType and passed to RipBitrateMode
    // and RipExtension.
    cb_filetype->addItems({"WAV (*.wav)", "MPEG-Layer 3 (*.mp3)", "Advanced Audio Coding (*.aac)", "MPEG-4 (*.mp4)",
                           "MP4 Audio (*.m4a)", "Windows Media (*.wma)", "AIF (*.aif)"});
    top->addWidget(cb_filetype);
    top->addWidget(new QLabel("Where to save files:", this));
    auto* whereRow = new QHBoxLayout;
    le_wheretosave = new QLineEdit(this);
    pb_browse = new QPushButton("...", this);
    pb_browse->setMaximumWidth(30);
    whereRow->addWidget(le_wheretosave);
    whereRow->addWidget(pb_browse);
    top->addLayout(whereRow);
    auto* checkRow = new QHBoxLayout;
    chb_overwrite = new QCheckBox("Overwrite Existing Files", this);
    chb_autoplay = new QCheckBox("Automatically play the selected file", this);
    checkRow->addWidget(chb_overwrite);
    checkRow->addWidget(chb_autoplay);
    top->addLayout(checkRow);
    top->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    pb_riptrack = new QPushButton("Rip Track(s)", this);
    pb_close = new QPushButton("Close", this);
    buttonRow->addWidget(pb_riptrack);
    buttonRow->addWidget(pb_close);
    buttonRow->addStretch();
    top->addLayout(buttonRow);
}

void CLorvaneRipCDTrackDlg::populateDriveList()
{
    // Each drive is read once to label it, for example "<device> - [EMPTY]" when no disc is
    // present. The device is appended to sources in the same order, so it shares the combo index.
    for (const QString& device : lvaudio::CdDrives()) {
        lvaudio::CdDiscInfo disc;
        const bool present = lvaudio::ReadCdDisc(device, &disc);
        const QString name = !present ? QString("[EMPTY]") : disc.title.isEmpty() ? QString("Audio CD") : disc.title;
        cb_cdDrive->addItem(device + " - " + name);
        sources << device;
    }
    {
        const QSignalBlocker a(chb_useLookup), b(rb_freedb), c(cb_cdDrive), d(cb_filetype), e(chb_autoplay);
        chb_useLookup->setChecked(false);
        rb_freedb->setChecked(true);
        if (cb_cdDrive->count() > 0) cb_cdDrive->setCurrentIndex(0);
        cb_filetype->setCurrentIndex(0);
        chb_autoplay->setChecked(true);
    }
    le_baseFilename->setText("Track ");
    le_wheretosave->setText(destinationFolder());
    // Ripping stays disabled until cdTrackSelectionChanged sees a selection. The lookup radio
    // buttons stay disabled until "Use lookup" is checked.
    pb_riptrack->setEnabled(false);
    rb_freedb->setEnabled(false);
    rb_cdtext->setEnabled(false);
    le_baseFilename->setEnabled(true);
    le_baseFilename->setFocus();
    le_baseFilename->selectAll();
}

// An image is appended to the end of both the combo box and sources, so the indices stay aligned.
// Choosing the same file twice adds a second entry.
void CLorvaneRipCDTrackDlg::addImageSource(const QString& cuePath)
{
    sources << cuePath;
    imageSources << cuePath;
    cb_cdDrive->addItem("Image - " + QFileInfo(cuePath).fileName());
    cb_cdDrive->setCurrentIndex(cb_cdDrive->count() - 1);
    refreshTrackList();
}

void CLorvaneRipCDTrackDlg::browseImage()
{
    const QString path = QFileDialog::getOpenFileName(this, "CD Image", destinationFolder(), "CD images (*.cue *.toc)",
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    if (!path.isEmpty()) addImageSource(path);
}

// QStringList::value gives an empty string for an index out of range, such as -1 when the combo
// box is empty. refreshTrackList then returns with an empty list.
QString CLorvaneRipCDTrackDlg::currentSource() const { return sources.value(cb_cdDrive->currentIndex()); }

void CLorvaneRipCDTrackDlg::refreshTrackList()
{
    if (preview.IsPlaying()) preview.Stop();
    lw_cdtrack->clear();
    pb_riptrack->setEnabled(false);
    const QString source = currentSource();
    lvaudio::CdDiscInfo disc;
    if (source.isEmpty()) return;
    if (!lvaudio::ReadCdDisc(source, &disc)) {
        // A drive without a disc says nothing; an image the user chose that
        // cannot be read is refused with the reason.
        QString problem;
        // For an image, CheckCdSource supplies a reason when it can find one, and otherwise a
        // message without a reason is shown.
        if (imageSources.contains(source) && !lvaudio::CheckCdSource(source, &problem))
            ShowMessageBox(this, "Lorvane 5", "Can't read the CD image:\n\n\t" + source + "\n\n" + problem);
        else if (imageSources.contains(source))
            ShowMessageBox(this, "Lorvane 5", "Can't read the CD image:\n\n\t" + source);
        return;
    }
    // A disc without any audio track lists nothing; a mixed disc lists all
    // its tracks, its data tracks greyed, whichever track comes first.
    if (std::none_of(disc.tracks.begin(), disc.tracks.end(), [](const lvaudio::CdTrackInfo& t) { return t.audio; }))
        return;
    // Lets the dialog repaint before the lookup, which may wait on the network.
    QCoreApplication::processEvents();

    // The listing loop runs over names, so any tracks beyond the names are left out. Row i still
    // stands for track i + 1.
    QStringList names;  // one per track, possibly fewer
    const int count = int(disc.tracks.size());
    if (chb_useLookup->isChecked() && rb_freedb->isChecked()) {
        const lvaudio::CdDatabaseServer server = databaseServer();
        QString record;
        if (!lvaudio::LookUpCdDisc(disc, server, &record)) {
            const int error = lvaudio::LastError();
            LV_ERRORV("Disc database lookup failed", lvaudio::ErrorText(error));
            ShowMessageBox(this, "Lorvane 5",
                           "Unable to get the CD Track Information from " + server.host + "." +
                               (error == lvaudio::ErrTooLarge
                                    ? QString("\n\nIts reply was larger than any disc record, and was not read.")
                                    : QString()));
            return;
        }
        const QStringList titles = RipDatabaseTitles(record, count);
        for (int i = 0; i < titles.size(); ++i) names << RipTitledName(i + 1, titles[i]);
    } else {
        // With lookup on and CD-Text chosen, the base is empty, so the track titles are used. With
        // lookup off, the base filename is used. For example, a base of "Track " with no titles
        // gives RipBaseName("Track ", 3) for track 3.
        const QString base = chb_useLookup->isChecked() ? QString() : le_baseFilename->text();
        bool cdText = false;
        for (const lvaudio::CdTrackInfo& t : disc.tracks) cdText = cdText || !t.title.isEmpty();
        cdText = cdText || !disc.title.isEmpty();
        // The message appears only when the disc has no title text at all and there is no base. A
        // disc with text that lacks one track's title gives that track RipBaseName with an empty
        // base.
        if (!cdText && base.isEmpty()) {
            ShowMessageBox(this, "Lorvane 5", "Unable to get the CD-Text Track Information from the local CD.");
            return;
        }
        for (int n = 1; n <= count; ++n) {
            const QString title = disc.tracks[size_t(n - 1)].title;
            names << (base.isEmpty() && !title.isEmpty() ? RipTitledName(n, title) : RipBaseName(base, n));
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        const lvaudio::CdTrackInfo& t = disc.tracks[size_t(i)];
        // RipLengthSuffix receives -1 for a data track, since a data track has no audio length.
        lw_cdtrack->addItem(names[i] + RipLengthSuffix(t.audio ? t.frames : -1));
        // A data track (or an audio track without sectors) is listed but
        // cannot be selected: there is no audio to rip or preview.
        if (!t.audio || t.frames <= 0) lw_cdtrack->item(i)->setFlags(Qt::NoItemFlags);
    }
}

void CLorvaneRipCDTrackDlg::uselookup(bool on)
{
    rb_freedb->setEnabled(on);
    rb_cdtext->setEnabled(on);
    le_baseFilename->setEnabled(!on);
    if (!on) {
        le_baseFilename->setFocus();
        le_baseFilename->selectAll();
    }
    // Switching lookup on or off rebuilds the names at once, from the database, from CD-Text or
    // from the base filename.
    refreshTrackList();
}

void CLorvaneRipCDTrackDlg::freedbSet(bool on)
{
    // Switching between the two radio buttons toggles both of them. Refreshing only on the one
    // turned on gives one refresh per change.
    if (on) refreshTrackList();
}

void CLorvaneRipCDTrackDlg::cdtextSet(bool on)
{
    if (on) refreshTrackList();
}

void CLorvaneRipCDTrackDlg::cdDriveChanged(int) { refreshTrackList(); }

// activated fires only on a user choice, so the defaults set under signal blockers do not reach
// fileType.
void CLorvaneRipCDTrackDlg::cdFiletypeChanged(int index) { fileType = index; }

void CLorvaneRipCDTrackDlg::overwriteToggled(bool on)
{
    overwrite = on;
    if (!on) return;
    MessageRequest ask;
    ask.title = "Overwrite Existing Files?";
    ask.text = "Automatically overwrite existing files?";
    ask.buttons = QMessageBox::Yes | QMessageBox::No;
    ask.icon = QMessageBox::Question;
    // Declining unchecks the box with its signals blocked, so this handler is not re-entered.
    if (MessageService::ask(this, ask).button != QMessageBox::Yes) {
        overwrite = false;
        const QSignalBlocker block(chb_overwrite);
        chb_overwrite->setChecked(false);
    }
}

void CLorvaneRipCDTrackDlg::autoplayToggled(bool on)
{
    // Turning autoplay on previews the current single selection at once, without waiting for the
    // selection to change.
    if (on) cdTrackSelectionChanged();
    else if (preview.IsPlaying()) preview.Stop();
}

void CLorvaneRipCDTrackDlg::browse()
{
    const QString folder = BrowseForFolder(le_wheretosave->text());
    // An empty result, as on a cancelled browse, leaves both the folder and the text field
    // unchanged.
    if (folder.isEmpty()) return;
    destinationFolder() = folder;
    le_wheretosave->setText(folder);
}

void CLorvaneRipCDTrackDlg::cdTrackSelectionChanged()
{
    const QList<QListWidgetItem*> selected = lw_cdtrack->selectedItems();
    pb_riptrack->setEnabled(!selected.isEmpty());
    // The preview plays only when exactly one track is selected. The row plus one is the track
    // number, and OpenCdTrack returning 0 means the track opened.
    if (!chb_autoplay->isChecked() || selected.size() != 1) return;
    if (preview.IsPlaying()) preview.Stop();
    if (preview.OpenCdTrack(currentSource(), lw_cdtrack->row(selected.first()) + 1) == 0) preview.Play();
}

void CLorvaneRipCDTrackDlg::riptrack()
{
    const QString dest = le_wheretosave->text();
    if (!DirExists(dest) || dest.isEmpty()) {
        ShowMessageBox(this, "Lorvane 5", QString("The destination path can not be found:\n\n\t%1").arg(dest));
        return;
    }
    // The folder is remembered as soon as it is found, even if no tracks turn out to be selected.
    destinationFolder() = dest;
    if (lw_cdtrack->selectedItems().isEmpty()) {
        ShowMessageBox(this, "No Tracks Selected", "No Tracks have been selected.  Please select some Tracks first, thanks.");
        return;
    }
    if (preview.IsPlaying()) preview.Stop();
    // A mode of 0 makes no new dialog, so the bitrate dialog from an earlier rip, or null, is what
    // gets passed on.
    if (const int mode = RipBitrateMode(fileType)) {
        delete ripBitrate;  // one bitrate per rip command
        ripBitrate = new LorvaneBitrateDlg(mode, this);
    }
    const QString source = currentSource();
    for (int row = 0; row < lw_cdtrack->count(); ++row) {
        // Greyed data tracks and tracks with no sectors are skipped even if they show as selected.
        if (!lw_cdtrack->item(row)->isSelected() || !(lw_cdtrack->item(row)->flags() & Qt::ItemIsSelectable)) continue;
        // The file name comes from the listed text, including any length suffix, passed through
        // RipFileName, plus the extension for the chosen type.
        const QString target = QDir(dest).filePath(RipFileName(lw_cdtrack->item(row)->text()) + RipExtension(fileType));
        LV_DEBUGV("Rip path", target);
        CLorvaneRipTrackProgressDlg progress(source, row + 1, target, fileType, overwrite, ripBitrate, this);
        // A progress dialog that is not accepted stops the remaining tracks and closes this
        // dialog. Files already ripped are kept.
        if (progress.exec() != QDialog::Accepted) {
            reject();
            return;
        }
    }
}
