#pragma once

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

struct BatchResult {
    int status = -1;
    QString out;
    QString err;
};

// Runs a built program in batch mode, without a screen: batch mode must do
// without a platform of its own choosing.
inline BatchResult RunBatchProcess(const QString& program, const QStringList& args,
                                   int waitMs = 90000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(program, QStringList{"--batch"} + args);
    EXPECT_TRUE(p.waitForFinished(waitMs));
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
