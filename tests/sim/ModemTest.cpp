/*
 * Drives the modem link against the simulator in modem mode, where the device is reached only
 * through a dialled call. Each ModemLink test starts a fresh simulator, opens a TModemWorker on
 * its port, wraps it in a TDevVelkorQ9, then dials and exchanges device commands while checking
 * the frames the simulator received and the statuses and log captions the link produced.
 * QuickClock lets the link's long fixed pauses pass at once and runs short ones in real time. Its
 * onPause hook lets a test act from the link's own thread after a set number of queries. The
 * ModemLine tests instead talk to the simulated line byte by byte, or with a real-time link, to
 * check replies and the escape guard time.
 */
#include "q9/link/ComPortWorker.h"
#include "q9/link/Exceptions.h"
#include "q9/link/ModemWorker.h"
#include "q9/protocol/DevVelkorQ9.h"
#include "serial/QtSerialPort.h"
#include "sim/Simulator.h"

#include "support/RecordingLog.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const QString kNumber = QStringLiteral("89001234567");
const QString kFirmware = QStringLiteral("REV 11.004.335");
// The whole reply to "v" as bytes on the line, which the byte-level test compares against.
const QString kVersionReply = ">" + kFirmware + "\r\nOK\r\n";
// Status texts the link reports, compared against the recorded statuses: the last one after a
// failed dial, and the one for the registration stage.
const QString kDialFailed = QStringLiteral("Ошибка при подключении!");
const QString kRegistering = QStringLiteral("Ожидание регистрации в сети: AT+CREG");

// Given to the simulator as its dial and escape-guard delays. The guard is short, so a test needs
// only a 2 * kGuardMs silence before "+++".
constexpr int kDialDelayMs = 30;
constexpr int kGuardMs = 5;
// The link's wait for a device reply, and a shorter one where none comes.
constexpr int kReplyWaitMs = 2000;
constexpr int kNoReplyWaitMs = 200;
// Bounds waits for something the simulator does on its own thread.
constexpr int kSettleMs = 3000;
// How long the line must stay silent before collect takes a reply as complete.
constexpr int kQuietMs = 100;
// Registration queries answered before the test steps in.
constexpr int kQueries = 3;

// modem = true puts the simulated modem between the line and the device. baud 0 means no pacing,
// and a 1 ms latency keeps the exchanges quick.
SimOptions ModemOptions() {
    SimOptions o;
    o.firmware = kFirmware;
    o.historySize = 4;
    o.latencyMs = 1;
    o.baud = 0;
    o.modem = true;
    o.dialDelayMs = kDialDelayMs;
    o.escapeGuardMs = kGuardMs;
    return o;
}

// Real time, except that the modem link's long fixed pauses (it lets a modem
// settle for seconds after ATZ) pass at once. OnPause runs on the link's
// thread at each of its pauses, so it may act on the link as "Отмена" would.
class QuickClock final : public Clock {
public:
    // Pauses of at least this length are skipped. For example, Sleep(3000) adds 3000 to m_skipped
    // and returns at once, while Sleep(20) really sleeps 20 ms.
    static constexpr int kLongPauseMs = 1000;

    // ElapsedMs and Now both add the skipped time, so any deadline the link computes from this
    // clock still sees a skipped pause as fully passed.
    qint64 ElapsedMs() const override { return m_real.ElapsedMs() + m_skipped; }
    void Sleep(int ms) override { Pass(ms, false); }
    void SleepProcessingEvents(int ms) override { Pass(ms, true); }
    QDateTime Now() const override { return m_real.Now().addMSecs(m_skipped); }

    // Called after every pause, skipped or real, on the thread that paused. Tests set it just
    // before Dial and reset it to nullptr afterwards, so later pauses do nothing.
    std::function<void()> onPause;

private:
    void Pass(int ms, bool events) {
        if (ms >= kLongPauseMs)
            m_skipped += ms;
        else if (events)
            m_real.SleepProcessingEvents(ms);
        else
            m_real.Sleep(ms);
        if (onPause)
            onPause();
    }

