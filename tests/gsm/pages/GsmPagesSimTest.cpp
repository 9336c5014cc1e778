// The pages against what the link thread really posts and reads: a control
// name that differs from the engine's is a value never shown or never sent.
#include "GsmPagesRig.h"
#include "gsm/protocol/LegacyRig.h"
#include "gsm/forms/OutApply.h"
#include "gsm/pages/fChannels.h"
#include "gsm/pages/fCommon.h"
#include "gsm/pages/fDebug.h"
#include "gsm/pages/fGPRS.h"
#include "gsm/pages/fHistory.h"
#include "gsm/pages/fPhones.h"
#include "gsm/pages/fRecords.h"
#include "gsm/pages/fSh.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <functional>

using namespace gsm;

namespace {

// Answers only targets whose first part equals the page's object name. "page" or "page/" gives the
// page itself, and "page/name" gives the child of that name. For example "formCommon/etObjNum" on
// formCommon gives the edit, while "formHistory/x" gives null.
QObject* ResolveOn(QWidget* page, const QString& target) {
    if (target.section(QLatin1Char('/'), 0, 0) != page->objectName())
        return nullptr;
    const QString control = target.section(QLatin1Char('/'), 1);
    return control.isEmpty() ? page : page->findChild<QObject*>(control);
}

// Applies the page's posted elements; returns the targets no control answers.
QStringList ApplyTo(QWidget* page, const std::vector<Posted>& posted) {
    // Uses the same rule as the check below, so whatever passes the check can be applied.
    TOutApplier applier([page](const QString& target) { return ResolveOn(page, target); });
    QStringList missing;
    for (const Posted& p : posted) {
        // Elements for other pages are skipped, not reported, so one page can be checked against a
        // whole run.
        if (p.target.section(QLatin1Char('/'), 0, 0) != page->objectName())
            continue;
        // The resolver is asked first, so a target with no control is reported instead of being
        // dropped unseen.
        if (!ResolveOn(page, p.target)) {
            missing << p.target;
            continue;
        }
        // Grid cells are rebuilt with their row and column. Every other kind becomes a
        // TControlOut, with the kind narrowed to quint8.
        if (p.kind == TOutElement::GridCell)
            applier.Apply(TOutStringGrid(p.target, p.row, p.column, p.text));
        else
            applier.Apply(TControlOut(static_cast<quint8>(p.kind), p.target, p.text));
    }
    return missing;
}

// The text colour of a named label, which a read turns blue for the page's marked caption.
QColor LabelColour(QWidget* page, const char* name) {
    return page->findChild<QLabel*>(QLatin1String(name))->palette().color(QPalette::WindowText);
}

// One page under test: a name for the test's label, the page the rig reads, a factory that gets
// the message file path, and a caption whose colour proves the read reached it.
struct PageCase {
    const char* name;
    TPage page;
    std::function<std::unique_ptr<TGsmForm>(RecordingHost&, const QString&)> make;
    const char* marked; // a caption the read marks blue
};

class PagesOnEngine : public ::testing::TestWithParam<PageCase> {};

// Every value and colour a read posts lands on a control of the page, and a
// write of the page's own values is accepted by the device.
TEST_P(PagesOnEngine, ReadLandsOnPageAndWriteUsesItsValues) {
    // First a read, whose posts must all land on controls and turn the caption blue. Then a write
    // of the page's own values, whose posts must land too and leave the caption blue.
    const PageCase& c = GetParam();
    RecordingHost host;
    MessagesFixture messages;
    const std::unique_ptr<TGsmForm> page = c.make(host, messages.Path());
    LegacyRig rig;
    // The page argument selects which page the rig reads and writes.
    ASSERT_TRUE(rig.Connect({}, {}, false, c.page));

    rig.Run(3);
    const QStringList missing = ApplyTo(page.get(), rig.posted);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(LabelColour(page.get(), c.marked), QColor(0, 0, 255)) << c.marked;

    // Copies the page's values into rig.values, so the write run sends what the page shows.
    PublishValues(page.get(), rig.values);
    // Cleared so the second apply checks only what the write posted.
    rig.posted.clear();
    rig.Run(4);
    EXPECT_TRUE(ApplyTo(page.get(), rig.posted).isEmpty());
    EXPECT_EQ(LabelColour(page.get(), c.marked), QColor(0, 0, 255)) << "write of " << c.name;
}

// One instance per page. The name lambda turns PageCase::name into the test name's suffix, such as
// "common".
INSTANTIATE_TEST_SUITE_P(
    Settings, PagesOnEngine,
    ::testing::Values(
        PageCase{"common", TPage::Common,
                 [](RecordingHost& h, const QString&) { return std::make_unique<TformCommon>(h); },
                 "lbetObjNum"},
        PageCase{
            "channels", TPage::Channels,
            [](RecordingHost& h, const QString&) { return std::make_unique<TformChannels>(h); },
            "lb8"},
        PageCase{"gprs", TPage::GPRS,
                 [](RecordingHost& h, const QString&) { return std::make_unique<TformGPRS>(h); },
                 "lbetPauseServer"},
        PageCase{"phones", TPage::Phones,
                 [](RecordingHost& h, const QString&) { return std::make_unique<TformPhones>(h); },
                 "lbetPhone5"},
        PageCase{"loops", TPage::Sh,
                 [](RecordingHost& h, const QString& m) {
                     // The loops page also needs the message file path to fill its event lists.
                     return std::make_unique<TformSh>(h, nullptr, m);
                 },
                 "lbSob4"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CommonPageOnEngine, ObjectNumberAndSignalAreShown) {
    RecordingHost host;
    TformCommon page(host);
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect({}, {}, false, TPage::Common));
    rig.Run(3);
    ApplyTo(&page, rig.posted);
    // rig.shown holds what the engine meant to display, and the page's edits must show the same
    // text.
    const QString objNum = rig.shown.Get(QStringLiteral("formCommon/etObjNum"));
    ASSERT_FALSE(objNum.isEmpty());
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("etObjNum"))->text(), objNum);
    EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("etSig"))->text(),
              rig.shown.Get(QStringLiteral("formCommon/etSig")));

    // The page's own object number goes to the device as typed.
    page.findChild<QLineEdit*>(QStringLiteral("etObjNum"))->setText(QStringLiteral("0A7"));
    // The edited "0A7" is published and written, and some frame the rig sent must begin with
    // "+O00A7".
    PublishValues(&page, rig.values);
    rig.Run(4);
    EXPECT_TRUE(rig.SentFrameStartingWith(QStringLiteral("+O00A7")));
}

