/*
 * Implements the port on Windows with the Win32 communications API, and lists COM ports with their
 * USB adapter details. The list joins the names drivers announce in the registry with the COMn DOS
 * device names, drops repeats and sorts by number. Details come from SetupAPI, keyed by
 * upper-cased port name. Open takes the device exclusively and sets the line and non-blocking read
 * time-outs. Reads take the queued count from ClearCommError and read that many bytes. A failure
 * meaning the device is gone goes through Vanish, so later reads, waits and writes throw it until
 * Open or Close.
 */
#include "serial/Win32SerialPort.h"

#include "serial/CommException.h"
#include "serial/PortProblem.h"

#include <QMap>

#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {


// The handle is kept as void*; this turns it back into HANDLE for the API calls.
HANDLE Handle(void* h) {
    return static_cast<HANDLE>(h);
}

QString SystemMessage(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its pointer through &text,
    // hence the cast; LocalFree releases it below.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // trimmed drops the line break system messages end with; with no text the bare error number is
    // shown.
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed()
                        : QStringLiteral("ошибка %1").arg(error);
    if (text)
        LocalFree(text);
    return message;
}

// What a driver answers once its device is gone (an unplugged USB adapter):
// the port is a dead line, not a passing fault.
bool MeansGone(DWORD error) {
    // Codes not listed here, such as ERROR_TIMEOUT from WriteAll, stay plain failures with the
    // system's text.
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
    case ERROR_OPERATION_ABORTED:
        return true;
    default:
        return false;
    }
}

// n for "COMn"; -1 for any other name.
int PortNumber(const QString& name) {
    if (!name.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) || name.size() == 3)
        return -1;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    // The round trip rejects leading zeros, signs and trailing text: "COM5" gives 5, while
    // "COM05", "COM5x" and "COM0" give -1.
    return ok && n > 0 && name.mid(3) == QString::number(n) ? n : -1;
}

// COM2 before COM10; other names after, by text.
bool PortOrder(const QString& a, const QString& b) {
    const int na = PortNumber(a), nb = PortNumber(b);
    if (na >= 0 && nb >= 0)
        return na < nb;
    // One numbered and one not: the numbered name comes first.
    if ((na >= 0) != (nb >= 0))
        return na >= 0;
    return a < b;
}

// The names in HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: every port a driver has
// announced, whatever its name.
QStringList RegistryPorts() {
    QStringList names;
    HKEY key = nullptr;
    // A missing key gives an empty list.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t value[256];
        // Both lengths are reset on each pass because the call overwrites them.
        DWORD valueChars = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, value, &valueChars, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_MORE_DATA)
            continue; // a name too long for a port: the next one
        if (r != ERROR_SUCCESS)
            break; // no more, or the key went away: every later index would fail too
        if (type != REG_SZ)
            continue;
        // dataBytes counts the terminator, and section keeps only the text before the first NUL:
        // "COM3" stored in 10 bytes becomes "COM3".
        names << QString::fromWCharArray(data, int(dataBytes / sizeof(wchar_t))).section(QChar(0), 0, 0);
    }
    RegCloseKey(key);
    return names;
}

// The DOS device names COMn: ports without a driver's registry entry too.
QStringList DosDevicePorts() {
    QStringList names;
    // Starts at 65536 wide chars and grows fourfold on each too-small answer. After four such
    // answers the list stays empty.
    std::vector<wchar_t> buffer(1 << 16);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = QueryDosDeviceW(nullptr, buffer.data(), DWORD(buffer.size()));
        // Any other failure leaves n at 0, so the walk below reads nothing and the list is empty.
        if (n == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(buffer.size() * 4);
            continue;
        }
        // The buffer holds NUL-terminated names closed by an empty one; the walk stops there or at
        // n characters.
        for (const wchar_t* p = buffer.data(); p < buffer.data() + n && *p; p += wcslen(p) + 1) {
            const QString name = QString::fromWCharArray(p);
            // Only canonical COMn names pass; other DOS devices are dropped.
            if (PortNumber(name) > 0)
                names << name;
        }
        break;
    }
    return names;
}

// Interface class of COM ports (GUID_DEVINTERFACE_COMPORT), spelt out so no
// DDK header is needed.
const GUID kComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

struct PortFacts {
    QString description;
    QString manufacturer;
    QString serialNumber;
    bool usb = false;
};

QString DeviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[512] = {};
    DWORD type = 0;
    // One wchar_t is held back from the size, so the zeroed buffer stays terminated. A
    // REG_MULTI_SZ value yields only its first string.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                           reinterpret_cast<BYTE*>(text), sizeof text - sizeof(wchar_t),
                                           nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    return QString::fromWCharArray(text);
}

