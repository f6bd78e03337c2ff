// The helper-program check: remembers in "lvrpi.ini" (per-user data folder)
// whether the program has run before and whether the key finder and the
// notation program are installed, corrects both at every start against the
// real programs, and says what is missing and how to install it (the key
// finder on the first run and from the Help menu, the notation program when
// sheet music is asked for). It never installs anything itself.
#pragma once

#include <QString>

class QWidget;

class PostInstall {
public:
    enum Program { NotationProgram = 1, KeyFinder = 2 };
    enum Flag { FirstRunDone = 0, NotationInstalled = 1, KeyFinderInstalled = 2 };

    explicit PostInstall(QWidget* parent);

    // Once at start-up: on the first run, says that the key finder is
    // missing when it is.
    void firstRunCheck();
    // True when the notation program is there; otherwise says how to get it.
    bool isMuseScoreAvailable();
    bool isKeyFinderInstalled() const { return keyFinderInstalled; }
    // Says what the program is for, that it is missing and how to install it.
    void offerInstallation(Program program);

    static QString stateFilePath();
    bool flag(Flag which) const;

private:
    void readState();
    void setFlag(Flag which, bool value);
    void checkInstalled(Program program);

    QWidget* parent;
    bool firstRunDone = false;
    bool keyFinderInstalled = false;
    bool notationInstalled = false;
};
