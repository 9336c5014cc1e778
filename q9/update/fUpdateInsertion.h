#pragma once

#include "q9/update/HexFile.h"
#include "q9/update/LoaderRun.h"

#include <QDialog>

#include <functional>

class Clock;
class QLineEdit;
class QTableWidget;
class TDeviceController;

// "Обновление версии прошивки": the service path that writes an Intel HEX file
// chosen by the user. The dialog only picks and shows the file; the update
// itself is UpdateFromRows.
class TformUpdateInsertion final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDataColumns = firmware::kRowBytes;
    static constexpr int kInitialRows = 9;

    explicit TformUpdateInsertion(QWidget* parent = nullptr);

    // The open dialog; a test puts its own chooser here.
    std::function<QString(QWidget*)> chooseFile;

    void Browse();
    // Reads the file into the grid; the rows taken.
    const firmware::HexRows& LoadFile(const QString& path);
    const firmware::HexRows& Rows() const { return m_rows; }
    QString Path() const;

    QLineEdit* etPath;
    QTableWidget* sgHex;

private:
    firmware::HexRows m_rows;
};

// The main window's progress bar as the update from a file drives it.
class TFileUpdateProgress {
public:
    virtual ~TFileUpdateProgress() = default;
    virtual void SetTotal(int parts) = 0;
    virtual void Step() = 0;
    virtual void Fill() = 0;
};

// Writes the rows through the boot loader on the calling thread, logging the
// exchanges; a failure is logged as an error with its reason. Link failures raise.
LoaderResult UpdateFromRows(TDeviceController& controller,
                            const std::vector<firmware::HexRow>& rows,
                            TFileUpdateProgress& progress, Clock& clock);
// The progress total for that many rows: one part a block and the fixed steps.
int FileProgressTotal(size_t rows);
