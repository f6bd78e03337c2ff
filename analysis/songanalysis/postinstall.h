// The helper-program installer: remembers in "lvrpi.ini" (per-user data
// folder) whether the program has run before and whether the key finder and
// the notation program are installed, corrects both at every start against
// the real programs, and offers to install what is missing (the key finder on
// the first run and from the Help menu, the notation program when sheet music
// is asked for). A Yes for the notation program asks the desktop's own
// package installer for the distribution's package and does not wait for it;
// the key finder comes with Lorvane 5 itself, so a Yes for it says how to get
// it back.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class PostInstall {
public:
    enum Program { NotationProgram = 1, KeyFinder = 2 };
    enum Flag { FirstRunDone = 0, NotationInstalled = 1, KeyFinderInstalled = 2 };

    explicit PostInstall(QWidget* parent);

    // Once at start-up: on the first run, offers the key finder when it is
    // missing.
    void firstRunCheck();
    // True when the notation program is installed (or was asked for);
    // otherwise offers it and returns false whatever the answer.
    bool isMuseScoreAvailable();
    bool isKeyFinderInstalled() const { return keyFinderInstalled; }
    // Asks whether to install the program; Yes installs it.
    void offerInstallation(Program program);

    static QString stateFilePath();
    bool flag(Flag which) const;

private:
    void installProgram(Program program);
    void showInstallerUnreachable(const QString& why);
    void readState();
    void setFlag(Flag which, bool value);
    void checkInstalled(Program program);

    QWidget* parent;
    // The installer's late answers reach this object only while it lives.
    QObject answers;
    bool firstRunDone = false;
    bool keyFinderInstalled = false;
    bool notationInstalled = false;
};
