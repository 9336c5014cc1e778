#pragma once

#include "sim/FirmwareVersion.h"
#include "sim/ValueRules.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class IniFile;

// One setting of the device: the word that reads it, the values it takes and
// what a factory-fresh device holds.
struct ParameterDef {
    QString name; // its key in the state file
    QString word;
    int minBuild = 0; // the first build that knows the word
    ValueRule rule;
    QString initial;
    // The read word ends in a blank (compact engineering numbers), so a lone
    // blank after the word is a read, not a write.
    bool blankReads = false;
};

// The settings of one firmware generation with their current values. Words
// are case-sensitive: compact "A" and "a" are different parameters.
class ParameterTable {
public:
    explicit ParameterTable(Generation generation);

    Generation GetGeneration() const { return m_generation; }
    const std::vector<ParameterDef>& Definitions() const { return m_defs; }

    // The parameter whose word begins the command, the longest such word the
    // firmware knows; nothing when no word fits.
    const ParameterDef* Match(const QString& command, const FirmwareVersion& firmware) const;
    const ParameterDef* Find(const QString& word) const;

    std::optional<QString> Value(const QString& word) const;
    // Stores the value in the device's form; false when the rule refuses it.
    bool Write(const QString& word, const QString& value);

    // Section per generation; unknown or refused values in the file are skipped.
    void Save(IniFile& ini) const;
    void Load(const IniFile& ini);
    QString SectionName() const;

private:
    void Add(QString name, QString word, int minBuild, ValueRule rule, QString initial,
             bool blankReads = false);
    void AddExtended();
    void AddCompact();

    Generation m_generation;
    std::vector<ParameterDef> m_defs;
    QHash<QString, QString> m_values; // by word
};
