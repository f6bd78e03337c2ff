// Swapping the main program for a downloaded one, or back to its backup, so
// that the program folder holds a whole, runnable program at every moment and
// a run stopped anywhere (killed, power lost) is finished or undone by the
// next run of the updater.
//
// Names in the program folder, for the program P: "P.old" the backup, "P.new"
// the staged download (after a rollback: the program rolled back from), and
// "P.old.new" the backup-to-be while a replacement runs. A journal file in the
// updater's data folder says what is under way; it is written before the first
// change and removed (finish) once the caller has recorded the outcome.
//
//   replace:  journal; P.new = download; P.old.new = hard link of P (a copy
//             where links fail); P.new renamed over P (the switch);
//             P.old.new renamed over P.old
//   rollback: journal; P.new = hard link of P; P.old renamed over P (the switch)
//
// recover() reads a journal left behind: when P holds the program the journal
// switches to, the switch was made and the rest is finished (the caller then
// records the new version); otherwise what was staged is removed and P stays.
// A program folder without P but with P.old (left by hand or by an older
// updater) gets P.old back as P.
#pragma once

#include <QString>

struct SwapJournal {
    QString op;     // "replace" or "rollback"
    QString from;   // the version installed before
    QString to;     // the version installed after
    QString toSha;  // SHA-256 of the program P holds once switched
};

struct SwapResult {
    bool ok = false;
    // The failed step ("1" to "6" for a replacement, "1" to "3" for a
    // rollback); empty when the journal itself could not be written.
    QString code;
    QString detail;
    bool unchanged = false;   // P already was the download: nothing was moved
};

struct SwapRecovery {
    bool pending = false;     // a journal was found
    bool completed = false;   // ... and its switch had been made
    SwapJournal journal;
    QString note;             // what was done, for the log
};

class ProgramSwap {
public:
    ProgramSwap(const QString& program, const QString& journalPath);

    QString program() const { return exe_; }
    QString backup() const { return exe_ + ".old"; }
    QString staged() const { return exe_ + ".new"; }
    QString nextBackup() const { return exe_ + ".old.new"; }

    // Codes: 1 P is not a file; 4 an old P.new cannot be removed; 5 the
    // download cannot be copied to P.new; 2 an old P.old.new, or something
    // that is not a file at P.old, cannot be removed; 3 P cannot be kept as
    // P.old.new; 6 P.new cannot take P's place. Nothing of P changes on a failure.
    SwapResult replace(const QString& download, const QString& from, const QString& to);
    // Codes: 1 P.old is not a file; 2 an old P.new cannot be removed or P
    // cannot be kept as P.new; 3 P.old cannot take P's place.
    SwapResult rollback(const QString& from, const QString& to);
    // Removes the journal; false when it stays.
    bool finish();
    SwapRecovery recover();

private:
    bool writeJournal(const SwapJournal& journal, QString* error);
    bool readJournal(SwapJournal* journal) const;
    // Puts P.old back as P when P is missing; true when it did.
    bool restoreMissingProgram();

    QString exe_;
    QString journal_;
};
