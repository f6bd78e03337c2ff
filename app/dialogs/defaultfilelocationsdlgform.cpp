/*
 * Builds the Options dialog's widgets in code: a tab of seven folder rows, a scrolling tab of
 * seven setting groups, a tab with the size combo box, and a row of OK, Cancel and restore
 * buttons. Four private helpers each make one repeated piece and hand the new widget pointers back
 * into the members through reference parameters. setupUi must run before anything reads those
 * members. It ends by filling the texts through retranslateUi and by auto-connecting signals, so
 * each object name must match a slot named on_<name>_clicked in the dialog class.
 */
#include "defaultfilelocationsdlgform.h"

#include <QCoreApplication>
#include <QFont>
#include <QSpacerItem>

// Adds a label above an edit field with its browse button beside it. All three are parented to the
// page that owns layout, so they are deleted with it. The edit is also returned, which the callers
// here ignore.
QLineEdit* UiDefaultFileLocationsDlg::folderRow(QVBoxLayout* layout, QLabel*& labelOut, const char* labelName,
                                                QLineEdit*& edit, const char* editName, QPushButton*& button,
                                                const char* buttonName)
{
    QWidget* page = layout->parentWidget();
    labelOut = new QLabel(page);
    labelOut->setObjectName(labelName);
    labelOut->setFixedHeight(20);
    layout->addWidget(labelOut);
    auto* row = new QHBoxLayout();
    edit = new QLineEdit(page);
    edit->setObjectName(editName);
    button = new QPushButton(page);
    button->setObjectName(buttonName);
    row->addWidget(edit);
    row->addWidget(button);
    layout->addLayout(row);
    return edit;
}

// Adds a group box holding a word-wrapped explanation and an empty row below it. row is set to
// that inner row so the caller can append the group's controls to it.
QGroupBox* UiDefaultFileLocationsDlg::group(QVBoxLayout* layout, const char* name, const char* explanation,
                                            QHBoxLayout*& row)
{
    auto* box = new QGroupBox(layout->parentWidget());
    box->setObjectName(name);
    auto* inner = new QVBoxLayout(box);
    // The explanation is translated under the dialog's context at build time; the group's title is
    // set later in retranslateUi.
    auto* text = new QLabel(QCoreApplication::translate("CDefaultFileLocationsDlg", explanation), box);
    text->setWordWrap(true);
    inner->addWidget(text);
    row = new QHBoxLayout();
    inner->addLayout(row);
    layout->addWidget(box);
    return box;
}

// Radio buttons share the group box as parent, and Qt makes buttons with one parent exclusive, so
// each group allows one choice.
QRadioButton* UiDefaultFileLocationsDlg::radio(QGroupBox* box, QHBoxLayout* row, const char* name, const char* text)
{
    auto* b = new QRadioButton(QString::fromUtf8(text), box);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
}

// Adds a 70-pixel-wide edit holding text as its starting value; the tempo fields start empty and
// the zoom fields start with their presets.
QLineEdit* UiDefaultFileLocationsDlg::numberField(QHBoxLayout* row, QWidget* parent, const char* name,
                                                  const char* text)
{
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(name);
    e->setFixedWidth(70);
    row->addWidget(e);
    return e;
}

