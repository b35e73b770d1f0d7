// The port dialog's controls clicked as the technician clicks them: the radio
// buttons, OK on a free, busy or missing port, Cancel, the close box and Settings.

#include "PortDialogFixture.h"

#include <QComboBox>
#include <cstring>

namespace
{

// Compares the whole record byte for byte, so a change in a flag bit or a reserved field counts as
// well as one in the baud rate.
bool sameDcb(const DCB &a, const DCB &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(PortDialogTest, RadioSwitchedOnByClickOrProgramSetsTheNameAndNothingElse)
{
    createWindows();
    // Taken after the windows are created, because start-up itself writes the empty program key; a
    // snapshot from before would differ for that reason alone.
    const QByteArray store = storeBytes();
    // The expected radio patterns, indexed by n - 1: for COM2, on[1] is "0100". One string checks
    // both that the right button is on and that the other three are off.
    const QStringList on{"1000", "0100", "0010", "0001"};

    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        clickRadio(n);
        EXPECT_EQ(Form2->PortName, QStringLiteral("COM%1").arg(n));
        EXPECT_EQ(radiosOn(), on[n - 1]);

        // Switching on the button that is on already fires nothing, by click or program.
        Form2->PortName = "untouched";
        click(Form2->RadioButton(n));
        Form2->RadioButton(n)->setChecked(true);
        EXPECT_EQ(Form2->PortName, "untouched");
        EXPECT_EQ(radiosOn(), on[n - 1]);
    }
    // The first loop ends with the fourth button on, so switching on the first is a real change,
    // and so is each step after it. Otherwise no signal would fire and the name would stay as it
    // was.
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Form2->RadioButton(n)->setChecked(true);
        EXPECT_EQ(Form2->PortName, QStringLiteral("COM%1").arg(n));
        EXPECT_EQ(radiosOn(), on[n - 1]);
    }

    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_EQ(storeBytes(), store);
    EXPECT_TRUE(Form2->isVisible());
}

TEST_F(PortDialogTest, OkWithoutAChoiceAsksForOneClosesAndChangesNothing)
{
    createWindows();
    const QByteArray store = storeBytes();

    clickOk();

    EXPECT_EQ(recorder.messages, QStringList{"Выберите порт!"});
    EXPECT_FALSE(Form2->isVisible());
    // OK accepts the dialog even when no port was chosen; the message is the sole sign that
    // nothing was done.
    EXPECT_EQ(Form2->result(), QDialog::Accepted);
    EXPECT_FALSE(Form1->Port.IsOpen());
    // A rate of 0 means that no line settings are held: an OK without a port must not fill in the
    // 9600 that a successful first OK brings.
    EXPECT_EQ(Form1->Port.GetBaudRate(), 0u);
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_EQ(storeBytes(), store);
}

TEST_F(PortDialogTest, OkOnTheOpenPortReopensItAndStoresTheChoiceAgain)
{
    createWindows();
    clickRadio(1);
    clickOk();
    ASSERT_TRUE(Form1->Port.IsOpen());
    // Replaces what the first OK stored with a valid file holding just the empty key. The port and
    // rate found below can then have come from the second OK alone.
    writeStore("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Morvalin]\n\n");

    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
    EXPECT_TRUE(storeBytes().contains(portLine("COM1")));
    EXPECT_TRUE(storeBytes().contains(kStored9600));
    // Reading the angle proves more than IsOpen: the reopened line really carries an exchange, and
    // 37 is the answer of the first controller.
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle));
}

// OK on a port that cannot be opened, first with no port open or with COM1 open.
struct FailedOk {
    // Also used as the test name's suffix, so it may hold only letters, digits and underscores,
    // and must differ from case to case.
    const char *label;
    bool connectedToCom1First;
    int port;
    bool busy;      // held by another program, else its link leads nowhere
    int laterAngle; // what the controller behind it answers once it can be had
};

// GoogleTest finds this overload by the argument's type and prints the label in its reports
// instead of the raw bytes of the struct.
void PrintTo(const FailedOk &c, std::ostream *os)
{
    *os << c.label;
}

class OkOnUnavailablePort : public PortDialogTest, public ::testing::WithParamInterface<FailedOk>
{
};

