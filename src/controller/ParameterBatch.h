#pragma once
// Read all and write all: rows 00..15, then the gate rows while they are on,
// stopping at the first row whose transaction fails. A batch works on values and
// texts; the caller shows the values and the message once it has finished.

#include "controller/ParameterRows.h"
#include "controller/Protocol.h"

#include <QString>
#include <array>
#include <optional>

struct BatchResult {
    // Per row: the value read (read all) or written (write all) by a successful
    // transaction; empty for rows the batch did not complete.
    std::array<std::optional<std::uint8_t>, kRowCount> values{};
    // The row the batch stopped at, -1 when every row took part successfully.
    int stoppedAt = -1;
    // How the transaction at `stoppedAt` ended (Ok when none failed).
    TransactionResult failure{};

    bool ok() const { return stoppedAt < 0; }
};

// Reads every row in order.
BatchResult ReadAll(ControllerProtocol &protocol, bool gateRowsOn);

// Writes `texts[n]` (the rows' edit texts) into every row in order; a text that
// is no value 0..255 stops the batch there with InvalidValue, sending nothing.
BatchResult WriteAll(ControllerProtocol &protocol, const std::array<QString, kRowCount> &texts,
                     bool gateRowsOn);
