#pragma once
// The controller's nineteen operating parameters as rows of the main window: the
// one source of their captions, ranges, typing limits, standard values, device
// indices and hints.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The values a row's range allows, lowest first, whichever order its label
// shows them in ("[ 253...241 ]" is 241..253, "[ 0 ]" is 0..0).
struct RowRange {
    int low = 0;
    int high = 0;
    bool contains(int value) const { return value >= low && value <= high; }
};

struct ParameterRowDef {
    int number;                    // 0..18, shown as two digits at the start of the caption
    std::uint8_t deviceIndex;      // what "R"/"S" send: 0..15, then 18, 19, 20
    const char *caption;           // UTF-8, exactly as shown
    const char *rangeLabel;        // nullptr for the gate rows
    std::optional<RowRange> range; // what rangeLabel shows; none for the gate rows
    int maxTyped;                  // characters that can be typed (2 or 3)
    int standardValue;             // -1: none
    bool gateOnly;
    const char *hint; // nullptr: none
};

inline constexpr int kRowCount = 19;
inline constexpr int kMainRowCount = 16; // rows 00..15; 16..18 are the gate rows

extern const std::array<ParameterRowDef, kRowCount> kParameterRows;

// A row's number as the window, the files and the tool show it: two digits, "07".
QString RowNumberText(int row);

// Rows whose value is an angle of the bar (00-08, 12, 14, 15): only these can be
// taught; speeds, the waiting time and the mode (09-11, 13) and the gate's rows
// (16-18) never.
bool IsTeachableRow(int row);
