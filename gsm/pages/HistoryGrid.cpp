/*
 * Builds the history grid's eleven column titles, in the order the column constants index, and the
 * message key of a row.
 */
#include "gsm/pages/HistoryGrid.h"

namespace historygrid {

QStringList Titles() {
    return {QStringLiteral("№"),      QStringLiteral("Время"),   QStringLiteral("№ объекта"),
            QStringLiteral("Код"),    QStringLiteral("Т\\В"),    QStringLiteral("Событие"),
            QStringLiteral("Раздел"), QStringLiteral("Шлейф"),   QStringLiteral("Посылка"),
            QStringLiteral("КС"),     QStringLiteral("Передано")};
}

QString EventKey(const QString& code, const QString& alarmOrRestore) {
    // Example: code "123" with "Тревога" gives "1231", and with "Восстановление" gives "1233".
    if (alarmOrRestore == QStringLiteral("Восстановление"))
        return code + QLatin1Char('3');
    if (alarmOrRestore == QStringLiteral("Тревога"))
        return code + QLatin1Char('1');
    return code;
}

} // namespace historygrid
