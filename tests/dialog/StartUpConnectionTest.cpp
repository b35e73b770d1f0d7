// What the port dialog's creation handler makes of the store at start-up: no
// choice, a restored connection, a stored port that cannot be had, names outside
// the four radio buttons, and a store that cannot be read.

#include "PortDialogFixture.h"
#include "platform/Registry.h"

#include <cstring>

namespace
{

TEST_F(PortDialogTest, NothingStoredStartsWithoutAPortAndLeavesOnlyTheEmptyKey)
{
    createWindows();

    EXPECT_EQ(radiosOn(), "0000");
    EXPECT_EQ(Form2->PortName, "NULL");
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(Form1->Port.GetBaudRate(), 0u);
    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_TRUE(recorder.messages.isEmpty());

    const RegistryTree tree = loadRegistryFile(config->registryFile());
    ASSERT_EQ(tree.keys().size(), 1u);
    EXPECT_EQ(tree.keys()[0].path, kMorvalinKey);
    EXPECT_TRUE(tree.keys()[0].values.empty());
    EXPECT_TRUE(storeBytes().contains("[HKEY_CURRENT_USER\\Software\\Morvalin]\n"));
}

TEST_F(PortDialogTest, FirstChoiceIsStoredAndTheNextStartUpRestoresIt)
{
    linkSecondSim("COM2");
    createWindows();
    clickRadio(2);
    EXPECT_FALSE(Form1->Port.IsOpen()) << "a click alone must not touch the port";
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    ASSERT_TRUE(Form1->Port.IsOpen());
    const DCB &dcb = Form1->Port.Dcb();
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(caption(), "Morvalin: COM2, 9600");
    const QByteArray stored = storeBytes();
    EXPECT_TRUE(stored.contains(portLine("COM2"))) << stored.constData();
    EXPECT_TRUE(stored.contains(kStored9600)) << stored.constData();
    EXPECT_EQ(angleThroughForm1(), angleText(kSim2Angle));
    const DCB held = dcb;

    destroyWindows();
    recorder.clear();
    createWindows();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(radiosOn(), "0100");
    EXPECT_EQ(Form2->PortName, "COM2");
    ASSERT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(std::memcmp(&Form1->Port.Dcb(), &held, sizeof held), 0)
        << "the stored line settings must come back bit for bit";
    EXPECT_EQ(caption(), "Morvalin: COM2, 9600");
    EXPECT_EQ(storeBytes(), stored) << "start-up only reads the store";
    EXPECT_EQ(angleThroughForm1(), angleText(kSim2Angle));
}

// How the stored port is kept from the program at start-up.
enum class Unavailable { LinkLeadsNowhere, HeldByAnotherProgram, HeldByAnotherPortObject };

class StoredPortUnavailable : public PortDialogTest,
                              public ::testing::WithParamInterface<Unavailable>
{
};

TEST_P(StoredPortUnavailable, StartUpShowsTheStoredPortSilentlyAndOpensNothing)
{
    storeChoiceThroughDialog(1);

    std::unique_ptr<PortHolder> holder;
    TSerialPort otherPort;
    switch (GetParam()) {
    case Unavailable::LinkLeadsNowhere:
        config->linkPort("COM1", config->path() + "/unplugged");
        break;
    case Unavailable::HeldByAnotherProgram:
        holder = std::make_unique<PortHolder>("COM1");
        ASSERT_TRUE(holder->holds());
        break;
    case Unavailable::HeldByAnotherPortObject:
        ASSERT_TRUE(otherPort.OpenPort("COM1", TForm2::kModeDefinition));
        break;
    }

    createWindows();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
    EXPECT_EQ(radiosOn(), "1000");
    EXPECT_EQ(Form1->Port.GetBaudRate(), 9600u) << "the stored settings are held all the same";
    // The first exchange is where the technician finds out.
    EXPECT_EQ(angleThroughForm1(), Msg::NoAnswer);
}

INSTANTIATE_TEST_SUITE_P(Ways, StoredPortUnavailable,
                         ::testing::Values(Unavailable::LinkLeadsNowhere,
                                           Unavailable::HeldByAnotherProgram,
                                           Unavailable::HeldByAnotherPortObject));

// A stored name that matches none of the four radio buttons exactly.
struct OddName {
    const char *stored;
    const char *link; // the port link it resolves through
};

void PrintTo(const OddName &c, std::ostream *os)
{
    *os << c.stored;
}

class StoredOddName : public PortDialogTest, public ::testing::WithParamInterface<OddName>
{
};

TEST_P(StoredOddName, IsOpenedAndShownWithoutARadioAndOkRetriesIt)
{
    const QString name = QString::fromLatin1(GetParam().stored);
    linkFirstSim(QString::fromLatin1(GetParam().link));
    writeStore("REGEDIT4\n\n"
               "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\n" +
               portLine(name) +
               "\n\n"
               "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\n"
               "\"DCBlength\"=hex:00,00,00,00,00,00,3c,40\n" +
               kStored9600 +
               "\n"
               "\"ByteSize\"=dword:00000008\n\n");

    createWindows();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(radiosOn(), "0000");
    EXPECT_EQ(Form2->PortName, name);
    ASSERT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: " + name + ", 9600");
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle));

    recorder.clear();
    clickOk();

    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: " + name + ", 9600");
    EXPECT_TRUE(storeBytes().contains(portLine(name))) << "OK stores the name it opened";
    EXPECT_EQ(angleThroughForm1(), angleText(kSimAngle));
}

