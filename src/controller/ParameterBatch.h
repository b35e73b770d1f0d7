#pragma once
// Parameter batches: a list of row transactions run in order on one line,
// stopping at the first that fails or when the caller asks to stop. The window's
// read all and write all, the command-line tool's read, write and verify, and
// whatever compares many controllers run this one loop; each says what the rows
// are and hears of every row as its transaction ends. A batch works on values
// and results; the caller makes the words once it has finished.

#include "controller/ParameterRows.h"
#include "controller/Protocol.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One row transaction of a batch.
struct BatchStep {
    enum class Kind {
        Read,   // read the row
        Write,  // write `value` into the row
        Verify, // read the row and compare it with `value`; a difference does not stop
    };
    Kind kind = Kind::Read;
    int row = 0;            // 0..kRowCount-1
    std::uint8_t value = 0; // Write: the value sent; Verify: the value expected
};

struct BatchResult {
    // Per row: the value read (Read, Verify) or written (Write) by a successful
    // transaction; empty for rows the batch did not complete.
    std::array<std::optional<std::uint8_t>, kRowCount> values{};
    // The row the batch stopped at, -1 when every step took part successfully.
    int stoppedAt = -1;
    // How the transaction at `stoppedAt` ended (Ok when none failed, and when the
    // stop check ended the batch before that row's transaction began).
    TransactionResult failure{};
    // The stop check ended the batch; nothing was sent for `stoppedAt`.
    bool interrupted = false;
    // How many steps completed successfully (they are the first ones).
    std::size_t completed = 0;
    // Verify steps whose value read differs from the one expected, in order.
    std::vector<int> differing;

    bool ok() const { return stoppedAt < 0; }
};

// Told of every step whose transaction ran, successful or not, as it ends; for
// a Verify step `result.value` is the value read. Not told of a step the stop
// check kept from starting.
using BatchRowCallback =
    std::function<void(const BatchStep &step, const TransactionResult &result)>;
// Asked before every step's transaction (also the first); true ends the batch
// there. A transaction under way is always finished, never cut short.
using BatchStopCheck = std::function<bool()>;

// Runs the steps one transaction at a time. Run() does them all; Step() does one,
// so that whoever serves several lines can take turns between them.
class ParameterBatch
{
  public:
    ParameterBatch(ControllerProtocol &protocol, std::vector<BatchStep> steps,
                   BatchRowCallback onRow = {}, BatchStopCheck stop = {});
    // For whoever runs every transaction itself through Begin and Complete: no
    // line of its own, so Step() and Run() do nothing.
    explicit ParameterBatch(std::vector<BatchStep> steps, BatchRowCallback onRow = {},
                            BatchStopCheck stop = {});

    // Runs the next step; false once the batch has finished (every step done,
    // one failed, or the stop check ended it), also when it finishes now.
    bool Step();

    // Step() in two halves, for whoever runs the transaction itself (one event
    // loop serving many lines). Begin asks the stop check and returns the step
    // whose transaction is to run next, or nullptr once the batch has finished
    // (also when the stop check ends it now). Complete takes how that transaction
    // ended and does with it exactly what Step() does, the callback included.
    const BatchStep *Begin();
    void Complete(const TransactionResult &result);
    // Runs the remaining steps; the result.
    const BatchResult &Run();

    bool Finished() const;
    const BatchResult &Result() const { return result_; }
    const std::vector<BatchStep> &Steps() const { return steps_; }

  private:
    ControllerProtocol *protocol_ = nullptr;
    std::vector<BatchStep> steps_;
    BatchRowCallback onRow_;
    BatchStopCheck stop_;
    std::size_t next_ = 0;
    BatchResult result_;
};

// Rows 00..15, then the gate rows while they are on: what read all and write all
// go through.
std::vector<int> BatchRows(bool gateRowsOn);

// A Read step for each of `rows`, in the order given.
std::vector<BatchStep> ReadSteps(const std::vector<int> &rows);
// A step for each row that has a value in `values`, in row order, with that value.
std::vector<BatchStep> WriteSteps(const std::array<std::optional<std::uint8_t>, kRowCount> &values);
std::vector<BatchStep>
VerifySteps(const std::array<std::optional<std::uint8_t>, kRowCount> &values);

// Reads every row in order.
BatchResult ReadAll(ControllerProtocol &protocol, bool gateRowsOn);

// Writes `texts[n]` (the rows' edit texts) into every row in order; a text that
// is no value 0..255 stops the batch there with InvalidValue, sending nothing.
BatchResult WriteAll(ControllerProtocol &protocol, const std::array<QString, kRowCount> &texts,
                     bool gateRowsOn);
