/*
 * Tests TModemWorker against a FakeSerialPort that shares a FakeClock with it, so every wait the
 * worker makes is measured in fake time. The Modem fixture answers each written command from a
 * per-command script and counts how often each command was answered. Tests rewrite the script,
 * queue unasked input or hook clock advances, then call the worker. They check the limit on errors
 * in a row, result texts that raise TModemException, reply matching, the dial procedure with its
 * statuses and log, cancelling, the escape guard times and a port closing in the middle of a wait.
 */
#include "q9/link/Exceptions.h"
#include "q9/link/ModemWorker.h"

#include "support/FakeSerialPort.h"
#include "support/RecordingLog.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A modem on a fake port: each command gets the next reply of its script
// (the last one repeats); unknown commands get nothing.
struct Modem {
    // Shared by the fake port and the worker; declared first so it is built before both and, with
    // members destroyed in reverse order, outlives them.
    FakeClock clock;
    // Non-owning: the worker takes ownership through the unique_ptr in the constructor, and the
    // test keeps this pointer to script, inspect or close the port.
    FakeSerialPort* port;
    TModemWorker link;
    // Keyed by the exact bytes written, CR LF included; a command missing from the map gets no
    // answer at all.
    std::map<QByteArray, QList<QByteArray>> script;
    // Only scripted commands are counted, because the responder returns before the increment for
    // anything else.
    std::map<QByteArray, int> asked;

    // port must be declared before link, because members are initialised in declaration order and
    // link receives the port already created; clock comes first for the same reason.
    Modem() : port(new FakeSerialPort(clock)), link(std::unique_ptr<SerialPort>(port), clock) {
        // Every test starts with the port open and a default script that answers the whole dial
        // procedure successfully.
        link.OpenPort("ttyMODEM");
        script["ATZ\r\n"] = {"\r\nOK\r\n"};
        script["AT\r\n"] = {"\r\nOK\r\n"};
        script["AT+CBST=7,0,1\r\n"] = {"\r\nOK\r\n"};
        script["AT+CREG?\r\n"] = {"\r\n+CREG: 0,1\r\n\r\nOK\r\n"};
        script["ATD 89001234567\r\n"] = {"\r\nCONNECT 9600\r\n"};
        port->SetResponder([this](const QByteArray& sent) {
            const auto it = script.find(sent);
            if (it == script.end() || it->second.isEmpty())
                return;
            // The n-th ask takes reply n, clamped to the last: with {ERROR, ERROR, OK} the asks
            // get ERROR, ERROR, OK, and OK again after that.
            const int n = asked[sent]++;
            const QByteArray reply = it->second[qMin<qsizetype>(n, it->second.size() - 1)];
            // An empty string in a script means silence, so a test can make the modem stop
            // answering a command.
            if (!reply.isEmpty())
                port->QueueInput(reply, 100);
        });
    }
    // One entry per write, in order, for comparing with expected command lists.
    QStringList Written() const {
        QStringList out;
        for (const QByteArray& w : port->writes)
            out << QString::fromLatin1(w);
        return out;
    }
};

} // namespace

TEST(ModemWorker, CreatedWithModemSettings) {
    Modem m;
    // The modem link starts with a 5000 wait time-out, RTS control off and RtsOnSend set.
    EXPECT_EQ(m.link.GetTimeout(), 5000);
    EXPECT_FALSE(m.link.RtsControl());
    EXPECT_TRUE(m.link.RtsOnSend());
}

TEST(ModemWorker, ErrorsInARowAreCountedAndAnOkResetsTheCount) {
    Modem m;
    // ResetModem resends ATZ after each error reply, so success here takes three asks.
    m.script["ATZ\r\n"] = {"\r\nERROR\r\n", "\r\nERROR\r\n", "\r\nOK\r\n"};
    EXPECT_TRUE(m.link.ResetModem());
    EXPECT_EQ(m.link.ErrorCount(), 0);
    EXPECT_EQ(m.asked["ATZ\r\n"], 3);
    // Each error reply ends its wait at once, not at the 21 s time-out.
    EXPECT_LT(m.clock.ElapsedMs(), 1000);
}

// Counted per wait: the empty polls while a slow modem thinks do not reset it.
TEST(ModemWorker, FourthErrorInARowRaises) {
    Modem m;
    // The script repeats this reply for every AT, and it counts as an error even without a leading
    // CR LF; Attention returns false after two such waits.
    m.script["AT\r\n"] = {"ERROR\r\n"};
    EXPECT_FALSE(m.link.Attention());  // two errors
    EXPECT_EQ(m.link.ErrorCount(), 2);
    m.link.Send("AT\r\n");
    EXPECT_FALSE(m.link.CheckReply("OK", 1000));
    EXPECT_EQ(m.link.ErrorCount(), 3);
    m.link.Send("AT\r\n");
    // The fourth error in a row makes CheckReply throw instead of returning false.
    try {
        m.link.CheckReply("OK", 1000);
        FAIL() << "no exception";
    } catch (const TModemException& e) {
        EXPECT_EQ(e.Message(), "ОШИБКА! Слишком много ошибока от модема!");
    }
}

