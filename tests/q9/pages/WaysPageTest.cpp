/*
 * Tests for the ways page, where each of eight rows is a reporting channel with a kind and a
 * phone, and the rows form directions by links. WaysRig builds a simulated device, connects, and
 * sets the page up for its firmware, so each test can fill rows, call Read or Write and check the
 * frames the simulator got. Other tests use a bare TformWays for packing, the settings file, the
 * layouts, the key filters and colours. Extended firmware uses the gprsena, lanena, alphonN and
 * JDIR words. Compact firmware uses the c and h0N words.
 */
#include "common/IniFile.h"
#include "q9/pages/fWays.h"
#include "q9/forms/Controls.h"

#include "q9/pages/SimPageRig.h"
#include "support/RecordingDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

using Rig = SimPageRig<TformWays>;

const char* kExtended = "REV 11.004.335";
const char* kCompact = "REV 11.002.041";

// Text shown in a row's list when the row is not used; the compact tests compare against it.
const QString kNotUsed = "Не используется";

// The page as the connection leaves it for the rig's firmware.
struct WaysRig : Rig {
    RecordingDialogs dialogs;
    // SetDialogs must come before SetUpForFirmware so that messages raised while the page adapts
    // to the firmware are recorded.
    explicit WaysRig(const char* firmware) : Rig(firmware, RegisterWaysPage) {
        page.SetDialogs(&dialogs);
        page.SetUpForFirmware(controller->GetFirmware(), true);
    }
    // Kind is set before the phone, so the phone goes in under the key filter of the chosen kind.
    void Row(int row, int kind, const QString& phone) {
        page.SetKind(row, kind);
        page.etP[row]->setText(phone);
    }
};

// Builds the frame list for a run of words, e.g. "+alphon" with "0".."7" gives "+alphon0" to
// "+alphon7".
QStringList Range(const QString& prefix, const QStringList& values) {
    QStringList out;
    for (const QString& v : values)
        out << prefix + v;
    return out;
}

} // namespace

// Going by the WriteChannel case in DevVelkorQ9Test, an alphon frame is row, direction, position
// within the direction, code, "=" and phone. Link 0 keeps rows 0 and 1 in direction 1 at positions
// 1 and 2. Link 1 is broken, so row 2 starts direction 2 at position 1. The unused rows keep the
// default links, so rows 3 to 7 stay in direction 2 at positions 2 to 6. With neither SIM online
// the flag is FF, and rdo1 checked gives JDIRFF.
TEST(WaysPage, ExtendedWriteNumbersDirectionsAndPositionsByTheLinks) {
    WaysRig r(kExtended);
    r.Row(0, 1, "111");
    r.Row(1, 3, "222w5");
    r.Row(2, 5, "333");
    r.page.SetOr(0, true);
    r.page.SetOr(1, false);
    r.page.rdo1->setChecked(true);
    r.Write();
    const QStringList expected = {"+gprsenaFF",
                                  "+lanena",
                                  "+alphon0110002=111",
                                  "+alphon1120001=222w5",
                                  "+alphon2211001=333",
                                  "+alphon3220000=",
                                  "+alphon4230000=",
                                  "+alphon5240000=",
                                  "+alphon6250000=",
                                  "+alphon7260000=",
                                  "+JDIRFF"};
    EXPECT_EQ(r.Frames(), expected);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
    EXPECT_EQ(r.Param("alphon2"), "211001=333");
    // Nine steps against eleven frames: the step count does not follow the frame count.
    EXPECT_EQ(r.progressMax, 9);
}