TEST_P(OkOnUnavailablePort, SaysUnableLeavesNoPortOpenAndALaterOkRetriesTheName)
{
    const FailedOk &c = GetParam();
    const QString name = QStringLiteral("COM%1").arg(c.port);
    // Gives COM2 a working controller, so that in the busy case the holder is the one reason the
    // open fails.
    linkSecondSim("COM2");
    createWindows();
    if (c.connectedToCom1First) {
        clickRadio(1);
        clickOk();
        ASSERT_TRUE(Form1->Port.IsOpen());
    }
    // Declared outside the branch so that the port stays held through the failing OK, until it is
    // released further down.
    std::unique_ptr<PortHolder> holder;
    if (c.busy) {
        holder = std::make_unique<PortHolder>(name);
        // If the holder had not got the port, OK would succeed and the checks below would fail for
        // the wrong reason.
        ASSERT_TRUE(holder->holds());
    }
    // In the cases that connect first, this snapshot already contains COM1 as the stored choice.
    // The failed OK must leave that choice in place although it closes COM1.
    const QByteArray store = storeBytes();
    recorder.clear();

    clickRadio(c.port);
    clickOk();

    EXPECT_EQ(recorder.messages, QStringList{name + " UNABLE!"});
    EXPECT_EQ(radiosOn(), "0000");
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_EQ(storeBytes(), store);
    // The radio buttons go off but the name stays, and this is what lets the later OK retry
    // without a new click.
    EXPECT_EQ(Form2->PortName, name);
    EXPECT_FALSE(Form2->isVisible());
    if (c.connectedToCom1First) {
        // The temporary holder takes COM1 just for this check and gives it back at once when it is
        // destroyed.
        EXPECT_TRUE(PortHolder("COM1").holds()) << "the previous port must have been closed";
    }

    // The port becomes available; OK with no new click tries the same name.
    if (c.busy)
        holder->release();
    else
        linkSecondSim(name);
    recorder.clear();
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: " + name + ", 9600");
    EXPECT_TRUE(storeBytes().contains(portLine(name)));
    EXPECT_EQ(radiosOn(), "0000") << "OK switches no radio button on";
    EXPECT_EQ(angleThroughForm1(), angleText(c.laterAngle));
}

// The last column tells which controller must answer after the retry. COM1 leads to the first, 37;
// COM2 leads to the second, 52; COM3 leads nowhere until the test links it to that same second
// controller, hence 52 again.
INSTANTIATE_TEST_SUITE_P(Cases, OkOnUnavailablePort,
                         ::testing::Values(FailedOk{"FirstUseBusyCom1", false, 1, true, kSimAngle},
                                           FailedOk{"Com1OpenBusyCom2", true, 2, true, kSim2Angle},
                                           FailedOk{"Com1OpenMissingCom3", true, 3, false,
                                                    kSim2Angle}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(PortDialogTest, CancelAfterAClickKeepsTheOpenPortAndTheNextOkTakesTheClickedOne)
{
    linkSecondSim("COM2");
    createWindows();
    clickRadio(1);
    clickOk();
    ASSERT_TRUE(Form1->Port.IsOpen());
    const QString connected = caption();
    // Holds COM1, stored by the OK above; Cancel must not replace it with the COM2 clicked next.
    const QByteArray store = storeBytes();

    clickRadio(2);
    clickCancel();

    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form2->result(), QDialog::Rejected);
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle)) << "still on COM1";
    EXPECT_EQ(caption(), connected);
    EXPECT_EQ(storeBytes(), store);
    // The dialog's name and the open port now differ: the click has set COM2 while the program
    // still talks over COM1. The next OK goes by the name.
    EXPECT_EQ(Form2->PortName, "COM2");

    // Shows the dialog without clicking anything, so the radio state checked next is what it kept
    // from the previous showing.
    openDialog();
    EXPECT_EQ(radiosOn(), "0100") << "the next showing shows the clicked port";
    recorder.clear();
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(caption(), "Morvalin: COM2, 9600");
    EXPECT_TRUE(storeBytes().contains(portLine("COM2")));
    EXPECT_EQ(angleThroughForm1(), angleText(kSim2Angle));
}

TEST_F(PortDialogTest, FirstUseCancelSwitchesTheRadiosOffButKeepsTheNameForOk)
{
    linkSecondSim("COM2");
    createWindows();
    const QByteArray store = storeBytes();

    clickRadio(2);
    clickCancel();

    // With no settings held, Cancel switches all four buttons off. After a successful OK it leaves
    // them alone, as the tests that cancel while connected show.
    EXPECT_EQ(radiosOn(), "0000");
    EXPECT_EQ(Form2->PortName, "COM2");
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_EQ(storeBytes(), store);
    EXPECT_FALSE(Form2->isVisible());

    // No radio button is on here, so COM2 can come only from the name that outlived Cancel.
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: COM2, 9600");
    EXPECT_TRUE(storeBytes().contains(portLine("COM2")));
    EXPECT_EQ(angleThroughForm1(), angleText(kSim2Angle));
}

