// The updater's command line, version texts and server address choice.
#include <gtest/gtest.h>

#include "backend.h"
#include "serveraddress.h"
#include "version.h"

// Only a first argument exactly equal to "--silence" makes a run silent. Case and spaces count,
// later arguments are ignored, and "--silence" in a later position does not count.
TEST(UpdaterCommandLine, SilentOnlyWithExactlyTheFirstArgument)
{
    struct Row { QStringList args; bool silent; };
    const Row rows[] = {
        {{"lvupdater", "--silence"}, true},
        {{"lvupdater", "--silence", "more"}, true},
        {{"lvupdater", ""}, false},
        {{"lvupdater"}, false},
        {{"lvupdater", "x", "--silence"}, false},
        {{"lvupdater", "--Silence"}, false},
        {{"lvupdater", " --silence"}, false},
    };
    for (const Row& row : rows) EXPECT_EQ(isSilentRun(row.args), row.silent) << row.args.join('|').toStdString();
}

// number is major*10000 + minor*100 + patch. So 5.10.2 gives 51002, and "5.3.-1" gives 50300 - 1 =
// 50299 with its text kept. An empty text or a two-field text falls back to 0.0.9 (9), and
// non-numeric fields read as 0.
TEST(UpdaterVersion, RecordedVersionsReadLeniently)
{
    struct Row { QString text; QString parsed; int number; };
    const Row rows[] = {
        {"5.2.7", "5.2.7", 50207},
        {"5.10.2", "5.10.2", 51002},
        {"", "0.0.9", 9},
        {"5.3", "0.0.9", 9},
        {"a.b.c", "0.0.0", 0},
        {"5.3.-1", "5.3.-1", 50299},
    };
    for (const Row& row : rows) {
        const UpdateVersion v = versionParse(row.text);
        EXPECT_EQ(v.text, row.parsed) << row.text.toStdString();
        EXPECT_EQ(v.number, row.number) << row.text.toStdString();
    }
}

// A server text must be exactly three fields of plain ASCII digits. Surrounding blanks and one
// trailing line end are trimmed, and leading zeros are dropped. Signs, line breaks inside, a
// fourth field, 12345 and non-ASCII digits are refused.
TEST(UpdaterVersion, ServerVersionTextIsStrict)
{
    struct Row { QByteArray body; QString parsed; };   // empty parsed: refused
    const Row rows[] = {
        {"5.3.1", "5.3.1"},
        {"5.3.1\n", "5.3.1"},
        {"5.3.1\r\n", "5.3.1"},
        {"  5.3.1 \t", "5.3.1"},
        {"0005.03.1", "5.3.1"},
        {"5.3.\r\n1", ""},
        {"1.2.3/../../x", ""},
        {"../../../x", ""},
        {"5.3", ""},
        {"5.3.1.4", ""},
        {"12345.1.1", ""},
        {"-1.2.3", ""},
        {"5.3.1\n5.3.2", ""},
        {"\xd9\xa5.3.1", ""},   // a digit of another script
        {"", ""},
    };
    for (const Row& row : rows) {
        UpdateVersion v;
        const bool ok = versionFromServer(row.body, v);
        EXPECT_EQ(ok, !row.parsed.isEmpty()) << row.body.toStdString();
        if (ok) EXPECT_EQ(v.text, row.parsed) << row.body.toStdString();
    }
}

// The comparison goes field by field, not by number. 5.0.100 and 5.1.0 both give 50100, yet
// 5.0.100 is older. An empty installed text reads as 0.0.9, so 0.0.10 is newer.
TEST(UpdaterVersion, NewerComparesFieldByField)
{
    struct Row { QString offered; QString installed; bool newer; };
    const Row rows[] = {
        {"5.3.1", "5.3.0", true},
        {"5.3.0", "5.3.0", false},
        {"5.3.0", "5.3.1", false},
        {"5.10.2", "5.9.99", true},
        {"5.0.100", "5.1.0", false},   // equal numbers by the hundreds rule, yet older
        {"0.0.10", "", true},
        {"0.0.9", "", false},
    };
    for (const Row& row : rows) {
        UpdateVersion offered;
        ASSERT_TRUE(versionFromServer(row.offered.toLatin1(), offered));
        EXPECT_EQ(versionNewer(offered, versionParse(row.installed)), row.newer)
            << row.offered.toStdString() << " vs " << row.installed.toStdString();
    }
}

// An override is taken only for http to 127.x.x.x, localhost or [::1], with a trailing slash
// dropped. Anything else yields the built-in address and a non-empty note.
TEST(UpdaterServerAddress, OverrideOnlyForThisMachine)
{
    const QString builtIn = "https://www.lorvane.com";
    struct Row { QString override; QString chosen; bool refused; };
    const Row rows[] = {
        {"", builtIn, false},
        {"http://127.0.0.1:8080/ok", "http://127.0.0.1:8080/ok", false},
        {"http://127.4.5.6:1/", "http://127.4.5.6:1", false},
        {"http://localhost:9/x", "http://localhost:9/x", false},
        {"http://[::1]:9/x", "http://[::1]:9/x", false},
        {"http://10.0.0.1/x", builtIn, true},
        {"http://example.com/x", builtIn, true},
        {"http://127.0.0.1.example.com/x", builtIn, true},
        {"file:///tmp/x", builtIn, true},
        {"ftp://127.0.0.1/x", builtIn, true},
    };
    for (const Row& row : rows) {
        QString note;
        EXPECT_EQ(chooseBaseAddress(builtIn, row.override, &note), row.chosen) << row.override.toStdString();
        EXPECT_EQ(!note.isEmpty(), row.refused) << row.override.toStdString();
    }
}
