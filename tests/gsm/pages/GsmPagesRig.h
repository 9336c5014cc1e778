/*
 * Shared test doubles for the GSM pages. RecordingHost stands in for the main window: it records
 * each request, value, question, save dialog and error a page raises. It answers from fields the
 * test sets beforehand, such as connected, current, answers and saveName. MessagesFixture writes a
 * small event message file, in the encoding the program reads, into a temporary directory for
 * pages that load event texts. A test builds a page on a RecordingHost, acts on its widgets and
 * then inspects the recorded lists.
 */
#pragma once

#include "common/Cp1251.h"
#include "gsm/forms/GsmForm.h"

#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// The main window as the pages see it, recording what they ask for.
class RecordingHost : public gsm::TGsmHost {
public:
    // One Request call. The defaulted == lets tests compare whole request vectors.
    struct Call {
        quint8 code;
        int arg;
        bool operator==(const Call&) const = default;
    };
    // What Ask was asked to show, kept so tests can check the icon, wording and offered buttons.
    struct Question {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
    };

    // Returns the field, so tests switch a page between online and offline.
    bool Connected() const override { return connected; }
    quint8 CurrentRequest() const override { return current; }
    void Request(quint8 code, int arg) override { requests.push_back({code, arg}); }
    void SetValue(const QString& target, const QString& text) override { values[target] = text; }
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons) override {
        questions.push_back({icon, text, buttons});
        // Scripted answers are used up in order, one per question. Once they run out the answer is
        // Cancel, so a chain of questions stops at the first one the test did not script.
        return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
    }
    QString SaveFileName(const QString& filter, const QString& suffix) override {
        // Filter and suffix are joined with '|' so one string compare checks both.
        filters << filter + QLatin1Char('|') + suffix;
        // An empty saveName is what a cancelled dialog returns.
        return saveName;
    }
    void ShowError(const QString& text) override { errors << text; }

    bool connected = true;
    quint8 current = 0;
    std::vector<Call> requests;
    // Keyed by target, so a later value for the same target replaces the earlier one.
    QHash<QString, QString> values;
    QList<QMessageBox::StandardButton> answers;
    std::vector<Question> questions;
    QStringList filters;
    QString saveName;
    QStringList errors;
};

// A small message file in the program's encoding.
class MessagesFixture {
public:
    // key, text, back colour, text colour (0x00BBGGRR)
    static constexpr const char* kRows = "Коды событий Contact ID\r\n"
                                         "1100|Медицинская тревога|16777215|0\r\n"
                                         "1301|Пропадание 220В|255|16777215\r\n"
                                         "1303|Восстановление 220В|65280|0\r\n"
                                         "1302|Разряд батареи|$00FFFF|$FF0000\r\n"
                                         "1502|Неисправность|$FF00FF|$008000\r\n";

    // QFile closes when f goes out of scope at the end of the constructor, so the contents are on
    // disk before any page reads them.
    MessagesFixture() {
        QFile f(Path());
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cp1251::encode(QString::fromUtf8(kRows)));
    }
    // Points into dir, so the path is valid only while the fixture lives.
    QString Path() const { return dir.filePath(QStringLiteral("Messages.txt")); }

    // Removed together with its files when the fixture is destroyed, so pages must finish reading
    // before then.
    QTemporaryDir dir;
};
