#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// An INI settings file held wholly in memory. The file is Windows-1251 on disk;
// section and key names compare without regard to case; sections and keys keep
// their file order; lines the program never changes (other sections, comments,
// broken lines) are written back byte for byte. Saving replaces the file in one
// step, so an interrupted save leaves the previous file intact.
class IniFile {
public:
    IniFile() = default;
    // Loads the file; a missing file reads as empty. A file that exists but
    // cannot be read also reads as empty, says why in LoadError, and is never
    // saved over, so what it holds is not lost.
    explicit IniFile(const QString& fileName);

    const QString& LoadError() const { return m_loadError; }

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

    void LoadFromBytes(const QByteArray& bytes);
    QByteArray ToBytes() const;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = {}) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // Any non-zero number is true; a value that is not a number gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Writes the whole file to FileName(). On failure returns false and, when
    // asked, says why; the file on disk is then unchanged.
    bool Save(QString* error = nullptr) const;

private:
    struct Line {
        QByteArray raw;   // as read; empty for a line written since
        QString key;      // empty: not a key line (comment, blank, broken)
        QString value;
        bool dirty = false;
    };
    struct Section {
        QString name;
        QByteArray rawHeader;
        std::vector<Line> lines;
    };

    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    static const Line* FindLine(const Section& s, const QString& key);

    QString m_fileName;
    QString m_loadError;
    std::vector<Line> m_preamble;  // lines before the first section
    std::vector<Section> m_sections;
    QByteArray m_eol = "\r\n";
    bool m_trailingEol = true;
};
