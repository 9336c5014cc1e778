/*
 * Tests run TModem's link body straight on the test thread by calling Execute, against a
 * FakeSerialPort whose responder queues replies for each command written and a FakeClock whose
 * advance hooks let a test act at a chosen moment. TModem is built with a device and a port
 * factory, and Execute opens the port through that factory. For each request, TModem calls the
 * device's ProcessRequest, which makes its exchanges through DialUp or SendCommand. The device
 * then calls Terminate so that Execute returns. Everything the link posts goes into a TOutArray,
 * which the tests drain to check messages and the masking of secret values.
 */
#include "gsm/link/Modem.h"
#include "common/Clock.h"
#include "common/ProgramDefaults.h"
#include "gsm/link/Device.h"
#include "gsm/link/OutArray.h"
#include "support/FakeSerialPort.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Dials on the connect request, then ends the thread: what the link does
// around one device operation.
class DialingDevice final : public TDevice {
public:
    void ReadPage() override {}
    void WritePage() override {}
    void ReadAll() override {}
    void WriteAll() override {}
    // Code 1 is the connect request that a new link starts with. Whatever the code, Terminate
    // follows, so Execute returns after this first request, and dialled keeps DialUp's result.
    void ProcessRequest(quint8 code, int) override {
        if (code == 1)
            dialled = link->DialUp();
        link->Terminate();
    }
    // Set once the TModem exists, because the TModem is itself built with a reference to this
    // device.
    TModem* link = nullptr;
    bool dialled = false;
};

// Hands the line settings through to the scripted port, which outlives the link.
class SettingsForwardingPort final : public ForwardingPort {
public:
    // Open copies the stop bits set on this wrapper onto the scripted port, so the test can still
    // read them from the fake port after the link and its wrapper are gone.
    explicit SettingsForwardingPort(SerialPort& port) : ForwardingPort(port), m_target(port) {}
    void Open(const QString& name, int baudRate) override {
        m_target.SetStopBits(StopBits());
        ForwardingPort::Open(name, baudRate);
    }

private:
    SerialPort& m_target;
};

// The link thread's body run on the test thread against a scripted port.
struct ModemRig {
    // Members are built in declaration order (clock, port, out, device, modem), so modem comes
    // last and can take the others. An empty phone gives the direct link and any number gives a
    // dialled modem link.
    explicit ModemRig(const QString& phone, bool waitRegistration = false)
        : port(clock), modem(QStringLiteral("COM1"), waitRegistration, device, out, phone, clock,
                             [this] { return std::make_unique<SettingsForwardingPort>(port); }) {
        device.link = &modem;
    }
    // Writes as text, CR shown as "\r".
    QStringList Written() const {
        QStringList w;
        for (const QByteArray& b : port.writes)
            w << QString::fromLatin1(b);
        return w;
    }
    // Taking elements empties out, so each call returns only lines posted since the last call.
    // Posted drains the queue the same way, so a second Posted call cannot see lines the first one
    // consumed.
    QStringList Memo() {
        QStringList lines;
        while (auto e = out.TakeNext())
            if (e->kind == TOutElement::Memo)
                lines << static_cast<TMemoOut&>(*e).text;
            else if (e->kind == TOutElement::ControlValue)
                lines << static_cast<TControlOut&>(*e).text;
        return lines;
    }
    bool Posted(const QString& text) {
        for (const QString& l : Memo())
            if (l.contains(text))
                return true;
        return false;
    }

    FakeClock clock;
    FakeSerialPort port;
    TOutArray out{clock};
    DialingDevice device;
    TModem modem;
};

// Digits, '+', 'W', 'w', ',' and ';' are kept, while spaces, brackets, '-', '.', '#', '*' and
// other letters are dropped: "ext. 12#*" becomes "12", and an empty input stays empty.
TEST(LegacyModem, DialNumberKeepsOnlyDialCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"8 (495) 123-45-67", "84951234567"},
        {"+7 900 W 12,3;4w", "+7900W12,3;4w"},
        {"ext. 12#*", "12"},
        {"", ""},
    };
    for (const auto& [typed, dialled] : cases)
        EXPECT_EQ(TModem::DialNumber(QString::fromLatin1(typed)), QLatin1String(dialled)) << typed;
}