    RealClock m_real;
    // Total of all skipped pauses in ms; it only grows.
    qint64 m_skipped = 0;
};

} // namespace

class ModemLink : public ::testing::Test {
protected:
    // dev is built on *link, so it is reset first, and the link before the simulator whose port it
    // opened. statuses and log are cleared last, so each case starts with empty records. The
    // ASSERT only returns from Start, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void Start(const SimOptions& options = ModemOptions()) {
        dev.reset();
        link.reset();
        sim = std::make_unique<Simulator>(options);
        QString error;
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
        link = std::make_unique<TModemWorker>(std::make_unique<QtSerialPort>(), clock);
        link->OpenPort(sim->PortName());
        dev = std::make_unique<TDevVelkorQ9>(*link, &log);
        statuses.clear();
        log.Clear();
    }

    // Appends each status text the link reports to statuses, in order, and returns the link's own
    // dial result.
    bool Dial() {
        return link->Dial(kNumber, &log, [this](const QString& s) { statuses << s; });
    }

    // True only when the command succeeds and the text equals the simulator's firmware. Pass a
    // short ms where no answer is expected, so the failure comes quickly.
    bool ReadVersion(int ms = kReplyWaitMs) {
        QString text;
        return dev->Execute("v", text, ms, true) && text == kFirmware;
    }

    // Counts exact matches, so each separate "AT+CREG?" query counts once.
    int Received(const QString& frame) const { return sim->ReceivedFrames().count(frame); }

    // Input until it holds the text, or the wait runs out.
    QString ReadUntil(const QString& text) {
        // Reads straight from the link, not through dev, every kPollMs. After kSettleMs it returns
        // whatever arrived, so callers check the result with contains.
        QString all, chunk;
        for (QDeadlineTimer deadline(kSettleMs); !all.contains(text) && !deadline.hasExpired();) {
            link->ReadAvailable(chunk);
            all += chunk;
            QThread::msleep(TComPortWorker::kPollMs);
        }
        return all;
    }

    // Members are destroyed in reverse order (dev, then link, then sim), so clock, log and
    // statuses outlast all three.
    QuickClock clock;
    RecordingLog log;
    QStringList statuses;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<TModemWorker> link;
    std::unique_ptr<TDevVelkorQ9> dev;
};

// Before a dial the device stays silent. The dial sends exactly five modem commands in order, and
// after it device reads and writes go through.
TEST_F(ModemLink, DeviceAnswersOnlyThroughADialledCall) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(ReadVersion(kNoReplyWaitMs)) << "no call yet";
    EXPECT_FALSE(sim->InCall());

    // Drops the frames of the failed version read above, so ReceivedFrames then holds only the
    // dial's frames.
    sim->ClearLog();
    ASSERT_TRUE(Dial());
    EXPECT_TRUE(link->Connected());
    EXPECT_EQ(statuses, QStringList({"Инициализация модема: ATZ", "Инициализация модема: AT",
                                     "Инициализация модема: ATCBST", kRegistering,
                                     "Набор номера: " + kNumber}));
    EXPECT_EQ(sim->ReceivedFrames(),
              QStringList({"ATZ", "AT", "AT+CBST=7,0,1", "AT+CREG?", "ATD " + kNumber}));
    EXPECT_TRUE(log.Captions().contains("Connect"));
    EXPECT_TRUE(sim->InCall());
    EXPECT_TRUE(sim->ModemOnline());

    EXPECT_TRUE(ReadVersion());
    EXPECT_TRUE(dev->WriteParam("o1A2B"));
    EXPECT_EQ(sim->Parameter("o"), "1A2B");
}