// A checked lan box stands for "00" and an unchecked one for "FF". The frame goes out only when
// the device holds the other value, yet the device always ends with the wanted value.
TEST(WaysPage, LanFlagIsWrittenOnlyWhenTheDeviceDiffers) {
    struct Case {
        const char* onDevice;
        bool checked;
        bool written;
    };
    const Case cases[] = {
        {"00", true, false}, {"FF", false, false}, {"FF", true, true}, {"00", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.onDevice) + (c.checked ? " checked" : " unchecked"));
        WaysRig r(kExtended);
        ASSERT_TRUE(r.sim.SetParameter("lanena", c.onDevice));
        r.page.lan->setChecked(c.checked);
        r.Write();
        const QString wanted = c.checked ? "00" : "FF";
        EXPECT_EQ(r.Frames().contains("+lanena" + wanted), c.written);
        EXPECT_EQ(r.Param("lanena"), wanted);
    }
    // An ERROR answer to lanena is recorded under the parameter's display name, and the write goes
    // on to the direction switch. rdo1 is left unchecked here, so it is sent as 00.
    WaysRig r(kExtended);
    r.sim.AnswerWith("lanena", "ERROR");
    r.Write();
    EXPECT_EQ(r.Errors(), QStringList{"Ошибка при записи параметра \"LAN-online\""});
    EXPECT_TRUE(r.Frames().contains("+JDIR00"));
}

// 0F marks only SIM 2 online, as ReadOnlineGprs decodes it, and 00 checks the lan box. Rows 0 and
// 1 share direction 1, so link 0 is set. Row 2 is in direction 2, so link 1 is broken. Codes
// "0001" and "0002" come back as kinds 3 and 1, the same pairing the write test sends. The page's
// link 0 starts false, so reading must set it.
TEST(WaysPage, ExtendedReadLinksRowsByDirection) {
    WaysRig r(kExtended);
    ASSERT_TRUE(r.sim.SetParameter("gprsena", "0F"));
    ASSERT_TRUE(r.sim.SetParameter("lanena", "00"));
    ASSERT_TRUE(r.sim.SetParameter("alphon0", "110001=5551"));
    ASSERT_TRUE(r.sim.SetParameter("alphon1", "120101=5552"));
    ASSERT_TRUE(r.sim.SetParameter("alphon2", "210002=5553"));
    ASSERT_TRUE(r.sim.SetParameter("JDIR", "FF"));
    r.page.SetOr(0, false);
    r.Read();
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
    EXPECT_EQ(r.Frames(), QStringList({"+gprsena", "+lanena"}) +
                              Range("+alphon", {"0", "1", "2", "3", "4", "5", "6", "7"}) +
                              QStringList{"+JDIR"});
    EXPECT_FALSE(r.page.cb11->isChecked());
    EXPECT_TRUE(r.page.cb12->isChecked());
    EXPECT_TRUE(r.page.lan->isChecked());
    EXPECT_TRUE(r.page.rdo1->isChecked());
    EXPECT_TRUE(r.page.IsOr(0));
    EXPECT_FALSE(r.page.IsOr(1));
    EXPECT_FALSE(r.page.IsOr(2)); // the factory rows are in direction 1 again
    EXPECT_TRUE(r.page.IsOr(3));
    EXPECT_EQ(r.page.Kind(0), 3);
    EXPECT_EQ(r.page.cb[1]->currentText(), "Contact ID через голосовой канал GSM - SIM2");
    EXPECT_EQ(r.page.Kind(2), 1);
    EXPECT_EQ(r.page.etP[2]->text(), "5553");
    // Eleven frames and eleven steps, so the read advances progress once per frame.
    EXPECT_EQ(r.progressMax, 11);
    EXPECT_EQ(r.progressSteps, 11);
}