// An empty phone (direct link) opens with 2 stop bits and "123" (modem link) with 1; both run at
// 19200 baud.
TEST(LegacyModem, StopBitsFollowTheLinkKind) {
    for (const auto& [phone, bits] : {std::pair{"", 2}, std::pair{"123", 1}}) {
        ModemRig rig(QString::fromLatin1(phone));
        rig.modem.Execute();
        EXPECT_EQ(rig.port.StopBits(), bits) << phone;
        EXPECT_EQ(rig.port.baudRate, 19200);
    }
}

// A modem that answers every command line; ATZ as the test says.
void AnswerAll(ModemRig& rig, std::function<void()> onAtz, qint64 connectAfterMs = 100) {
    // ATZ is left to the test's onAtz. AT and AT+CBST=7,0,1 get OK after 50 ms, and ATD gets its
    // own echo at once, then CONNECT 9600 after connectAfterMs.
    rig.port.SetResponder([&rig, onAtz, connectAfterMs](const QByteArray& w) {
        if (w == "ATZ\r")
            onAtz();
        else if (w == "AT+CBST=7,0,1\r" || w == "AT\r")
            rig.port.QueueInput("\r\nOK\r\n", 50);
        else if (w.startsWith("ATD")) {
            rig.port.QueueInput(w, 0); // the echo
            rig.port.QueueInput("\r\nCONNECT 9600\r\n", connectAfterMs);
        }
    });
}

// ATZ gets only its echo after 10 ms. With OK following at 3000 ms the dial still happens, so the
// link keeps waiting past the echo. With no OK at all, ATZ is written three times, the link never
// reaches AT+CBST, and it posts its port error memo.
TEST(LegacyModem, AtzAnsweredOnlyByItsEchoGetsASecondWait) {
    struct Case {
        qint64 okAfterMs; // < 0: never
        bool dialled;
    };
    for (const Case c : {Case{3000, true}, Case{-1, false}}) {
        ModemRig rig(QStringLiteral("123"));
        AnswerAll(rig, [&rig, c] {
            rig.port.QueueInput("ATZ\r\n", 10);
            if (c.okAfterMs >= 0)
                rig.port.QueueInput("\r\nOK\r\n", c.okAfterMs);
        });
        rig.modem.Execute();
        EXPECT_EQ(rig.device.dialled, c.dialled) << c.okAfterMs;
        if (!c.dialled) {
            EXPECT_EQ(rig.Written().count(QStringLiteral("ATZ\r")), 3);
            EXPECT_FALSE(rig.Written().contains(QStringLiteral("AT+CBST=7,0,1\r")));
            EXPECT_TRUE(rig.Posted(QStringLiteral("ОШИБКА! Com - порт не ответил!")));
        }
    }
}

TEST(LegacyModem, BareDialEchoWaitsFortySecondsMoreForConnect) {
    struct Case {
        qint64 connectAfterMs;
        bool dialled;
    };
    // After the echo of "ATD 8900" (the dial form of "8-900"), CONNECT at 60000 or 79000 ms still
    // connects but at 81000 ms does not, so the total wait after a bare echo ends between 79 and
    // 81 seconds.
    for (const Case c : {Case{60000, true}, Case{79000, true}, Case{81000, false}}) {
        ModemRig rig(QStringLiteral("8-900"), true);
        rig.port.SetResponder([&rig, c](const QByteArray& w) {
            if (w == "AT+CREG?\r")
                rig.port.QueueInput("\r\n+CREG: 0,1\r\n\r\nOK\r\n", 10);
            else if (w == "ATZ\r" || w == "AT+CBST=7,0,1\r" || w == "AT\r")
                rig.port.QueueInput("\r\nOK\r\n", 10);
            else if (w == "ATD 8900\r") {
                rig.port.QueueInput("ATD 8900\r", 5);
                rig.port.QueueInput("\r\nCONNECT 9600\r\n", c.connectAfterMs);
            }
        });
        rig.modem.Execute();
        EXPECT_EQ(rig.device.dialled, c.dialled) << c.connectAfterMs;
        if (c.dialled) {
            // The longer wait does not redial, and "+++" shows the link hung up once the device
            // ended it.
            EXPECT_EQ(rig.Written().count(QStringLiteral("ATD 8900\r")), 1);
            EXPECT_TRUE(rig.Written().contains(QStringLiteral("+++"))); // hung up at the end
        }
    }
}

