#include "q9/pages/fWays.h"

#include "common/IniFile.h"
#include "q9/pages/PageSupport.h"
#include "q9/forms/Controls.h"
#include "q9/forms/Dialogs.h"
#include "q9/forms/InputController.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

namespace {

constexpr int kExtendedPhoneLength = 30;
constexpr int kCompactPhoneLength = 14;
constexpr int kLinkPanelHeight = 22;
constexpr char16_t kBackspace = 8;

const QColor kCream(255, 251, 240);
// A direction's colour, by the link that starts it.
const QColor kDirectionColours[TformWays::kLinks] = {
    {234, 208, 166}, {170, 166, 221}, {196, 226, 177}, {242, 183, 183},
    {245, 192, 236}, {220, 243, 148}, {170, 172, 253}};

const QString kWrongNumber = QStringLiteral("Неправильно введен номер!");

const char* const kFamily2Texts[] = {
    "Не используется",
    "Contact ID через цифровой канал GSM - SIM1 (v.32)",
    "Contact ID через цифровой канал GSM - SIM2 (v.32)",
    "Contact ID через голосовой канал GSM - SIM1",
    "Contact ID через голосовой канал GSM - SIM2",
    "Contact ID по проводной линии импульсный набор",
    "Contact ID по проводной линии тональный набор",
    "GPRS-offline SIM1 IP1",
    "GPRS-offline SIM2 IP1",
    "GPRS-offline SIM1 IP2",
    "GPRS-offline SIM2 IP2",
    "Contact ID через цифровой канал GSM - SIM1 (v.110)",
    "Contact ID через цифровой канал GSM - SIM2 (v.110)",
};
const char* const kFamily0Texts[] = {
    "Не используется",
    "Contact ID через цифровой канал GSM - SIM1",
    "Contact ID через цифровой канал GSM - SIM2",
    "Contact ID через голосовой канал GSM - SIM1",
    "Contact ID через голосовой канал GSM - SIM2",
    "Contact ID по проводной линии импульсный набор",
    "Contact ID по проводной линии тональный набор",
    "GPRS - SIM1 GPRS-offline по событию",
    "GPRS - SIM2 GPRS-offline по событию",
    "NG через цифровой канал SIM1",
    "NG через цифровой канал SIM2",
};
const char* const kExtendedCodes[] = {"0000", "0002", "0102", "0001", "0101", "1001", "1011",
                                      "0003", "0103", "0004", "0104", "0007", "0107"};
const char* const kCompactCodes[] = {"10", "11", "12", "13", "14", "15",
                                     "16", "19", "1A", "17", "18"};

// Templates by family, then by online SIMs: none, SIM 2 only, SIM 1 only, both.
// An online SIM is not offered as an offline GPRS channel.
const std::vector<int> kTemplates[3][4] = {
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     {0, 1, 2, 3, 4, 5, 6, 7, 9, 10},
     {0, 1, 2, 3, 4, 5, 6, 8, 9, 10},
     {0, 1, 2, 3, 4, 5, 6, 9, 10}},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8},
     {0, 1, 2, 3, 4, 5, 6, 7},
     {0, 1, 2, 3, 4, 5, 6, 8},
     {0, 1, 2, 3, 4, 5, 6}},
    {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
     {0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12},
     {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12},
     {0, 1, 2, 3, 4, 5, 6, 11, 12}},
};

enum class Picture { Unused, ContactId, Gprs };

Picture PictureOf(int family, int kind) {
    if (kind == 0)
        return Picture::Unused;
    const bool gprs = family == 2 ? (kind >= 7 && kind <= 10) : (kind == 7 || kind == 8);
    return gprs ? Picture::Gprs : Picture::ContactId;
}

// Three small pictures drawn here: a hollow ring for an unused way, a filled
// disc for Contact ID ways, a square for GPRS.
QIcon Icon(Picture picture) {
    static QIcon icons[3];
    QIcon& icon = icons[int(picture)];
    if (!icon.isNull())
        return icon;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (picture) {
    case Picture::Unused:
        painter.setPen(QPen(QColor(150, 150, 150), 2));
        painter.drawEllipse(3, 3, 10, 10);
        break;
    case Picture::ContactId:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 110, 200));
        painter.drawEllipse(2, 2, 12, 12);
        break;
    case Picture::Gprs:
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 150, 70));
        painter.drawRect(2, 2, 12, 12);
        break;
    }
    painter.end();
    icon = QIcon(pixmap);
    return icon;
}