TEST(ModemWorker, ResultTextsRaiseTheirMessages) {
    // Each text is queued with no command sent, so CheckReply meets it directly; the lowercase row
    // shows that matching ignores case.
    const std::pair<const char*, const char*> cases[] = {
        {"BUSY", "ОШИБКА! Линия занята(BUSY)!"},
        {"\r\nNO CARRIER\r\n", "ОШИБКА! Не могу установить соединение или оно разорвано(NO CARRIER)!"},
        {"no dialtone", "ОШИБКА! Нет сигнала в линии(NO DIALTONE)!"},
        {"DISCONNECT", "ОШИБКА! Обрыв Соединения(DISCONNECT)!"},
        {"NO ANSWER", "ОШИБКА! Нет ответа(NO ANSWER)!"},
        {"BUSY NO CARRIER", "ОШИБКА! Линия занята(BUSY)!"},  // first in table order
    };
    for (const auto& [input, message] : cases) {
        SCOPED_TRACE(input);
        // A fresh Modem per case, so no error count or pending input carries over.
        Modem m;
        m.port->QueueInput(input, 40);
        try {
            m.link.CheckReply("OK", 5000);
            ADD_FAILURE() << "no exception";
        } catch (const TModemException& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

TEST(ModemWorker, NoCarrierDuringADeviceCommandReachesTheCaller) {
    Modem m;
    // +o\r is a device command, not an AT command, yet the NO CARRIER answer still raises instead
    // of coming back as a reply.
    m.script["+o\r"] = {"\r\nNO CARRIER\r\n"};
    ASSERT_TRUE(m.link.Send("+o\r"));
    QString reply;
    EXPECT_THROW(m.link.WaitReply(reply, "OK", 5000), TModemException);
}

TEST(ModemWorker, CallDroppedWhileIdleRaisesBeforeTheNextSend) {
    Modem m;
    // NO CARRIER is already pending before anything is sent; Send reads it and throws before
    // writing.
    m.port->QueueInput("\r\nNO CARRIER\r\n");
    EXPECT_THROW(m.link.Send("+v\r"), TModemException);
    EXPECT_TRUE(m.port->writes.isEmpty());
    EXPECT_EQ(m.port->purgeInputCount, 0);  // the modem link reads instead of purging
}

TEST(ModemWorker, DeviceRepliesAreMatchedByTheirAnswerWords) {
    struct Case {
        const char* reply;
        bool ok;
        int errorCount;  // after the wait
    };
    // WaitReply must return each scripted answer whole, which shows the wait ended only at the
    // final OK or ERROR and not at a word inside a value; only a bare ERROR line raises the count.
    const Case cases[] = {
        {">NOK\r\n", false, 0},  // a refusal is no success on any link
        {"IGN\r\nOK\r\n", true, 0},  // "IGN" ends no wait over a modem
        {">book.ru\r\nOK\r\n", true, 0},
        {">terror\r\nOK\r\n", true, 0},  // a value is no modem error
        {"\r\nERROR\r\n", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        Modem m;
        m.script["+v\r"] = {c.reply};
        QString reply;
        m.link.Send("+v\r");
        EXPECT_EQ(m.link.WaitReply(reply, "OK", 5000), c.ok);
        EXPECT_EQ(reply, QString::fromLatin1(c.reply));
        EXPECT_EQ(m.link.ErrorCount(), c.errorCount);
    }
}

TEST(ModemWorker, WaitForTakesWhatIsPendingAtOnce) {
    Modem m;
    // Pending input ends the wait at once: WaitFor returns true though "never" is absent, and no
    // fake time passes.
    m.port->QueueInput("abc");
    QString reply;
    EXPECT_TRUE(m.link.WaitFor(reply, "never", 5000));
    EXPECT_EQ(reply, "abc");
    EXPECT_EQ(m.clock.ElapsedMs(), 0);
}

TEST(ModemWorker, RegistrationAcceptsHomeAndRoamingWithBlanks) {
    // Status 1 or 5 after a first field of 0 is accepted with or without a blank and in either
    // case; status 2, status 3 and "1,1" are rejected.
    const std::pair<const char*, bool> cases[] = {
        {"+CREG: 0,1\r\nOK", true},   {"+CREG: 0, 5\r\nOK", true}, {"+creg:0,5\r\nOK", true},
        {"+CREG: 0,2\r\nOK", false},  {"+CREG: 0,3\r\nOK", false}, {"+CREG: 1,1\r\nOK", false},
    };
    for (const auto& [reply, registered] : cases) {
        SCOPED_TRACE(reply);
        Modem m;
        m.script["AT+CREG?\r\n"] = {reply};
        EXPECT_EQ(m.link.CheckRegistration(), registered);
    }
}

TEST(ModemWorker, DialRunsTheWholeProcedure) {
    Modem m;
    RecordingLog log;
    QStringList statuses;
    // With the default script every step succeeds; each step reports a status, and the log records
    // each command followed by its answer.
    EXPECT_TRUE(m.link.Dial("89001234567", &log, [&](const QString& s) { statuses << s; }));
    EXPECT_TRUE(m.link.Connected());
    EXPECT_EQ(statuses, (QStringList{"Инициализация модема: ATZ", "Инициализация модема: AT",
                                     "Инициализация модема: ATCBST",
                                     "Ожидание регистрации в сети: AT+CREG",
                                     "Набор номера: 89001234567"}));
    EXPECT_EQ(log.Captions(), (QStringList{"ATZ", "OK", "AT", "OK", "AT+CBST=7,0,1", "OK",
                                           "AT+CREG?", "OK", "ATD 89001234567", "Connect"}));
    EXPECT_EQ(m.Written(), (QStringList{"ATZ\r\n", "AT\r\n", "AT+CBST=7,0,1\r\n", "AT+CREG?\r\n",
                                        "ATD 89001234567\r\n"}));
    // DTR is dropped and raised before RTS is dropped and raised.
    EXPECT_EQ(m.port->lineEvents, (std::vector<QByteArray>{"DTR-", "DTR+", "RTS-", "RTS+"}));
}

TEST(ModemWorker, DialFailuresEndWithTheirStatus) {
    struct Case {
        const char* name;
        QByteArray command;
        QList<QByteArray> replies;
        QString lastStatus;
        QString lastLog;
    };
    // BUSY on the dial ends with the connection-error status and the BUSY message logged last;
    // silence after AT leaves the status at that initialisation step and logs the initialisation
    // error.
    const Case cases[] = {
        {"busy", "ATD 89001234567\r\n", {"\r\nBUSY\r\n"}, "Ошибка при подключении!",
         "ОШИБКА! Линия занята(BUSY)!"},
        {"no answer to AT", "AT\r\n", {""}, "Инициализация модема: AT",
         "Ошибка при инициализации модема!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Modem m;
        m.script[c.command] = c.replies;
        RecordingLog log;
        QStringList statuses;
        EXPECT_FALSE(m.link.Dial("89001234567", &log, [&](const QString& s) { statuses << s; }));
        EXPECT_FALSE(m.link.Connected());
        EXPECT_EQ(statuses.last(), c.lastStatus);
        EXPECT_EQ(log.Captions().last(), c.lastLog);
    }
}

TEST(ModemWorker, SearchingNetworkLoopsUntilCancelled) {
    Modem m;
    m.script["AT+CREG?\r\n"] = {"+CREG: 0,2\r\nOK\r\n"};
    // Each clock advance during a wait checks how many registration queries have been answered and
    // cancels the dial once seven have.
    m.clock.SetOnAdvance([&](qint64) {
        if (m.asked["AT+CREG?\r\n"] >= 7)
            m.link.CancelDial();
    });
    EXPECT_FALSE(m.link.Dial("89001234567", nullptr, [](const QString&) {}));
    EXPECT_TRUE(m.link.DialCancelled());
    // The cancel set after the seventh query stops the loop before an eighth AT+CREG?, and no ATD
    // is ever written.
    EXPECT_EQ(m.asked["AT+CREG?\r\n"], 7);
    EXPECT_FALSE(m.Written().contains("ATD 89001234567\r\n"));
}

TEST(ModemWorker, EscapeKeepsTheGuardTimeOnBothSidesBeforeHangingUp) {
    Modem m;
    std::vector<qint64> writtenAt;
    // Replacing the responder drops the script, so nothing answers; the new responder only records
    // the fake time of each write.
    m.port->SetResponder([&](const QByteArray&) { writtenAt.push_back(m.clock.ElapsedMs()); });
    m.link.Send("+v\r");
    m.link.Escape();
    m.link.SendHangUp();
    EXPECT_EQ(m.Written(), (QStringList{"+v\r", "+++", "ATH\r\n"}));
    ASSERT_EQ(writtenAt.size(), 3u);
    // At least 1000 of silence on each side of +++: after the last data and before ATH.
    EXPECT_GE(writtenAt[1] - writtenAt[0], 1000);
    EXPECT_GE(writtenAt[2] - writtenAt[1], 1000);
    EXPECT_TRUE(m.link.HungUp());
}

TEST(ModemWorker, PortThatClosesDuringAWaitIsALinkFailure) {
    Modem m;
    m.clock.SetOnAdvance([&](qint64 t) {
        if (t >= 200)
            m.port->Close();
    });
    ASSERT_TRUE(m.link.Send("+v\r"));
    QString reply;
    EXPECT_THROW(m.link.WaitReply(reply, "OK", 5000), TCommException);
    // A closed port is a link failure, TCommException rather than TModemException, and it is
    // noticed within one poll period after the close at 200.
    EXPECT_LE(m.clock.ElapsedMs(), 200 + TComPortWorker::kPollMs);
}
