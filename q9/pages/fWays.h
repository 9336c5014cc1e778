#pragma once

#include "q9/forms/fIncl.h"
#include "q9/protocol/Firmware.h"
#include "q9/protocol/PageOperations.h"

#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TExtComboBox;
class TUserDialogs;

// "Каналы связи": Delivery channels, their kinds and directions, online links.
// Eight rows of a phone number and a kind; between two rows a link pair,
// "Или" keeping the next row in the same direction, "И" starting the next.
class TformWays : public TformIncl {
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    static constexpr int kLinks = kRows - 1;
    static constexpr int kWiredPulse = 5; // the two wired-line kinds sit at these
    static constexpr int kWiredTone = 6;  // positions of every list

    explicit TformWays(QWidget* parent = nullptr);

    // Where the wrong-number box goes; without it a real message box is shown.
    void SetDialogs(TUserDialogs* dialogs) { m_dialogs = dialogs; }

    void ClearPage() override;
    void ClearMarks() override;
    void SetDefaults() override;
    void LoadFromIni(const IniFile& ini) override;
    void SaveToIni(IniFile& ini) const override;

    // Layout and lists of the connected firmware.
    void SetUpForFirmware(const Firmware& firmware, bool connected);
    void SetCompactLayout();
    void SetExtendedLayout(int V, int B);
    void RebuildChannelLists();
    // Both online boxes at once, then the lists follow them.
    void SetOnline(bool sim1, bool sim2);
    void PackChannels();
    // After a list selection: pack, then clear wired rows holding a "+".
    void cbC1Change();
    void rb1Click();

    // ---- The kind model
    // Item texts of a family (0 compact, 1 and 2 extended), by kind.
    static QStringList KindTexts(int family);
    static QString ExtendedCode(int kind);
    static QString CompactCode(int kind);
    // Any code not in the table gives kind 0.
    static int KindOfExtendedCode(const QString& code);
    // Not in the table: the two characters as a number less 10; -1 when they are no number.
    static int KindOfCompactCode(const QString& code);
    // The kinds a template offers, by position: family and online SIMs.
    static std::vector<int> TemplateKinds(int family, bool sim1Online, bool sim2Online);

    // Row access, rows 0..7 and links 0..6 (link j joins rows j and j+1).
    int Family() const { return lnum; }
    bool ExtendedLayout() const { return m_extended; }
    int Kind(int row) const;
    // A kind the row's list lacks selects position 0.
    void SetKind(int row, int kind);
    int Position(int row) const;
    bool IsOr(int link) const;
    void SetOr(int link, bool orLink);
    bool IsWired(int row) const;
    QColor RowColour(int row) const;

    std::array<QLineEdit*, kRows> etP{};
    std::array<TExtComboBox*, kRows> cb{};
    std::array<QRadioButton*, 2 * kLinks> rb{}; // rb1..rb14: "И", "Или" of each link
    std::array<QWidget*, kLinks> Panel{};
    QGroupBox* gbOnline;
    QCheckBox* lan;
    QLabel* lblan;
    QCheckBox* cb11;
    QCheckBox* cb12;
    QGroupBox* gbDirection;
    QRadioButton* rdo1;
    QRadioButton* rdo2;
    std::array<QLabel*, 3> lbExplain{};
    std::array<QWidget*, 3> Legend{};

    int lnum = 1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Gives the row's list the template's items, keeping its kind.
    void SetTemplate(int row, const std::vector<int>& kinds, int keepKind);
    // Links, legend and explanations shown, phone length and the family's full lists.
    void ApplyLayout(bool extended, int family);
    void CommasToWaits();
    void ClearWiredPlus();
    void ShowWrongNumber();

    std::array<QWidget*, kLinks> m_kindGaps{};
    std::array<std::vector<int>, kRows> m_kinds; // each list's template, position to kind
    TUserDialogs* m_dialogs = nullptr;
    bool m_extended = true;
    int m_busy = 0; // lists being filled: selections are not the user's
};

// Which rows are in use and which are joined to the next by "Или".
ChannelLayout ChannelLayoutOf(const TformWays& page);

// The page's read and write sequences, one per firmware generation.
void RegisterWaysPage(TPageOperations& operations);
// The extended read up to the channels, for the history reader; runs on the given page.
void RegisterChannelsForHistory(TPageOperations& operations, TformWays& page);
