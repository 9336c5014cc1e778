#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <memory>

class Clock;

// One visible effect posted by the link thread. Targets are named
// "form/control" ("formCommon/etObjNum", "Form1/tbtnDisconnect"), so the link
// thread never holds a pointer to a widget.
struct TOutElement {
    enum Kind : quint8 {
        Memo = 1,
        ControlValue = 2,
        Message = 9,
        Status = 10,
        GridCell = 11,
        ControlColor = 12
    };
    explicit TOutElement(quint8 k) : kind(k) {}
    virtual ~TOutElement() = default;
    const quint8 kind;
};

struct TMemoOut final : TOutElement {
    TMemoOut(QString t, bool s) : TOutElement(Memo), text(std::move(t)), show(s) {}
    QString text;
    bool show;
};

// Kind 2 carries a value text, kind 12 a colour by its platform name ("clRed").
struct TControlOut final : TOutElement {
    TControlOut(quint8 k, QString t, QString v)
        : TOutElement(k), target(std::move(t)), text(std::move(v)) {}
    QString target;
    QString text;
};

struct TMsgOut final : TOutElement {
    explicit TMsgOut(QString t) : TOutElement(Message), text(std::move(t)) {}
    QString text;
};

struct TStatusOut final : TOutElement {
    TStatusOut(QString t, int p) : TOutElement(Status), text(std::move(t)), panel(p) {}
    QString text;
    int panel;
};

struct TOutStringGrid final : TOutElement {
    TOutStringGrid(QString g, int r, int c, QString t)
        : TOutElement(GridCell), grid(std::move(g)), row(r), column(c), text(std::move(t)) {}
    QString grid;
    int row;
    int column;
    QString text;
};

// Single-producer single-consumer ring between the link thread (posting) and
// the user-interface thread (taking). Each index is written by one side only;
// a slot is published by the release store of the write index and handed back
// by the release store of the read index. A full ring makes the producer wait:
// an overwritten element would be a lost log line or value.
class TOutArray {
public:
    static constexpr int kSlots = 1024;
    static constexpr int kFullWaitMs = 1;

    explicit TOutArray(Clock& clock);
    ~TOutArray();
    TOutArray(const TOutArray&) = delete;
    TOutArray& operator=(const TOutArray&) = delete;

    // Producer side. False when the consumer has abandoned the queue.
    bool Post(std::unique_ptr<TOutElement> element);
    void AddMemoLine(const QString& text, bool show, bool stamp);
    void AddControlValue(const QString& target, const QString& text);
    void AddControlColor(const QString& target, const QString& colourName);
    void AddMessage(const QString& text);
    void AddStatusText(const QString& text, int panel);
    void AddGridCell(const QString& grid, const QString& text, int column, int row);

    // Consumer side. The taken element belongs to the caller.
    bool HasPending() const;
    std::unique_ptr<TOutElement> TakeNext();
    // From now on posts are dropped instead of waiting: nobody will take them.
    void Abandon() { m_abandoned.store(true, std::memory_order_release); }
    void Resume() { m_abandoned.store(false, std::memory_order_release); }

    // "dd.MM.yyyy hh:mm:ss" of the clock's now, the stamp of log lines.
    QString Stamp() const;

private:
    Clock& m_clock;
    std::array<std::unique_ptr<TOutElement>, kSlots> m_slots;
    std::atomic<int> m_read{0};
    std::atomic<int> m_write{0};
    std::atomic<bool> m_abandoned{false};
};