TEST(HistoryPageOnEngine, NewestEventsFillColouredRows) {
    RecordingHost host;
    MessagesFixture messages;
    TformHistory page(host, nullptr, messages.Path());
    // Reset first so the grid starts with its titles and empty rows.
    page.ResetHistory();
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect({}, {}, false, TPage::History));
    rig.Run(3);
    EXPECT_TRUE(ApplyTo(&page, rig.posted).isEmpty());
    QTableWidget* grid = page.Grid();
    // Row 1 is the first row below the titles, so a read must fill at least one record cell there.
    ASSERT_FALSE(grid->item(1, 8)->text().isEmpty());
    int named = 0;
    for (int r = 1; r < grid->rowCount(); ++r)
        named += !grid->item(r, 3)->text().isEmpty() && !grid->item(r, 5)->text().isEmpty();
    EXPECT_GT(named, 0) << "rows with a code get their event text";
}

TEST(RecordsPagesOnEngine, PointerAndDebugRowReachTheirEdits) {
    RecordingHost host;
    TformRecords records(host);
    Tform_Debug debug(host);
    LegacyRig rig;
    ASSERT_TRUE(rig.Connect({}, {}, false, TPage::Records));
    // Run(12) is a read whose pointer value must reach etPointer.
    rig.Run(12);
    EXPECT_TRUE(ApplyTo(&records, rig.posted).isEmpty());
    EXPECT_FALSE(records.findChild<QLineEdit*>(QStringLiteral("etPointer"))->text().isEmpty());

    debug.findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("+v"));
    PublishValues(&debug, rig.values);
    rig.posted.clear();
    // Row 2's Read button on the debug page requests code 19 with argument 3 (see
    // DebugPage.RowButtonsRequestTheirRow), so this run uses the "+v" typed into Edit3. The reply
    // must show up in Edit4.
    rig.Run(19, 3);
    EXPECT_TRUE(ApplyTo(&debug, rig.posted).isEmpty());
    EXPECT_TRUE(debug.findChild<QLineEdit*>(QStringLiteral("Edit4"))
                    ->text()
                    .contains(QStringLiteral("REV 11")));
}

} // namespace
