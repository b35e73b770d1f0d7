/*
 * Runs a list of row transactions in order against one controller and gathers the outcome in a
 * single BatchResult. Step() is Begin(), one protocol read or write, then Complete(); a caller
 * that runs the transaction itself makes the same two calls in the same order. next_ and result_
 * carry the whole progress, and both halves check Finished() first, so a stopped batch stays
 * stopped. The free functions after the class build step lists from rows, values or edit texts,
 * and ReadAll and WriteAll run such a list to its end.
 */
#include "controller/ParameterBatch.h"

namespace
{

std::vector<BatchStep> stepsFor(BatchStep::Kind kind,
                                const std::array<std::optional<std::uint8_t>, kRowCount> &values)
{
    std::vector<BatchStep> steps;
    for (int row = 0; row < kRowCount; ++row)
        if (values[row])
            steps.push_back({kind, row, *values[row]});
    return steps;
}

} // namespace

ParameterBatch::ParameterBatch(ControllerProtocol &protocol, std::vector<BatchStep> steps,
                               BatchRowCallback onRow, BatchStopCheck stop)
    : protocol_(&protocol), steps_(std::move(steps)), onRow_(std::move(onRow)),
      stop_(std::move(stop))
{
}

ParameterBatch::ParameterBatch(std::vector<BatchStep> steps, BatchRowCallback onRow,
                               BatchStopCheck stop)
    : steps_(std::move(steps)), onRow_(std::move(onRow)), stop_(std::move(stop))
{
}

bool ParameterBatch::Finished() const
{
    // A failed or interrupted batch is finished even with steps left, since stoppedAt makes ok()
    // false. An empty step list is finished from the start, with an ok result.
    return !result_.ok() || next_ >= steps_.size();
}

bool ParameterBatch::Step()
{
    if (!protocol_)
        return false;
    const BatchStep *step = Begin();
    if (!step)
        return false;
    // Row and device index part ways at the gate rows: row 16 is sent as 18.
    const std::uint8_t index = kParameterRows[step->row].deviceIndex;
    // A Verify step goes out as a plain read; the comparison is made in Complete.
    Complete(step->kind == BatchStep::Kind::Write ? protocol_->WriteParameter(index, step->value)
                                                  : protocol_->ReadParameter(index));
    return !Finished();
}

const BatchStep *ParameterBatch::Begin()
{
    if (Finished())
        return nullptr;
    const BatchStep &step = steps_[next_];
    // Setting stoppedAt finishes the batch, while failure keeps its Ok outcome; interrupted is
    // what tells this end from a failed transaction.
    if (stop_ && stop_()) {
        result_.stoppedAt = step.row;
        result_.interrupted = true;
        return nullptr;
    }
    // Points into steps_, and next_ has not moved yet: until Complete is called, another Begin
    // asks the stop check again and returns the same step.
    return &step;
}

void ParameterBatch::Complete(const TransactionResult &r)
{
    if (Finished())
        return;
    const BatchStep step = steps_[next_];
    if (r.ok()) {
        // A Verify that differs still counts as completed: with 40 expected and 42 read, 42 is
        // stored, the row joins differing and the batch goes on.
        result_.values[step.row] = r.value;
        if (step.kind == BatchStep::Kind::Verify && r.value != step.value)
            result_.differing.push_back(step.row);
        ++result_.completed;
        ++next_;
    } else {
        // next_ stays on the failed step, so completed equals its place in the list and its row
        // gets no value.
        result_.stoppedAt = step.row;
        result_.failure = r;
    }
    // Told after the result holds the step, so that the callback sees it whole.
    if (onRow_)
        onRow_(step, r);
}

const BatchResult &ParameterBatch::Run()
{
    while (Step()) {
    }
    return result_;
}

std::vector<int> BatchRows(bool gateRowsOn)
{
    std::vector<int> rows(gateRowsOn ? kRowCount : kMainRowCount);
    for (std::size_t n = 0; n < rows.size(); ++n)
        rows[n] = int(n);
    return rows;
}

std::vector<BatchStep> ReadSteps(const std::vector<int> &rows)
{
    std::vector<BatchStep> steps;
    steps.reserve(rows.size());
    for (int row : rows)
        steps.push_back({BatchStep::Kind::Read, row, 0});
    return steps;
}

std::vector<BatchStep> WriteSteps(const std::array<std::optional<std::uint8_t>, kRowCount> &values)
{
    return stepsFor(BatchStep::Kind::Write, values);
}

std::vector<BatchStep> VerifySteps(const std::array<std::optional<std::uint8_t>, kRowCount> &values)
{
    return stepsFor(BatchStep::Kind::Verify, values);
}

BatchResult ReadAll(ControllerProtocol &protocol, bool gateRowsOn)
{
    return ParameterBatch(protocol, ReadSteps(BatchRows(gateRowsOn))).Run();
}

BatchResult WriteAll(ControllerProtocol &protocol, const std::array<QString, kRowCount> &texts,
                     bool gateRowsOn)
{
    // The rows up to the first text that is no value are written; that row then
    // ends the batch as its own transaction would, sending nothing.
    std::vector<BatchStep> steps;
    // Texts are checked before anything is sent. With "10", "20" and "x" in rows 0 to 2, two steps
    // are built and invalidRow is 2.
    std::optional<int> invalidRow;
    for (int row : BatchRows(gateRowsOn)) {
        const TransactionResult checked = WriteValueOf(texts[row]);
        if (!checked.ok()) {
            invalidRow = row;
            break;
        }
        steps.push_back({BatchStep::Kind::Write, row, checked.value});
    }
    BatchResult result = ParameterBatch(protocol, std::move(steps)).Run();
    // A transaction that fails earlier takes precedence: if row 1 fails on the line and row 2
    // holds the bad text, stoppedAt stays 1.
    if (result.ok() && invalidRow) {
        result.stoppedAt = *invalidRow;
        result.failure = {TransactionOutcome::InvalidValue, 0};
    }
    return result;
}