TEST(LegacyModem, RegistrationSpellingsCount) {
    for (const char* answer :
         {"+CREG: 0,1", "+CREG: 0, 5", "+CREG:0,5", "+CREG:0, 5", "+CREG: 0, 1"}) {
        ModemRig rig(QStringLiteral("1"), true);
        rig.port.SetResponder([&rig, answer](const QByteArray& w) {
            if (w == "AT+CREG?\r")
                rig.port.QueueInput("\r\n" + QByteArray(answer) + "\r\n\r\nOK\r\n", 10);
            else if (w == "ATZ\r" || w == "AT+CBST=7,0,1\r" || w == "AT\r")
                rig.port.QueueInput("\r\nOK\r\n", 10);
            else if (w.startsWith("ATD"))
                rig.port.QueueInput("\r\nCONNECT 9600\r\n", 100);
        });
        rig.modem.Execute();
        EXPECT_TRUE(rig.device.dialled) << answer;
        // Only the terminator's spelling ends the attempts early.
        const int attempts = QByteArray(answer) == "+CREG: 0,1" ? 1 : 5;
        EXPECT_EQ(rig.Written().count(QStringLiteral("AT+CREG?\r")), attempts) << answer;
    }
}

// "+CREG: 0,2" never ends the polling, so only the Terminate issued once the clock passes 30000 ms
// stops it. More than one query must have gone out, and neither ATZ nor ATD may follow.
TEST(LegacyModem, TerminateDuringRegistrationStopsBeforeDialling) {
    ModemRig rig(QStringLiteral("123"), true);
    rig.port.SetResponder([&rig](const QByteArray& w) {
        if (w == "AT+CREG?\r")
            rig.port.QueueInput("\r\n+CREG: 0,2\r\n\r\nOK\r\n", 10);
    });
    rig.clock.SetOnAdvance([&rig](qint64 now) {
        if (now > 30000)
            rig.modem.Terminate();
    });
    rig.modem.Execute();
    EXPECT_FALSE(rig.device.dialled);
    EXPECT_GT(rig.Written().count(QStringLiteral("AT+CREG?\r")), 1);
    for (const QString& w : rig.Written())
        EXPECT_FALSE(w.startsWith(QStringLiteral("ATZ")) || w.startsWith(QStringLiteral("ATD")))
            << w.toStdString();
}

// The open fails with a given text. The memo must name the port in one line and carry exactly one
// detail line, and nothing may be written to the port.
TEST(LegacyModem, PortThatWillNotOpenEndsTheThreadWithItsText) {
    ModemRig rig{QString()};
    rig.port.FailOpenWith(QStringLiteral("Permission denied"));
    rig.modem.Execute();
    const QStringList lines = rig.Memo();
    EXPECT_TRUE(lines.contains(QStringLiteral("Ошибка при открытии COM порта: COM1")));
    EXPECT_TRUE(lines.filter(QStringLiteral(" # !!! Ошибка открытия COM порта: ")).size() == 1);
    EXPECT_TRUE(rig.port.writes.isEmpty());
}

TEST(LegacyModem, SendCommandRetriesAndReportsPartialReplies) {
    ModemRig rig{QString()};
    int tries = 0;
    // Only the second write gets an answer, "v>REV", with no "OK" in it. The other two tries get
    // nothing.
    rig.port.SetResponder([&](const QByteArray&) {
        if (++tries == 2)
            rig.port.QueueInput("v>REV");
    });
    rig.port.Open(QStringLiteral("COM1"), 19200);
    // The port is made inside Execute; drive the send through a device that
    // runs on the link's own body.
    struct SendingDevice final : TDevice {
        void ReadPage() override {}
        void WritePage() override {}
        void ReadAll() override {}
        void WriteAll() override {}
        void ProcessRequest(quint8, int) override {
            result = link->SendCommand(QStringLiteral("+v"), reply, true, false, 7,
                                       QStringLiteral("OK"), 4500, 3);
            link->Terminate();
        }
        TModem* link = nullptr;
        QString reply;
        int result = -1;
    } device;
    // This test builds its own TModem with a plain ForwardingPort; the rig only lends its clock,
    // port and output queue.
    TModem modem(QStringLiteral("COM1"), false, device, rig.out, QString(), rig.clock,
                 [&rig] { return std::make_unique<ForwardingPort>(rig.port); });
    device.link = &modem;
    modem.Execute();
    EXPECT_EQ(device.result, 1); // the third try got nothing
    EXPECT_EQ(rig.port.writes.count("+v\r"), 3);
}

