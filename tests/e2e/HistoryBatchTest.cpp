/*
 * Runs the Q9 batch program's history and erase-history commands and checks their files and
 * refusals. The spreadsheet is read back with WalkBiff, and its labels, keyed by row and column,
 * are decoded from cp1251. The CSV is split on CRLF lines. The remaining tests check argument
 * errors and that an erase on firmware lacking the command sends no erase frame.
 */
#include "common/Cp1251.h"
#include "q9/shell/BatchRun.h"

#include "q9/history/BiffWalker.h"
#include "sim/Simulator.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/BatchProcess.h"

#include <gtest/gtest.h>

namespace {

int RunBatch(const QStringList& args, QString* err = nullptr) {
    const BatchResult r = RunBatchProcess(QStringLiteral(VELKOR_Q9_PROGRAM), args);
    if (err)
        *err = r.err;
    return r.status;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty array, so the checks after it fail instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(BatchHistory, PagesNewestFirstAsSpreadsheetAndCsv) {
    QTemporaryDir dir;
    const QString xls = dir.filePath("h.xls");
    QString err;
    ASSERT_EQ(RunBatch({"--demo", "history", "--pages", "2", xls}, &err), batch::kOk)
        << err.toStdString();
    const auto records = WalkBiff(ReadAll(xls));
    ASSERT_TRUE(records);
    QMap<QPair<int, int>, QString> cells;
    // Only records of type 0x0204 carry cell text; a later label at the same cell would overwrite
    // the earlier one.
    for (const BiffRecord& r : *records)
        if (r.type == 0x0204)
            cells[{Label(r).row, Label(r).col}] = cp1251::decode(Label(r).text);
    EXPECT_EQ(cells.size(), 16 * 65); // the titles and two pages of 32
    EXPECT_EQ(cells[qMakePair(0, 1)], "Время");
    // Newest first: row 1 holds record 119 and row 64 holds record 56.
    for (int row = 1; row <= 64; ++row)
        EXPECT_EQ(cells[qMakePair(row, 0)], QString::number(120 - row)) << row;

    const QString csv = dir.filePath("h.csv");
    // Without --pages the CSV holds the header and one page of 32 records.
    ASSERT_EQ(RunBatch({"--demo", "history", csv}, &err), batch::kOk) << err.toStdString();
    const QStringList lines = QString::fromUtf8(ReadAll(csv)).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 33);
    EXPECT_TRUE(lines[0].startsWith("№,Время,Объект,Код"));
    EXPECT_TRUE(lines[1].startsWith("119,"));
}

TEST(BatchHistory, BadArgumentsAndTheEraseConsent) {
    QTemporaryDir dir;
    // erase-history without --yes is refused.
    EXPECT_EQ(RunBatch({"--demo", "erase-history"}), batch::kUsage);
    // The .txt extension is refused.
    EXPECT_EQ(RunBatch({"--demo", "history", dir.filePath("h.txt")}), batch::kUsage);
    EXPECT_EQ(RunBatch({"--demo", "history", "--pages", "0", dir.filePath("h.xls")}),
              batch::kUsage);
    // A file that cannot be written fails the command and leaves nothing.
    QString err;
    EXPECT_EQ(RunBatch({"--demo", "history", dir.filePath("no/such/h.xls")}, &err),
              batch::kParametersFailed);
    EXPECT_TRUE(err.contains("no/such/h.xls"));
}

TEST(BatchHistory, EraseOnFirmwareWithoutTheCommandFails) {
    SimOptions options;
    // This firmware build is one the program knows cannot erase.
    options.firmware = QStringLiteral("REV 11.004.099");
    options.latencyMs = 0;
    options.baud = 0;
    Simulator sim(options);
    QString err;
    ASSERT_TRUE(sim.Start(&err)) << err.toStdString();
    EXPECT_EQ(RunBatch({"--port", sim.PortName(), "erase-history", "--yes"}, &err),
              batch::kParametersFailed);
    EXPECT_TRUE(err.contains("this firmware cannot erase its history")) << err.toStdString();
    // No frame containing "erase", in any case, reached the device, so the refusal came before
    // sending.
    EXPECT_TRUE(sim.ReceivedFrames().filter("erase", Qt::CaseInsensitive).isEmpty());
}