// A row's keys depend on the layout and on whether the row dials a wired line.
class RowKeys final : public QObject {
public:
    RowKeys(TformWays& page, int row, QObject* parent)
        : QObject(parent), m_page(page), m_row(row) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            const bool typed = !text.isEmpty() &&
                               (text[0].isPrint() || text[0] == QChar(kBackspace)) &&
                               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (typed && !TInputController::Accepts(Filter(), text[0]))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TInputController::Filter Filter() const {
        const bool wired = m_page.IsWired(m_row);
        if (m_page.ExtendedLayout())
            return wired ? TInputController::FilterDigitsWait : TInputController::FilterPhoneWait;
        return wired ? TInputController::FilterDigitsComma
                     : TInputController::FilterDigitsPlusComma;
    }

    TformWays& m_page;
    int m_row;
};

} // namespace

// ---- The kind model

QStringList TformWays::KindTexts(int family) {
    QStringList texts;
    if (family == 0) {
        for (const char* t : kFamily0Texts)
            texts << QString::fromUtf8(t);
        return texts;
    }
    for (const char* t : kFamily2Texts)
        texts << QString::fromUtf8(t);
    if (family == 1) {
        texts = texts.mid(0, 7);
        texts << QString::fromUtf8(kFamily0Texts[7]) << QString::fromUtf8(kFamily0Texts[8]);
    }
    return texts;
}

QString TformWays::ExtendedCode(int kind) {
    return QString::fromLatin1(kExtendedCodes[kind >= 0 && kind < 13 ? kind : 0]);
}

QString TformWays::CompactCode(int kind) {
    return QString::fromLatin1(kCompactCodes[kind >= 0 && kind < 11 ? kind : 0]);
}

int TformWays::KindOfExtendedCode(const QString& code) {
    for (int kind = 0; kind < 13; ++kind)
        if (code == QLatin1String(kExtendedCodes[kind]))
            return kind;
    return 0;
}

int TformWays::KindOfCompactCode(const QString& code) {
    if (code == QLatin1String("1A"))
        return 8;
    bool ok = false;
    const int number = code.toInt(&ok);
    if (!ok)
        return -1; // no kind: position 0
    switch (number) {
    case 19:
        return 7;
    case 17:
        return 9;
    case 18:
        return 10;
    default:
        return number - 10;
    }
}

std::vector<int> TformWays::TemplateKinds(int family, bool sim1Online, bool sim2Online) {
    const int state = (sim1Online ? 2 : 0) | (sim2Online ? 1 : 0);
    return kTemplates[qBound(0, family, 2)][state];
}

// ---- The page