TEST_F(PortDialogTest, CloseBoxCancelsWithoutCancelsHandlerAndEscapeDoesNotClose)
{
    createWindows();
    clickRadio(2);

    // The dialog has no cancel button: Escape leaves it open.
    QTest::keyClick(Form2, Qt::Key_Escape);
    EXPECT_TRUE(Form2->isVisible());

    EXPECT_TRUE(Form2->close());

    EXPECT_FALSE(Form2->isVisible());
    // QDialog turns a close into a rejection, so the result is the same as after Cancel although
    // the button's handler did not run.
    EXPECT_EQ(Form2->result(), QDialog::Rejected);
    // With no settings held, Cancel's handler would have switched them all off.
    EXPECT_EQ(radiosOn(), "0100");
    EXPECT_EQ(Form2->PortName, "COM2");
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(PortDialogTest, SettingsChangedThenCancelAreHeldButStoredOnlyByTheNextOk)
{
    createWindows();
    clickRadio(1);
    clickOk();
    ASSERT_TRUE(Form1->Port.IsOpen());
    const QByteArray store = storeBytes();
    const DCB opened = Form1->Port.Dcb();

    {
        // Cancelled in the line settings dialog: nothing changes.
        auto driver = onLineSettingsDialog([](LineSettingsDialog *dialog) {
            dialog->baudRateBox()->setCurrentText("19200");
            dialog->reject();
        });
        clickSettings();
        // The 19200 picked before the rejection must not reach the held settings, not even in one
        // byte.
        EXPECT_TRUE(sameDcb(Form1->Port.Dcb(), opened));
    }
    {
        // The driver has to exist before the click: Settings blocks in a modal dialog, and it is
        // the timer, firing inside that dialog's event loop, that operates it and lets the click
        // return.
        auto driver = onLineSettingsDialog([](LineSettingsDialog *dialog) {
            dialog->baudRateBox()->setCurrentText("19200");
            dialog->okButton()->click();
        });
        clickSettings();
    }

    EXPECT_TRUE(Form2->isVisible()) << "Settings leaves the port dialog open";
    // Three values part here: the held rate is already 19200, while the store and the caption keep
    // the 9600 of the last OK until OK is pressed again.
    EXPECT_EQ(Form1->Port.GetBaudRate(), 19200u);
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(storeBytes(), store);
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");

    clickCancel();

    // Cancel closes the port dialog but does not take back settings confirmed in the line settings
    // dialog.
    EXPECT_EQ(Form1->Port.GetBaudRate(), 19200u);
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle));
    EXPECT_EQ(storeBytes(), store);
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
    // Settings are held this time, so Cancel leaves the radio button on.
    EXPECT_EQ(radiosOn(), "1000");

    recorder.clear();
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(caption(), "Morvalin: COM1, 19200");
    // The rate is stored as a little-endian double. Read backwards the bytes give
    // 40D2C00000000000: exponent 14 and fraction 1.171875, and 16384 * 1.171875 = 19200.
    EXPECT_TRUE(storeBytes().contains("\"BaudRate\"=hex:00,00,00,00,00,c0,d2,40"))
        << storeBytes().constData();

    // New windows read everything back from the store, which proves that the changed rate was
    // saved and not merely held in memory.
    destroyWindows();
    createWindows();
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(Form1->Port.GetBaudRate(), 19200u);
    EXPECT_EQ(caption(), "Morvalin: COM1, 19200");
}

// The probe behind Settings opens the device too; a normal user's next open of a
// pseudo-terminal is refused while the probe's exclusive flag stays on it.
TEST_F(PortDialogTest, SettingsThenCancelThenOkOpensThePortOnFirstUse)
{
    createWindows();
    clickRadio(1);
    {
        auto driver = onLineSettingsDialog([](LineSettingsDialog *dialog) { dialog->reject(); });
        clickSettings();
    }
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle));
}

// Enter on a focused button presses that button, as Space does.
class EnterOnFocusedButton : public PortDialogTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(EnterOnFocusedButton, PressesIt)
{
    createWindows();
    clickRadio(1);
    int pressed = 0;
    // The lambda refers to a local variable, so the button must not be pressed again once this
    // test body has ended.
    QObject::connect(dialogButton(GetParam()), &QPushButton::pressed, [&pressed] { ++pressed; });
    auto driver =
        onLineSettingsDialog([](LineSettingsDialog *dialog) { dialog->reject(); }, GetParam() == 1);
    dialogButton(GetParam())->setFocus();
    ASSERT_TRUE(dialogButton(GetParam())->hasFocus());
    QTest::keyClick(dialogButton(GetParam()), Qt::Key_Return);

