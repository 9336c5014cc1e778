/*
 * Serves the simulated device on a thread of its own. Start checks the firmware text, opens the
 * log and the line, then starts Run. Run gathers input in a pending buffer, cuts it at CR or LF
 * into frames and passes each to Serve. Serve sends a frame to the modem stage while a modem is
 * set and not online. Otherwise PlanReply, under m_mutex, takes the device's answer and applies
 * the faults a test has set, and the reply is written outside the lock, paced to the baud rate.
 * Stop sets m_stop, wakes every pause through m_wake, interrupts the line, joins the thread and
 * saves the state.
 */
#include "sim/Simulator.h"

#include "common/Clock.h"
#include "common/Cp1251.h"
#include "common/IniFile.h"
#include "sim/MemorySimLine.h"
#ifndef Q_OS_WIN
#include "sim/PseudoTerminal.h"
#endif

#include <algorithm>
#include <chrono>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// Paced replies go out in slices of this many milliseconds of line time.
constexpr int kPaceSliceMs = 5;
// At the default 19200 baud this gives 1920 bytes a second.
constexpr int kBitsPerByte = 10;
// Compared against the whole pending buffer, so "+++" counts as the escape only when nothing else
// has come with it.
const QByteArray kEscape = QByteArrayLiteral("+++");

// Texts handed to another thread share nothing with the model's own.
QString Detached(const QString& text) {
    // Building from constData copies the characters, so the result shares no buffer with the text
    // given.
    return QString(text.constData(), text.size());
}

// Index of the first terminator of either kind, or -1 when there is none; for "ab\ncd\r", cr is 5
// and lf is 2, so the frame ends at 2.
qsizetype FrameEnd(const QByteArray& bytes) {
    const qsizetype cr = bytes.indexOf('\r');
    const qsizetype lf = bytes.indexOf('\n');
    if (cr < 0 || lf < 0)
        return std::max(cr, lf);
    return std::min(cr, lf);
}

// Without the pseudo-terminal build, inMemory is ignored and the line is always in memory.
std::unique_ptr<SimLine> MakeLine([[maybe_unused]] bool inMemory) {
#ifndef Q_OS_WIN
    if (!inMemory)
        return std::make_unique<PseudoTerminal>();
#endif
    return std::make_unique<MemorySimLine>();
}

} // namespace

// The state file is loaded into the current device model only, once, before Start; the legacy
// device is built beside the model, not in its place.
Simulator::Simulator(SimOptions options)
    : m_options(std::move(options)),
      m_line(MakeLine(m_options.memoryLine)),
      m_model(std::make_unique<DeviceModel>(m_options, SystemClock())),
      m_modem(m_options.registration) {
    if (m_options.legacy)
        m_legacy = std::make_unique<LegacyDevice>(m_options.legacyDevice, m_options.masterKey,
                                                  SystemClock());
    if (!m_options.stateFile.isEmpty())
        m_model->Load(IniFile(m_options.stateFile));
}

Simulator::~Simulator() {
    Stop();
}

