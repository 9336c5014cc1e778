/*
 * A key filter, owned by its line edit, that swallows typed characters the chosen filter rejects
 * and lets every other key event through.
 */
#include "q9/forms/InputController.h"

#include "common/Cp1251.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
constexpr char16_t kBackspace = 8;
}

bool TInputController::Accepts(Filter filter, QChar key) {
    if (filter == FilterNoCyrillic) {
        // The character is encoded to CP1251, where bytes 0xC0 and above are the Cyrillic letters
        // and 0xA8 and 0xB8 are Ё and ё.
        const unsigned char b = static_cast<unsigned char>(cp1251::encode(QString(key)).at(0));
        return !(b >= 0xC0 || b == 0xA8 || b == 0xB8);
    }
    // The other filters look at the key in upper case, Latin letters only.
    const char16_t c = key.unicode() < 0x80 ? QChar::toUpper(key.unicode()) : key.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    const bool backspace = c == kBackspace;
    switch (filter) {
    case FilterDigits: return backspace || digit;
    case FilterPhone: return backspace || digit || c == u'+';
    case FilterHex: return backspace || digit || (c >= u'A' && c <= u'F');
    case FilterLatinDigits: return backspace || digit || (c >= u'A' && c <= u'Z');
    case FilterPhoneWait: return backspace || digit || c == u'+' || c == u'W';
    case FilterDigitsWait: return backspace || digit || c == u'W';
    case FilterDigitsPlusComma: return backspace || digit || c == u'+' || c == u',';
    case FilterDigitsComma: return backspace || digit || c == u',';
    case FilterNoCyrillic: break;
    }
    // Reached only by FilterNoCyrillic, which is handled above, or by a value outside the enum,
    // which is then accepted.
    return true;
}

void TInputController::Attach(QLineEdit* edit, Filter filter) {
    // The filter object is a child of the edit, so it is deleted along with the edit.
    edit->installEventFilter(new TInputController(filter, edit));
}

bool TInputController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only typed characters are filtered; shortcuts and editing keys pass.
        const bool typed = !text.isEmpty() && (text[0].isPrint() || text[0] == QChar(kBackspace)) &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        // Returning true consumes the key press, so the edit never receives the character.
        if (typed && !Accepts(m_filter, text[0]))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