TformWays::TformWays(QWidget* parent)
    : TformIncl(QStringLiteral("formWays"), QStringLiteral("Каналы связи"), parent) {
    auto* grid = new QGridLayout(this);

    lbExplain[0] = Add(new QLabel(QStringLiteral("Канал - это один номер телефона с указанием типа "
                                                 "передачи. Каналы в направлении связаны через "
                                                 "\"ИЛИ\"."),
                                  this),
                       QStringLiteral("Label1"));
    lbExplain[1] = Add(new QLabel(QStringLiteral("Направление - это группа каналов. Направления "
                                                 "между собой связаны через \"И\"."),
                                  this),
                       QStringLiteral("Label2"));
    lbExplain[2] = Add(new QLabel(QStringLiteral("Пауза в телефонном номере добавляется с помощью "
                                                 "\"w\" ( = 2 секунды)."),
                                  this),
                       QStringLiteral("Label3"));
    for (QLabel* l : lbExplain)
        l->setWordWrap(true);
    auto* legendRow = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        Legend[i] = new QWidget(this);
        Legend[i]->setObjectName(QStringLiteral("Legend%1").arg(i + 1));
        Legend[i]->setFixedSize(24, 12);
        Legend[i]->setAutoFillBackground(true);
        QPalette p = Legend[i]->palette();
        p.setColor(QPalette::Window, i == 0 ? kCream : kDirectionColours[i - 1]);
        Legend[i]->setPalette(p);
        legendRow->addWidget(Legend[i]);
    }
    legendRow->addStretch(1);

    // Online links
    gbOnline = new QGroupBox(QStringLiteral("Online каналы"), this);
    gbOnline->setObjectName(QStringLiteral("gbOnline"));
    auto* lOnline = new QGridLayout(gbOnline);
    lblan = Add(new QLabel(QStringLiteral("LAN-online"), gbOnline), QStringLiteral("lblan"));
    lan = Add(new QCheckBox(gbOnline), QStringLiteral("lan"));
    cb11 = Add(new QCheckBox(QStringLiteral("Включить GPRS (TCP/IP) через SIM 1"), gbOnline),
               QStringLiteral("cb11"));
    cb12 = Add(new QCheckBox(QStringLiteral("Включить GPRS (TCP/IP) через SIM 2"), gbOnline),
               QStringLiteral("cb12"));
    for (QCheckBox* box : {lan, cb11, cb12})
        SetHint(box, QStringLiteral("false"));
    lOnline->addWidget(lan, 0, 0);
    lOnline->addWidget(lblan, 0, 1, Qt::AlignLeft);
    lOnline->setColumnStretch(1, 1);
    lOnline->addWidget(cb11, 1, 0, 1, 2);
    lOnline->addWidget(cb12, 2, 0, 1, 2);

    // Rows and the links between them
    auto* gPhones = new QGroupBox(QStringLiteral("Телефоны "), this);
    gPhones->setObjectName(QStringLiteral("gbPhones"));
    auto* lPhones = new QGridLayout(gPhones);
    auto* gKinds = new QGroupBox(QStringLiteral("Тип передачи данных"), this);
    gKinds->setObjectName(QStringLiteral("gbKinds"));
    auto* lKinds = new QGridLayout(gKinds);
    const std::vector<int> full = TemplateKinds(lnum, false, false);
    for (int n = 0; n < kRows; ++n) {
        const QString number = QString::number(n + 1);
        lPhones->addWidget(Add(new QLabel(QStringLiteral("Номер ") + number, gPhones),
                               QStringLiteral("lbetP") + number),
                           2 * n, 0);
        etP[n] = Add(new QLineEdit(gPhones), QStringLiteral("etP") + number);
        etP[n]->setMaxLength(kExtendedPhoneLength);
        SetHint(etP[n], QString());
        etP[n]->setAutoFillBackground(true);
        etP[n]->installEventFilter(new RowKeys(*this, n, etP[n]));
        lPhones->addWidget(etP[n], 2 * n, 1);
        cb[n] = Add(new TExtComboBox(gKinds), QStringLiteral("cb") + number);
        SetHint(cb[n], QStringLiteral("0"));
        SetTemplate(n, full, 0);
        const int rowHeight = qMax(cb[n]->sizeHint().height(), etP[n]->sizeHint().height());
        cb[n]->setFixedHeight(rowHeight);
        etP[n]->setFixedHeight(rowHeight);
        lKinds->addWidget(cb[n], 2 * n, 0);
        if (n == kLinks)
            break;
        Panel[n] = new QWidget(gPhones);
        Panel[n]->setObjectName(QStringLiteral("Panel") + number);
        Panel[n]->setFixedHeight(kLinkPanelHeight);
        auto* lPanel = new QHBoxLayout(Panel[n]);
        lPanel->setContentsMargins(0, 0, 0, 0);
        rb[2 * n] = Add(new QRadioButton(QStringLiteral("И"), Panel[n]),
                        QStringLiteral("rb%1").arg(2 * n + 1));
        rb[2 * n + 1] = Add(new QRadioButton(QStringLiteral("Или"), Panel[n]),
                            QStringLiteral("rb%1").arg(2 * n + 2));
        SetHint(rb[2 * n], QStringLiteral("false"));
        SetHint(rb[2 * n + 1], QStringLiteral("true"));
        rb[2 * n + 1]->setChecked(true);
        lPanel->addWidget(rb[2 * n]);
        lPanel->addWidget(rb[2 * n + 1]);
        lPanel->addStretch(1);
        lPhones->addWidget(Panel[n], 2 * n + 1, 1);
        // Keeps each kind list level with its phone while the links are shown.
        m_kindGaps[n] = new QWidget(gKinds);
        m_kindGaps[n]->setFixedHeight(kLinkPanelHeight);
        lKinds->addWidget(m_kindGaps[n], 2 * n + 1, 0);
    }

    // Moving between directions
    gbDirection = new QGroupBox(QStringLiteral("Тип перехода по направлениям"), this);
    gbDirection->setObjectName(QStringLiteral("gbDirection"));
    auto* lDirection = new QVBoxLayout(gbDirection);
    rdo1 = Add(new QRadioButton(QStringLiteral("Оставаться в текущем направлении до передачи всех "
                                               "событий и не переходить на следующее"),
                                gbDirection),
               QStringLiteral("rdo1"));
    rdo2 = Add(new QRadioButton(QStringLiteral("Переходить на следующее направление в случае "
                                               "невозможности передачи события в текущем"),
                                gbDirection),
               QStringLiteral("rdo2"));
    SetHint(rdo1, QStringLiteral("false"));
    SetHint(rdo2, QStringLiteral("true"));
    rdo2->setChecked(true);
    lDirection->addWidget(rdo1);
    lDirection->addWidget(rdo2);

    grid->addWidget(lbExplain[0], 0, 0, 1, 2);
    grid->addWidget(lbExplain[1], 1, 0, 1, 2);
    grid->addLayout(legendRow, 2, 0, 1, 2);
    grid->addWidget(gPhones, 3, 0);
    grid->addWidget(gKinds, 3, 1);
    grid->addWidget(lbExplain[2], 4, 0, 1, 2);
    grid->addWidget(gbOnline, 5, 0);
    grid->addWidget(gbDirection, 5, 1);
    grid->setRowStretch(6, 1);

    for (int n = 0; n < kRows; ++n) {
        connect(cb[n], &QComboBox::currentIndexChanged, this, [this] {
            if (!m_busy)
                cbC1Change();
        });
        connect(etP[n], &QLineEdit::textEdited, etP[n], [edit = etP[n]](const QString& text) {
            if (text != text.toLower()) {
                const int at = edit->cursorPosition();
                edit->setText(text.toLower());
                edit->setCursorPosition(at);
            }
        });
    }
    for (QRadioButton* b : rb)
        connect(b, &QRadioButton::toggled, this, [this] { rb1Click(); });
    for (QCheckBox* box : {cb11, cb12})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!m_busy)
                RebuildChannelLists();
        });
    rb1Click();
}

