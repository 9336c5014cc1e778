/*
 * Shows the device's event history as a page with a button row and three grids: StringGrid1 for
 * the extended layout, StringGrid3 for the compact one, and a hidden StringGrid2 filled only to
 * export the session. The page does no device work itself: its navigation, erase and dump buttons
 * emit signals, while the read sequences fill the grids and m_store. A delegate paints each row in
 * its event's colours from the message file and draws the delivery columns of extended records
 * digit by digit from the store. Exports build a list of cells whose row 0 is the titles and write
 * it as an xls file through the replaceable dialog interface.
 */
#include "q9/history/fHistory.h"

#include "common/IniFile.h"
#include "common/MsgFile.h"
#include "q9/history/HistoryDecode.h"
#include "q9/history/HistoryExport.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Settings section for the dump flag, the read-all flag and the column widths.
const QString kSection = QStringLiteral("FormHistory");
// Row height and text inset in pixels; kDigitStep is the horizontal advance of each delivery digit
// the delegate draws.
constexpr int kRowHeight = 15;
constexpr int kTextInset = 2;
constexpr int kDigitStep = 7;
// Extended-grid columns holding the phone and actual delivery texts, which the delegate and the
// exports take from the store.
constexpr int kPhonesColumn = 13;
constexpr int kFactColumn = 12;
// Stored widths outside 0..5000 fall back to the default; kMinWidth is the narrowest a user can
// drag a column.
constexpr int kMaxWidth = 5000;
constexpr int kMinWidth = 5;
// Pages of the extended ring: reading this many older pages covers it all.
constexpr int kRingPages = (history::kExtendedSlots + history::kPageRows - 1) / history::kPageRows;

// Unpacks a colour stored with red in the low byte and blue in the third: 0x0000FF gives pure red
// and 0xFF0000 pure blue.
QColor FromPlatform(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Draws each row in its event's colours, and the way digits of the delivery
// columns green when delivered, red when not.
class THistoryDelegate final : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and so owns it; the cast is needed only because QObject
    // parents are non-const.
    THistoryDelegate(const TFormHistory& page, const QTableWidget& grid)
        : QStyledItemDelegate(const_cast<QTableWidget*>(&grid)), m_page(page), m_grid(grid) {}

    // Lets the base class draw first, then overlays either the row's background fill with its text
    // in the font colour, or the coloured digits of a delivery cell; cells with neither keep the
    // base drawing.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        const int row = index.row();
        const std::optional<QString> ways = m_page.StoredDeliveryText(&m_grid, row, index.column());
        const auto colours = m_page.RowColours(&m_grid, row);
        if (!colours && !ways)
            return;
        painter->save();
        // Clipping keeps the fill and the drawn text inside this cell.
        painter->setClipRect(option.rect);
        if (colours)
            painter->fillRect(option.rect, colours->first);
        const QFontMetrics metrics(option.font);
        const QPoint origin =
            option.rect.topLeft() + QPoint(kTextInset, kTextInset + metrics.ascent());
        // An 'i' marks the digit before it as delivered: "1i23i" draws 1 green, 2 red and 3 green,
        // 7 pixels apart, each 'i' taking no space. An empty text becomes two red spaces, so
        // nothing visible is drawn.
        if (ways) {
            QString text = *ways;
            if (text.isEmpty())
                text = QStringLiteral("  ");
            int x = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == QLatin1Char('i'))
                    continue;
                const bool delivered = i + 1 < text.size() && text[i + 1] == QLatin1Char('i');
                painter->setPen(delivered ? Qt::green : Qt::red);
                painter->drawText(origin + QPoint(x, 0), QString(text[i]));
                x += kDigitStep;
            }
        } else {
            painter->setPen(colours->second);
            painter->drawText(origin, index.data().toString());
        }
        painter->restore();
    }

private:
    const TFormHistory& m_page;
    const QTableWidget& m_grid;
};

// One title row plus kPageRows record rows; the grid is read-only and selects whole rows.
QTableWidget* MakeGrid(QWidget* parent, int columns) {
    auto* grid = new QTableWidget(history::kPageRows + 1, columns, parent);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setMinimumSectionSize(kMinWidth);
    grid->horizontalHeader()->setDefaultSectionSize(70);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row 0 holds the titles, as the export writes them; the header shows them.
    grid->setRowHidden(0, true);
    return grid;
}

} // namespace

// ---- dialogs

bool TQtHistoryDialogs::Confirm(QWidget* parent, const QString& text) {
    // Only Yes counts as consent; No, Cancel and closing the box all give false.
    return QMessageBox::question(parent, QString(), text,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) ==
           QMessageBox::Yes;
}

