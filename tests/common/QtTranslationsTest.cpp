/*
 * Tests that programstart::InstallQtTranslations looks for the Russian qtbase catalogue in the
 * folders it is given. If it finds one it installs it on the application and returns the
 * translator; otherwise it returns null. Each test reads the Cancel button text of a fresh
 * QDialogButtonBox to see which texts are active. The Installed guard removes and deletes its
 * translator when its scope ends, so later tests see Qt's untranslated texts again.
 */
#include "common/ProgramStart.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

QString CancelText() {
    const QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Installed for one test only: the other tests see Qt's own texts.
struct Installed {
    explicit Installed(const QStringList& folders)
        : translator(programstart::InstallQtTranslations(*QCoreApplication::instance(), folders)) {}
    ~Installed() {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    QTranslator* translator;
};

// Qt's own translations folder, which QtTranslationFolders lists second.
const QString kQtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);

TEST(QtTranslations, StandardButtonsSpeakRussian) {
    ASSERT_EQ(CancelText(), "Cancel");
    {
        const Installed qt(programstart::QtTranslationFolders());
        ASSERT_NE(qt.translator, nullptr)
            << "no qtbase_ru.qm in "
            << programstart::QtTranslationFolders().join(", ").toStdString()
            << " (Debian's qt6-translations-l10n)";
        EXPECT_EQ(CancelText(), "Отмена");
    }
    // Once the guard's scope has ended, the button text is back to Qt's own.
    EXPECT_EQ(CancelText(), "Cancel");
}

// Folder order decides which copy wins: the same catalogue is placed in a temporary folder listed
// first, and the translator's file must come from there.
TEST(QtTranslations, ACopyBesideTheProgramComesBeforeQtsOwn) {
    const QStringList folders = programstart::QtTranslationFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], QCoreApplication::applicationDirPath() + "/translations");
    EXPECT_EQ(QDir(folders[1]), QDir(kQtFolder));

    QTemporaryDir beside;
    ASSERT_TRUE(QFile::copy(kQtFolder + "/qtbase_ru.qm", beside.filePath("qtbase_ru.qm")));
    const Installed qt({beside.path(), kQtFolder});
    ASSERT_NE(qt.translator, nullptr);
    EXPECT_EQ(QFileInfo(qt.translator->filePath()).absolutePath(),
              QFileInfo(beside.path()).absoluteFilePath());
    EXPECT_EQ(CancelText(), "Отмена");
}

// Neither an empty folder nor a missing one yields a translator, and the texts stay unchanged.
TEST(QtTranslations, NoCatalogueAnywhereKeepsQtsOwnTexts) {
    QTemporaryDir empty;
    const Installed none({empty.path(), empty.filePath("missing")});
    EXPECT_EQ(none.translator, nullptr);
    EXPECT_EQ(CancelText(), "Cancel");
}

} // namespace
