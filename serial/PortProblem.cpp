/*
 * Turns PortProblemFacts into user-facing Russian messages and works out those facts from the
 * device file after an open fails. The two helpers at the end take a USB serial number from a
 * device instance ID and build one description line for an adapter.
 */
#include "serial/PortProblem.h"
#include "serial/SerialPort.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

QString PortProblemText(const PortProblemFacts& f) {
    switch (f.problem) {
    case PortProblem::NoAccess: {
        // Falls back to the usual group and a shell variable when the facts do not say, so the
        // command shown stays usable.
        const QString group = f.group.isEmpty() ? QStringLiteral("dialout") : f.group;
        const QString user = f.user.isEmpty() ? QStringLiteral("$USER") : f.user;
        return QStringLiteral("Нет доступа к порту %1: устройство принадлежит группе «%2», а "
                              "пользователь %3 в неё не входит.\nДобавьте пользователя в группу "
                              "командой\n    sudo usermod -aG %2 %3\nи войдите в систему заново "
                              "(или перезагрузите компьютер).")
            .arg(f.port, group, user);
    }
    case PortProblem::Busy:
        return QStringLiteral("Порт %1 занят другой программой. Закройте программу, которая "
                              "его использует (терминал, другую копию этой программы), и "
                              "подключитесь снова.")
            .arg(f.port);
    case PortProblem::Missing:
        return QStringLiteral("Порт %1 не найден. Проверьте, что адаптер подключён и имя порта "
                              "указано верно, и обновите список портов.")
            .arg(f.port);
    case PortProblem::Vanished:
        return QStringLiteral("Порт %1 пропал: адаптер отключён или устройство закрыто. "
                              "Подключите адаптер и подключитесь снова.")
            .arg(f.port);
    case PortProblem::Other:
        break;
    }
    // The Other case: the port name alone, or the port followed by the system's reason.
    return f.systemReason.isEmpty() ? f.port : f.port + QStringLiteral(": ") + f.systemReason;
}

PortProblemFacts ExaminePortFile(const QString& port) {
    PortProblemFacts facts;
    facts.port = port;
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(port);
    struct stat st {};
    // Any stat failure other than a missing path leaves the problem as Other.
    if (::stat(path.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            facts.problem = PortProblem::Missing;
        return facts;
    }
    // Only a refusal with EACCES counts as NoAccess; other access errors leave the problem as
    // Other.
    if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        facts.problem = PortProblem::NoAccess;
        // When the group or user cannot be looked up, the field stays empty and PortProblemText
        // uses its default.
        if (const group* g = ::getgrgid(st.st_gid))
            facts.group = QString::fromLocal8Bit(g->gr_name);
        if (const passwd* p = ::getpwuid(::geteuid()))
            facts.user = QString::fromLocal8Bit(p->pw_name);
    }
#else
    // Names starting with COM are not files here, so they are never reported as Missing.
    if (!QFileInfo::exists(port) && !port.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
        facts.problem = PortProblem::Missing;
#endif
    return facts;
}

QString UsbSerialNumberFromInstanceId(const QString& instanceId) {
    // Parts are split on backslashes. For example, "USB\VID_1234&PID_5678\X1" gives "X1". For
    // FTDIBUS the third '+' field of the second part is used. A value containing '&' is treated as
    // having no serial and gives an empty string.
    const QString bus = instanceId.section(QLatin1Char('\\'), 0, 0).toUpper();
    QString serial;
    if (bus == QLatin1String("USB"))
        serial = instanceId.section(QLatin1Char('\\'), 2, 2);
    else if (bus == QLatin1String("FTDIBUS"))
        serial = instanceId.section(QLatin1Char('\\'), 1, 1).section(QLatin1Char('+'), 2, 2);
    return serial.contains(QLatin1Char('&')) ? QString() : serial;
}

// Shared by every platform's port list: one way to describe an adapter.
QString SerialPortDetailsText(const QString& description, const QString& manufacturer,
                              const QString& serialNumber) {
    QString text = description.trimmed();
    const QString maker = manufacturer.trimmed();
    // The maker is added only when the description does not already contain it, ignoring case. For
    // example, "USB Serial", "Acme" and "X1" give "USB Serial (Acme), с/н X1".
    if (!maker.isEmpty() && !text.contains(maker, Qt::CaseInsensitive))
        text = text.isEmpty() ? maker : text + QStringLiteral(" (") + maker + QLatin1Char(')');
    if (!serialNumber.trimmed().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("с/н ") +
                serialNumber.trimmed();
    return text;
}
