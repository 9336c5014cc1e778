/*
 * Checks comparing the connected device's settings with a saved settings file, both through
 * CompareWithFile and through the window command. CompareWithFile returns the differences, or
 * nothing when the file is refused; the command shows the differences in a dialog and writes the
 * pages the user ticks. CompareRig connects to the simulator, reads every page and saves the pages
 * to device.ini, so the file starts out matching the device. Tests then edit the file text,
 * snapshot the pages with UserPages and inspect the frames the simulator received.
 */
#include "common/IniFile.h"
#include "q9/forms/fIncl.h"
#include "q9/shell/SettingsCompare.h"

#include "SimProgramRig.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A connected rig whose device was read into the pages and saved to a file.
struct CompareRig : SimProgramRig {
    QString file;
    CompareRig() : SimProgramRig(Options(false)) {
        EXPECT_TRUE(sim.Start());
        EXPECT_TRUE(Connect());
        c->ReadAllPages();
        file = dir.filePath(QStringLiteral("device.ini"));
        EXPECT_TRUE(c->SavePagesToFile(file));
    }
    // Each pair must appear in the file text, or the helper stops with a failed assertion; every
    // occurrence is replaced, and the file is rewritten from the start and truncated to the new
    // length.
    void EditFile(const std::vector<std::pair<QByteArray, QByteArray>>& edits) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        for (const auto& [from, to] : edits) {
            ASSERT_TRUE(text.contains(from)) << from.toStdString();
            text.replace(from, to);
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Serialises the current field values of every page into one ini text, which the tests use as
    // a before-and-after snapshot to show that a step left the shown values untouched.
    QByteArray UserPages() const {
        IniFile ini;
        for (TformIncl* page : c->Pages())
            page->SaveToIni(ini);
        return ini.ToBytes();
    }
    QLineEdit* Edit(TVQ9FormsController::PageIndex page, const char* name) const {
        return c->Page(page)->findChild<QLineEdit*>(QLatin1String(name));
    }
    // Frames the device received since the log was cleared, without the clock.
    QStringList Frames() const {
        QStringList out;
        for (const QString& f : sim.ReceivedFrames())
            if (!f.startsWith(QLatin1String("+AS\"")))
                out << f;
        return out;
    }
};

} // namespace

TEST(CompareWithFile, UnchangedDeviceShowsNoDifferenceAndLeavesThePagesAlone) {
    CompareRig r;
    // This edit stays on the page and is never written, yet the test expects no differences, so
    // the comparison is against what the device holds; the 7777 must still be on the page
    // afterwards.
    r.Edit(TVQ9FormsController::Common, "etO")->setText(QStringLiteral("7777"));
    const QByteArray before = r.UserPages();

    const auto differences = r.c->CompareWithFile(r.file);
    ASSERT_TRUE(differences.has_value());
    for (const SettingsDifference& d : *differences)
        ADD_FAILURE() << (d.key + " " + d.device + " / " + d.file).toStdString();
    EXPECT_EQ(r.UserPages(), before);

    // The window's command shows it so and writes nothing.
    r.dialogs.fileName = r.file;
    bool saidNone = false;
    // The dialog hook records whether the no-difference label is shown, then closes with Rejected
    // so that nothing is written.
    r.dialogs.onExec = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Сравнение с файлом"));
        auto* none = d.findChild<QLabel*>(QStringLiteral("lbNoDifference"));
        saidNone = none && none->text() == QStringLiteral("Различий нет.");
        return int(QDialog::Rejected);
    };
    r.sim.ClearLog();
    r.c->CompareWithFileCommand();
    EXPECT_TRUE(saidNone);
    for (const QString& f : r.Frames())
        EXPECT_FALSE(f.startsWith(QLatin1String("+o")) && f.size() > 2) << f.toStdString();
    EXPECT_EQ(r.UserPages(), before);
    EXPECT_TRUE(r.dialogs.errors.isEmpty()) << r.dialogs.errors.join('|').toStdString();
}