    // Exactly one press: 0 would mean that the key was ignored or went to another button, 2 that
    // it was handled twice.
    EXPECT_EQ(pressed, 1);
    // Settings leaves the dialog open; OK and Cancel close it.
    EXPECT_EQ(Form2->isVisible(), GetParam() == 1);
    // COM1 was clicked at the start, so an Enter that really ran OK's handler has opened it; a
    // closed dialog alone would not tell OK from Cancel.
    if (GetParam() == 2) {
        EXPECT_TRUE(Form1->Port.IsOpen());
    }
}

// The parameter is the number in the button's object name, Button1 to Button3, and the generator
// turns it into a readable test name.
INSTANTIATE_TEST_SUITE_P(
    Buttons, EnterOnFocusedButton, ::testing::Values(1, 2, 3), [](const auto &info) {
        return std::string(info.param == 1 ? "Settings" : info.param == 2 ? "Ok" : "Cancel");
    });

// Settings for a name behind which there is no device: no dialog, no change.
class SettingsWithoutDevice : public PortDialogTest,
                              public ::testing::WithParamInterface<const char *>
{
};

TEST_P(SettingsWithoutDevice, ShowsNoDialogAndChangesNothing)
{
    createWindows();
    clickRadio(1);
    clickOk();
    ASSERT_TRUE(Form1->Port.IsOpen());
    // Set directly because the four radio buttons offer only COM1 to COM4. COM1 stays open
    // meanwhile, so the test also shows that Settings goes by the name and not by the open port.
    Form2->PortName = QString::fromLatin1(GetParam());
    const DCB held = Form1->Port.Dcb();
    const QByteArray store = storeBytes();
    const QString connected = caption();

    // Here the driver is a guard: should a dialog appear, it records the failure and rejects it so
    // that the test does not hang. The final false keeps the expected absence from counting as a
    // failure.
    auto guard = onLineSettingsDialog(
        [](LineSettingsDialog *dialog) {
            ADD_FAILURE() << "a line settings dialog was shown";
            dialog->reject();
        },
        false);
    QElapsedTimer clock;
    clock.start();
    clickSettings();

    // Settings must give up promptly on a name without a device, not wait on it.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->PortName, QString::fromLatin1(GetParam()));
    EXPECT_TRUE(sameDcb(Form1->Port.Dcb(), held));
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(storeBytes(), store);
    EXPECT_EQ(caption(), connected);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

// NULL: no port chosen; COM3: its link leads nowhere; LPT1: no port name at all.
INSTANTIATE_TEST_SUITE_P(Names, SettingsWithoutDevice, ::testing::Values("NULL", "COM3", "LPT1"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

TEST_F(PortDialogTest, SettingsOnFirstUseConfirmAWholeConfiguration)
{
    // Nothing stored: the held record is all zero. What the line settings dialog
    // confirms must still be a usable line (binary, DTR and RTS on), and the next
    // OK opens with it.
    createWindows();
    // The precondition of the whole test: if settings were already held, the complete record found
    // below would not show that the dialog had supplied it.
    ASSERT_EQ(Form1->Port.GetBaudRate(), 0u);
    clickRadio(1);
    {
        auto driver = onLineSettingsDialog([](LineSettingsDialog *dialog) {
            dialog->baudRateBox()->setCurrentText("19200");
            dialog->okButton()->click();
        });
        clickSettings();
    }
    // A copy, taken before OK, so the checks below concern what the line settings dialog confirmed
    // and not what opening the port made of it.
    const DCB held = Form1->Port.Dcb();
    // 28 is the size of the Win32 DCB structure; the all-zero record had 0 here.
    EXPECT_EQ(held.DCBlength, 28u);
    EXPECT_EQ(held.BaudRate, 19200u);
    EXPECT_EQ(held.ByteSize, 8);
    EXPECT_EQ(held.Parity, NOPARITY);
    EXPECT_EQ(held.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcbGet(held, dcbf::fBinary), 1u);
    EXPECT_EQ(dcbGet(held, dcbf::fDtrControl), DTR_CONTROL_ENABLE);
    EXPECT_EQ(dcbGet(held, dcbf::fRtsControl), RTS_CONTROL_ENABLE);

    clickOk();
    EXPECT_TRUE(Form1->Port.IsOpen());
    // A first OK without Settings opens at 9600, so 19200 shows that OK used the held record
    // instead of its default.
    EXPECT_EQ(caption(), "Morvalin: COM1, 19200");
}