// Rows 0 and 2 are in direction 3. Row 1 gets an undecodable answer and row 4 gets ERROR. Both
// raise a read error named with the 1-based direction number.
TEST(WaysPage, UndecodableChannelsKeepTheirRowAndTheLastGoodDirection) {
    WaysRig r(kExtended);
    ASSERT_TRUE(r.sim.SetParameter("alphon0", "310001=1"));
    r.sim.AnswerWith("alphon1", ">garbage\r\nOK");
    ASSERT_TRUE(r.sim.SetParameter("alphon2", "320101=3"));
    r.sim.AnswerWith("alphon3", ">41ZZZZ=44\r\nOK"); // a kind nobody knows
    r.sim.AnswerWith("alphon4", "ERROR");
    r.Row(0, 2, "r0");
    r.Row(1, 6, "kept");
    r.page.SetOr(0, false);
    r.page.SetOr(1, false);
    r.page.SetOr(3, true);
    r.Read();
    // Row 3's code is unknown but raises no error: the row shows as not used at position 0 and
    // keeps its phone "44".
    EXPECT_EQ(r.Errors(), (QStringList{"Ошибка при чтении параметра \"Параметры направления 2\"",
                                       "Ошибка при чтении параметра \"Параметры направления 5\""}));
    EXPECT_EQ(r.page.etP[1]->text(), "kept");
    EXPECT_EQ(r.page.Kind(1), 6);
    // Link 0 follows the undecodable row 1, so it is left as the test set it.
    EXPECT_FALSE(r.page.IsOr(0)); // untouched
    // Row 2's direction is compared with row 0's, the last row that decoded, and both are 3, so
    // link 1 becomes set.
    EXPECT_TRUE(r.page.IsOr(1));  // row 3 against row 1
    EXPECT_EQ(r.page.Position(3), 0);
    EXPECT_EQ(r.page.cb[3]->currentText(), kNotUsed);
    EXPECT_EQ(r.page.etP[3]->text(), "44");
    // Two flag words, six of the eight rows and the direction switch; the two rows that failed add
    // no step.
    EXPECT_EQ(r.progressSteps, 2 + 6 + 1);
}

// Checking cb11 takes the "GPRS-offline SIM1" entries out of the list, leaving 11. Rows 0 and 2,
// whose kinds 7 and 9 are no longer offered, are cleared. Rows 1 and 3 are then packed up to rows
// 0 and 1.
TEST(WaysPage, OnlineSimLeavesTheOfferAndRowsArePacked) {
    WaysRig r(kExtended);
    r.Row(0, 7, "");
    r.Row(1, 3, "555");
    r.Row(2, 9, "");
    r.Row(3, 8, "777");
    r.page.SetOr(1, false);
    r.page.cb11->setChecked(true);
    ASSERT_EQ(r.page.cb[0]->count(), 11);
    for (int i = 0; i < r.page.cb[0]->count(); ++i)
        EXPECT_FALSE(r.page.cb[0]->itemText(i).startsWith("GPRS-offline SIM1"));
    EXPECT_EQ(r.page.Kind(0), 3);
    EXPECT_EQ(r.page.etP[0]->text(), "555");
    EXPECT_EQ(r.page.Kind(1), 8);
    EXPECT_EQ(r.page.etP[1]->text(), "777");
    EXPECT_EQ(r.page.Kind(2), 0);
    EXPECT_EQ(r.page.Kind(3), 0);
    EXPECT_FALSE(r.page.IsOr(0)); // the link that followed row 2 moved up with it
    EXPECT_TRUE(r.page.IsOr(1));
}

// ClearMarks packs the used rows to the top in their order. Row 1 ("a") goes to 0 and row 4 ("b")
// to 1. Phones move by exchange, so row 0's stray "x" lands in row 4. Link 4 is broken and travels
// with row 4 to link 1.
TEST(WaysPage, PackingMovesUsedRowsUpInOrder) {
    TformWays page;
    page.SetKind(1, 1);
    page.etP[1]->setText("a");
    page.SetKind(4, 2);
    page.etP[4]->setText("b");
    page.etP[0]->setText("x");
    page.SetOr(4, false);
    page.ClearMarks();
    EXPECT_EQ(page.Kind(0), 1);
    EXPECT_EQ(page.etP[0]->text(), "a");
    EXPECT_EQ(page.etP[1]->text(), "b");
    EXPECT_EQ(page.Kind(1), 2);
    EXPECT_EQ(page.etP[4]->text(), "x"); // phones are exchanged
    EXPECT_FALSE(page.IsOr(1));
    EXPECT_TRUE(page.IsOr(4));
    // After packing only rows 0 and 1 are in use, so rows 2 onward sit at position 0.
    for (int n = 2; n < TformWays::kRows; ++n)
        EXPECT_EQ(page.Position(n), 0) << n;
}

