#pragma once

#include "q9/forms/fIncl.h"
#include "q9/history/HistoryStore.h"
#include "q9/protocol/PageOperations.h"

#include <QColor>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

class QPushButton;
class QTableWidget;
class TMsgFile;

// The history page's questions and its file name, answered by a person on
// screen or by a test.
class THistoryDialogs {
public:
    virtual ~THistoryDialogs() = default;
    // Yes / No / Cancel; true only for Yes.
    virtual bool Confirm(QWidget* parent, const QString& text) = 0;
    // A warning with OK / Cancel; true only for OK.
    virtual bool Warn(QWidget* parent, const QString& text) = 0;
    // The spreadsheet file to write; empty when the user cancelled.
    virtual QString XlsFileName(QWidget* parent) = 0;
    virtual void Error(QWidget* parent, const QString& text) = 0;
};

class TQtHistoryDialogs final : public THistoryDialogs {
public:
    bool Confirm(QWidget* parent, const QString& text) override;
    bool Warn(QWidget* parent, const QString& text) override;
    QString XlsFileName(QWidget* parent) override;
    void Error(QWidget* parent, const QString& text) override;
};

// "История": the device's event history, a page at a time, coloured by the
// message file, paged, erased and exported. Device work is the shell's: the
// page asks for it with its signals.
class TFormHistory : public TformIncl {
    Q_OBJECT
public:
    explicit TFormHistory(const TMsgFile* messages = nullptr, QWidget* parent = nullptr);
    ~TFormHistory() override;

    QPushButton* btnBackward;
    QPushButton* Button2;
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* btnClear;
    QPushButton* btnStart;
    QPushButton* btnFinish;
    QPushButton* ReadAll;
    QTableWidget* StringGrid1; // extended layout, 16 columns
    QTableWidget* StringGrid3; // compact layout, 11 columns
    QTableWidget* StringGrid2; // staging grid of the session export

    void SetDialogs(THistoryDialogs* dialogs) { m_dialogs = dialogs; }
    void SetMsgFile(const TMsgFile* messages) { m_messages = messages; }

    void ClearPage() override;
    void ClearMarks() override {}
    void LoadFromIni(const IniFile& ini) override;
    void SaveToIni(IniFile& ini) const override;
    void SetDefaults() override;

    // Both grids emptied, titles written, back to a page's size.
    void ClearGrids();
    // Fills a row (row 0 is the title row); a row below the grid extends it.
    void SetRow(QTableWidget* grid, int row, const QStringList& cells);
    QStringList Row(const QTableWidget* grid, int row) const;
    QList<QStringList> Cells(const QTableWidget* grid) const;

    // Link open or closed: the buttons, and the session's records forgotten.
    void SetLinkState(bool connected);
    void SetCompactLayout(bool compact);
    bool CompactShown() const { return m_compact; }

    THistoryStore& Store() { return m_store; }
    const THistoryStore& Store() const { return m_store; }
    // Extended layout: the oldest index of the shown page.
    int PageStart = 0;
    // Compact layout: the oldest record shown, whether older ones exist, the
    // last record delivered (0xFFFF none).
    struct CompactState {
        int pageStart = 0;
        bool more = false;
        int transmitted = 0xFFFF;
    } Compact;
    // The device's ways as last read, for the delivery texts.
    ChannelLayout Ways;

    // Background and text colour of a row from the message file; nothing for
    // a row without an event.
    std::optional<std::pair<QColor, QColor>> RowColours(const QTableWidget* grid, int row) const;
    // Columns 12 and 13 of an extended row: the stored fact or phones text of
    // a record delivered through the ways, else nothing.
    std::optional<QString> StoredDeliveryText(const QTableWidget* grid, int row, int col) const;

    // The shown page as the export writes it.
    QList<QStringList> ShownPageCells() const;
    // Every record of the session, decoded as the extended page decodes it.
    QList<QStringList> SessionCells() const;
    // Both ask for the file; false when nothing was written.
    bool ExportShownPage();
    bool ExportSession();

    // Older pages one after another until the whole ring was read, Esc or a
    // lost link.
    void ReadAllBackwards();
    bool StopFlag = false;

signals:
    void OlderRequested();
    void NewerRequested();
    void EraseRequested();
    void DumpStartRequested();
    void DumpStopRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build();
    void OnBackward();
    void OnClear();
    bool Export(const QList<QStringList>& cells);
    void ApplyWidths(const QList<int>& widths);

    const TMsgFile* m_messages;
    std::unique_ptr<THistoryDialogs> m_ownDialogs;
    THistoryDialogs* m_dialogs;
    THistoryStore m_store;
    bool m_compact = false;
};