// The firmware check comes first, so a bad text opens nothing. m_stop and m_lineOpen are set
// before the thread starts because Run loops on them at once.
bool Simulator::Start(QString* error) {
    if (IsRunning())
        return true;
    if (!FirmwareVersion::Parse(m_options.firmware)) {
        if (error)
            *error = QStringLiteral("not a firmware version text: ") + m_options.firmware;
        return false;
    }
    if (!m_options.logFile.isEmpty() && !m_log.OpenFile(m_options.logFile, error))
        return false;
    if (!m_line->Open(error))
        return false;
    m_portName = m_line->PortName();
    m_stop = false;
    m_lineOpen = true;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// m_stop is set under m_wakeMutex, so a Pause that has just checked it cannot miss the notify. The
// line is closed only after the join, so the serving thread never uses a closed line. The save
// result is ignored.
void Simulator::Stop() {
    if (!IsRunning())
        return;
    {
        std::lock_guard lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_line->Interrupt();
    m_thread.join();
    m_line->Close();
    m_lineOpen = false;
    std::lock_guard lock(m_mutex);
    SaveStateLocked(nullptr);
}

QString Simulator::PortName() const {
    return m_portName;
}

// Built from the log, so ClearLog also empties this list; overrun input logged as received appears
// here too.
QStringList Simulator::ReceivedFrames() const {
    QStringList frames;
    for (const FrameLogEntry& e : m_log.Entries())
        if (e.kind == FrameLogEntry::Kind::Received) {
            QByteArray f = e.bytes;
            while (f.endsWith('\r') || f.endsWith('\n'))
                f.chop(1);
            frames << cp1251::decode(f);
        }
    return frames;
}

QString Simulator::Firmware() const {
    std::lock_guard lock(m_mutex);
    return Detached(m_model->Firmware().text);
}

std::optional<QString> Simulator::Parameter(const QString& word) const {
    std::lock_guard lock(m_mutex);
    const std::optional<QString> value = m_model->Parameter(word);
    if (!value)
        return std::nullopt;
    return Detached(*value);
}

bool Simulator::SetParameter(const QString& word, const QString& value) {
    std::lock_guard lock(m_mutex);
    return m_model->SetParameter(word, Detached(value));
}

void Simulator::WithDevice(const std::function<void(DeviceModel&)>& action) {
    std::lock_guard lock(m_mutex);
    action(*m_model);
}

void Simulator::WithLegacyDevice(const std::function<void(LegacyDevice&)>& action) {
    std::lock_guard lock(m_mutex);
    if (m_legacy)
        action(*m_legacy);
}

bool Simulator::SaveState(QString* error) {
    std::lock_guard lock(m_mutex);
    return SaveStateLocked(error);
}

// Needs m_mutex held; with no state file there is nothing to save and it succeeds.
bool Simulator::SaveStateLocked(QString* error) {
    if (m_options.stateFile.isEmpty())
        return true;
    IniFile ini(m_options.stateFile); // keeps whatever else the file holds
    m_model->Save(ini);
    return ini.Save(error);
}

void Simulator::DropReplies(int count) {
    std::lock_guard lock(m_mutex);
    // Replaces any count still left instead of adding to it.
    m_dropReplies = count;
}

void Simulator::AnswerWith(const QString& word, const QString& answer, int times) {
    std::lock_guard lock(m_mutex);
    // The text is encoded to CP1251 and given CR LF here, once, so PlanReply sends the bytes as
    // they stand.
    m_answers.push_back(FixedAnswer{Detached(word), cp1251::encode(answer) + "\r\n", times});
}

void Simulator::ClearAnswers() {
    std::lock_guard lock(m_mutex);
    m_answers.clear();
    m_modem.ClearResults();
}

void Simulator::SplitNextReply(int pauseMs) {
    std::lock_guard lock(m_mutex);
    m_splitPauseMs = pauseMs;
}

void Simulator::CloseAfterFrames(int frames) {
    std::lock_guard lock(m_mutex);
    m_closeAfter = frames;
}

void Simulator::SetRegistration(const QString& afterColon) {
    std::lock_guard lock(m_mutex);
    m_modem.SetRegistration(Detached(afterColon));
}

void Simulator::ModemAnswer(const QString& command, const QString& result, int times) {
    std::lock_guard lock(m_mutex);
    m_modem.SetResult(Detached(command), Detached(result), times);
}

void Simulator::DropCall() {
    {
        std::lock_guard lock(m_mutex);
        m_dropCall = true;
    }
    // Interrupt ends the pending Read early, so ServeCallDrop runs on the next turn of the loop
    // rather than after up to kPollMs.
    m_line->Interrupt();
}

bool Simulator::InCall() const {
    std::lock_guard lock(m_mutex);
    return m_modem.InCall();
}

bool Simulator::ModemOnline() const {
    std::lock_guard lock(m_mutex);
    return m_modem.Online();
}

void Simulator::Run() {
#ifdef __linux__
    // The device's latency and pacing to the microsecond, not to the
    // scheduler's default 50 us of slack per sleep: the benchmarks hold the
    // program to the device's own time.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    // Bytes kept across reads until a terminator arrives. overrun records that input was thrown
    // away, so the next frame, even an empty one, is answered with ERROR.
    QByteArray pending;
    bool overrun = false;
    EscapeWatch escape;
    while (!m_stop) {
        if (!m_lineOpen) {
            Pause(kPollMs);
            continue;
        }
        ServeCallDrop();
        const QByteArray input = m_line->Read(ReadWaitMs(pending, escape));
        if (!input.isEmpty()) {
            const auto now = std::chrono::steady_clock::now();
            // Silence is measured only before the first byte of a new buffer, the first "+" of a
            // possible escape.
            if (pending.isEmpty())
                escape.quietBefore =
                    now - escape.lastInput >= std::chrono::milliseconds(m_options.escapeGuardMs);
            escape.lastInput = now;
            pending += input;
        }
        // Checked before framing because "+++" carries no terminator.
        if (IsEscape(pending, escape)) {
            m_log.Add(FrameLogEntry::Kind::Received, pending);
            pending.clear();
            std::unique_lock lock(m_mutex);
            const ModemStage::Answer answer = m_modem.Escape();
            lock.unlock();
            SendModemAnswer(answer, m_options.latencyMs);
            continue;
        }
        for (qsizetype end; m_lineOpen && !m_stop && (end = FrameEnd(pending)) >= 0;) {
            // What follows a frame came with it, not after a silence.
            escape.quietBefore = false;
            qsizetype next = end + 1;
            // CR LF is taken as one terminator, so "AT\r\n" gives raw "AT\r\n" and frame "AT". A
            // CR whose LF is still on its way leaves that LF to arrive alone next time as an empty
            // frame.
            if (pending[end] == '\r' && next < pending.size() && pending[next] == '\n')
                ++next;
            const QByteArray raw = pending.left(next);
            const QByteArray frame = pending.left(end);
            pending.remove(0, next);
            // A blank line, or the LF of a CR LF that came in two reads.
            if (frame.isEmpty() && !overrun)
                continue;
            // An empty frame still gets here while overrun is set, so the ERROR for the discarded
            // input goes out.
            const bool tooLong = frame.size() > kMaxFrameBytes;
            // std::exchange clears overrun, so only one frame answers for one overrun.
            Serve(raw, frame, std::exchange(overrun, false) || tooLong);
        }
        // No terminator within kMaxFrameBytes: the input is logged and dropped, and reading starts
        // over.
        if (pending.size() > kMaxFrameBytes) {
            m_log.Add(FrameLogEntry::Kind::Received, pending);
            Note(QStringLiteral("input overrun, frame discarded"));
            pending.clear();
            overrun = true;
        }
    }
}

// Normally the poll time. While a modem's pending "+++" followed silence, the wait ends when the
// guard time runs out: with 1000 ms guard and 970 ms silent it waits 30 ms, clamped to 0..kPollMs.
int Simulator::ReadWaitMs(const QByteArray& pending, const EscapeWatch& escape) const {
    using namespace std::chrono;
    if (!m_options.modem || pending != kEscape || !escape.quietBefore)
        return kPollMs;
    const auto silent = duration_cast<milliseconds>(steady_clock::now() - escape.lastInput);
    return std::clamp<int>(m_options.escapeGuardMs - static_cast<int>(silent.count()), 0, kPollMs);
}

// The escape also needs the guard time of silence after "+++", and counts only while the modem is
// online.
bool Simulator::IsEscape(const QByteArray& pending, const EscapeWatch& escape) const {
    using namespace std::chrono;
    if (!m_options.modem || pending != kEscape || !escape.quietBefore ||
        steady_clock::now() - escape.lastInput < milliseconds(m_options.escapeGuardMs))
        return false;
    std::lock_guard lock(m_mutex);
    return m_modem.Online();
}

// std::exchange takes the flag once, so one DropCall gives one answer, sent with no delay.
void Simulator::ServeCallDrop() {
    std::unique_lock lock(m_mutex);
    if (!std::exchange(m_dropCall, false))
        return;
    const ModemStage::Answer answer = m_modem.DropCall();
    lock.unlock();
    SendModemAnswer(answer, 0);
}

void Simulator::ServeModem(const QByteArray& raw, const QByteArray& frame, bool overrun) {
    m_log.Add(FrameLogEntry::Kind::Received, raw);
    std::unique_lock lock(m_mutex);
    const ModemStage::Answer answer =
        overrun ? ModemStage::Answer{"\r\nERROR\r\n", false, {}} : m_modem.Command(frame);
    lock.unlock();
    SendModemAnswer(answer, answer.dialling ? m_options.dialDelayMs : m_options.latencyMs);
}

// The delay counts from now, not from the frame's arrival; nothing is sent when Pause reports that
// the simulator is stopping.
void Simulator::SendModemAnswer(const ModemStage::Answer& answer, int delayMs) {
    if (!answer.note.isEmpty())
        Note(answer.note);
    if (!answer.reply.isEmpty() && Pause(delayMs))
        Send(answer.reply, -1, std::chrono::steady_clock::now());
}

void Simulator::Serve(const QByteArray& raw, const QByteArray& frame, bool overrun) {
    // ModemOnline takes m_mutex itself, so it must be called here without the lock.
    if (m_options.modem && !ModemOnline()) {
        ServeModem(raw, frame, overrun);
        return;
    }
    // The answer's time counts from the frame's arrival, as a device's own
    // clock would count it: a sleep that wakes late delays nothing after it.
    const auto arrived = std::chrono::steady_clock::now();
    m_log.Add(FrameLogEntry::Kind::Received, raw);
    const Plan plan = PlanReply(frame, overrun);
    if (!plan.note.isEmpty())
        Note(plan.note);
    // With latency 20 and a reset's busy time of 3000, the answer starts 3020 ms after the frame
    // arrived.
    const auto answerAt = arrived + std::chrono::milliseconds(m_options.latencyMs + plan.busyMs);
    // The device has already acted on the frame in PlanReply; only the bytes are lost, and they
    // are logged as a note.
    if (plan.dropped) {
        m_log.Add(FrameLogEntry::Kind::Note, "reply dropped: " + plan.reply);
    } else if (!plan.reply.isEmpty() && PauseUntil(answerAt)) {
        Send(plan.reply, plan.splitPauseMs, answerAt);
    }
    // After the reply, so the file's write time never delays it.
    if (plan.saveState) {
        std::lock_guard lock(m_mutex);
        QString error;
        if (!SaveStateLocked(&error))
            Note(QStringLiteral("state not saved: ") + error);
    }
    // After the reply and the save, so the closing line's grace and drain come last.
    if (plan.closeLine)
        CloseLine();
}

// The order is overrun, then fixed answers, then the device; the first two leave the device
// untouched and never ask for a save. With a legacy device the && stops before TakeChanged.
Simulator::Plan Simulator::PlanReply(const QByteArray& frame, bool overrun) {
    std::lock_guard lock(m_mutex);
    Plan plan;
    if (overrun) {
        plan.reply = "ERROR\r\n";
    } else if (std::optional<QByteArray> fixed = FixedAnswerFor(frame)) {
        plan.reply = *fixed;
    } else {
        DeviceReply r = m_legacy ? m_legacy->Handle(frame) : m_model->Handle(frame);
        plan.reply = std::move(r.bytes);
        plan.busyMs = r.busyMs;
        plan.note = std::move(r.note);
        plan.saveState = !m_legacy && m_model->TakeChanged() && !m_options.stateFile.isEmpty();
    }
    // A frame with no reply does not use up one of the drops.
    if (!plan.reply.isEmpty() && m_dropReplies > 0) {
        --m_dropReplies;
        plan.dropped = true;
    }
    if (!plan.reply.isEmpty() && !plan.dropped)
        plan.splitPauseMs = std::exchange(m_splitPauseMs, -1);
    // Counts every frame, answered or not; 0 is off. With CloseAfterFrames(2), the first frame
    // takes it to 1 and the second to 0 and closes.
    plan.closeLine = m_closeAfter > 0 && --m_closeAfter == 0;
    return plan;
}

// A leading '+' is removed before the prefix compare; the first matching answer in the order added
// wins.
std::optional<QByteArray> Simulator::FixedAnswerFor(const QByteArray& frame) {
    QString command = cp1251::decode(frame);
    if (command.startsWith(QLatin1Char('+')))
        command.remove(0, 1);
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
        if (!command.startsWith(it->word))
            continue;
        // Copied before erase, since erase ends the element the iterator points at.
        const QByteArray answer = it->answer;
        // times of 1 removes the answer after this use; times <= 0 is never counted down.
        if (it->times > 0 && --it->times == 0)
            m_answers.erase(it);
        return answer;
    }
    return std::nullopt;
}

// A negative splitPauseMs sends the reply whole; MarkSentDone follows each part once it is
// written.
void Simulator::Send(const QByteArray& reply, int splitPauseMs, TimePoint start) {
    if (splitPauseMs < 0) {
        m_log.Add(FrameLogEntry::Kind::Sent, reply);
        WritePaced(reply, start);
        m_log.MarkSentDone();
        return;
    }
    // Inside the final "OK", so only the two parts together complete the reply.
    const qsizetype ok = reply.lastIndexOf("OK");
    // The cut falls after the "O" of the last "OK": "...\r\nOK\r\n" goes out as "...\r\nO" and
    // "K\r\n". Without an "OK" the reply is cut in half.
    const qsizetype at = ok >= 0 ? ok + 1 : reply.size() / 2;
    const QByteArray first = reply.left(at);
    const QByteArray second = reply.mid(at);
    m_log.Add(FrameLogEntry::Kind::Sent, first);
    WritePaced(first, start);
    m_log.MarkSentDone();
    if (!Pause(splitPauseMs))
        return;
    m_log.Add(FrameLogEntry::Kind::Sent, second);
    WritePaced(second, std::chrono::steady_clock::now());
    m_log.MarkSentDone();
}

// A baud of 0 or less writes everything at once. At 19200 baud a 5 ms slice is 1920*5/1000 = 9.6,
// taken as 9 bytes, and the first slice goes out 9/1920 s, about 4.7 ms, after start.
void Simulator::WritePaced(const QByteArray& bytes, TimePoint start) {
    if (m_options.baud <= 0) {
        m_line->Write(bytes);
        return;
    }
    using namespace std::chrono;
    const double bytesPerSecond = static_cast<double>(m_options.baud) / kBitsPerByte;
    const qsizetype slice =
        std::max<qsizetype>(1, static_cast<qsizetype>(bytesPerSecond * kPaceSliceMs / 1000));
    for (qsizetype sent = 0; sent < bytes.size() && !m_stop;) {
        const qsizetype n = std::min(slice, bytes.size() - sent);
        // A byte reaches the program only once its last bit has come down the
        // line: a slice handed over early would hide the program's own time.
        std::this_thread::sleep_until(start + duration_cast<steady_clock::duration>(
                                                  duration<double>((sent + n) / bytesPerSecond)));
        // A failed write ends the reply quietly, and so does m_stop between slices.
        if (!m_line->Write(bytes.mid(sent, n)))
            return;
        sent += n;
    }
}

// Waits the grace, then polls until the program has read everything or kCloseDrainMs in all has
// passed. Clearing m_lineOpen leaves Run only polling.
void Simulator::CloseLine() {
    using namespace std::chrono;
    // Bytes written to the master reach the program's side a moment later.
    Pause(kCloseGraceMs);
    const auto giveUp = steady_clock::now() + milliseconds(kCloseDrainMs - kCloseGraceMs);
    while (m_line->PendingAtProgram() > 0 && steady_clock::now() < giveUp && Pause(kPollMs)) {
    }
    m_line->Close();
    m_lineOpen = false;
    Note(QStringLiteral("line closed"));
}

// wait_until returns the predicate, so false means the simulator is stopping.
bool Simulator::PauseUntil(TimePoint until) {
    std::unique_lock lock(m_wakeMutex);
    return !m_wake.wait_until(lock, until, [this] { return m_stop.load(); });
}

bool Simulator::Pause(int ms) {
    // No sleep at all for zero or negative times.
    if (ms <= 0)
        return !m_stop;
    std::unique_lock lock(m_wakeMutex);
    return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void Simulator::Note(const QString& text) {
    // Notes go into the log CP1251-encoded, the same as frames.
    m_log.Add(FrameLogEntry::Kind::Note, cp1251::encode(text));
}
