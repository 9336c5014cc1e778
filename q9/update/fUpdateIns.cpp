/*
 * Offers one carried firmware image, chosen for the device's hardware, and runs a TUpdateThread
 * worker that writes it while the main window stays disabled. UpdateApplies must run first: it
 * sets m_chosen, and ShowUpdate and StartUpdate do nothing while that is 0. The worker reports
 * back through the TUpdateView methods (progress, times, status, success or failure) and sets
 * m_state. ExitClicked reads that state to choose its path: leave at once when idle, leave and
 * reconnect after success, or count down and then reconnect otherwise. Leave waits for the worker
 * to end before it hands control back through the hooks.
 */
#include "q9/update/fUpdateIns.h"

#include "common/Clock.h"
#include "q9/protocol/DeviceController.h"
#include "q9/update/FirmwareImage.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Step of every wait loop here; events are processed between slices, so the window keeps serving
// the worker's calls and repainting.
constexpr int kSliceMs = 10;
constexpr int kSecondMs = 1000;
const QString kStayText = QStringLiteral("Выйти без перепрошивки");

QLabel* BoldLabel(const QString& name, int points, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(points);
    label->setFont(font);
    return label;
}

} // namespace

// Created without a parent. The customize hint combined with the title hint alone asks the window
// manager for a title bar without its buttons.
TformUpdateIns::TformUpdateIns(QWidget* mainWindow, Clock& clock, std::vector<QStringList> images)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_mainWindow(mainWindow), m_clock(clock), m_images(std::move(images)) {
    setObjectName(QStringLiteral("formUpdateIns"));
    setWindowTitle(QStringLiteral("Перепрошивка панели"));
    // Pads a short list with placeholder-only images up to kCarriedImages and truncates a longer
    // one, so Image(n) is a valid index for every n from 1 to kCarriedImages.
    m_images.resize(firmware::kCarriedImages, QStringList{firmware::kPlaceholder});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Текущая версия прошивки панели:"), this));
    lbOldName = BoldLabel(QStringLiteral("lbOldName"), 19, this);
    layout->addWidget(lbOldName);
    Label1 = new QLabel(QStringLiteral("Доступна следующая версия для перепрошивки:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    lbNewName = BoldLabel(QStringLiteral("lbNewName"), 19, this);
    layout->addWidget(lbNewName);
    lbError = BoldLabel(QStringLiteral("lbError"), 16, this);
    layout->addWidget(lbError);

    auto* times = new QGridLayout;
    lbTimeAfterCaption = new QLabel(QStringLiteral("Времени прошло:"), this);
    lbTimeAfter = new QLabel(this);
    lbTimeAfter->setObjectName(QStringLiteral("lbTimeAfter"));
    lbTimeLostCaption = new QLabel(QStringLiteral("Времени осталось:"), this);
    lbTimeLost = new QLabel(this);
    lbTimeLost->setObjectName(QStringLiteral("lbTimeLost"));
    times->addWidget(lbTimeAfterCaption, 0, 0);
    times->addWidget(lbTimeAfter, 0, 1);
    times->addWidget(lbTimeLostCaption, 1, 0);
    times->addWidget(lbTimeLost, 1, 1);
    layout->addLayout(times);

    RzProgressBar1 = new QProgressBar(this);
    RzProgressBar1->setObjectName(QStringLiteral("RzProgressBar1"));
    RzProgressBar1->setTextVisible(false);
    layout->addWidget(RzProgressBar1);

    auto* buttons = new QHBoxLayout;
    btnUpdateVer = new QPushButton(QStringLiteral("Перепрошить панель"), this);
    btnUpdateVer->setObjectName(QStringLiteral("btnUpdateVer"));
    btnExit = new QPushButton(kStayText, this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnUpdateVer);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);

    // The elapsed and remaining times appear only once an update starts.
    SetTimesVisible(false);
    connect(btnUpdateVer, &QPushButton::clicked, this, &TformUpdateIns::StartUpdate);
    connect(btnExit, &QPushButton::clicked, this, &TformUpdateIns::ExitClicked);
}

TformUpdateIns::~TformUpdateIns() {
    if (m_worker)
        m_worker->RequestStop();
    m_worker.reset();
}

// Image n goes to index n - 1, the index that Image(n) reads.
std::vector<QStringList> TformUpdateIns::LoadCarriedImages() {
    std::vector<QStringList> images;
    for (int n = 1; n <= firmware::kCarriedImages; ++n)
        images.push_back(firmware::LoadCarriedImage(n));
    return images;
}

QString TformUpdateIns::CaptionAddition() const {
    return firmware::CaptionAddition(m_images);
}

bool TformUpdateIns::UpdateApplies(int processorKind, int flashKind, const QString& deviceVersion,
                                   int hasAdc) {
    // A result of 0 means no image fits this hardware. The offer compares the device version with
    // the image's first line, which serves as its version; an empty image list gives an empty
    // QString there.
    m_chosen = firmware::ChooseImage(processorKind, flashKind, hasAdc);
    return m_chosen > 0 && firmware::UpdateOffered(deviceVersion, Image(m_chosen).value(0));
}

void TformUpdateIns::ShowUpdate(TDeviceController& controller, const QString& deviceVersion) {
    if (m_chosen == 0)
        return; // no image applies: nothing to offer
    m_controller = &controller;
    // The same dialog is reused for every offer, so each widget is put back to its idle look here.
    m_state = Idle;
    // Stays disabled until Leave enables it again.
    if (m_mainWindow)
        m_mainWindow->setEnabled(false);
    btnUpdateVer->setEnabled(true);
    btnExit->setEnabled(true);
    btnExit->setText(kStayText);
    SetTimesVisible(false);
    RzProgressBar1->setValue(0);
    Label1->setVisible(true);
    lbNewName->setVisible(true);
    SetErrorText(QString(), Qt::black);
    lbOldName->setText(deviceVersion);
    lbNewName->setText(Image(m_chosen).value(0));
    // Subtracting the dialog's own centre puts its centre on the centre of the usable area of the
    // main window's screen.
    if (m_mainWindow && m_mainWindow->screen())
        move(m_mainWindow->screen()->availableGeometry().center() - rect().center());
    show();
    btnUpdateVer->setFocus();
}

void TformUpdateIns::StartUpdate() {
    // A click without a controller (ShowUpdate has not run, or Leave has cleared it), while a
    // worker still exists, or with no chosen image, does nothing.
    if (!m_controller || m_worker || m_chosen == 0)
        return;
    m_state = Started;
    btnUpdateVer->setEnabled(false);
    btnExit->setEnabled(true);
    btnExit->setText(kStayText);
    SetErrorText(QString(), Qt::black);
    SetTimesVisible(true);
    m_worker = std::make_unique<TUpdateThread>(Image(m_chosen), *m_controller, m_clock.Now(), *this,
                                               m_clock);
    // Not from inside the worker's own call: once it has returned.
    m_worker->SetOnEnded([this] { QTimer::singleShot(0, this, [this] { m_worker.reset(); }); });
    // When Start fails, the worker is dropped here rather than through the SetOnEnded callback.
    if (!m_worker->Start()) {
        // Nothing ran: the window must stay one the user can leave.
        m_worker.reset();
        m_state = Failed;
        ShowFailure();
    }
}

void TformUpdateIns::ExitClicked() {
    // The waits below keep the window alive; a second exit waits its turn.
    if (m_leaving)
        return;
    // The guard resets m_leaving to false on every return from this method.
    const QScopedValueRollback leaving(m_leaving, true);
    // Any state other than Idle asks a live worker to stop, so it winds down during the countdown;
    // Leave then waits for it.
    if (m_state != Idle && m_worker)
        m_worker->RequestStop();
    if (m_state == Idle) {
        Leave();
    } else if (m_state == Done) {
        Leave();
        if (m_hooks.disconnect)
            m_hooks.disconnect();
        if (m_hooks.information)
            m_hooks.information(QStringLiteral("После перепрошивки НЕОБХОДИМО ОЧИСТИТЬ ИСТОРИЮ "
                                               "ПАНЕЛИ!\r\nВ противном случае качественная "
                                               "работа НЕ ГАРАНТИРУЕТСЯ!"));
        // Set before reconnect runs, so the connect command started by reconnect sees
        // ReconnectRequested as true and skips its dialog.
        m_reconnectRequest = true;
        if (m_hooks.reconnect)
            m_hooks.reconnect();
    } else {
        // Failed, or stopped before the worker could tell.
        btnExit->setEnabled(false);
        // With kExitCountdownS at 20, the text shows 20, 19, ... 1 for about a second each, then
        // Leave runs. The disabled button makes reject ignore Esc and close in the meantime.
        for (int left = kExitCountdownS; left > 0; --left) {
            SetErrorText(QStringLiteral("До выхода осталось ") +
                             firmware::FormatDuration(left).trimmed() + QStringLiteral("..."),
                         Qt::black);
            Wait(kSecondMs);
        }
        Leave();
        if (m_hooks.disconnect)
            m_hooks.disconnect();
        m_reconnectRequest = true;
        if (m_hooks.reconnect)
            m_hooks.reconnect();
    }
}

void TformUpdateIns::reject() {
    // While DisableExit or the countdown keep the button disabled, Esc and the window manager's
    // close have no effect.
    if (btnExit->isEnabled())
        ExitClicked();
}

void TformUpdateIns::closeEvent(QCloseEvent* event) {
    // The close is always refused; the window is hidden only through Leave.
    event->ignore();
    reject();
}

void TformUpdateIns::Leave() {
    // The link must be back on this thread before anyone uses it again.
    WaitForWorker();
    // From here on StartUpdate refuses until ShowUpdate supplies a controller again.
    m_controller = nullptr;
    if (m_hooks.leave)
        m_hooks.leave();
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
}

void TformUpdateIns::WaitForWorker() {
    if (!m_worker)
        return;
    m_worker->RequestStop();
    // It ends within a stop check; the window serves its last calls meanwhile
    // and stays responsive rather than blocking in a join.
    while (m_worker && !m_worker->isFinished())
        m_clock.SleepProcessingEvents(kSliceMs);
    m_worker.reset();
}

void TformUpdateIns::Wait(int ms) {
    // The deadline is taken from the clock once; for example, Wait(1000) sleeps in 10 ms slices
    // until 1000 ms have passed.
    const qint64 until = m_clock.ElapsedMs() + ms;
    while (m_clock.ElapsedMs() < until)
        m_clock.SleepProcessingEvents(kSliceMs);
}

void TformUpdateIns::StopPollTimer() {
    if (m_hooks.setPollTimer)
        m_hooks.setPollTimer(false);
}

void TformUpdateIns::SetProgressTotal(int parts) {
    RzProgressBar1->setRange(0, parts);
    RzProgressBar1->setValue(0);
}

void TformUpdateIns::StepProgress() {
    // Clamped to the maximum, so extra steps leave the bar full: with a range of 0 to 5 and a
    // value of 5, it stays at 5.
    RzProgressBar1->setValue(std::min(RzProgressBar1->value() + 1, RzProgressBar1->maximum()));
}

void TformUpdateIns::FillProgress() {
    RzProgressBar1->setValue(RzProgressBar1->maximum());
}

void TformUpdateIns::ShowTimes(const QString& elapsed, const QString& remaining) {
    lbTimeAfter->setText(elapsed);
    lbTimeLost->setText(remaining);
}

void TformUpdateIns::ShowElapsed(const QString& elapsed) {
    lbTimeAfter->setText(elapsed);
}

void TformUpdateIns::ShowStatus(const QString& text) {
    SetErrorText(text, Qt::black);
}

void TformUpdateIns::DisableExit() {
    btnExit->setEnabled(false);
}

void TformUpdateIns::ShowSuccess() {
    // Done sends the next ExitClicked down the success path.
    m_state = Done;
    btnUpdateVer->setEnabled(false);
    // The main window receives the new version before lbOldName takes that text.
    if (m_hooks.setVersionPanel)
        m_hooks.setVersionPanel(lbNewName->text());
    lbOldName->setText(lbNewName->text());
    Label1->setVisible(false);
    lbNewName->setVisible(false);
    btnExit->setEnabled(true);
    btnExit->setText(QStringLiteral("Завершить перепрошивку"));
    SetErrorText(QStringLiteral("Перепрошивка успешно завершена!"), Qt::darkGreen);
}

void TformUpdateIns::ShowFailure() {
    // Leaving stays possible: it is how the user gets out after a failure.
    btnExit->setEnabled(true);
    SetErrorText(QStringLiteral("В процессе перепрошивки возникли ошибки!"), Qt::red);
    btnUpdateVer->setEnabled(false);
}

void TformUpdateIns::SetErrorText(const QString& text, const QColor& color) {
    lbError->setText(text);
    QPalette palette = lbError->palette();
    // The colour is set through the label's WindowText palette entry.
    palette.setColor(QPalette::WindowText, color);
    lbError->setPalette(palette);
}

void TformUpdateIns::SetTimesVisible(bool visible) {
    for (QLabel* label : {lbTimeAfterCaption, lbTimeAfter, lbTimeLostCaption, lbTimeLost})
        label->setVisible(visible);
}
