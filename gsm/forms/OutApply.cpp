/*
 * Turns each queued output element into an effect on the user interface. ApplyPending drains a
 * TOutArray in order and passes each element to Apply. Apply either calls one of the applier's
 * callbacks or resolves the element's target to a widget. ApplyValue and ApplyColour then choose
 * the effect by the widget's class and its "shape" and "form" properties, so one text can be a
 * lamp colour, a caption, a click or an enable flag. The default resolver searches every top-level
 * window on each call.
 */
#include "gsm/forms/OutApply.h"

#include "gsm/forms/GsmControls.h"
#include "gsm/forms/GsmForm.h"
#include "gsm/link/OutArray.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// The only value text that repaints instead of setting. On the main window it calls onRepaintMain;
// on a label or progress bar it schedules an update and keeps the text or value.
const QString kRepaint = QStringLiteral("Repaint12345");

// A top-level window, or a widget marked with the dynamic property "form", is never enabled or
// disabled here, and "Show" on it goes through onShowForm first.
bool IsForm(const QWidget* w) {
    return w->isWindow() || w->property("form").toBool();
}

void SetRole(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

// Surrounding whitespace is ignored; a word or an empty text gives no value, and the progress bar
// is left unchanged.
std::optional<int> Number(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TOutApplier::TOutApplier(Resolver resolve) : m_resolve(std::move(resolve)) {}

// The target is split at the first slash, so "Form1/tbtnDisconnect" gives form "Form1" and control
// "tbtnDisconnect". A window whose form lacks the control does not end the search, so the first
// window holding both wins.
QObject* TOutApplier::FindInWindows(const QString& target) {
    const QString form = target.section(QLatin1Char('/'), 0, 0);
    const QString control = target.section(QLatin1Char('/'), 1);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QWidget* f = top->objectName() == form ? top : top->findChild<QWidget*>(form);
        if (!f)
            continue;
        if (control.isEmpty())
            return f;
        if (QObject* c = f->findChild<QObject*>(control))
            return c;
    }
    return nullptr;
}

// clWindowText is read from the application palette on each call. Any name outside the table
// leaves *colour untouched and returns false.
bool TOutApplier::ColourByName(const QString& name, QColor* colour) {
    static const QHash<QString, QColor> kColours = {
        {QStringLiteral("clRed"), QColor(255, 0, 0)},
        {QStringLiteral("clBlue"), QColor(0, 0, 255)},
        {QStringLiteral("clLime"), QColor(0, 255, 0)},
        {QStringLiteral("clGreen"), QColor(0, 128, 0)},
        {QStringLiteral("clGray"), QColor(128, 128, 128)},
        {QStringLiteral("clWhite"), Qt::white},
        {QStringLiteral("clBlack"), Qt::black},
    };
    if (name == QLatin1String("clWindowText")) {
        *colour = QApplication::palette().color(QPalette::WindowText);
        return true;
    }
    const auto it = kColours.constFind(name);
    if (it == kColours.constEnd())
        return false;
    *colour = *it;
    return true;
}

// The queue is always emptied. A null element, or one that fails or throws, is still taken and
// only leaves the count lower.
int TOutApplier::ApplyPending(TOutArray& queue) {
    int applied = 0;
    while (queue.HasPending()) {
        const std::unique_ptr<TOutElement> e = queue.TakeNext();
        try {
            if (e && Apply(*e))
                ++applied;
        } catch (...) {
            // A failed element is dropped; the next one still applies.
        }
    }
    return applied;
}

bool TOutApplier::Apply(const TOutElement& element) {
    switch (element.kind) {
    case TOutElement::Memo: {
        const auto& e = static_cast<const TMemoOut&>(element);
        if (onMemo)
            onMemo(e.text, e.show);
        return true;
    }
    // Without onMessage, a modal box blocks this loop until the user closes it.
    case TOutElement::Message: {
        const QString& text = static_cast<const TMsgOut&>(element).text;
        if (onMessage)
            onMessage(text);
        else
            QMessageBox::information(nullptr, QString(), text);
        return true;
    }
    // A status line has no fallback: without onStatus, the element counts as not applied.
    case TOutElement::Status: {
        const auto& e = static_cast<const TStatusOut&>(element);
        if (!onStatus)
            return false;
        onStatus(e.text, e.panel);
        return true;
    }
    case TOutElement::GridCell: {
        const auto& e = static_cast<const TOutStringGrid&>(element);
        auto* grid = qobject_cast<QTableWidget*>(m_resolve(e.grid));
        if (!grid || e.row < 0 || e.column < 0 || e.column >= grid->columnCount())
            return false;
        // Row 33 of a history window lies below the grid and is not shown.
        if (e.row >= grid->rowCount())
            return false;
        // An existing cell keeps its item and changes only its text; an empty cell gets a new item
        // owned by the grid.
        if (QTableWidgetItem* item = grid->item(e.row, e.column))
            item->setText(e.text);
        else
            grid->setItem(e.row, e.column, new QTableWidgetItem(e.text));
        return true;
    }
    case TOutElement::ControlValue:
    case TOutElement::ControlColor: {
        const auto& e = static_cast<const TControlOut&>(element);
        QObject* target = m_resolve(e.target);
        if (!target)
            return false;
        return element.kind == TOutElement::ControlValue ? ApplyValue(target, e.text)
                                                         : ApplyColour(target, e.text);
    }
    default:
        return false;
    }
}

bool TOutApplier::ApplyValue(QObject* target, const QString& text) {
    if (qobject_cast<QMainWindow*>(target) && text == kRepaint) {
        if (onRepaintMain)
            onRepaintMain();
        return true;
    }
    auto* w = qobject_cast<QWidget*>(target);
    if (!w)
        return false;
    // Shapes are tested before any class, so a lamp takes a colour name as its value. An unknown
    // name leaves the lamp unchanged and returns false.
    if (w->property("shape").toBool()) {
        QColor c;
        if (!ColourByName(text, &c))
            return false;
        gsm::SetLamp(w, c);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (text == kRepaint) {
            label->update();
            return true;
        }
        // Only the two link-state captions recolour the text, green or red. Any other caption
        // keeps the colour set by an earlier one.
        label->setText(text);
        if (text == QStringLiteral("СОЕДИНЕНИЕ УСТАНОВЛЕНО"))
            SetRole(label, QPalette::WindowText, QColor(0, 128, 0));
        else if (text == QStringLiteral("СОЕДИНЕНИЕ РАЗОРВАНО"))
            SetRole(label, QPalette::WindowText, QColor(255, 0, 0));
        return true;
    }
    // Edits, spin edits, check and radio boxes, combo boxes.
    if (gsm::HoldsValue(w))
        return gsm::SetValueText(w, text);
    // Buttons other than the value-holding ones take "Click" or an enable flag. Only "true"
    // enables; any other text disables.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (text == QLatin1String("Click"))
            button->click(); // does nothing on a disabled button
        else
            button->setEnabled(text == QLatin1String("true"));
        return true;
    }
    if (auto* bar = qobject_cast<QProgressBar*>(w)) {
        if (text == kRepaint) {
            bar->update();
            return true;
        }
        const std::optional<int> n = Number(text);
        if (!n)
            return false;
        bar->setValue(*n);
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->appendPlainText(text);
        return true;
    }
    // Reached only by widgets of none of the classes above. When onShowForm is missing or returns
    // false, show() is used instead.
    if (text == QLatin1String("Show")) {
        if (!(IsForm(w) && onShowForm && onShowForm(w)))
            w->show();
        return true;
    }
    // For any other text, a form reports failure, and any other widget is disabled unless the text
    // is "true".
    if (IsForm(w))
        return false;
    w->setEnabled(text == QLatin1String("true"));
    return true;
}

// An unknown name fails for every target, while a known name returns true even for classes left
// unchanged. Check and radio boxes need autoFillBackground, or their window colour is not drawn.
bool TOutApplier::ApplyColour(QObject* target, const QString& name) {
    auto* w = qobject_cast<QWidget*>(target);
    QColor c;
    if (!w || !ColourByName(name, &c))
        return false;
    if (w->property("shape").toBool()) {
        gsm::SetLamp(w, c);
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QSpinBox*>(w)) {
        SetRole(w, QPalette::Base, c);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        SetRole(w, QPalette::Window, c);
        w->setAutoFillBackground(true);
    } else if (qobject_cast<QLabel*>(w)) {
        SetRole(w, QPalette::WindowText, c);
    }
    // Other classes (group boxes among them) keep their colours.
    return true;
}
