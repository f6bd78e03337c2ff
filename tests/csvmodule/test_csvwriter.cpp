// The CSV writer and the chord/marker tables: bytes on disk, chunking, the
// joining of markers to chords, refusals, and a read-back with Python's csv.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextCodec>

#include "chordentry.h"
#include "chordmarkercsv.h"
#include "contentiterator.h"
#include "markerrecord.h"
#include "testsupport.h"
#include "writer.h"

using namespace CsvIo;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

StringData tableOf(const QList<QStringList>& rows)
{
    StringData data;
    for (const QStringList& row : rows) data.addRow(row);
    return data;
}

// Rows as Python's csv module reads them back, one line per row, cells joined by " | ".
QString pythonRows(const QString& path)
{
    const char* script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for row in csv.reader(f): print(' | '.join(row))\n";
    const lvtest::ProcessResult r = lvtest::Run("python3", {"-c", script, path});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out);
}

}  // namespace

TEST(CsvRow, QuotingTable)
{
    struct Row {
        const char* separator;
        const char* delimiter;
        QStringList values;
        const char* expected;
    } rows[] = {
        {";", "'", {"a'b", "c"}, "'a''b';'c'\n"},
        {",", "\"", {"say \"hi\"", ""}, "\"say \"\"hi\"\"\",\"\"\n"},
        {",", "", {"x,y", "plain"}, "\"x,y\",plain\n"},
        {",", "", {"two\nlines", "cr\r", "q\"x,"}, "\"two\nlines\",\"cr\r\",\"q\"\"x,\"\n"},
        {",", "\"", {}, "\n"},
    };
    for (const Row& row : rows) {
        StringData none;
        ContentIterator it(none, row.separator, row.delimiter, {}, {});
        EXPECT_EQ(it.composeRow(row.values), QString::fromUtf8(row.expected)) << row.expected;
    }
}

TEST(CsvChunks, RowsPerChunkWithHeaderAndFooter)
{
    struct Case {
        int rows;
        bool header;
        bool footer;
        std::vector<int> chunkLines;
    } cases[] = {
        {2500, true, false, {1000, 1000, 501}},
        {999, true, false, {1000, 0}},
        {999, true, true, {1000, 1}},
        {1, false, true, {2}},
        {0, true, false, {1}},
    };
    for (const Case& c : cases) {
        StringData data;
        for (int i = 0; i < c.rows; ++i) data.addRow({QString::number(i)});
        ContentIterator it(data, ",", "\"", c.header ? QStringList{"h"} : QStringList(),
                           c.footer ? QStringList{"f"} : QStringList());
        std::vector<int> lines;
        QString all;
        while (it.hasNext()) {
            const QString chunk = it.getNext();
            lines.push_back(chunk.count('\n'));
            all += chunk;
        }
        EXPECT_EQ(lines, c.chunkLines) << c.rows << " rows";
        EXPECT_EQ(all.count('\n'), c.rows + int(c.header) + int(c.footer));
        if (c.footer) EXPECT_TRUE(all.endsWith("\"f\"\n"));
    }
}

TEST(CsvWriter, WritesUtf8AndReadsBackWithPython)
{
    const QString dir = lvtest::MakeTempDir("csvw");
    const QString path = dir + QString::fromUtf8("/Akkorde \xc3\xa4.csv");
    const StringData data = tableOf({{"TimeStamp", "Chords"}, {"4.75", "G|B"}, {"7", QString::fromUtf8("C\xe2\x99\xaf \"x\"")}});
    ASSERT_TRUE(Writer::write(path, data));
    EXPECT_EQ(readAll(path), QByteArray("\"TimeStamp\",\"Chords\"\n\"4.75\",\"G|B\"\n\"7\",\"C\xe2\x99\xaf \"\"x\"\"\"\n"));
    EXPECT_EQ(pythonRows(path), QString::fromUtf8("TimeStamp | Chords\n4.75 | G|B\n7 | C\xe2\x99\xaf \"x\"\n"));

    // Append mode adds to the file; rewrite replaces it.
    ASSERT_TRUE(Writer::write(path, tableOf({{"9"}}), ",", "\"", WriteMode::Append));
    EXPECT_TRUE(readAll(path).endsWith("\"7\",\"C\xe2\x99\xaf \"\"x\"\"\"\n\"9\"\n"));
    ASSERT_TRUE(Writer::write(path, tableOf({{"1", "2"}}), ";", "'", WriteMode::Rewrite, {"h"}, {"f"}));
    EXPECT_EQ(readAll(path), QByteArray("'h'\n'1';'2'\n'f'\n"));
    // No temporary file is left beside the target.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);
}

