/*
 * Keeps an INI file in memory as preamble lines plus sections of lines, each holding its original
 * Windows-1251 bytes. Saving re-encodes only lines whose values changed, and keeps comments,
 * spacing, unknown lines and the file's line-end style as they were. Section and key names compare
 * without regard to case, and every lookup takes the first match. Readers accept decimal, $-hex or
 * 0x-hex integers and fall back to the default value. Writers mark a line dirty or add a new one,
 * and Save refuses to overwrite a file that exists but could not be read.
 */
#include "common/IniFile.h"

#include "common/Cp1251.h"
#include "common/PrivateFile.h"

#include <QFile>

namespace {

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "$1F" and "0x1f" both give 31 and "12" gives 12; on failure *out is left untouched.
bool ParseInt(const QString& text, int* out) {
    const QString t = text.trimmed();
    bool ok = false;
    int v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok, 10);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {
    QFile f(fileName);
    // A missing file loads as empty with no error, so a later Save creates it.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_loadError = f.errorString();
        return;
    }
    LoadFromBytes(f.readAll());
}

void IniFile::LoadFromBytes(const QByteArray& bytes) {
    m_preamble.clear();
    m_sections.clear();
    // Defaults for an empty or missing file: CRLF line ends, with one after the last line.
    m_eol = "\r\n";
    m_trailingEol = true;
    if (bytes.isEmpty())
        return;

    const qsizetype firstLf = bytes.indexOf('\n');
    // The style is taken from the first LF only; a file with no LF at all keeps CRLF.
    if (firstLf >= 0 && (firstLf == 0 || bytes[firstLf - 1] != '\r'))
        m_eol = "\n";
    m_trailingEol = bytes.endsWith('\n');

    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        const QByteArray whole = bytes.mid(pos, end - pos);
        const bool ended = end < bytes.size();
        // A file ending in '\n' gives no extra empty line here; m_trailingEol puts that line end
        // back on save.
        pos = end + 1;
        // One CR before the line's end is no part of its text. In a CRLF file
        // it is the line end; any other CR goes back as it came, or every save
        // of a file with mixed line ends would take one more away.
        const QByteArray body = whole.endsWith('\r') ? whole.chopped(1) : whole;
        // In an LF file, "a=1\r" keeps its CR in raw and gets "\n" on save, giving the same bytes.
        // In a CRLF file raw drops the CR, because m_eol supplies it again.
        const QByteArray raw = ended && m_eol == "\r\n" ? body : whole;

        const QString text = cp1251::decode(body);
        const QString trimmed = text.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            Section s;
            // The name lies between the '[' and the last ']': "[a] ; note" gives "a".
            s.name = trimmed.mid(1, trimmed.lastIndexOf(QLatin1Char(']')) - 1).trimmed();
            s.rawHeader = raw;
            m_sections.push_back(std::move(s));
            continue;
        }
        Line line;
        line.raw = raw;
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        const bool comment = trimmed.startsWith(QLatin1Char(';'));
        // A line starting with '=' or ';' has no key and is kept only as raw bytes. The key is
        // trimmed but the value keeps its spaces.
        if (eq > 0 && !comment) {
            line.key = text.left(eq).trimmed();
            line.value = text.mid(eq + 1);
        }
        (m_sections.empty() ? m_preamble : m_sections.back().lines).push_back(std::move(line));
    }
}

QByteArray IniFile::ToBytes() const {
    QByteArray out;
    bool first = true;
    // Line ends go between pieces, never after the last one.
    auto put = [&](const QByteArray& bytes) {
        if (!first)
            out += m_eol;
        out += bytes;
        first = false;
    };
    auto putLine = [&](const Line& l) {
        // A changed line loses its original spacing and is written as key=value.
        put(l.dirty ? cp1251::encode(l.key + QLatin1Char('=') + l.value) : l.raw);
    };
    for (const Line& l : m_preamble)
        putLine(l);
    for (const Section& s : m_sections) {
        // A section added by WriteString has no raw header, so one is built from its name.
        put(s.rawHeader.isEmpty() ? cp1251::encode(QLatin1Char('[') + s.name + QLatin1Char(']'))
                                  : s.rawHeader);
        for (const Line& l : s.lines)
            putLine(l);
    }
    // An empty result stays empty, with no line end.
    if (!first && m_trailingEol)
        out += m_eol;
    return out;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    for (const Section& s : m_sections)
        if (SameName(s.name, name))
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

// Blank and comment lines have an empty key and are skipped.
const IniFile::Line* IniFile::FindLine(const Section& s, const QString& key) {
    for (const Line& l : s.lines)
        if (!l.key.isEmpty() && SameName(l.key, key))
            return &l;
    return nullptr;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Section* s = FindSection(section);
    const Line* l = s ? FindLine(*s, key) : nullptr;
    return l ? l->value : defaultValue;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    int v = defaultValue;
    ParseInt(ReadString(section, key), &v);
    return v;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    int v = 0;
    // Any nonzero integer is true; text such as "true" does not parse and gives the default.
    return ParseInt(ReadString(section, key), &v) ? v != 0 : defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Section* s = FindSection(section);
    if (!s) {
        // A new section goes at the end of the file, with no raw header.
        m_sections.push_back(Section{section, {}, {}});
        s = &m_sections.back();
    }
    Line* l = const_cast<Line*>(FindLine(*s, key));
    if (l) {
        if (l->value == value)
            return;  // keeps the original bytes of an unchanged line
        l->value = value;
        l->dirty = true;
        return;
    }
    // A new key goes after the section's last key, before trailing blank lines.
    auto at = s->lines.end();
    // For example, with the lines "a=1", "" and "", the new key goes straight after "a=1". A
    // comment line is not blank, so the new key goes after it.
    while (at != s->lines.begin() && std::prev(at)->key.isEmpty() &&
           std::prev(at)->raw.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{{}, key, value, true});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    return s && FindLine(*s, key);
}

QStringList IniFile::Sections() const {
    QStringList out;
    for (const Section& s : m_sections)
        out << s.name;
    return out;
}

QStringList IniFile::Keys(const QString& section) const {
    QStringList out;
    if (const Section* s = FindSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty())
                out << l.key;
    return out;
}

void IniFile::EraseSection(const QString& section) {
    // Removes every section with that name, while lookups only ever see the first.
    std::erase_if(m_sections, [&](const Section& s) { return SameName(s.name, section); });
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    if (Section* s = FindSection(section))
        std::erase_if(s->lines, [&](const Line& l) { return !l.key.isEmpty() && SameName(l.key, key); });
}

bool IniFile::Save(QString* error) const {
    // A file that exists but could not be read loaded as empty, so writing it now would wipe its
    // contents.
    if (!m_loadError.isEmpty() && QFile::exists(m_fileName)) {
        if (error)
            *error = QStringLiteral("файл не прочитан (%1), не перезаписываю").arg(m_loadError);
        return false;
    }
    return SavePrivateFile(m_fileName, ToBytes(), error);
}
