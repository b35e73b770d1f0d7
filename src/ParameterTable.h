#pragma once
// The controller's nineteen operating parameters as rows of the main window, and
// the batches over them. A row's value lives only in the text of its edit.

#include <QColor>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;

struct ParameterRowDef {
    int number;                 // 0..18, shown as two digits at the start of the caption
    std::uint8_t deviceIndex;   // what "R"/"S" send: 0..15, then 18, 19, 20
    const char *caption;        // UTF-8, exactly as shown
    const char *rangeLabel;     // nullptr for the gate rows
    int maxTyped;               // characters that can be typed (2 or 3)
    int standardValue;          // -1: none
    bool gateOnly;
    const char *hint;           // nullptr: none
};

inline constexpr int kRowCount = 19;
inline constexpr int kMainRowCount = 16; // rows 00..15; 16..18 are the gate rows

extern const std::array<ParameterRowDef, kRowCount> kParameterRows;

// A row on the screen: its definition and the widgets that show it.
struct ParameterRow {
    const ParameterRowDef *def = nullptr;
    QLabel *caption = nullptr;
    QLineEdit *edit = nullptr;
    QLabel *range = nullptr; // nullptr for the gate rows
};

// One transaction on one row: device index, edit, caption. Returns false after
// it has shown its own message.
using RowTransaction = std::function<bool(std::uint8_t, QLineEdit *, QLabel *)>;

class ParameterTable {
public:
    explicit ParameterTable(const std::array<ParameterRow, kRowCount> &rows) : rows_(rows) {}

    const ParameterRow &row(int n) const { return rows_.at(n); }

    // Rows 00..15, then the gate rows while `gateRowsOn`, stopping at the first
    // row whose transaction fails. True when every row took part successfully.
    bool ReadAll(const RowTransaction &read, bool gateRowsOn) const;
    // The same over writes; shows "Параметры загружены успешно!" when no row failed.
    bool WriteAll(const RowTransaction &write, bool gateRowsOn) const;
    // Standard values into rows 00..15; the gate rows keep their text.
    void FillStandardValues() const;
    // Empties all nineteen edits, the disabled gate rows' too.
    void Clear() const;
    // Gate rows enabled and in the window colour, or disabled in the menu colour;
    // their text stays.
    void SetGateRowsOn(bool on) const;

private:
    bool runBatch(const RowTransaction &transaction, bool gateRowsOn) const;
    std::array<ParameterRow, kRowCount> rows_;
};

namespace Msg {
inline const QString ParametersWritten = QStringLiteral("Параметры загружены успешно!");
}

// The colours the gate rows switch between (the designed clWindow and clMenu).
QColor GateRowOnColour();
QColor GateRowOffColour();
