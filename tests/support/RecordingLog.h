/*
 * A log writer for tests that turns each call into one Entry, kept in call order until Clear.
 * Captions gives each entry's caption, which for info, error and text is the message itself.
 */
#pragma once

#include "common/LogWriter.h"

#include <QStringList>

#include <vector>

// Keeps every log call as one entry, for checking what a layer reported.
class RecordingLog final : public TLogWriter {
public:
    struct Entry {
        QString kind;  // "info", "error", "text", "detail", "list"
        QString caption;
        QStringList texts;
        // Zero for info, error and text, which carry no color.
        LogColor color = 0;
    };

    void AddInfo(const QString& text) override { m_entries.push_back({"info", text, {}, 0}); }
    void AddError(const QString& text) override { m_entries.push_back({"error", text, {}, 0}); }
    void AddText(const QString& text) override { m_entries.push_back({"text", text, {}, 0}); }
    void AddDetail(const QString& caption, const QString& text, LogColor color) override {
        // The single text is kept as a one-element list so that detail and list entries read
        // alike.
        m_entries.push_back({"detail", caption, {text}, color});
    }
    void AddList(const QString& caption, const QStringList& texts, LogColor color) override {
        m_entries.push_back({"list", caption, texts, color});
    }

    const std::vector<Entry>& Entries() const { return m_entries; }
    QStringList Captions() const {
        QStringList out;
        for (const Entry& e : m_entries)
            out << e.caption;
        return out;
    }
    void Clear() { m_entries.clear(); }

private:
    std::vector<Entry> m_entries;
};