// Byte for byte, as a terminal program on the line sees it.
TEST(ModemLine, AnswersAsAModemWordsIt) {
    Simulator sim(ModemOptions());
    ASSERT_TRUE(sim.Start());
    // Talks to the line directly, with no modem logic in between, so each byte the simulator sends
    // is seen as is.
    TComPortWorker line(false);
    line.OpenPort(sim.PortName());
    // Reads until the line has been silent for kQuietMs. Any chunk resets quiet to 0, so a steady
    // stream keeps the wait going.
    auto collect = [&line] {
        QString all, chunk;
        for (int quiet = 0; quiet < kQuietMs; quiet += TComPortWorker::kPollMs) {
            QThread::msleep(TComPortWorker::kPollMs);
            line.ReadAvailable(chunk);
            if (!chunk.isEmpty())
                quiet = 0;
            all += chunk;
        }
        return all;
    };
    const QString ok = "\r\nOK\r\n", error = "\r\nERROR\r\n", connect = "\r\nCONNECT 9600\r\n";
    struct Step {
        QString sent;
        QString reply;
        bool online;
    };
    // Each step sends raw text, expects the exact reply bytes and the modem's online state
    // afterwards. Outside a call, "+v" gets no reply and ATO gets NO CARRIER. After "+++" the
    // modem leaves online state with the call kept, and ATO returns to it. After ATH, ATO finds no
    // call.
    const Step steps[] = {
        {"ATZ\r\n", ok, false},
        {"at\r", ok, false},
        {"AT+CBST=7,0,1\r\n", ok, false},
        {"AT+CREG?\r\n", "\r\n+CREG: 0,1\r\n" + ok, false},
        {"AT+CBST=9\r\n", error, false},
        {"ATX\r\n", error, false},
        {"ATD\r\n", error, false},
        {"+v\r", "", false},
        {"ATO\r\n", "\r\nNO CARRIER\r\n", false},
        {"ATD " + kNumber + "\r\n", connect, true},
        {"+v\r", kVersionReply, true},
        {"+++", ok, false},
        {"+v\r", "", false},
        {"ATO\r\n", connect, true},
        {"+v\r", kVersionReply, true},
        // Right behind other input "+++" is data; the device gets "+++"
        // with the next line end and answers it itself.
        {"+v\r+++", kVersionReply, true},
        {"\r", "ERROR\r\n", true},
        {"+++", ok, false},
        {"ATH\r\n", ok, false},
        {"ATO\r\n", "\r\nNO CARRIER\r\n", false},
        {"+++ATD" + kNumber + "\r", connect, true},
    };
    // Each failure message carries the sent text, which tells which step failed.
    for (const Step& s : steps) {
        line.Send(s.sent);
        EXPECT_EQ(collect(), s.reply) << s.sent.toStdString();
        EXPECT_EQ(sim.ModemOnline(), s.online) << s.sent.toStdString();
    }
}

// Registration replies, with or without blanks on either side of the comma. The values 1 and 5
// count as registered, while 2 and 3 do not. A registered modem is dialled after a single query.
// Otherwise the link keeps querying until it is cancelled.
TEST_F(ModemLink, RegistrationCountsWithBlanksAnywhere) {
    struct Case {
        QString afterColon;
        bool registered;
    };
    const Case cases[] = {
        {" 0,1", true},  {"0,1", true},    {" 0, 5", true}, {"0,5", true},
        {" 0,2", false}, {" 0, 2", false}, {" 0,3", false},
    };
    for (const Case& c : cases) {
        SimOptions o = ModemOptions();
        o.registration = c.afterColon;
        ASSERT_NO_FATAL_FAILURE(Start(o));
        // "Отмена" once the modem has said often enough that it is not registered.
        clock.onPause = [this] {
            if (Received("AT+CREG?") >= kQueries)
                link->CancelDial();
        };
        const std::string name = c.afterColon.toStdString();
        EXPECT_EQ(Dial(), c.registered) << name;
        // Cleared so that pauses in the next case's Start or reads do not cancel anything.
        clock.onPause = nullptr;
        EXPECT_EQ(sim->InCall(), c.registered) << name;
        EXPECT_EQ(Received("ATD " + kNumber), c.registered ? 1 : 0) << name;
        if (c.registered) {
            EXPECT_EQ(Received("AT+CREG?"), 1) << name;
        } else {
            EXPECT_TRUE(link->DialCancelled()) << name;
            EXPECT_GE(Received("AT+CREG?"), kQueries) << name;
            // The last status is still the registration one, showing that the cancel came before
            // any dial status.
            EXPECT_EQ(statuses.constLast(), kRegistering) << name;
        }
    }
}

