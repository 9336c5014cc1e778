/*
 * Test doubles for the controller's view of the main window. FakeHost records each request in
 * public fields, in call order or by panel, and hands out progress windows. Each StepIt on such a
 * window advances position and calls the test's hook, which can press Cancel so that the code
 * under test sees Cancelled on its next check.
 */
#pragma once

#include "q9/protocol/ControllerHost.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

// A progress window whose "Отмена" a test presses from a hook.
class FakeProgress final : public TProgress {
public:
    // onStep may be empty; StepIt then only counts.
    explicit FakeProgress(std::function<void(FakeProgress&)> onStep) : m_onStep(std::move(onStep)) {}

    // Clears the cancel flag, so one window can serve several runs.
    void Start(int count) override {
        cancelled = false;
        max = count;
        position = 0;
    }
    bool Cancelled() const override { return cancelled; }
    void ProcessMessages() override {}
    void Show() override { visible = true; }
    void StepIt() override {
        ++position;
        if (m_onStep)
            m_onStep(*this);
    }
    void Hide() override { visible = false; }
    void Cancel() override { cancelled = true; }

    bool cancelled = false;
    bool visible = false;
    int max = 0;
    int position = 0;

private:
    std::function<void(FakeProgress&)> m_onStep;
};

// Records what the controller asks of the main window.
class FakeHost final : public TControllerHost {
public:
    void SetPollTimer(bool on) override { timer.push_back(on); }
    void SetStatusText(int panel, const QString& text) override { status[panel] = text; }
    void SetBatteryMode(int mode) override { batteryMode = mode; }
    void SetBusyCursor(bool busy) override { cursor.push_back(busy); }
    void ShowWarning(const QString& text) override { warnings << text; }
    std::unique_ptr<TProgress> CreateProgress() override {
        ++progressWindows;
        if (makeProgress)
            return makeProgress();
        // When makeProgress is set it takes precedence; otherwise each window gets a copy of
        // onStep as it is at that moment.
        return std::make_unique<FakeProgress>(onStep);
    }

    // timer and cursor keep every call in order so on/off pairs can be checked; status keeps only
    // the last text per panel.
    std::vector<bool> timer;
    std::vector<bool> cursor;
    std::map<int, QString> status;
    int batteryMode = -1;
    QStringList warnings;
    int progressWindows = 0;
    std::function<void(FakeProgress&)> onStep;
    // Hands out a real progress window instead of the fake.
    std::function<std::unique_ptr<TProgress>()> makeProgress;
};