// A device object that runs the test's own exchanges on the link thread,
// then ends the link.
struct ScriptedDevice final : TDevice {
    std::function<void(TModem&)> script;
    TModem* link = nullptr;
    void ReadPage() override {}
    void WritePage() override {}
    void ReadAll() override {}
    void WriteAll() override {}
    void ProcessRequest(quint8, int) override {
        script(*link);
        link->Terminate();
    }
};

// One try with "OK" expected within 4500 ms. The reply and the result are dropped, because these
// tests only look at what reaches the log.
void Exchange(TModem& link, const char* command) {
    QString reply;
    link.SendCommand(QString::fromLatin1(command), reply, true, false, 0, QStringLiteral("OK"),
                     4500, 1);
}

// The device and the link live only for this call, so each script runs on a fresh link over the
// rig's port.
void RunScript(ModemRig& rig, std::function<void(TModem&)> script) {
    ScriptedDevice device;
    device.script = std::move(script);
    TModem modem(QStringLiteral("COM1"), false, device, rig.out, QString(), rig.clock,
                 [&rig] { return std::make_unique<ForwardingPort>(rig.port); });
    device.link = &modem;
    modem.Execute();
}

TEST(LegacyModem, SecretsStayOutOfTheLog) {
    ModemRig rig{QString()};
    rig.port.SetResponder([&](const QByteArray& sent) {
        if (sent.startsWith("+N"))
            rig.port.QueueInput("N>pass7\r\nOK\r\n");
        else
            rig.port.QueueInput("OK\r\n");
    });
    RunScript(rig, [](TModem& link) {
        for (const char* command : {"+N", "+P4321", "+bgdata"})
            Exchange(link, command);
    });
    // Masking touches only the log: the port still receives the real "+P4321", and the log shows
    // it as "-> +P****".
    EXPECT_TRUE(rig.port.writes.contains("+P4321\r")) << "the wire is not masked";
    const QString log = rig.Memo().join('\n');
    for (const char* secret : {"pass7", "4321", "gdata", defaults::kMasterKey})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret << "\n" << log.toStdString();
    EXPECT_TRUE(log.contains("-> +P****"));
}

} // namespace

