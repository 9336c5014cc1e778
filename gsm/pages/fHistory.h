#pragma once

#include "common/MsgFile.h"
#include "gsm/forms/GsmForm.h"

#include <memory>

class QPushButton;
class QTableWidget;

namespace gsm {

// "История": 32 decoded events under a title row, coloured and named from the
// message file, with paging back, erasing and the spreadsheet export.
class TformHistory final : public TGsmForm {
public:
    static constexpr int kRowHeight = 15;

    // messages: the message file; empty for the program's Messages.txt.
    explicit TformHistory(TGsmHost& host, QWidget* parent = nullptr, const QString& messages = {});

    // Empties the grid, writes the titles again and reloads the message file;
    // does nothing while a read (request 3 or 5) fills the grid.
    void ResetHistory();
    // The grid as a spreadsheet file; false (reported) when it cannot be written.
    bool ExportTo(const QString& path);

    QTableWidget* Grid() const { return m_grid; }

private:
    void BackwardClick();
    void ClearClick();
    void ExportClick();
    void FillEmptyGrid();
    // The row's colours and event text from its "Код" and "Т\В" cells.
    void ColourRow(int row);
    void AutoSize(int column);

    QString m_messagesPath;
    std::unique_ptr<TMsgFile> m_messages;
    QTableWidget* m_grid;
    bool m_colouring = false;
};

} // namespace gsm