void TformWays::SetTemplate(int row, const std::vector<int>& kinds, int keepKind) {
    ++m_busy;
    TExtComboBox* list = cb[row];
    const QStringList texts = KindTexts(lnum);
    list->clear();
    for (int kind : kinds)
        list->addItem(Icon(PictureOf(lnum, kind)), texts.value(kind));
    m_kinds[row] = kinds;
    SetKind(row, keepKind);
    --m_busy;
}

int TformWays::Position(int row) const {
    return cb[row]->currentIndex();
}

int TformWays::Kind(int row) const {
    const int position = Position(row);
    if (position < 0 || position >= int(m_kinds[row].size()))
        return 0;
    return m_kinds[row][position];
}

void TformWays::SetKind(int row, int kind) {
    const std::vector<int>& kinds = m_kinds[row];
    const auto it = std::find(kinds.begin(), kinds.end(), kind);
    ++m_busy;
    cb[row]->setCurrentIndex(it == kinds.end() ? 0 : int(it - kinds.begin()));
    --m_busy;
}

bool TformWays::IsOr(int link) const {
    return rb[2 * link + 1]->isChecked();
}

void TformWays::SetOr(int link, bool orLink) {
    rb[2 * link + (orLink ? 1 : 0)]->setChecked(true);
}

bool TformWays::IsWired(int row) const {
    const int position = Position(row);
    return position == kWiredPulse || position == kWiredTone;
}

QColor TformWays::RowColour(int row) const {
    return etP[row]->palette().color(QPalette::Base);
}