TEST(CsvWriter, RefusalsTouchNothing)
{
    const QString dir = lvtest::MakeTempDir("csvr");
    const QString blocker = dir + "/file.txt";
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    const QString existing = dir + "/old.csv";
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const StringData data = tableOf({{"a"}});
    struct Case {
        QString path;
        const StringData* data;
    } cases[] = {
        {"", &data},
        {"relative.csv", &data},
        {dir, &data},
        {blocker + "/x.csv", &data},
        {dir + "/missing/x.csv", &data},
    };
    for (const Case& c : cases) EXPECT_FALSE(Writer::write(c.path, *c.data)) << c.path.toStdString();
    // An empty table is not written, even with a header; the old file stays.
    EXPECT_FALSE(Writer::write(existing, StringData(), ",", "\"", WriteMode::Rewrite, {"h"}));
    EXPECT_EQ(readAll(existing), QByteArray("old"));
    EXPECT_EQ(readAll(blocker), QByteArray("keep me"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    // Another suffix is written (the log says so).
    EXPECT_TRUE(Writer::write(dir + "/x.CSV", data));
    EXPECT_TRUE(Writer::write(dir + "/x.txt", data));
}

TEST(CsvTables, TimesKeepMillisecondsBeyondOneThousandSeconds)
{
    struct Row {
        double seconds;
        const char* text;
    } rows[] = {{2.5, "2.5"}, {123.456789, "123.457"}, {1234.567, "1234.567"}, {10, "10"},
                {0, "0"}, {4.75, "4.75"}, {3600.001, "3600.001"}, {1234567, "1234567"}};
    for (const Row& row : rows) EXPECT_EQ(csvTime(row.seconds), QString(row.text)) << row.seconds;
}

TEST(CsvTables, ChordTableReplacesSlashes)
{
    const StringData t = chordTable({ChordEntry(0, "N"), ChordEntry(4.75, "G/B"), ChordEntry(1001.25, "D/F#")});
    ASSERT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.rowAt(0), QStringList({"TimeStamp", "Chords"}));
    EXPECT_EQ(t.rowAt(2), QStringList({"4.75", "G|B"}));
    EXPECT_EQ(t.rowAt(3), QStringList({"1001.25", "D|F#"}));
    EXPECT_TRUE(chordTable({}).isEmpty());
}

TEST(CsvTables, MarkersJoinTheNearestFreeChord)
{
    const QList<ChordEntry> chords = {ChordEntry(10.0, "C"), ChordEntry(12.0, "G"), ChordEntry(12.1, "Am")};
    const QList<MarkerRecord> markers = {
        {"near", 10.2},        // joins C (0.2 s)
        {"edge", 10.25},       // 0.25 s is not below the limit: a row of its own
        {"first", 11.9},       // joins G (earlier in the store than "second")
        {"second", 12.05},     // G is taken; joins Am (0.05 s)
        {"early", 1.0},
    };
    const StringData t = chordAndMarkerTable(chords, markers);
    QStringList lines;
    for (int i = 0; i < t.rowCount(); ++i) lines << t.rowAt(i).join(";");
    EXPECT_EQ(lines, QStringList({"TimeStamp;Chords;Marker", "1;;early", "10;C;near", "10.25;;edge",
                                  "12;G;first", "12.1;Am;second"}));
    // Markers without chords give nothing to write.
    EXPECT_TRUE(chordAndMarkerTable({}, markers).isEmpty());
}

TEST(CsvTables, EqualTimesKeepTheirOrder)
{
    // Two markers at one chord's time: the first joins, the second follows it.
    const StringData t = chordAndMarkerTable({ChordEntry(5, "E")}, {{"a", 5}, {"b", 5}, {"c", 5}});
    ASSERT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.rowAt(1), QStringList({"5", "E", "a"}));
    EXPECT_EQ(t.rowAt(2), QStringList({"5", "", "b"}));
    EXPECT_EQ(t.rowAt(3), QStringList({"5", "", "c"}));
}

// Chord names and marker labels that a spreadsheet would run as a formula get
// an apostrophe in front; other cells, and the times, are written as they are.
TEST(CsvTables, FormulaLikeCellsAreWrittenAsText)
{
    const struct {
        const char* name;
        const char* cell;
    } rows[] = {{"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"}, {"+1+1", "'+1+1"}, {"-2+3", "'-2+3"},
                {"@SUM(A1)", "'@SUM(A1)"},  {"C=maj", "C=maj"},  {"Am", "Am"},  {"N", "N"},  {"", ""}};
    for (const auto& row : rows) {
        const StringData chords = chordTable({ChordEntry(1, row.name)});
        EXPECT_EQ(chords.rowAt(1), QStringList({"1", row.cell})) << row.name;
        const StringData both = chordAndMarkerTable({ChordEntry(1, "C")}, {{row.name, 1}});
        EXPECT_EQ(both.rowAt(1), QStringList({"1", "C", row.cell})) << row.name;
    }
    EXPECT_EQ(chordTable({ChordEntry(1, "=A/B")}).rowAt(1), QStringList({"1", "'=A|B"}));
}
