/*
 * Builds the history page: three buttons over a read-only grid whose row 0 carries the column
 * titles. Each cell written into the grid later raises itemChanged, which colours that row from
 * the message file, fills its empty event text and widens the column to fit. Back and erase are
 * passed on as request codes through the host, only while connected. The export writes every cell,
 * titles included, to a spreadsheet file. The message file is read by ResetHistory, so until that
 * runs, rows are coloured from an empty one.
 */
#include "gsm/pages/fHistory.h"

#include "common/AppPaths.h"
#include "common/BiffWriter.h"
#include "common/Exception.h"
#include "gsm/forms/GsmControls.h"
#include "gsm/pages/HistoryGrid.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace gsm {

namespace {

// Starting column widths, one per grid column; AutoSize replaces a column's width whenever a cell
// in it changes.
constexpr int kWidths[historygrid::kColumns] = {40, 105, 60, 25, 95, 140, 40, 40, 210, 40, 40};
constexpr int kGridLine = 1;
constexpr int kCellPadding = 10;
// Request codes as the host sees them: 3 and 5 are the reads that fill the grid, which
// ResetHistory must not interrupt; 10 pages back and 18 erases.
constexpr quint8 kReadPage = 3;
constexpr quint8 kReadAll = 5;
constexpr quint8 kBack = 10;
constexpr quint8 kErase = 18;

// The message file's colours are 0x00BBGGRR.
QColor PlatformColour(int value) {
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

// The message object starts empty and is only loaded by ResetHistory; the grid gets its full row
// and column count at once.
TformHistory::TformHistory(TGsmHost& host, QWidget* parent, const QString& messages)
    : TGsmForm(QStringLiteral("formHistory"), QStringLiteral("История"), host, parent),
      m_messagesPath(messages.isEmpty() ? apppaths::DataFile(QStringLiteral("Messages.txt"))
                                        : messages),
      m_messages(std::make_unique<TMsgFile>()),
      m_grid(new QTableWidget(historygrid::kRows, historygrid::kColumns)) {
    auto* page = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout;
    QPushButton* backward = NewButton(QStringLiteral("btnBackward"), QStringLiteral("Назад"));
    QPushButton* excel = NewButton(QStringLiteral("Button1"), QStringLiteral("Экспорт в Excel"));
    QPushButton* clear = NewButton(QStringLiteral("btnClear"), QStringLiteral("Очистить"));
    backward->setEnabled(false); // the link thread enables it when older events exist
    clear->setEnabled(false);    // the main window enables it while connected
    connect(backward, &QPushButton::clicked, this, [this] { BackwardClick(); });
    connect(excel, &QPushButton::clicked, this, [this] { ExportClick(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearClick(); });
    top->addWidget(backward);
    top->addWidget(excel);
    top->addWidget(clear);
    top->addStretch();
    page->addLayout(top);

    m_grid->setObjectName(QStringLiteral("StringGrid1"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < historygrid::kColumns; ++c)
        m_grid->setColumnWidth(c, kWidths[c]);
    // Cells are created and titled before the itemChanged handler is connected, and FillEmptyGrid
    // blocks signals anyway.
    FillEmptyGrid();
    // m_colouring is true while ColourRow writes colours and text, which raise itemChanged
    // themselves; without the check each of those writes would colour the row again.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_colouring)
            return;
        ColourRow(item->row());
        AutoSize(item->column());
    });
    page->addWidget(m_grid, 1);
}

void TformHistory::FillEmptyGrid() {
    // Blocked so that creating and titling the cells does not run ColourRow and AutoSize once per
    // cell.
    const QSignalBlocker quiet(m_grid);
    m_grid->clearContents();
    // Every cell gets an item, so later writes by row and column find one in place.
    for (int r = 0; r < historygrid::kRows; ++r)
        for (int c = 0; c < historygrid::kColumns; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem);
    const QStringList titles = historygrid::Titles();
    for (int c = 0; c < historygrid::kColumns; ++c)
        m_grid->item(0, c)->setText(titles[c]);
}

void TformHistory::ResetHistory() {
    const quint8 running = Host().CurrentRequest();
    // While connected, with request 3 or 5 the one running, the grid is being filled and is left
    // as it is.
    if (Host().Connected() && (running == kReadPage || running == kReadAll))
        return;
    // The old message object is replaced rather than reloaded into.
    m_messages = std::make_unique<TMsgFile>();
    FillEmptyGrid();
    // Columns shrink back to fit the titles alone.
    for (int c = 0; c < historygrid::kColumns; ++c)
        AutoSize(c);
    try {
        m_messages->LoadFromFile(m_messagesPath);
    } catch (const TException& e) {
        Host().ShowError(e.Message());
    }
}

void TformHistory::ColourRow(int row) {
    // Row 0 holds the titles and is never coloured.
    if (row <= 0)
        return;
    const auto text = [this, row](int column) {
        const QTableWidgetItem* item = m_grid->item(row, column);
        return item ? item->text() : QString();
    };
    const QString code = text(historygrid::kCodeColumn);
    const QString alarm = text(historygrid::kAlarmColumn);
    // Both cells are needed to form the key; a row written cell by cell is coloured once both have
    // arrived.
    if (code.isEmpty() || alarm.isEmpty())
        return;
    const QString key = historygrid::EventKey(code, alarm);
    const QColor back = PlatformColour(m_messages->BackColorOf(key));
    const QColor fore = PlatformColour(m_messages->FontColorOf(key));
    // Guards the itemChanged handler while the colour and text writes below raise their own
    // signals.
    m_colouring = true;
    for (int c = 0; c < historygrid::kColumns; ++c) {
        QTableWidgetItem* item = m_grid->item(row, c);
        // A missing cell is created so that the whole row takes the colour.
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(row, c, item);
        }
        item->setBackground(back);
        item->setForeground(fore);
    }
    QTableWidgetItem* event = m_grid->item(row, historygrid::kEventColumn);
    // Only an empty event cell takes the message file's text, so text already written there is
    // kept.
    if (event->text().isEmpty())
        event->setText(m_messages->MessageTextOf(key));
    m_colouring = false;
    // Sized here because the handler ignored the text write above while m_colouring was set.
    AutoSize(historygrid::kEventColumn);
}

void TformHistory::AutoSize(int column) {
    // Measures every row, the title row included, in the grid's font. Example: a widest text of
    // 100 pixels gives a column of 100 + 1 + 10 = 111.
    const QFontMetrics metrics(m_grid->font());
    int widest = 0;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (const QTableWidgetItem* item = m_grid->item(r, column))
            widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    m_grid->setColumnWidth(column, widest + kGridLine + kCellPadding);
}

void TformHistory::BackwardClick() {
    if (!Host().Connected())
        return;
    // The grid is emptied and the message file reloaded before request 10 starts, while the guard
    // in ResetHistory still lets the reset run.
    ResetHistory();
    Host().Request(kBack);
}

void TformHistory::ClearClick() {
    if (!Host().Connected())
        return;
    // Three confirmations; any answer but Yes or Ok stops without erasing.
    const auto yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (Host().Ask(QMessageBox::Question, QStringLiteral("Вы уверены, что хотите стереть историю?"),
                   yesNoCancel) != QMessageBox::Yes)
        return;
    if (Host().Ask(QMessageBox::Warning, QStringLiteral("Её невозможно будет восстановить!"),
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    if (Host().Ask(QMessageBox::Question, QStringLiteral("Точно?"), yesNoCancel) !=
        QMessageBox::Yes)
        return;
    // The grid is emptied after request 18 is sent; 18 is not one of the reads that ResetHistory
    // waits for.
    Host().Request(kErase);
    ResetHistory();
}

void TformHistory::ExportClick() {
    const QString path =
        Host().SaveFileName(QStringLiteral("Microsoft Excel(*.xls)"), QStringLiteral("xls"));
    // Nothing is written when no file name comes back.
    if (!path.isEmpty())
        ExportTo(path);
}

bool TformHistory::ExportTo(const QString& path) {
    QList<QStringList> cells;
    // Every row and column is copied, the title row included; a cell without an item exports as an
    // empty string.
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            const QTableWidgetItem* item = m_grid->item(r, c);
            row << (item ? item->text() : QString());
        }
        cells << row;
    }
    QString error;
    if (biff::SaveFile(path, biff::Worksheet(cells), &error))
        return true;
    // The writer's error text is shown with the path in the platform's separators, and false is
    // returned.
    Host().ShowError(QStringLiteral("Не удалось записать файл %1: %2")
                         .arg(QDir::toNativeSeparators(path), error));
    return false;
}

} // namespace gsm
