#pragma once

#include <QString>

class TDeviceController;
class TFormHistory;
class TPageOperations;

// The device side of the history page: reading pages of either layout into
// the page's grids and its record store, and the text dump. Run by the page
// controller on the user-interface thread; "Отмена" raises TStopException and
// a lost link TCommException, as in every page sequence.
namespace history {

// Reading the page reads the newest history page.
void RegisterHistoryPage(TPageOperations& operations);

void ReadFirstHistoryPage(TDeviceController& c, TFormHistory& page);
void ReadOlderHistoryPage(TDeviceController& c, TFormHistory& page);
void ReadNewerHistoryPage(TDeviceController& c, TFormHistory& page);

// Where a range puts the records it reads into the store.
enum class StoreAt { Top, End };
// Extended records from first up to, not including, stop, in ring order;
// the first of them in row 32, each next one a row higher.
void ReadHistoryRange(TDeviceController& c, TFormHistory& page, int first, int stop, StoreAt where);
// Places the record lines of a compact block reply, the first in row base + 1
// and each next one a row higher.
void DecodeHistoryBlock(TFormHistory& page, const QString& reply, int base, int transmitted,
                        int currentYear);

// Every extended record, newest first, into a text file, while the
// controller's keep-reading flag stays set.
bool DumpHistoryToText(TDeviceController& c, const TFormHistory& page, const QString& path,
                       QString* error);

} // namespace history