bool TQtHistoryDialogs::Warn(QWidget* parent, const QString& text) {
    // Only Ok lets the erase go on.
    return QMessageBox::warning(parent, QString(), text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

// Gives an empty string when the dialog is cancelled or nothing is chosen, which Export takes as a
// quiet cancel; a name without suffix gets .xls.
QString TQtHistoryDialogs::XlsFileName(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setNameFilter(QStringLiteral("Microsoft Excel(*.xls)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void TQtHistoryDialogs::Error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QString(), text);
}

// ---- the page

TFormHistory::TFormHistory(const TMsgFile* messages, QWidget* parent)
    : TformIncl(QStringLiteral("FormHistory"), QStringLiteral("История"), parent),
      m_messages(messages), m_ownDialogs(std::make_unique<TQtHistoryDialogs>()),
      m_dialogs(m_ownDialogs.get()) {
    // Build creates the grids that ClearGrids then fills with titles, and SetDefaults sets their
    // column widths, so this order is required.
    Build();
    ClearGrids();
    SetDefaults();
}

TFormHistory::~TFormHistory() = default;

void TFormHistory::Build() {
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    btnBackward = button(QStringLiteral("btnBackward"), QStringLiteral("<< Назад"));
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("Вперед >>"));
    Button1 = button(QStringLiteral("Button1"),
                     QStringLiteral("Экспорт в Excel открытой страницы истории"));
    Button3 = button(QStringLiteral("Button3"),
                     QStringLiteral("Экспорт в Excel истории, прочитанной за данный сеанс связи"));
    btnClear = button(QStringLiteral("btnClear"), QStringLiteral("Очистить"));
    btnStart = button(QStringLiteral("btnStart"), QStringLiteral("Start"));
    btnFinish = button(QStringLiteral("btnFinish"), QStringLiteral("Finish"));
    ReadAll = button(QStringLiteral("ReadAll"), QStringLiteral("Запрочитать все"));
    buttons->addStretch();
    layout->addLayout(buttons);
    // Back, forward and erase wait for SetLinkState; the dump and read-all buttons stay hidden
    // unless the settings file turns them on.
    for (QPushButton* b : {btnBackward, Button2, btnClear})
        b->setEnabled(false);
    for (QPushButton* b : {btnStart, btnFinish, ReadAll})
        b->setVisible(false);

    StringGrid1 = MakeGrid(this, history::kExtendedColumns);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid3 = MakeGrid(this, history::kCompactColumns);
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    StringGrid3->setVisible(false);
    // StringGrid2 gets no delegate and is never shown; ExportSession fills it only to export from.
    StringGrid2 = MakeGrid(this, history::kExtendedColumns);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setVisible(false);
    for (QTableWidget* g : {StringGrid1, StringGrid3}) {
        g->setItemDelegate(new THistoryDelegate(*this, *g));
        layout->addWidget(g);
    }
    layout->addWidget(StringGrid2);

    // Forward, erase and dump only emit signals for the controller; back clears the grids first,
    // and read-all clicks back repeatedly.
    connect(btnBackward, &QPushButton::clicked, this, [this] { OnBackward(); });
    connect(Button2, &QPushButton::clicked, this, [this] { emit NewerRequested(); });
    connect(Button1, &QPushButton::clicked, this, [this] { ExportShownPage(); });
    connect(Button3, &QPushButton::clicked, this, [this] { ExportSession(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(btnStart, &QPushButton::clicked, this, [this] { emit DumpStartRequested(); });
    connect(btnFinish, &QPushButton::clicked, this, [this] { emit DumpStopRequested(); });
    connect(ReadAll, &QPushButton::clicked, this, [this] { ReadAllBackwards(); });
}

void TFormHistory::ClearPage() {
    ClearGrids();
}

// Each grid is reset to the title row plus kPageRows empty rows, undoing any row SetRow added
// beyond them; the titles go both into the header and into hidden row 0, where the exports read
// them.
void TFormHistory::ClearGrids() {
    for (QTableWidget* g : {StringGrid1, StringGrid3}) {
        const QStringList& titles =
            g == StringGrid1 ? history::ExtendedTitles() : history::CompactTitles();
        g->clearContents();
        g->setRowCount(history::kPageRows + 1);
        g->setHorizontalHeaderLabels(titles);
        SetRow(g, 0, titles);
    }
}

// Negative rows are ignored, and a row past the end grows the grid.
void TFormHistory::SetRow(QTableWidget* grid, int row, const QStringList& cells) {
    if (row < 0)
        return;
    // A compact page may hold one record more than the grid's rows; it is kept.
    if (row >= grid->rowCount())
        grid->setRowCount(row + 1);
    // Fills the message text of column 5 from the event code and kind in columns 3 and 4 when the
    // reply left it empty; row 0 holds the titles and is never changed. Cells past the list are
    // set empty and surplus values are dropped.
    QStringList values = cells;
    if (row > 0 && values.size() > 5 && !values[3].isEmpty() && !values[4].isEmpty() &&
        values[5].isEmpty() && m_messages) {
        values[5] = m_messages->MessageTextOf(history::EventKey(values[3], values[4]));
    }
    for (int col = 0; col < grid->columnCount(); ++col)
        grid->setItem(row, col,
                      new QTableWidgetItem(col < values.size() ? values[col] : QString()));
}

// Missing items read as empty strings, so every returned row has one entry per column.
QStringList TFormHistory::Row(const QTableWidget* grid, int row) const {
    QStringList out;
    for (int col = 0; col < grid->columnCount(); ++col) {
        const QTableWidgetItem* item = grid->item(row, col);
        out << (item ? item->text() : QString());
    }
    return out;
}

QList<QStringList> TFormHistory::Cells(const QTableWidget* grid) const {
    QList<QStringList> out;
    for (int row = 0; row < grid->rowCount(); ++row)
        out << Row(grid, row);
    return out;
}

// The title row, a page without a message file and rows lacking code or kind get no colours,
// leaving the default painting.
std::optional<std::pair<QColor, QColor>> TFormHistory::RowColours(const QTableWidget* grid,
                                                                  int row) const {
    if (row <= 0 || !m_messages)
        return std::nullopt;
    const QTableWidgetItem* code = grid->item(row, 3);
    const QTableWidgetItem* kind = grid->item(row, 4);
    if (!code || !kind || code->text().isEmpty() || kind->text().isEmpty())
        return std::nullopt;
    const QString key = history::EventKey(code->text(), kind->text());
    return std::make_pair(FromPlatform(m_messages->BackColorOf(key)),
                          FromPlatform(m_messages->FontColorOf(key)));
}

// Only record rows of the extended grid, in the phones or fact column, whose index text in column
// 0 is in the store and whose delivery kind is "00" get the stored text; every other cell keeps
// its grid text.
std::optional<QString> TFormHistory::StoredDeliveryText(const QTableWidget* grid, int row,
                                                        int col) const {
    if (grid != StringGrid1 || row <= 0 || (col != kPhonesColumn && col != kFactColumn))
        return std::nullopt;
    const QTableWidgetItem* index = grid->item(row, 0);
    if (!index || index->text().isEmpty())
        return std::nullopt;
    const int pos = m_store.Find(index->text());
    if (pos < 0)
        return std::nullopt;
    const THistoryStore::Entry e = m_store.At(pos);
    if (history::DeliveryKind(e.raw) != QLatin1String("00"))
        return std::nullopt;
    return col == kPhonesColumn ? e.phones : e.fact;
}

// All five buttons follow the link whatever the layout, so a later call with true enables again
// the back button that SetCompactLayout disabled. Losing the link ends the session, and the stored
// records are dropped with it.
void TFormHistory::SetLinkState(bool connected) {
    for (QPushButton* b : {btnBackward, btnClear, Button1, Button2, Button3})
        b->setEnabled(connected);
    if (!connected)
        m_store.Clear();
}

// The compact layout has no forward paging and no session export.
void TFormHistory::SetCompactLayout(bool compact) {
    m_compact = compact;
    StringGrid3->setVisible(compact);
    StringGrid1->setVisible(!compact);
    Button2->setVisible(!compact);
    Button3->setVisible(!compact);
    btnBackward->setEnabled(!compact);
}

// ---- settings

void TFormHistory::LoadFromIni(const IniFile& ini) {
    // The dump flag shows both Start and Finish; the read-all flag is only read here, never
    // written back.
    const bool dump = ini.ReadBool(kSection, QStringLiteral("HistoryInFile"), false);
    btnStart->setVisible(dump);
    btnFinish->setVisible(dump);
    ReadAll->setVisible(ini.ReadBool(kSection, QStringLiteral("readall"), false));
    QList<int> widths;
    // Only as many widths as the extended grid has columns are read; ApplyWidths gives the compact
    // grid as many of them as it has columns. A stored -1 or 6000 falls back to the default.
    for (int col = 0; col < history::kExtendedColumns; ++col) {
        const int fallback = history::DefaultWidths()[static_cast<size_t>(col)];
        const int w = ini.ReadInteger(kSection, QStringLiteral("width%1").arg(col), fallback);
        widths << (w < 0 || w > kMaxWidth ? fallback : w);
    }
    ApplyWidths(widths);
}

void TFormHistory::SaveToIni(IniFile& ini) const {
    // The dump flag is saved from the Start button's visibility, which only LoadFromIni sets.
    ini.WriteBool(kSection, QStringLiteral("HistoryInFile"), !btnStart->isHidden());
    for (const QTableWidget* g : {StringGrid1, StringGrid3})
        for (int col = 0; col < g->columnCount(); ++col)
            ini.WriteInteger(kSection, QStringLiteral("width%1").arg(col), g->columnWidth(col));
}

// Both grids get the default widths, each up to its own column count.
void TFormHistory::SetDefaults() {
    ApplyWidths(QList<int>(history::DefaultWidths().begin(), history::DefaultWidths().end()));
}

void TFormHistory::ApplyWidths(const QList<int>& widths) {
    for (QTableWidget* g : {StringGrid1, StringGrid3})
        for (int col = 0; col < g->columnCount() && col < widths.size(); ++col)
            g->setColumnWidth(col, widths[col]);
}

// ---- buttons

void TFormHistory::OnBackward() {
    // The page is emptied before the older page is asked for, so a failed read leaves blank rows
    // rather than the previous page.
    ClearGrids();
    emit OlderRequested();
}

void TFormHistory::OnClear() {
    // Three separate answers are needed; any refusal or cancel returns before EraseRequested is
    // emitted.
    if (!m_dialogs->Confirm(this, QStringLiteral("Вы уверены, что хотите стереть историю?")))
        return;
    if (!m_dialogs->Warn(this, QStringLiteral("Её невозможно будет восстановить!")))
        return;
    if (!m_dialogs->Confirm(this, QStringLiteral("Точно?")))
        return;
    emit EraseRequested();
}

void TFormHistory::ReadAllBackwards() {
    // Escape sets StopFlag through keyPressEvent; processEvents after each click lets that key, or
    // a link loss that disables the back button, end the loop. Counting from 1 makes kRingPages
    // minus one clicks, each emitting OlderRequested through OnBackward.
    StopFlag = false;
    // Every older page once round the ring; a lost link disables the button.
    for (int page = 1; page < kRingPages && !StopFlag && btnBackward->isEnabled(); ++page) {
        btnBackward->click();
        QApplication::processEvents();
    }
}

// Escape only sets the flag; the base class still handles the key.
void TFormHistory::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        StopFlag = true;
    TformIncl::keyPressEvent(event);
}

// ---- exports

QList<QStringList> TFormHistory::ShownPageCells() const {
    // A compact page is exported as shown. On an extended page the delivery columns of records
    // with stored delivery text are replaced by that text, 'i' markers included.
    if (m_compact)
        return Cells(StringGrid3);
    QList<QStringList> cells = Cells(StringGrid1);
    for (int row = 1; row < cells.size(); ++row)
        for (int col : {kFactColumn, kPhonesColumn})
            if (const std::optional<QString> text = StoredDeliveryText(StringGrid1, row, col))
                cells[row][col] = *text;
    return cells;
}

QList<QStringList> TFormHistory::SessionCells() const {
    // Starts with the title row, then one decoded row per stored record in store order, newest
    // first; the message text is looked up whenever code and kind are present, replacing what the
    // decode put in column 5.
    QList<QStringList> cells{history::ExtendedTitles()};
    for (int pos = 0; pos < m_store.Size(); ++pos) {
        const THistoryStore::Entry e = m_store.At(pos);
        QStringList row = history::DecodeExtendedRecord(e.index.toInt(), e.raw, e.phones);
        if (!row[3].isEmpty() && !row[4].isEmpty() && m_messages)
            row[5] = m_messages->MessageTextOf(history::EventKey(row[3], row[4]));
        // As on the page, only delivery kind "00" takes the stored phone and fact texts.
        if (history::DeliveryKind(e.raw) == QLatin1String("00")) {
            row[kPhonesColumn] = e.phones;
            row[kFactColumn] = e.fact;
        }
        cells << row;
    }
    return cells;
}

// An empty path means the user cancelled and gives false with no message; a write failure shows
// the file and the reason and also gives false.
bool TFormHistory::Export(const QList<QStringList>& cells) {
    const QString path = m_dialogs->XlsFileName(this);
    if (path.isEmpty())
        return false;
    QString error;
    if (!history::WriteGridAsXls(cells, path, &error)) {
        m_dialogs->Error(this, QStringLiteral("Не удалось записать файл ") + path +
                                   QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool TFormHistory::ExportShownPage() {
    return Export(ShownPageCells());
}

bool TFormHistory::ExportSession() {
    // The session cells pass through StringGrid2 and are read back with Cells, so every exported
    // row has exactly kExtendedColumns entries; each row of cells must hold at least that many.
    const QList<QStringList> cells = SessionCells();
    StringGrid2->clearContents();
    StringGrid2->setRowCount(static_cast<int>(cells.size()));
    for (int row = 0; row < cells.size(); ++row)
        for (int col = 0; col < history::kExtendedColumns; ++col)
            StringGrid2->setItem(row, col, new QTableWidgetItem(cells[row][col]));
    return Export(Cells(StringGrid2));
}