INSTANTIATE_TEST_SUITE_P(Names, StoredOddName,
                         ::testing::Values(OddName{"com1", "COM1"}, OddName{"COM7", "COM7"}),
                         [](const auto &info) { return std::string(info.param.stored); });

// A stored value of the wrong type or size, and the error it raises.
struct BadValue {
    const char *label;
    const char *fileText;
    const char *message;
};

void PrintTo(const BadValue &c, std::ostream *os)
{
    *os << c.label;
}

class StoreErrorAtStartUp : public PortDialogTest, public ::testing::WithParamInterface<BadValue>
{
  protected:
    // Start-up as the program runs it: the error of the creation handler ends in
    // the error box, and start-up goes on with the About box.
    QString startUpCatchingTheStoreError()
    {
        createWindows();
        EXPECT_NE(Form3, nullptr);
        if (recorder.messages.size() != 1) {
            ADD_FAILURE() << "expected one error box, got " << recorder.messages.size();
            return {};
        }
        return recorder.messages.takeFirst();
    }
};

TEST_P(StoreErrorAtStartUp, IsRaisedWithItsMessageAndOkStillStoresASoundChoice)
{
    writeStore(QByteArray("REGEDIT4\n\n") + GetParam().fileText);

    EXPECT_EQ(startUpCatchingTheStoreError(), QString::fromLatin1(GetParam().message));
    EXPECT_FALSE(Form1->Port.IsOpen());
    EXPECT_EQ(radiosOn(), "0000");

    clickRadio(1);
    clickOk();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");

    // The bad value has been replaced: the next start-up restores the choice.
    destroyWindows();
    createWindows();
    EXPECT_TRUE(recorder.messages.isEmpty());
    EXPECT_EQ(radiosOn(), "1000");
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(caption(), "Morvalin: COM1, 9600");
}

// A load that fails leaves the state with no port, never the design's own caption
// nor an empty name.
TEST_P(StoreErrorAtStartUp, LeavesTheNoPortStateSoOkAsksForAPort)
{
    writeStore(QByteArray("REGEDIT4\n\n") + GetParam().fileText);
    startUpCatchingTheStoreError();

    EXPECT_EQ(caption(), kChoosePortCaption);
    EXPECT_EQ(Form2->PortName, "NULL");
    clickOk();
    EXPECT_EQ(recorder.messages, QStringList{Msg::ChoosePort});
    EXPECT_EQ(caption(), kChoosePortCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoreErrorAtStartUp,
    ::testing::Values(
        BadValue{
            "PortAsDword",
            "[HKEY_CURRENT_USER\\Software\\Morvalin\\ComSettings]\n\"Port\"=dword:00000001\n\n",
            "Invalid data type for 'Port'"},
        BadValue{"BaudRateAsDword",
                 "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\n\"BaudRate\"=dword:00002580\n\n",
                 "Invalid data type for 'BaudRate'"},
        BadValue{"BaudRateTooLong",
                 "[HKEY_CURRENT_USER\\Software\\Morvalin\\DCB]\n"
                 "\"BaudRate\"=hex:00,00,00,00,00,c0,c2,40,00,00,00,00,00,00,00,00\n\n",
                 "Failed to get data for 'BaudRate'"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(PortDialogTest, UnparseableStoreIsReportedAndNeverOverwrittenByOk)
{
    const QByteArray garbage = "this is no registry export\n\"Port\"=\"COM1\"\n";
    writeStore(garbage);

    createWindows();
    ASSERT_EQ(recorder.messages.size(), 1);
    const QString error = recorder.messages.takeFirst();
    EXPECT_TRUE(error.contains(config->registryFile()));
    // The way out: the file stays as it is, and without it the program starts afresh.
    EXPECT_TRUE(error.contains("left untouched")) << error.toStdString();
    EXPECT_TRUE(error.contains("renaming or removing it")) << error.toStdString();
    ASSERT_NE(Form3, nullptr);
    EXPECT_EQ(caption(), kChoosePortCaption);

    clickRadio(1);
    const QString captionBefore = caption();
    clickOk();

    // SavePortName raised: its message is shown, the rest of OK is skipped, and
    // the dialog closes all the same.
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].contains(config->registryFile()))
        << recorder.messages[0].toStdString();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(caption(), captionBefore);
    EXPECT_EQ(storeBytes(), garbage);
}

} // namespace
