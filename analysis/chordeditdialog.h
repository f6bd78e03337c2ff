// The "Edit Chord" / "Create Chord" dialog: a chord name built from lists of
// roots, chord types, added tones and bass notes, or typed freely; in create
// mode also where inside an empty stretch of the chord lane the chord lies.
#pragma once

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

class UiChordEditDialog {
public:
    QWidget* chordAreaWidget = nullptr;
    QLabel* chordAreaLabel = nullptr;
    QLineEdit* startChordTimeEdit = nullptr;
    QLineEdit* endChordTimeEdit = nullptr;
    QListWidget* listChords = nullptr;
    QListWidget* listChordSuffix = nullptr;
    QListWidget* listAdd = nullptr;
    QCheckBox* chbAdd = nullptr;
    QPushButton* pbFlat = nullptr;
    QPushButton* pbSharp = nullptr;
    QButtonGroup* buttonGroup = nullptr;
    QLabel* label = nullptr;
    QComboBox* cbBass = nullptr;
    QLineEdit* chordEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    void setupUi(QDialog* dialog);
};

class ChordEditDialog : public QDialog {
    Q_OBJECT
public:
    ChordEditDialog(const QString& chord, bool editMode, QWidget* parent);
    ~ChordEditDialog() override;

    void setStartTime(double seconds);
    void setEndTime(double seconds);
    void setChordArea();
    QString chordName() const;
    // Create mode, after OK: 0 the chord fills the area, 1 it starts at the
    // area's start, 2 it ends at the area's end, 3 it lies inside.
    int positionCreated() const { return position; }
    double chosenStart() const { return chosenStartTime; }
    double chosenEnd() const { return chosenEndTime; }
    UiChordEditDialog* form() const { return ui; }

    static QString formatTime(double seconds);
    // -1 for minutes or seconds above 59.
    static double parseTime(const QString& text);

public slots:
    void chordTypeChanged(int id);
    void onCurrentChordChanged(int row);
    void updateChordName();
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    void parseChordName(const QString& name);
    // Shows a message and puts the focus where the user corrects it.
    void refuse(const QString& text, QWidget* focus);

    UiChordEditDialog* ui;
    bool editMode;
    double areaStart = 0;
    double areaEnd = 0;
    double chosenStartTime = 0;
    double chosenEndTime = 0;
    int position = 0;
};