namespace {

// The direct link's farewell on a port whose reply comes the moment the
// link waits on it: the reply wait hands its slice to the port, which ends
// it as soon as input is there, instead of sleeping the slice out.
TEST(LegacyModem, ReplyWaitWakesOnInputInsteadOfSleeping) {
    // Each WaitForInput records the slice it was given and queues "OK" at once. A single recorded
    // slice equal to kPollSleepMs therefore means the reply wait ended in its first slice, woken
    // by the port.
    class AnsweringPort final : public ForwardingPort {
    public:
        AnsweringPort(FakeSerialPort& port, std::vector<int>& waits)
            : ForwardingPort(port), m_port(port), m_waits(waits) {}
        bool WaitForInput(int ms) override {
            m_waits.push_back(ms);
            m_port.QueueInput("OK\r\n");
            return true;
        }

    private:
        FakeSerialPort& m_port;
        std::vector<int>& m_waits;
    };
    FakeClock portClock;
    FakeSerialPort port(portClock);
    std::vector<int> waits;
    DialingDevice device;
    // Output and link use the real clock here, and only the port keeps a fake one, so the result
    // depends on the port waking the wait and not on fake time.
    TOutArray out(SystemClock());
    TModem modem(QStringLiteral("COM1"), false, device, out, QString(), SystemClock(),
                 [&] { return std::make_unique<AnsweringPort>(port, waits); });
    device.link = &modem;
    modem.Execute();
    ASSERT_FALSE(port.writes.isEmpty());
    EXPECT_TRUE(port.writes.last().startsWith("+I"));
    EXPECT_EQ(waits, std::vector<int>{TModem::kPollSleepMs});
    QStringList memo;
    while (auto e = out.TakeNext())
        if (e->kind == TOutElement::Memo)
            memo << static_cast<TMemoOut&>(*e).text;
    EXPECT_TRUE(memo.contains(" <<- ****")) << memo.join('|').toStdString();
}

// Between requests the link idles in short pauses that a new request, or the
// end of the link, cuts short.
TEST(LegacyModem, IdleWaitEndsForARequestOrTheEnd) {
    struct Case {
        const char* what;
        std::function<void(TModem&)> meanwhile;
        bool woken;
    };
    const Case cases[] = {
        {"nothing", [](TModem&) {}, false},
        {"a request", [](TModem& m) { m.SetRequest(5); }, true},
        {"the end", [](TModem& m) { m.Terminate(); }, true},
    };
    for (const Case& c : cases) {
        ModemRig rig{QString()};
        // Clears the connect request so the link is idle, with request 0. The clock hook then does
        // the case's action each time IdleWait advances time. IdleWait(10) is true when a request
        // or Terminate arrives and false when the pause runs out with nothing.
        rig.modem.RequestDone(); // the connect request
        ASSERT_EQ(rig.modem.CurrentRequest(), 0);
        rig.clock.SetOnAdvance([&](qint64) { c.meanwhile(rig.modem); });
        EXPECT_EQ(rig.modem.IdleWait(10), c.woken) << c.what;
    }
}

// While the connect request (1) is pending, SetRequest(3) does not replace it. After Terminate,
// the current request reads 0 even after SetRequest(5).
TEST(LegacyModem, RequestsEndWithTheLink) {
    ModemRig rig{QString()};
    rig.modem.SetRequest(3);
    EXPECT_EQ(rig.modem.CurrentRequest(), 1); // the connect request runs first
    rig.modem.Terminate();
    rig.modem.SetRequest(5);
    EXPECT_EQ(rig.modem.CurrentRequest(), 0);
}

} // namespace

namespace {

// "+N" gets a line with no "OK", logged as " <- ****". The reply to "+L" comes at 6000 ms, past
// the 4500 ms wait. The 2000 ms sleep brings the time to 6500 ms, so that reply is read before
// "+v" and logged as "<<<<- ****". "RING" comes 1000 ms after the complete "+P" reply and is
// caught by the next 2000 ms sleep before "+t", so it is logged unmasked.
TEST(LegacyModem, SecretsStayOutOfPartialAndLateReplies) {
    ModemRig rig{QString()};
    rig.port.SetResponder([&](const QByteArray& sent) {
        if (sent.startsWith("+N")) // no "OK" in time, the rest comes after the wait
            rig.port.QueueInput("N>pass7\r\n");
        if (sent.startsWith("+L"))
            rig.port.QueueInput("L>late8\r\nOK\r\n", 6000);
        if (sent.startsWith("+v"))
            rig.port.QueueInput("v>REV 11.003.000\r\nOK\r\n");
        if (sent.startsWith("+P")) { // answered in full; then something unasked
            rig.port.QueueInput("OK\r\n");
            rig.port.QueueInput("RING\r\n", 1000);
        }
        if (sent.startsWith("+t"))
            rig.port.QueueInput("t>26/12/13,10:00:00\r\nOK\r\n");
    });
    RunScript(rig, [&rig](TModem& link) {
        for (const char* command : {"+N", "+L"})
            Exchange(link, command);
        rig.clock.Sleep(2000);
        for (const char* command : {"+v", "+P4321"})
            Exchange(link, command);
        rig.clock.Sleep(2000);
        Exchange(link, "+t");
    });
    const QString log = rig.Memo().join('\n');
    EXPECT_TRUE(log.contains(" <- ****")) << log.toStdString();
    EXPECT_TRUE(log.contains("<<<<- ****")) << log.toStdString();
    EXPECT_TRUE(log.contains("REV 11.003.000")) << "only the secrets' replies are masked";
    EXPECT_TRUE(log.contains("<<<<- RING")) << "what comes after a whole reply is no secret";
    for (const char* secret : {"pass7", "late8"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret << "\n" << log.toStdString();
}

} // namespace