// SetupAPI's word on each present COM port, by port name.
QMap<QString, PortFacts> SetupApiPorts() {
    QMap<QString, PortFacts> ports;
    // Only devices present now that expose the COM port interface.
    const HDEVINFO set =
        SetupDiGetClassDevsW(&kComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return ports;
    SP_DEVINFO_DATA device{};
    // cbSize must be set before enumeration, which ends when SetupDiEnumDeviceInfo fails.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        QString portName;
        const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key != INVALID_HANDLE_VALUE) {
            wchar_t name[64] = {};
            // Again one character short of the buffer, so the name stays NUL-terminated.
            DWORD bytes = sizeof name - sizeof(wchar_t);
            DWORD type = 0;
            if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                 &bytes) == ERROR_SUCCESS &&
                type == REG_SZ)
                portName = QString::fromWCharArray(name);
            RegCloseKey(key);
        }
        // Devices without a PortName value cannot be matched to a port and are skipped.
        if (portName.isEmpty())
            continue;
        PortFacts facts;
        facts.description = DeviceProperty(set, device, SPDRP_DEVICEDESC);
        facts.manufacturer = DeviceProperty(set, device, SPDRP_MFG);
        wchar_t id[512] = {};
        if (SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) {
            const QString instance = QString::fromWCharArray(id);
            // USB and FTDI bus ids mark an adapter; any other bus leaves usb false, so no details
            // are shown.
            facts.usb = instance.startsWith(QStringLiteral("USB\\"), Qt::CaseInsensitive) ||
                        instance.startsWith(QStringLiteral("FTDIBUS\\"), Qt::CaseInsensitive);
            facts.serialNumber = UsbSerialNumberFromInstanceId(instance);
        }
        // Upper-cased so lookups ignore case. If two devices report the same name, the later one
        // replaces the earlier.
        ports.insert(portName.toUpper(), facts);
    }
    SetupDiDestroyDeviceInfoList(set);
    return ports;
}

} // namespace

QStringList SystemSerialPorts() {
    // Both sources usually name the same ports; removeDuplicates keeps one of each exact spelling
    // before the numeric sort.
    QStringList names = RegistryPorts() + DosDevicePorts();
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), PortOrder);
    return names;
}

QString SystemSerialPortDetails(const QString& name) {
    const QMap<QString, PortFacts> ports = SetupApiPorts();
    // The SetupAPI map is rebuilt on each call. The name is trimmed and upper-cased to match its
    // keys.
    const auto it = ports.constFind(name.trimmed().toUpper());
    if (it == ports.cend() || !it->usb)
        return {}; // built-in and virtual ports say nothing useful
    return SerialPortDetailsText(it->description, it->manufacturer, it->serialNumber);
}

QString Win32SerialPort::DevicePath(const QString& name) {
    const QString trimmed = name.trimmed();
    // "COM12" becomes "\\.\COM12"; a name already prefixed is kept as is.
    return trimmed.startsWith(QStringLiteral("\\\\.\\")) ? trimmed : QStringLiteral("\\\\.\\") + trimmed;
}

Win32SerialPort::~Win32SerialPort() {
    Close();
}

void Win32SerialPort::Open(const QString& name, int baudRate) {
    Close();
    m_name = name;
    const std::wstring path = DevicePath(name).toStdWString();
    // Share mode 0 opens the port exclusively; no overlapped flag, so every later call is
    // synchronous.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Other, with the system's text, unless the code below shows the port missing or busy.
        PortProblemFacts facts{PortProblem::Other, name, {}, {}, SystemMessage(error)};
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            facts.problem = PortProblem::Missing;
        else if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            facts.problem = PortProblem::Busy; // a COM port opens only once
        throw TSerialPortException(PortProblemText(facts));
    }
    // Stored before set-up, so the Close on failure below releases it.
    m_handle = h;

    // Asks for kQueueBytes input and output queues; the result is not checked.
    SetupComm(h, kQueueBytes, kQueueBytes);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Starts from the driver's current state so fields not set here keep their values.
    bool ok = GetCommState(h, &dcb);
    if (ok) {
        dcb.BaudRate = DWORD(baudRate);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = StopBits() == 2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        // DTR and RTS are raised at open; SetDtr and SetRts change them later.
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        // With FALSE, a line error does not make the driver end reads and writes until
        // ClearCommError is called.
        dcb.fAbortOnError = FALSE;
        ok = SetCommState(h, &dcb);
    }
    // Reads take what is there and return; a write gives up after its time.
    COMMTIMEOUTS timeouts{};
    // MAXDWORD between bytes with zero total read time-outs makes ReadFile return at once with
    // whatever is queued, even nothing.
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // A fixed kWriteTimeoutMs per WriteFile call, with no per-byte part.
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    ok = ok && SetCommTimeouts(h, &timeouts);
    if (!ok) {
        // Read before Close, whose CloseHandle could change the last error.
        const DWORD error = GetLastError();
        Close();
        m_name = name;
        throw TSerialPortException(name + QStringLiteral(": ") + SystemMessage(error));
    }
    // Bytes queued before this open are dropped.
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
}