void UiDefaultFileLocationsDlg::setupUi(QDialog* dialog)
{
    // A name already given to the dialog is kept; only an unnamed dialog gets one.
    if (dialog->objectName().isEmpty()) dialog->setObjectName("CDefaultFileLocationsDlg");
    // The start size is a request; the layouts' minimum sizes still apply.
    dialog->resize(767, 700);
    dialog->setFont(QFont("Arial", 10));
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setContentsMargins(20, 20, 20, 20);
    verticalLayout->setSpacing(6);
    tabWidget = new QTabWidget(dialog);
    tabWidget->setObjectName("tabWidget");
    verticalLayout->addWidget(tabWidget);

    // Default paths
    defaultTab = new QWidget();
    defaultTab->setObjectName("defaultTab");
    auto* paths = new QVBoxLayout(defaultTab);
    folderRow(paths, label_2, "label_2", leProjectFiles, "leProjectFiles", pbProjectFiles, "pbProjectFiles");
    folderRow(paths, label_3, "label_3", leAudioFiles, "leAudioFiles", pbAudioFiles, "pbAudioFiles");
    folderRow(paths, label_4, "label_4", leExportFiles, "leExportFiles", pbExportedFiles, "pbExportedFiles");
    folderRow(paths, label_91, "label_91", leRecordFiles, "leRecordFiles", pbRecordFiles, "pbRecordFiles");
    folderRow(paths, label, "label", lePlaylistFiles, "lePlaylistFiles", pbPlaylistFiles, "pbPlaylistFiles");
    folderRow(paths, label_10, "label_10", leCrashLogFiles, "leCrashLogFiles", pbCrashLogFiles, "pbCrashLogFiles");
    folderRow(paths, label_6, "label_6", leTempFiles, "leTempFiles", pbTempFiles, "pbTempFiles");
    // The stretch pushes the seven rows to the top when the tab is taller than they need.
    paths->addStretch(1);
    tabWidget->addTab(defaultTab, QString());

    // Program settings
    programTab = new QWidget();
    programTab->setObjectName("programTab");
    auto* programOuter = new QVBoxLayout(programTab);
    // No margins on the outer layout, so the scroll area fills the whole tab.
    programOuter->setContentsMargins(0, 0, 0, 0);
    // The explanations keep the height their words need: where the dialog is
    // too short for all seven groups, the page scrolls instead of clipping them.
    programScroll = new QScrollArea(programTab);
    programScroll->setObjectName("programScroll");
    programScroll->setFrameShape(QFrame::NoFrame);
    // widgetResizable lets the page take the scroll area's width, and with the horizontal bar off
    // the explanations wrap to that width instead of scrolling sideways.
    programScroll->setWidgetResizable(true);
    programScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    programPage = new QWidget();
    programPage->setObjectName("programPage");
    auto* program = new QVBoxLayout(programPage);
    program->setSpacing(12);
    // Set by each group() call to that group's control row.
    QHBoxLayout* row = nullptr;

    groupBox_2 = group(program, "groupBox_2",
                       "This setting is for the audio algorithm used for key and tempo change. The selected one "
                       "will be used as your default setting. ",
                       row);
    rbAlgo_P = radio(groupBox_2, row, "rbAlgo_P", "P");
    rbAlgo_T = radio(groupBox_2, row, "rbAlgo_T", "T");
    rbAlgo_V = radio(groupBox_2, row, "rbAlgo_V", "V");
    // Each trailing stretch keeps a group's controls packed at the left.
    row->addStretch(1);

    groupBox_3 = group(program, "groupBox_3",
                       "Select your preferred units for tempo (either BPM or %) . Also, you can customize the tempo "
                       "presets by entering your own preferred values. Custom values are in %.",
                       row);
    rbPreset_Percent = radio(groupBox_3, row, "rbPreset_Percent", "%");
    rbPreset_BPM = radio(groupBox_3, row, "rbPreset_BPM", "BPM");
    leTempo1 = numberField(row, groupBox_3, "leTempo1", "");
    leTempo2 = numberField(row, groupBox_3, "leTempo2", "");
    leTempo3 = numberField(row, groupBox_3, "leTempo3", "");
    leTempo4 = numberField(row, groupBox_3, "leTempo4", "");
    leTempo5 = numberField(row, groupBox_3, "leTempo5", "");
    row->addStretch(1);

    groupBox_4 = group(program, "groupBox_4",
                       "Customize the zoom presets used on the user interface by modifying these values which "
                       "represent seconds. (Range=.01-600). ",
                       row);
    label_9 = new QLabel(groupBox_4);
    label_9->setObjectName("label_9");
    row->addWidget(label_9);
    leZoom1 = numberField(row, groupBox_4, "leZoom1", "0.1");
    leZoom2 = numberField(row, groupBox_4, "leZoom2", "0.5");
    leZoom3 = numberField(row, groupBox_4, "leZoom3", "1");
    leZoom4 = numberField(row, groupBox_4, "leZoom4", "5");
    leZoom6 = numberField(row, groupBox_4, "leZoom6", "50");
    row->addStretch(1);

    groupBox_6 = group(program, "groupBox_6", "To turn off audio playback prior to opening a file, select \"No\".", row);
    rbAutoPlayOn = radio(groupBox_6, row, "rbAutoPlayOn", "Yes");
    // AutoPlay starts as Yes; no other group has a choice checked when built.
    rbAutoPlayOn->setChecked(true);
    rbAutoPlayOff = radio(groupBox_6, row, "rbAutoPlayOff", "No");
    row->addStretch(1);

    groupBox_7 = group(program, "groupBox_7",
                       "Toggle between On/Off to select the default setting for the waveform display.", row);
    rbWaveformOn = radio(groupBox_7, row, "rbWaveformOn", "On");
    rbWaveformOff = radio(groupBox_7, row, "rbWaveformOff", "Off");
    row->addStretch(1);

    groupBox_8 = group(program, "groupBox_8",
                       "Change the default setting for Formant Preservation by selecting On/Off.", row);
    rbFormantOn = radio(groupBox_8, row, "rbFormantOn", "On");
    rbFormantOff = radio(groupBox_8, row, "rbFormantOff", "Off");
    row->addStretch(1);

    groupBox_9 = group(program, "groupBox_9",
                       "Chord Detection is a CPU intensive feature and takes time to complete. If showing the "
                       "chords of the song is not of interest, you may turn this feature off.",
                       row);
    rbChordDetectionOn = radio(groupBox_9, row, "rbChordDetectionOn", "On");
    rbChordDetectionOff = radio(groupBox_9, row, "rbChordDetectionOff", "Off");
    row->addStretch(1);
    // A final stretch keeps the groups at the top of the page when the scroll area is taller than
    // they are.
    program->addStretch(1);
    programScroll->setWidget(programPage);
    // Neither the viewport nor the page paints its own background, so the tab's background shows
    // through the scrolled page.
    programScroll->viewport()->setAutoFillBackground(false);
    programPage->setAutoFillBackground(false);
    programOuter->addWidget(programScroll);
    tabWidget->addTab(programTab, QString());

    // GUI resizing
    resizingTab = new QWidget();
    resizingTab->setObjectName("resizingTab");
    auto* resizing = new QVBoxLayout(resizingTab);
    label_5 = new QLabel(resizingTab);
    label_5->setObjectName("label_5");
    label_5->setWordWrap(true);
    resizing->addWidget(label_5);
    auto* resizeRow = new QHBoxLayout();
    resizeRow->addStretch(1);
    resizeComboBox = new QComboBox(resizingTab);
    resizeComboBox->setObjectName("resizeComboBox");
    resizeComboBox->addItems({"1.0", "1.1", "1.2"});
    resizeRow->addWidget(resizeComboBox);
    resizeButtonOk = new QPushButton(resizingTab);
    resizeButtonOk->setObjectName("resizeButtonOk");
    // The size OK button keeps a fixed 75 by 23 pixels whatever its text.
    resizeButtonOk->setFixedSize(75, 23);
    resizeRow->addWidget(resizeButtonOk);
    resizeRow->addStretch(1);
    resizing->addLayout(resizeRow);
    resizing->addStretch(1);
    tabWidget->addTab(resizingTab, QString());

    // Buttons
    horizontalLayout_8 = new QHBoxLayout();
    horizontalLayout_8->addStretch(1);
    pbOk = new QPushButton(dialog);
    pbOk->setObjectName("pbOk");
    horizontalLayout_8->addWidget(pbOk);
    pbCancel = new QPushButton(dialog);
    pbCancel->setObjectName("pbCancel");
    horizontalLayout_8->addWidget(pbCancel);
    horizontalLayout_8->addStretch(1);
    restoreButton = new QPushButton(dialog);
    restoreButton->setObjectName("restoreButton");
    restoreButton->setFixedWidth(180);
    horizontalLayout_8->addWidget(restoreButton);
    horizontalLayout_8->addStretch(1);
    verticalLayout->addLayout(horizontalLayout_8);

    // Texts are filled only after every widget exists, since retranslateUi dereferences all of
    // them; the auto-connection comes last because it matches slots to the object names set above.
    retranslateUi(dialog);
    // Opens on the Default Paths tab.
    tabWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(dialog);
}