// Choosing the wired tone kind on a row whose phone starts with "+" clears only that row's phone
// and shows one error.
TEST(WaysPage, WiredRowWithPlusIsClearedWithAMessage) {
    WaysRig r(kExtended);
    r.Row(0, 1, "+7123");
    r.Row(1, 1, "+7456");
    r.page.cb[0]->setCurrentIndex(TformWays::kWiredTone); // as the user selects
    EXPECT_EQ(r.page.etP[0]->text(), "");
    EXPECT_EQ(r.page.etP[1]->text(), "+7456");
    EXPECT_EQ(r.dialogs.errors, QStringList{"Неправильно введен номер!"});
}

// "c" 01 checks cb11. The h00 reply splits into code "13" (kind 3, per CodeConversions), the ten
// characters "A000006300" and the phone "8123". Going by the WriteChannelCompact case, a compact
// frame is the row, two code characters, ten characters and the phone. Code "17" is kind 9, whose
// list text is checked on row 1.
TEST(WaysPage, CompactReadAndWriteOfChannels) {
    WaysRig r(kCompact);
    ASSERT_TRUE(r.sim.SetParameter("c", "01"));
    ASSERT_TRUE(r.sim.SetParameter("h00", "13A0000063008123"));
    ASSERT_TRUE(r.sim.SetParameter("h01", "1710000080004,5"));
    r.Read();
    EXPECT_EQ(r.Frames(),
              QStringList{"+c"} + Range("+h0", {"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
    EXPECT_TRUE(r.page.cb11->isChecked());
    EXPECT_EQ(r.page.Kind(0), 3);
    EXPECT_EQ(r.page.etP[0]->text(), "8123");
    EXPECT_EQ(r.page.cb[1]->currentText(), "NG через цифровой канал SIM1");
    EXPECT_EQ(r.page.etP[1]->text(), "4,5");
    EXPECT_EQ(r.progressMax, 9);

    r.page.cb11->setChecked(false); // "c" is read back before the rows go out
    r.Write();
    // The unused rows go out as code "10", kind 0. The final "+c01" sends back the value read from
    // the device, not the unchecked box.
    EXPECT_EQ(r.Frames(),
              (QStringList{"+c", "+h0013A0000063008123",
                           "+h01171000008000"
                           "4,5",
                           "+h02100500009000", "+h03101000008000", "+h04100500009000",
                           "+h05101000008000", "+h06100500009000", "+h07101000008000", "+c01"}));
    // Reading "c" before the rows puts the device's 01 back into cb11.
    EXPECT_TRUE(r.page.cb11->isChecked());
    EXPECT_EQ(r.progressMax, 10);
}

// Kind 9 sits at list position 8 when only SIM 2 is online, and it is still written as code "17",
// so codes follow the kind, not the list position.
TEST(WaysPage, CompactKindCodesFollowTheListOnOffer) {
    // Only SIM 2 online: the second offline GPRS kind is not offered, so the
    // NG kind sits where the full list has it.
    WaysRig r(kCompact);
    ASSERT_TRUE(r.sim.SetParameter("c", "02"));
    r.page.SetOnline(false, true);
    r.page.SetKind(0, 9);
    r.page.etP[0]->setText("1");
    ASSERT_EQ(r.page.Position(0), 8);
    r.Write();
    EXPECT_EQ(r.Param("h00"), "17A0000063001");

    struct Case {
        const char* online;
        QString shown;
    };
    // Code "1A" is kind 8. With "c" 00 it is on offer and shown. With "c" 02 it is not offered and
    // the row reads as not used.
    const Case cases[] = {{"00", "GPRS - SIM2 GPRS-offline по событию"}, {"02", kNotUsed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.online);
        WaysRig rig(kCompact);
        ASSERT_TRUE(rig.sim.SetParameter("c", c.online));
        ASSERT_TRUE(rig.sim.SetParameter("h00", "1AA000006300"));
        rig.Read();
        EXPECT_EQ(rig.page.cb[0]->currentText(), c.shown);
    }
}

// "1B" has no kind and maps to -1. Compact kinds 0 to 10 and extended kinds 0 to 12 survive a
// round trip. The extended code "0005" decodes to kind 0.
TEST(WaysPage, CodeConversions) {
    const std::pair<const char*, int> compact[] = {{"10", 0},  {"13", 3}, {"16", 6}, {"17", 9},
                                                   {"18", 10}, {"19", 7}, {"1A", 8}, {"1B", -1}};
    for (const auto& [code, kind] : compact)
        EXPECT_EQ(TformWays::KindOfCompactCode(code), kind) << code;
    for (int kind = 0; kind <= 10; ++kind)
        EXPECT_EQ(TformWays::KindOfCompactCode(TformWays::CompactCode(kind)), kind);
    for (int kind = 0; kind <= 12; ++kind)
        EXPECT_EQ(TformWays::KindOfExtendedCode(TformWays::ExtendedCode(kind)), kind);
    EXPECT_EQ(TformWays::KindOfExtendedCode("0005"), 0);
}

// The history read sends the two flag words and all eight channels but not JDIR. It counts ten
// steps in one progress window. Rows 0 to 2 are used, row 0 and 1 share direction 1, and row 2 is
// in direction 2.
TEST(WaysPage, ChannelsForTheHistoryAreReadWithoutTheDirectionFlag) {
    WaysRig r(kExtended);
    RegisterChannelsForHistory(r.operations, r.page);
    ASSERT_TRUE(r.sim.SetParameter("alphon0", "110002=1"));
    ASSERT_TRUE(r.sim.SetParameter("alphon1", "120001=2"));
    ASSERT_TRUE(r.sim.SetParameter("alphon2", "210001=3"));
    ChannelLayout layout;
    ASSERT_TRUE(r.controller->ReadChannelsForHistory(layout));
    EXPECT_EQ(r.Frames(), QStringList({"+gprsena", "+lanena"}) +
                              Range("+alphon", {"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(r.progressMax, 10);
    EXPECT_EQ(r.host.progressWindows, 1);
    const std::array<bool, 8> used = {true, true, true, false, false, false, false, false};
    EXPECT_EQ(layout.used, used);
    EXPECT_TRUE(layout.orNext[0]);
    EXPECT_FALSE(layout.orNext[1]);

    // A controller with no registered operations has no channel reader, so the call fails.
    TPageOperations none;
    TDeviceController bare(r.link, &r.log, r.host, none, r.clock);
    EXPECT_FALSE(bare.ReadChannelsForHistory(layout));
}

// An operation registered for QObject and matched for every firmware plays the history read. It
// opens its own progress of 33 steps, then reads the channels.
TEST(WaysPage, ChannelReadInsideAHistoryReadUsesItsProgressWindowAndHidesIt) {
    WaysRig r(kExtended);
    RegisterChannelsForHistory(r.operations, r.page);
    FakeProgress* window = nullptr;
    r.host.makeProgress = [&window] {
        auto progress = std::make_unique<FakeProgress>(nullptr);
        window = progress.get();
        return std::unique_ptr<TProgress>(std::move(progress));
    };
    // A stand-in for the history's read, which learns the channels first.
    bool ran = false;
    QObject history;
    r.operations.Add(
        "QObject", [](const Firmware&) { return true; },
        [&](TDeviceController& c, QObject&) {
            c.ProgressStart(33);
            c.ProgressStep();
            // ASSERT here returns only from the lambda, so ran stays false and the outer check
            // fails.
            ASSERT_TRUE(window->visible);
            ChannelLayout layout;
            EXPECT_TRUE(c.ReadChannelsForHistory(layout));
            // The channel read reuses the running window, resizes it to its ten steps and hides
            // it, and no second window is made.
            EXPECT_FALSE(window->visible);
            EXPECT_EQ(window->max, 10);
            ran = true;
        },
        {});
    r.controller->ReadPage(history);
    EXPECT_TRUE(ran);
    EXPECT_EQ(r.host.progressWindows, 1);
    EXPECT_TRUE(r.Errors().isEmpty()) << r.Errors().join("\n").toStdString();
}

// Firmware 4/335 gives family 2, the largest list, so kinds up to 12 can be stored. Links are set
// where j % 3 == 0.
TEST(WaysPage, SettingsFileKeepsEveryRowLinkAndKind) {
    TformWays saved;
    saved.SetExtendedLayout(4, 335);
    saved.SetOnline(false, true);
    saved.lan->setChecked(true);
    const int kinds[TformWays::kRows] = {1, 12, 7, 5, 3, 11, 6, 2};
    for (int n = 0; n < TformWays::kRows; ++n) {
        saved.SetKind(n, kinds[n]);
        saved.etP[n]->setText(QString::number(100 + n) + "w1");
    }
    for (int j = 0; j < TformWays::kLinks; ++j)
        saved.SetOr(j, j % 3 == 0);
    saved.rdo1->setChecked(true);
    IniFile ini;
    saved.SaveToIni(ini);
    // The keys lnum, rb2 and rb3 are checked by name with the values the page writes.
    EXPECT_EQ(ini.ReadInteger("formWays", "lnum", -1), 2);
    EXPECT_TRUE(ini.ReadBool("formWays", "rb2", false));
    EXPECT_TRUE(ini.ReadBool("formWays", "rb3", false));

    TformWays loaded;
    loaded.LoadFromIni(ini);
    EXPECT_EQ(loaded.Family(), 2);
    EXPECT_FALSE(loaded.cb11->isChecked());
    EXPECT_TRUE(loaded.cb12->isChecked());
    EXPECT_TRUE(loaded.lan->isChecked());
    EXPECT_TRUE(loaded.rdo1->isChecked());
    for (int n = 0; n < TformWays::kRows; ++n) {
        EXPECT_EQ(loaded.Kind(n), kinds[n]) << n;
        EXPECT_EQ(loaded.etP[n]->text(), saved.etP[n]->text()) << n;
    }
    for (int j = 0; j < TformWays::kLinks; ++j)
        EXPECT_EQ(loaded.IsOr(j), j % 3 == 0) << j;
}

// Settings keys are 1-based: cb1 and etP1 belong to row 0. lnum 7 has no family and falls back to
// 1. Positions 40 and -3 fall back to 0. Row 2's "12\t34" loses the tab. Row 3's wired tone kind
// with "+7495" clears the phone with one error.
TEST(WaysPage, BadSettingsFileValuesFallBackSafely) {
    IniFile ini;
    ini.WriteInteger("formWays", "lnum", 7);
    ini.WriteInteger("formWays", "cb1", 40);
    ini.WriteInteger("formWays", "cb2", -3);
    ini.WriteInteger("formWays", "cb3", 2);
    ini.WriteString("formWays", "etP3", "12\t34");
    ini.WriteInteger("formWays", "cb4", TformWays::kWiredTone);
    ini.WriteString("formWays", "etP4", "+7495");
    TformWays page;
    RecordingDialogs dialogs;
    page.SetDialogs(&dialogs);
    page.LoadFromIni(ini);
    EXPECT_EQ(page.etP[3]->text(), "");
    EXPECT_EQ(dialogs.errors, QStringList{"Неправильно введен номер!"});
    EXPECT_EQ(page.Family(), 1);
    EXPECT_EQ(page.Position(0), 0);
    EXPECT_EQ(page.Position(1), 0);
    EXPECT_EQ(page.Position(2), 2);
    EXPECT_EQ(page.etP[2]->text(), "1234");
}

// The compact layout puts the page in family 0 and hides Panel[0] and lbExplain[2]. It resets
// every link to set, limits phones to 14 characters and offers 11 kinds.
TEST(WaysPage, LayoutsAndKeyFilters) {
    TformWays page;
    page.etP[0]->setText("12,3");
    page.SetOr(2, false);
    page.SetCompactLayout();
    EXPECT_EQ(page.Family(), 0);
    EXPECT_TRUE(page.Panel[0]->isHidden());
    EXPECT_TRUE(page.lbExplain[2]->isHidden());
    EXPECT_TRUE(page.IsOr(2));
    EXPECT_EQ(page.etP[0]->maxLength(), 14);
    EXPECT_EQ(page.cb[0]->count(), 11);

    struct Case {
        bool extended;
        int position;
        const char* typed;
        const char* shown;
    };
    // At extended position 5, "+", "," and "x" are dropped and "W" becomes "w". Position 1 also
    // keeps "+". At compact position 6, "+" and "w" are dropped and "," is kept. Position 1 there
    // also keeps "+".
    const Case cases[] = {{true, 5, "+12wW,x", "12ww"},
                          {true, 1, "+12wW,x", "+12ww"},
                          {false, 6, "+1,2w", "1,2"},
                          {false, 1, "+1,2w", "+1,2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(c.extended ? " extended " : " compact ") +
                     std::to_string(c.position));
        TformWays p;
        c.extended ? p.SetExtendedLayout(4, 335) : p.SetCompactLayout();
        p.cb[3]->setCurrentIndex(c.position);
        // Selecting a kind on row 3 of an empty page packs it up to row 0, so the typing goes into
        // etP[0].
        p.etP[0]->clear(); // packing brought the row up
        TypeText(p.etP[0], c.typed);
        EXPECT_EQ(p.etP[0]->text(), c.shown);
    }

    // Moving to an extended layout turns row 0's "12,3" into "12w3". Firmware 170 gives family 1
    // with 9 kinds, and 175 gives family 2 with 13 kinds and shows Panel[6].
    page.SetExtendedLayout(4, 170);
    EXPECT_EQ(page.Family(), 1);
    EXPECT_EQ(page.etP[0]->text(), "12w3");
    EXPECT_EQ(page.cb[0]->count(), 9);
    page.SetExtendedLayout(4, 175);
    EXPECT_EQ(page.Family(), 2);
    EXPECT_EQ(page.cb[0]->count(), 13);
    EXPECT_FALSE(page.Panel[6]->isHidden());
}

// Breaking links 1 and 4 makes three directions, rows 0–1, 2–4 and 5–7, each coloured as one.
TEST(WaysPage, RowsAreColouredByDirection) {
    TformWays page;
    page.SetOr(1, false);
    page.SetOr(4, false);
    const QColor cream(255, 251, 240), second(170, 166, 221), fifth(245, 192, 236);
    const QColor expected[TformWays::kRows] = {cream,  cream, second, second,
                                               second, fifth, fifth,  fifth};
    for (int n = 0; n < TformWays::kRows; ++n)
        EXPECT_EQ(page.RowColour(n), expected[n]) << n;
}

// ClearPage and SetDefaults both reset positions and links and unset the online boxes, which
// brings the list back to 9 kinds. Only SetDefaults is shown checking rdo2.
TEST(WaysPage, ClearAndDefaults) {
    TformWays page;
    page.SetKind(0, 3);
    page.SetOr(0, false);
    page.cb11->setChecked(true);
    page.rdo1->setChecked(true);
    page.ClearPage();
    EXPECT_EQ(page.Position(0), 0);
    EXPECT_TRUE(page.IsOr(0));
    EXPECT_FALSE(page.cb11->isChecked());
    EXPECT_EQ(page.cb[0]->count(), 9);
    page.SetKind(2, 1);
    page.SetOr(3, false);
    page.cb12->setChecked(true);
    page.SetDefaults();
    EXPECT_EQ(page.Position(2), 0);
    EXPECT_TRUE(page.IsOr(3));
    EXPECT_TRUE(page.rdo2->isChecked());
    EXPECT_FALSE(page.cb12->isChecked());
    EXPECT_EQ(page.cb[0]->count(), 9);
}