// Registration turns to registered while the third query's answer is in, so the link's next query
// finds it and dials. The result is exactly kQueries + 1 queries.
TEST_F(ModemLink, RegistrationArrivingWhileTheLinkAsksEndsTheLoop) {
    SimOptions o = ModemOptions();
    o.registration = QStringLiteral(" 0,2");
    ASSERT_NO_FATAL_FAILURE(Start(o));
    clock.onPause = [this] {
        if (Received("AT+CREG?") == kQueries)
            sim->SetRegistration(QStringLiteral(" 0,5"));
    };
    ASSERT_TRUE(Dial());
    clock.onPause = nullptr;
    EXPECT_EQ(Received("AT+CREG?"), kQueries + 1);
    EXPECT_TRUE(ReadVersion());
}

// ModemAnswer makes the simulated modem answer a command with a given result, times times, or
// until cleared when times is 0 or less. Results of the dial end it with kDialFailed. Repeated
// errors in initialisation also end the dial, while two errors followed by an OK are retried
// through.
TEST_F(ModemLink, InjectedResultsEndTheDialOrAreRetried) {
    struct Case {
        QString command;
        QString result;
        int times; // <= 0: until cleared
        bool connects;
        QString logged; // the reason the link logs, if any
    };
    const Case cases[] = {
        {"ATD", "BUSY", 1, false, "ОШИБКА! Линия занята(BUSY)!"},
        {"ATD", "NO CARRIER", 1, false,
         "ОШИБКА! Не могу установить соединение или оно разорвано(NO CARRIER)!"},
        {"ATD", "NO DIALTONE", 1, false, "ОШИБКА! Нет сигнала в линии(NO DIALTONE)!"},
        {"ATD", "NO ANSWER", 1, false, "ОШИБКА! Нет ответа(NO ANSWER)!"},
        {"ATD", "ERROR", 1, false, ""},
        {"at", "ERROR", 2, false, "Ошибка при инициализации модема!"},
        {"AT+CREG?", "ERROR", 0, false, "ОШИБКА! Слишком много ошибока от модема!"},
        // Retried: the OK after two errors sets the count back.
        {"ATZ", "ERROR", 2, true, ""},
        {"AT + CBST=7,0,1", "ERROR", 1, true, ""},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start());
        sim->ModemAnswer(c.command, c.result, c.times);
        const std::string name = (c.command + " " + c.result).toStdString();
        EXPECT_EQ(Dial(), c.connects) << name;
        EXPECT_EQ(sim->InCall(), c.connects) << name;
        EXPECT_EQ(link->Connected(), c.connects) << name;
        if (!c.logged.isEmpty()) {
            EXPECT_TRUE(log.Captions().contains(c.logged)) << name;
        }
        if (c.command == "ATD") {
            EXPECT_EQ(statuses.constLast(), kDialFailed) << name;
        }
        if (c.connects) {
            // A count of 0 after the connect shows that the OK following the errors reset it.
            EXPECT_EQ(link->ErrorCount(), 0) << name;
            // Each injected error caused one resend, plus the send that got OK. For example, ATZ
            // with 2 errors is received 3 times. CommandKey gives the key under which the case's
            // command is counted among received frames.
            EXPECT_EQ(Received(ModemStage::CommandKey(c.command)), c.times + 1) << name;
            EXPECT_TRUE(ReadVersion()) << name;
            continue;
        }
        // Only the injected answers fail: the next dial goes through.
        sim->ClearAnswers();
        EXPECT_TRUE(Dial()) << name;
        EXPECT_TRUE(ReadVersion()) << name;
    }
}