// Sets every visible text; it may run again on a built form, since it only sets texts and needs
// every widget member already made.
void UiDefaultFileLocationsDlg::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle("Dialog");
    label_2->setText("Project Files Save Location:");
    label_3->setText("Default File Open Location:");
    label_4->setText("Exported Files Save Location:");
    label_91->setText("Record Files Save Location:");
    label->setText("Playlist Files Save Location:");
    label_10->setText("Crash Log Files (takes effect after restart)");
    label_6->setText("Temporary Files (takes effect after restart):");
    for (QPushButton* b : {pbProjectFiles, pbAudioFiles, pbExportedFiles, pbRecordFiles, pbPlaylistFiles,
                           pbCrashLogFiles, pbTempFiles})
        b->setText("...");
    groupBox_2->setTitle("Audio Algorithm Settings");
    groupBox_3->setTitle("Tempo Presets, Tempo Units");
    groupBox_4->setTitle("Zoom Presets");
    groupBox_6->setTitle("AutoPlay when opening files");
    groupBox_7->setTitle("Waveform Scroll");
    groupBox_8->setTitle("Formant Preservation");
    groupBox_9->setTitle("Chord Detection");
    label_9->setText("Seconds");
    label_5->setText(
        "You can resize the main Lorvane user interface using the drop down box below.\n\nBy default it is set to "
        "1.0.  Selecting a larger number will increase the size of the controls you see on your screen.");
    resizeButtonOk->setText("OK");
    // Tabs are found by indexOf rather than a fixed index, so each text follows its page wherever
    // it was added.
    tabWidget->setTabText(tabWidget->indexOf(defaultTab), "Default Paths");
    tabWidget->setTabText(tabWidget->indexOf(programTab), "Program Settings");
    tabWidget->setTabText(tabWidget->indexOf(resizingTab), "GUI Resizing");
    tabWidget->setTabToolTip(tabWidget->indexOf(resizingTab),
                             "<html><head/><body><p>resizing of the main GUI</p></body></html>");
    pbOk->setText("OK");
    pbCancel->setText("Cancel");
    restoreButton->setText("Restore Default Settings");
}