void TformWays::SetOnline(bool sim1, bool sim2) {
    ++m_busy;
    cb11->setChecked(sim1);
    cb12->setChecked(sim2);
    --m_busy;
    RebuildChannelLists();
}

void TformWays::RebuildChannelLists() {
    const std::vector<int> kinds = TemplateKinds(lnum, cb11->isChecked(), cb12->isChecked());
    for (int n = 0; n < kRows; ++n)
        SetTemplate(n, kinds, Kind(n));
    PackChannels();
}

void TformWays::PackChannels() {
    ++m_busy;
    for (int j = 0; j < kLinks; ++j) {
        if (Position(j) > 0)
            continue;
        int k = j + 1;
        while (k < kRows && Position(k) <= 0)
            ++k;
        if (k == kRows)
            break;
        const QString phone = etP[j]->text();
        ShowUncut(etP[j], etP[k]->text());
        ShowUncut(etP[k], phone);
        cb[j]->setCurrentIndex(Position(k));
        cb[k]->setCurrentIndex(0);
        if (k < kLinks) {
            SetOr(j, IsOr(k));
            SetOr(k, true);
        }
    }
    --m_busy;
}

void TformWays::cbC1Change() {
    PackChannels();
    ClearWiredPlus();
}

void TformWays::ClearWiredPlus() {
    for (int n = 0; n < kRows; ++n) {
        if (IsWired(n) && etP[n]->text().contains(QLatin1Char('+'))) {
            etP[n]->clear();
            ShowWrongNumber();
        }
    }
}

void TformWays::ShowWrongNumber() {
    if (m_dialogs) {
        m_dialogs->Error(this, kWrongNumber);
        return;
    }
    TQtDialogs().Error(this, kWrongNumber);
}

void TformWays::rb1Click() {
    QColor colour = kCream;
    for (int n = 0; n < kRows; ++n) {
        if (n > 0 && !IsOr(n - 1))
            colour = kDirectionColours[n - 1];
        QPalette p = etP[n]->palette();
        p.setColor(QPalette::Base, colour);
        etP[n]->setPalette(p);
    }
}

void TformWays::CommasToWaits() {
    for (QLineEdit* e : etP)
        if (e->text().contains(QLatin1Char(',')))
            ShowUncut(e, e->text().replace(QLatin1Char(','), QLatin1Char('w')));
}

void TformWays::SetCompactLayout() {
    // Without links every row is in one direction.
    for (int j = 0; j < kLinks; ++j)
        SetOr(j, true);
    ApplyLayout(false, 0);
}

void TformWays::SetExtendedLayout(int V, int B) {
    ApplyLayout(true, (V > 2 && B > 174) || V > 4 ? 2 : 1);
    CommasToWaits();
}

void TformWays::ApplyLayout(bool extended, int family) {
    m_extended = extended;
    std::vector<QWidget*> extendedOnly(Panel.begin(), Panel.end());
    extendedOnly.insert(extendedOnly.end(), m_kindGaps.begin(), m_kindGaps.end());
    extendedOnly.insert(extendedOnly.end(), Legend.begin(), Legend.end());
    extendedOnly.insert(extendedOnly.end(), lbExplain.begin(), lbExplain.end());
    for (QWidget* w : extendedOnly)
        w->setVisible(extended);
    for (QLineEdit* e : etP)
        e->setMaxLength(extended ? kExtendedPhoneLength : kCompactPhoneLength);
    lnum = family;
    const std::vector<int> kinds = TemplateKinds(lnum, false, false);
    for (int n = 0; n < kRows; ++n)
        SetTemplate(n, kinds, Kind(n));
}

void TformWays::SetUpForFirmware(const Firmware& fw, bool connected) {
    if (connected && fw.IsCompact()) {
        for (QWidget* w : {static_cast<QWidget*>(gbDirection), static_cast<QWidget*>(lan),
                           static_cast<QWidget*>(lblan)})
            w->setVisible(false);
        SetCompactLayout();
    } else if (connected && fw.IsExtended()) {
        for (QWidget* w : {static_cast<QWidget*>(gbDirection), static_cast<QWidget*>(lan),
                           static_cast<QWidget*>(lblan)})
            w->setVisible(true);
        SetExtendedLayout(fw.V, fw.B);
    }
    RebuildChannelLists();
}

