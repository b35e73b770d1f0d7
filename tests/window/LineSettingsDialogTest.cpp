// The line settings dialog on the offscreen platform: what it starts from, what OK
// and Cancel do to the DCB, and what it says about the device.
#include "ui/LineSettingsDialog.h"
#include "TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Gives each test its own DCB and port description, from which the test builds a dialog, sets its
// boxes as a user would, and ends it with OK, accept() or reject(). What the dialog decided is
// then read back through result() and dcb(), and its labels are read directly. Nothing opens a
// port, so the device's state and failure are plain data a test may overwrite before it builds the
// dialog.
class LineSettingsDialogTest : public MorvalinTest
{
  protected:
    LineSettingsDialogTest()
    {
        // The fill must come before the assignments below. It leaves a recognisable non-zero value
        // in the fields no test sets, so one the dialog clears or resets shows up in a comparison.
        std::memset(&start, 0x5A, sizeof start);
        start.BaudRate = 19200;
        start.ByteSize = 7;
        start.Parity = EVENPARITY;
        start.StopBits = TWOSTOPBITS;
        // The fill leaves arbitrary bits in the flags, so both software flow flags are cleared
        // explicitly; with CTS and RTS handshaking on, the start reads as "Hardware".
        dcbSet(start, dcbf::fOutX, 0);
        dcbSet(start, dcbf::fInX, 0);
        dcbSet(start, dcbf::fOutxCtsFlow, 1);
        dcbSet(start, dcbf::fRtsControl, RTS_CONTROL_HANDSHAKE);

        device.name = "COM3";
        device.devicePath = "/dev/pts/7";
        device.state = PortState::Available;
    }

    // Compares every byte, so a change in a field the dialog does not show counts too.
    static bool same(const DCB &a, const DCB &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    DCB start;
    PortDeviceInfo device;
};

TEST_F(LineSettingsDialogTest, StartsFromTheDcbAndNamesThePort)
{
    LineSettingsDialog dialog(start, device);
    EXPECT_EQ(dialog.windowTitle(), "COM3 Properties");
    EXPECT_EQ(dialog.baudRateBox()->currentText(), "19200");
    EXPECT_EQ(dialog.dataBitsBox()->currentText(), "7");
    EXPECT_EQ(dialog.parityBox()->currentText(), "Even");
    EXPECT_EQ(dialog.stopBitsBox()->currentText(), "2");
    EXPECT_EQ(dialog.flowControlBox()->currentText(), "Hardware");
    EXPECT_EQ(dialog.deviceLabel()->text(), "Device: /dev/pts/7");
    EXPECT_EQ(dialog.stateLabel()->text(), "State: Available");
    EXPECT_TRUE(dialog.okButton()->isEnabled());

    // An all-zero DCB has no usable rate or byte size, so 9600 and 8 have to come from the dialog;
    // zero already means no parity and one stop bit.
    DCB unconfigured{};
    LineSettingsDialog fresh(unconfigured, device);
    EXPECT_EQ(fresh.baudRateBox()->currentText(), "9600");
    EXPECT_EQ(fresh.dataBitsBox()->currentText(), "8");
    EXPECT_EQ(fresh.parityBox()->currentText(), "None");
    EXPECT_EQ(fresh.stopBitsBox()->currentText(), "1");
    EXPECT_EQ(fresh.flowControlBox()->currentText(), "None");

    DCB unlisted = start;
    unlisted.BaudRate = 250000;
    unlisted.StopBits = ONE5STOPBITS;
    LineSettingsDialog custom(unlisted, device);
    EXPECT_EQ(custom.baudRateBox()->currentText(), "250000");
    EXPECT_EQ(custom.stopBitsBox()->currentText(), "1.5");
}

TEST_F(LineSettingsDialogTest, OkWritesTheChangedChoicesAndKeepsTheRest)
{
    LineSettingsDialog dialog(start, device);
    // Typed into the edit field rather than picked, so the rate need not be among the box's
    // entries.
    dialog.baudRateBox()->lineEdit()->setText("31250");
    dialog.dataBitsBox()->setCurrentText("8");
    dialog.parityBox()->setCurrentText("Mark");
    dialog.stopBitsBox()->setCurrentText("1.5");
    dialog.flowControlBox()->setCurrentText("Xon / Xoff");
    dialog.okButton()->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const DCB &d = dialog.dcb();
    EXPECT_EQ(d.BaudRate, 31250u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, MARKPARITY);
    EXPECT_EQ(dcbGet(d, dcbf::fParity), 1u);
    EXPECT_EQ(d.StopBits, ONE5STOPBITS);
    EXPECT_EQ(dcbGet(d, dcbf::fOutX), 1u);
    EXPECT_EQ(dcbGet(d, dcbf::fInX), 1u);
    // Leaving "Hardware" must also undo its half: CTS no longer gates sending, and RTS goes from
    // handshake to simply on.
    EXPECT_EQ(dcbGet(d, dcbf::fOutxCtsFlow), 0u);
    EXPECT_EQ(dcbGet(d, dcbf::fRtsControl), RTS_CONTROL_ENABLE);
    // These fields have no box in the dialog, so they must still hold the fill from the
    // constructor.
    EXPECT_EQ(dcbGet(d, dcbf::fDummy2), dcbGet(start, dcbf::fDummy2));
    EXPECT_EQ(d.XonChar, start.XonChar);
    EXPECT_EQ(d.XonLim, start.XonLim);
    EXPECT_EQ(d.DCBlength, start.DCBlength);
}

TEST_F(LineSettingsDialogTest, CancelLeavesTheDcbAlone)
{
    LineSettingsDialog dialog(start, device);
    dialog.baudRateBox()->lineEdit()->setText("115200");
    dialog.parityBox()->setCurrentText("None");
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(same(dialog.dcb(), start));
}

TEST_F(LineSettingsDialogTest, NoRateTypedKeepsTheDialogOpenAndTheDcbAlone)
{
    // 4294967296 is 2^32, one more than a 32-bit BaudRate can hold; cut to 32 bits it would become
    // 0.
    for (const char *typed : {"", "0", "4294967296"}) {
        LineSettingsDialog dialog(start, device);
        dialog.baudRateBox()->lineEdit()->setText(typed);
        EXPECT_FALSE(dialog.okButton()->isEnabled()) << typed;
        // Calling accept() directly goes past the disabled button, so the dialog itself has to
        // refuse the rate.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << typed;
        EXPECT_TRUE(same(dialog.dcb(), start)) << typed;

        // The refusal is not final: a valid rate in the same dialog enables OK again.
        dialog.baudRateBox()->lineEdit()->setText("600");
        EXPECT_TRUE(dialog.okButton()->isEnabled());
    }
}

TEST_F(LineSettingsDialogTest, StateSaysWhyThePortCannotBeOpened)
{
    device.state = PortState::Busy;
    device.failure = PortFailure::OfBusy(4242, "minicom", false);
    EXPECT_EQ(LineSettingsDialog(start, device).stateLabel()->text(),
              "State: the device " + device.devicePath + " is busy: in use by minicom (pid 4242)");

    device.state = PortState::PermissionDenied;
    // Only the group and the device path reach the expected text; the owner and the mode do not
    // appear in it.
    device.failure = PortFailure::OfPermission(
        PermissionAdvice{PermissionAdvice::Kind::JoinGroup, "dialout", "root", 0660});
    EXPECT_EQ(LineSettingsDialog(start, device).stateLabel()->text(),
              "State: no access to " + device.devicePath +
                  ": join the group dialout: sudo usermod -aG dialout $USER, then log in again");
}

} // namespace
