#pragma once

#include <QString>
#include <QStringList>

// The history page's grid: titles and the message-file key of a row.
namespace historygrid {
constexpr int kColumns = 11;
constexpr int kRows = 33; // the title row and 32 records
constexpr int kCodeColumn = 3;
constexpr int kAlarmColumn = 4;
constexpr int kEventColumn = 5;

QStringList Titles();
// The "Код" text followed by "3" for a restore, "1" for an alarm, alone otherwise.
QString EventKey(const QString& code, const QString& alarmOrRestore);
} // namespace historygrid