// DropCall ends the call from the simulator side. The next exchange then throws TModemException
// naming NO CARRIER instead of returning false, and the device stays out of reach until the next
// dial.
TEST_F(ModemLink, DroppedCallRaisesAtTheNextExchange) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Dial());
    ASSERT_TRUE(ReadVersion());
    sim->DropCall();
    try {
        // Must throw; reaching ADD_FAILURE means the read returned normally.
        ReadVersion();
        ADD_FAILURE() << "no exception";
    } catch (const TModemException& e) {
        EXPECT_TRUE(e.Message().contains("(NO CARRIER)")) << e.Message().toStdString();
    }
    EXPECT_FALSE(sim->InCall());
    EXPECT_FALSE(ReadVersion(kNoReplyWaitMs)) << "the device went with the call";

    ASSERT_TRUE(Dial());
    EXPECT_TRUE(ReadVersion());
}

TEST_F(ModemLink, EscapeAndHangUpLeaveTheDeviceOutOfReach) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(Dial());
    ASSERT_TRUE(ReadVersion());
    // A modem takes "+++" only after a silence; the link does not wait for one.
    QThread::msleep(2 * kGuardMs);
    // Each answer is taken here, so that no device wait sees its "OK".
    link->Escape();
    // Takes the modem's OK here, before any device wait could mistake it for a reply.
    EXPECT_TRUE(ReadUntil("OK").contains("OK"));
    EXPECT_TRUE(sim->InCall());
    EXPECT_FALSE(sim->ModemOnline());
    EXPECT_FALSE(ReadVersion(kNoReplyWaitMs)) << "the modem has the line, not the device";

    link->SendHangUp();
    EXPECT_TRUE(ReadUntil("OK").contains("OK"));
    EXPECT_TRUE(link->HungUp());
    EXPECT_FALSE(sim->InCall());
    // Escape sent "+++" exactly once, and ATH was the last frame.
    EXPECT_EQ(Received("+++"), 1);
    EXPECT_EQ(sim->ReceivedFrames().constLast(), "ATH");

    QString reply;
    EXPECT_FALSE(dev->Execute("v", reply, kNoReplyWaitMs, true));
    EXPECT_TRUE(reply.isEmpty()) << reply.toStdString();
    // Counts the one successful read, plus kAttempts frames each from the failed ReadVersion and
    // the failed Execute.
    EXPECT_EQ(Received("+v"), 1 + 2 * TDevice::kAttempts) << "sent, but only the modem heard it";
}

// A real modem's guard time, in real time: "+++" close behind other input is
// data, so "ATH" after it reaches the device and the call stays up; the link's
// own escape keeps the silence and hangs up.
TEST(ModemLine, EscapeCountsOnlyAfterTheGuardTime) {
    SimOptions options = ModemOptions();
    // Uses the simulator's default guard time instead of kGuardMs, so the 50 ms gap below falls
    // inside it.
    options.escapeGuardMs = SimOptions().escapeGuardMs;
    Simulator sim(options);
    ASSERT_TRUE(sim.Start());
    // No clock is given here, so this link runs on real time and uses DialNumber, without statuses
    // or a log.
    TModemWorker link(std::make_unique<QtSerialPort>());
    link.OpenPort(sim.PortName());
    ASSERT_TRUE(link.DialNumber(kNumber));
    TDevVelkorQ9 dev(link, nullptr);
    QString version;
    ASSERT_TRUE(dev.Execute("v", version, kReplyWaitMs, true));

    // With no guard silence between them, "+++" and the following hang-up reach the device as the
    // single data frame "+++ATH".
    link.SendRaw(QStringLiteral("+++"));
    QThread::msleep(50);
    link.SendHangUp();
    QThread::msleep(kQuietMs);
    EXPECT_TRUE(sim.InCall());
    EXPECT_TRUE(sim.ModemOnline());
    EXPECT_TRUE(sim.ReceivedFrames().contains("+++ATH")) << "the device got it as data";
    ASSERT_TRUE(dev.Execute("v", version, kReplyWaitMs, true)) << "the call is still up";

    // Escape keeps the silence itself. The loop then waits up to kSettleMs for the simulator to
    // end the call.
    link.Escape();
    link.SendHangUp();
    for (QDeadlineTimer deadline(kSettleMs); sim.InCall() && !deadline.hasExpired();)
        QThread::msleep(TComPortWorker::kPollMs);
    EXPECT_FALSE(sim.InCall());
}
