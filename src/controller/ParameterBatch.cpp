#include "controller/ParameterBatch.h"

namespace
{

template <class Transaction> BatchResult runBatch(bool gateRowsOn, Transaction &&transaction)
{
    BatchResult result;
    const int rows = gateRowsOn ? kRowCount : kMainRowCount;
    for (int n = 0; n < rows; ++n) {
        const TransactionResult r = transaction(n, kParameterRows[n].deviceIndex);
        if (!r.ok()) {
            result.stoppedAt = n;
            result.failure = r;
            return result;
        }
        result.values[n] = r.value;
    }
    return result;
}

} // namespace

BatchResult ReadAll(ControllerProtocol &protocol, bool gateRowsOn)
{
    return runBatch(gateRowsOn,
                    [&](int, std::uint8_t index) { return protocol.ReadParameter(index); });
}

BatchResult WriteAll(ControllerProtocol &protocol, const std::array<QString, kRowCount> &texts,
                     bool gateRowsOn)
{
    return runBatch(gateRowsOn, [&](int n, std::uint8_t index) {
        return protocol.WriteParameter(index, texts[n]);
    });
}
