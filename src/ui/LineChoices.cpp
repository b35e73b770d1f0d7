/*
 * Translates between a DCB and the choices of the line settings dialog; reading a DCB and writing
 * the same choices back can still change it, since out-of-range members come back as their
 * defaults.
 */
#include "ui/LineChoices.h"

#include "platform/Bytes.h"

LineChoices ChoicesFromDcb(const DCB &dcb)
{
    LineChoices c;
    c.baudRate = dcb.BaudRate != 0 ? dcb.BaudRate : 9600;
    c.byteSize = dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize : 8;
    c.parity = dcb.Parity <= SPACEPARITY ? dcb.Parity : NOPARITY;
    c.stopBits = dcb.StopBits <= TWOSTOPBITS ? dcb.StopBits : ONESTOPBIT;
    if (dcbGet(dcb, dcbf::fOutxCtsFlow) || dcbGet(dcb, dcbf::fRtsControl) == RTS_CONTROL_HANDSHAKE)
        c.flow = FlowControl::Hardware;
    else if (dcbGet(dcb, dcbf::fOutX) || dcbGet(dcb, dcbf::fInX))
        c.flow = FlowControl::XonXoff;
    else
        c.flow = FlowControl::None;
    return c;
}

void ApplyChoices(DCB &dcb, const LineChoices &choices)
{
    dcb.BaudRate = choices.baudRate;
    dcb.ByteSize = choices.byteSize;
    dcb.Parity = choices.parity;
    dcbSet(dcb, dcbf::fParity, choices.parity != NOPARITY);
    dcb.StopBits = choices.stopBits;
    const bool xon = choices.flow == FlowControl::XonXoff;
    const bool hardware = choices.flow == FlowControl::Hardware;
    // Both directions go together: a DCB with only fInX set reads as XonXoff and leaves here with
    // fOutX set too.
    dcbSet(dcb, dcbf::fOutX, xon);
    dcbSet(dcb, dcbf::fInX, xon);
    dcbSet(dcb, dcbf::fOutxCtsFlow, hardware);
    // A handshake left over would make ChoicesFromDcb, which tests RTS before XON/XOFF, read
    // Hardware again whatever was chosen.
    dcbSet(dcb, dcbf::fRtsControl, hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE);
}

std::optional<DWORD> ParseBaudRate(const QString &text)
{
    return ParseBaudText(text.trimmed());
}