void Win32SerialPort::Close() {
    if (m_handle)
        CloseHandle(Handle(m_handle));
    m_handle = nullptr;
    // Close also ends the vanished state, so a later use just sees a closed port.
    m_vanished = false;
}

void Win32SerialPort::Vanish() {
    if (m_handle)
        CloseHandle(Handle(m_handle));
    m_handle = nullptr;
    // The port reads as closed, but the mark makes later uses throw instead of returning 0.
    m_vanished = true;
    throw TSerialPortException(PortProblemText({PortProblem::Vanished, m_name, {}, {}, {}}));
}

void Win32SerialPort::FailIfVanished() {
    if (m_vanished)
        Vanish();
}

void Win32SerialPort::FailWithSystemError(unsigned long error) {
    if (MeansGone(error))
        Vanish();
    // Errors that do not mean the device is gone throw the port's name and the system's text.
    throw TSerialPortException(m_name + QStringLiteral(": ") + SystemMessage(error));
}

qint64 Win32SerialPort::PendingInput() {
    FailIfVanished();
    if (!m_handle)
        return 0;
    DWORD errors = 0;
    COMSTAT status{};
    // A healthy port always answers; a removed one never does again.
    if (!ClearCommError(Handle(m_handle), &errors, &status))
        Vanish();
    // cbInQue is the count of bytes in the driver's input queue.
    return status.cbInQue;
}

QByteArray Win32SerialPort::ReadAll() {
    const qint64 pending = PendingInput();
    if (pending == 0)
        return {};
    // Exactly the queued count is requested, and ReadFile returns at once under the read time-outs
    // set in Open.
    QByteArray bytes(pending, Qt::Uninitialized);
    DWORD read = 0;
    if (!ReadFile(Handle(m_handle), bytes.data(), DWORD(bytes.size()), &read, nullptr))
        FailWithSystemError(GetLastError());
    // Fewer bytes may come than were queued; the array is cut to the count read.
    bytes.truncate(read);
    return bytes;
}

void Win32SerialPort::WriteAll(const QByteArray& bytes) {
    FailIfVanished();
    if (!m_handle)
        throw TSerialPortException(m_name + QStringLiteral(": порт закрыт"));
    // Partial writes continue from where they stopped: 10 bytes written 6 then 4 take two calls.
    for (qsizetype done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(Handle(m_handle), bytes.constData() + done, DWORD(bytes.size() - done),
                       &written, nullptr))
            FailWithSystemError(GetLastError());
        // ERROR_TIMEOUT is not in MeansGone, so this throws a plain failure and does not vanish
        // the port.
        if (written == 0)
            FailWithSystemError(ERROR_TIMEOUT); // the write time-out ran out
        done += written;
    }
}

void Win32SerialPort::PurgeInput() {
    // RXABORT also ends a read in progress, not just the queued bytes.
    if (m_handle)
        PurgeComm(Handle(m_handle), PURGE_RXCLEAR | PURGE_RXABORT);
}

void Win32SerialPort::PurgeOutput() {
    if (m_handle)
        PurgeComm(Handle(m_handle), PURGE_TXCLEAR | PURGE_TXABORT);
}

// A port without modem lines (a pseudo-terminal under Wine) refuses these:
// no failure for the link.
void Win32SerialPort::SetDtr(bool on) {
    if (m_handle)
        EscapeCommFunction(Handle(m_handle), on ? SETDTR : CLRDTR);
}

void Win32SerialPort::SetRts(bool on) {
    if (m_handle)
        EscapeCommFunction(Handle(m_handle), on ? SETRTS : CLRRTS);
}

bool Win32SerialPort::WaitForInput(int ms) {
    // A negative ms counts as 0, giving one check. Example: ms = 10 checks at once, then every
    // kWaitPollMs until 10 ms have passed.
    const ULONGLONG until = GetTickCount64() + ULONGLONG(std::max(ms, 0));
    for (;;) {
        if (PendingInput() > 0)
            return true;
        // A closed port returns false; a vanished one has already thrown in PendingInput.
        if (!m_handle || GetTickCount64() >= until)
            return false;
        Sleep(kWaitPollMs);
    }
}
