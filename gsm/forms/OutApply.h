#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;
class TOutArray;
struct TOutElement;

// Applies output elements on the user-interface thread to the widgets their
// targets name, by the widget's class. A widget that is a shape (a coloured
// frame standing for a lamp) carries the dynamic property "shape"; a page or
// dialog carries "form".
class TOutApplier {
public:
    using Resolver = std::function<QObject*(const QString& target)>;

    explicit TOutApplier(Resolver resolve = FindInWindows);

    // Effects that belong to the main window rather than to a control.
    std::function<void(const QString& text, bool show)> onMemo;
    std::function<void(const QString& text)> onMessage;
    std::function<void(const QString& text, int panel)> onStatus;
    std::function<void()> onRepaintMain;
    // A form asked to show; true when the window brought it forward itself
    // (a page among others in one client area is shown by raising it).
    std::function<bool(QWidget* form)> onShowForm;

    // False when the element could not be applied; it is dropped either way.
    bool Apply(const TOutElement& element);
    // Every pending element, in order; returns how many took effect.
    int ApplyPending(TOutArray& queue);

    // "form/control": the top-level or named form, then its child by name;
    // "form" alone names the form itself.
    static QObject* FindInWindows(const QString& target);
    // "clRed", "clBlue", ...; invalid for an unknown name.
    static bool ColourByName(const QString& name, class QColor* colour);

private:
    bool ApplyValue(QObject* target, const QString& text);
    bool ApplyColour(QObject* target, const QString& name);

    Resolver m_resolve;
};
