/*
 * A dialog lets the user pick a HEX file through chooseFile, reads it with firmware::ReadHexFile
 * and shows each row's label and data bytes in a grid. UpdateFromRows does not use the dialog. It
 * sets the main window's progress total with FileProgressTotal, then runs RunLoader on the calling
 * thread with a FileHost that sends loader status to the device log and steps to the progress bar.
 * After that it logs a specific error for each failure result.
 */
#include "q9/update/fUpdateInsertion.h"

#include "q9/protocol/DeviceController.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 35;
constexpr int kRowHeight = 17;
// Fixed steps added on top of one part per block in FileProgressTotal.
constexpr int kFileFixedParts = 103;
constexpr int kFileProgrammingWaitMs = 15000;

QString DefaultChooser(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть"), QDir::homePath(),
                                        QStringLiteral("HEX FILES (*.hex)"));
}

// The loader's steps shown in the log and on the main window's bar.
class FileHost final : public TLoaderHost {
public:
    // The file path shows no times, so ShowElapsed does nothing.
    FileHost(TDevice& device, TFileUpdateProgress& progress)
        : m_device(device), m_progress(progress) {}
    void ShowStatus(const QString& text) override { m_device.LogInfo(text); }
    void StepProgress() override { m_progress.Step(); }
    void ShowElapsed() override {}

private:
    TDevice& m_device;
    TFileUpdateProgress& m_progress;
};

} // namespace

TformUpdateInsertion::TformUpdateInsertion(QWidget* parent)
    : QDialog(parent), chooseFile(DefaultChooser) {
    setObjectName(QStringLiteral("formUpdateInsertion"));
    setWindowTitle(QStringLiteral("Обновление версии прошивки"));
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral("Выберите файл с прошивкой"), this);
    auto* pathRow = new QHBoxLayout(group);
    pathRow->addWidget(new QLabel(QStringLiteral("Путь к файлу:"), group));
    etPath = new QLineEdit(group);
    etPath->setObjectName(QStringLiteral("etPath"));
    pathRow->addWidget(etPath);
    auto* browse = new QPushButton(QStringLiteral("..."), group);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    pathRow->addWidget(browse);
    layout->addWidget(group);

    // Column 0 holds each row's label and the data columns follow, headed by their index in
    // upper-case hex. The grid starts with kInitialRows - 1 rows.
    sgHex = new QTableWidget(kInitialRows - 1, kDataColumns + 1, this);
    sgHex->setObjectName(QStringLiteral("sgHex"));
    QStringList titles{QString()};
    for (int c = 0; c < kDataColumns; ++c)
        titles << QString::number(c, 16).toUpper();
    sgHex->setHorizontalHeaderLabels(titles);
    sgHex->verticalHeader()->setVisible(false);
    sgHex->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    sgHex->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgHex->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(sgHex);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Width fits the label column, the data columns, one spare column and a 40 px margin.
    resize(kColumnWidth * (kDataColumns + 2) + 40, 400);

    connect(browse, &QPushButton::clicked, this, &TformUpdateInsertion::Browse);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TformUpdateInsertion::Path() const {
    return etPath->text().trimmed();
}

void TformUpdateInsertion::Browse() {
    const QString path = chooseFile(this);
    // An empty path from the chooser (a cancelled dialog) leaves the path, rows and grid
    // unchanged.
    if (!path.isEmpty())
        LoadFile(path);
}

const firmware::HexRows& TformUpdateInsertion::LoadFile(const QString& path) {
    etPath->setText(path);
    m_rows = firmware::ReadHexFile(path);
    // Drops the previous file's items, so no stale bytes remain below a shorter file.
    sgHex->clearContents();
    // The grid never shrinks below kInitialRows - 1 rows; for example, a 3-row file gives 8 grid
    // rows, 5 of them empty.
    sgHex->setRowCount(std::max<int>(kInitialRows - 1, static_cast<int>(m_rows.rows.size())));
    for (int r = 0; r < static_cast<int>(m_rows.rows.size()); ++r) {
        const firmware::HexRow& row = m_rows.rows[static_cast<size_t>(r)];
        sgHex->setItem(r, 0, new QTableWidgetItem(row.label));
        for (int c = 0; c < kDataColumns; ++c)
            sgHex->setItem(r, c + 1, new QTableWidgetItem(row.cells[c]));
    }
    return m_rows;
}

int FileProgressTotal(size_t rows) {
    // Follows the grid's row count: a header row plus the data rows padded to kInitialRows - 1,
    // minus the header. For example, 3 rows count as 8, giving 8 / kLinesPerBlock blocks, rounded
    // down, plus 103.
    const size_t gridRows = 1 + std::max<size_t>(TformUpdateInsertion::kInitialRows - 1, rows);
    return static_cast<int>((gridRows - 1) / firmware::kLinesPerBlock) + kFileFixedParts;
}

LoaderResult UpdateFromRows(TDeviceController& controller,
                            const std::vector<firmware::HexRow>& rows,
                            TFileUpdateProgress& progress, Clock& clock) {
    progress.SetTotal(FileProgressTotal(rows.size()));
    FileHost host(controller.Device(), progress);
    LoaderSettings settings;
    settings.log = true;
    settings.programmingWaitMs = kFileProgrammingWaitMs;
    const LoaderResult result =
        RunLoader(controller, firmware::RowBlocks(rows), host, clock, settings);
    // Only Done fills the bar. Stopped and LinkLost log nothing here.
    switch (result) {
    case LoaderResult::Done:
        progress.Fill();
        break;
    // Both results mean the loader could not be brought up, so they share one message.
    case LoaderResult::NoLoader:
    case LoaderResult::EraseFailed:
        controller.Device().LogError(
            QStringLiteral("ОШИБКА! Прошивка не обновлена! Не удалось активировать загрузчик."));
        break;
    case LoaderResult::BlockFailed:
        controller.Device().LogError(QStringLiteral(
            "ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки."));
        break;
    case LoaderResult::FinishFailed:
        controller.Device().LogError(
            QStringLiteral("ОШИБКА! Прошивка не обновлена! Не удалось стереть содержимое флэш."));
        break;
    case LoaderResult::Stopped:
    case LoaderResult::LinkLost:
        break;
    }
    return result;
}