TEST(CompareWithFile, ChangedValuesShowByPageAndOnlyTheChosenPageIsWritten) {
    CompareRig r;
    // The file's object number goes from 0050 to 1A2B and two loop values change, giving three
    // differences: one on the Common page, listed first, and two on Loops.
    r.EditFile({{"etO=0050\r\n", "etO=1A2B\r\n"},
                {"etLoopRes1=1\r\n", "etLoopRes1=12\r\n"},
                {"etLoopRes2=2\r\n", "etLoopRes2=5\r\n"}});

    const auto differences = r.c->CompareWithFile(r.file);
    ASSERT_TRUE(differences.has_value());
    ASSERT_EQ(differences->size(), 3u);
    const SettingsDifference& object = differences->front();
    EXPECT_EQ(object.pageIndex, TVQ9FormsController::Common);
    EXPECT_EQ(object.caption, QStringLiteral("Номер объекта"));
    EXPECT_EQ(object.device, QStringLiteral("0050"));
    EXPECT_EQ(object.file, QStringLiteral("1A2B"));
    for (size_t i = 1; i < differences->size(); ++i)
        EXPECT_EQ((*differences)[i].pageIndex, TVQ9FormsController::Loops);

    // The user ticks the loops page only and writes.
    r.dialogs.fileName = r.file;
    int groups = 0;
    r.dialogs.onExec = [&](QDialog& d) {
        auto& dialog = static_cast<TFormCompare&>(d);
        groups = dialog.tvDiff->topLevelItemCount();
        // Writing stays disabled until a page group is ticked; here only the group whose caption
        // matches the Loops page is ticked.
        EXPECT_FALSE(dialog.btnWrite->isEnabled());
        for (int i = 0; i < groups; ++i) {
            QTreeWidgetItem* group = dialog.tvDiff->topLevelItem(i);
            if (group->text(0) == r.c->Page(TVQ9FormsController::Loops)->Caption())
                group->setCheckState(0, Qt::Checked);
        }
        dialog.btnWrite->click();
        return dialog.result();
    };
    r.sim.ClearLog();
    r.c->CompareWithFileCommand();
    EXPECT_EQ(groups, 2);
    const QStringList written = r.Frames();
    // At least one frame of the form +n00 to +n03 followed by any character must have been sent
    // for the loop page.
    EXPECT_FALSE(written.filter(QRegularExpression(QStringLiteral("^\\+n0[0-3]."))).isEmpty())
        << written.join('|').toStdString();
    for (const QString& f : written)
        EXPECT_FALSE(f.startsWith(QLatin1String("+o")) && f.size() > 2) << f.toStdString();
    // After the write, the pages show the file's loop value 12, while the unticked Common page
    // keeps the device's 0050.
    IniFile shown;
    shown.LoadFromBytes(r.UserPages());
    EXPECT_EQ(shown.ReadString(QStringLiteral("FormLoops"), QStringLiteral("etLoopRes1")),
              QStringLiteral("12"));
    EXPECT_EQ(shown.ReadString(QStringLiteral("FormCommon"), QStringLiteral("etO")),
              QStringLiteral("0050"));

    // Only the page not written still differs.
    const auto after = r.c->CompareWithFile(r.file);
    ASSERT_TRUE(after.has_value());
    // The streamed message is built only when the expectation fails, so front() is read only from
    // a non-empty list.
    EXPECT_TRUE(r.dialogs.errorWindows.empty())
        << r.dialogs.errorWindows.front().join('|').toStdString();
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ(after->front().key, QStringLiteral("etO"));
    EXPECT_TRUE(r.dialogs.errors.isEmpty()) << r.dialogs.errors.join('|').toStdString();
}

TEST(CompareWithFile, FileWithoutPageSettingsIsRefused) {
    CompareRig r;
    const QString other = r.dir.filePath(QStringLiteral("other.ini"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // First a file holding only a [Connect] section, then a file that does not exist; both must be
    // refused in the same way.
    f.write("[Connect]\r\nPort=/dev/ttyS0\r\n");
    f.close();
    for (const QString& name : {other, r.dir.filePath(QStringLiteral("missing.ini"))}) {
        SCOPED_TRACE(name.toStdString());
        r.dialogs.errors.clear();
        const QByteArray before = r.UserPages();
        EXPECT_FALSE(r.c->CompareWithFile(name).has_value());
        ASSERT_EQ(r.dialogs.errors.size(), 1);
        EXPECT_TRUE(r.dialogs.errors.front().contains(name));
        EXPECT_EQ(r.UserPages(), before);
        EXPECT_NE(r.c->DeviceController(), nullptr);
    }
}