void TformWays::showEvent(QShowEvent* event) {
    TformIncl::showEvent(event);
    if (m_extended)
        CommasToWaits();
    cbC1Change();
}

void TformWays::ClearPage() {
    ++m_busy;
    TformIncl::ClearPage();
    for (int n = 0; n < kRows; ++n)
        cb[n]->setCurrentIndex(0);
    for (int j = 0; j < kLinks; ++j)
        SetOr(j, true);
    --m_busy;
    RebuildChannelLists();
}

void TformWays::ClearMarks() {
    TformIncl::ClearMarks();
    PackChannels();
}

void TformWays::SetDefaults() {
    ++m_busy;
    TformIncl::SetDefaults();
    --m_busy;
    RebuildChannelLists();
}

void TformWays::SaveToIni(IniFile& ini) const {
    const QString s = objectName();
    ini.WriteBool(s, QStringLiteral("lan"), lan->isChecked());
    ini.WriteBool(s, QStringLiteral("cb11"), cb11->isChecked());
    ini.WriteBool(s, QStringLiteral("cb12"), cb12->isChecked());
    ini.WriteInteger(s, QStringLiteral("lnum"), lnum);
    for (int n = 0; n < kRows; ++n) {
        const QString number = QString::number(n + 1);
        ini.WriteString(s, QStringLiteral("etP") + number, etP[n]->text());
        ini.WriteInteger(s, QStringLiteral("cb") + number, Position(n));
        if (n < kLinks) {
            ini.WriteBool(s, rb[2 * n]->objectName(), rb[2 * n]->isChecked());
            ini.WriteBool(s, rb[2 * n + 1]->objectName(), rb[2 * n + 1]->isChecked());
        }
    }
    ini.WriteBool(s, QStringLiteral("rdo1"), rdo1->isChecked());
    ini.WriteBool(s, QStringLiteral("rdo2"), rdo2->isChecked());
}

void TformWays::LoadFromIni(const IniFile& ini) {
    const QString s = objectName();
    ++m_busy;
    lan->setChecked(ini.ReadBool(s, QStringLiteral("lan"), false));
    cb11->setChecked(ini.ReadBool(s, QStringLiteral("cb11"), false));
    cb12->setChecked(ini.ReadBool(s, QStringLiteral("cb12"), false));
    const int family = ini.ReadInteger(s, QStringLiteral("lnum"), 1);
    lnum = family >= 0 && family <= 2 ? family : 1;
    const std::vector<int> full = TemplateKinds(lnum, false, false);
    for (int n = 0; n < kRows; ++n)
        SetTemplate(n, full, 0);
    --m_busy;
    RebuildChannelLists();
    ++m_busy;
    for (int n = 0; n < kRows; ++n) {
        const QString number = QString::number(n + 1);
        ShowUncut(etP[n], PrintableText(ini.ReadString(s, QStringLiteral("etP") + number)));
        const int position = ini.ReadInteger(s, QStringLiteral("cb") + number, 0);
        cb[n]->setCurrentIndex(position >= 0 && position < cb[n]->count() ? position : 0);
        if (n < kLinks)
            for (QRadioButton* b : {rb[2 * n], rb[2 * n + 1]})
                if (ini.ReadBool(s, b->objectName(), false))
                    b->setChecked(true);
    }
    if (ini.ReadBool(s, QStringLiteral("rdo1"), false))
        rdo1->setChecked(true);
    if (ini.ReadBool(s, QStringLiteral("rdo2"), false))
        rdo2->setChecked(true);
    --m_busy;
    // A file may hold what no key would let through; it is not written to a wired line.
    ClearWiredPlus();
}

ChannelLayout ChannelLayoutOf(const TformWays& page) {
    ChannelLayout layout;
    for (int n = 0; n < TformWays::kRows; ++n)
        layout.used[n] = page.Position(n) > 0;
    for (int j = 0; j < TformWays::kLinks; ++j)
        layout.orNext[j] = page.IsOr(j);
    return layout;
}
