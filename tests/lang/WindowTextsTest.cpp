// Every window and dialog of the program in the language the locale asks for:
// CTest runs this program twice, with LANGUAGE=ru and LANG=ru_RU.UTF-8, and
// with LANG=C, and says which language it expects (MORVALIN_TEST_LANGUAGE).
// In Russian no text holds a Latin word outside the allowed ones, in English no
// Cyrillic outside the designed texts, and in both the designed texts read
// exactly as designed.
#include "LanguageRun.h"
#include "TextWalk.h"
#include "Waiting.h"
#include "WindowFixture.h"

#include "controller/ParameterSet.h"
#include "texts/FileTexts.h"
#include "texts/Language.h"
#include "texts/PortTexts.h"
#include "ui/FileDialogs.h"
#include "ui/HistoryDialog.h"
#include "ui/LineSettingsDialog.h"
#include "ui/LiveAngle.h"
#include "ui/ParameterFiles.h"
#include "ui/PassTestWindow.h"
#include "ui/PortStatus.h"
#include "ui/ReviewDialog.h"
#include "ui/TraceWindow.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace
{

class WindowTexts : public WindowTest, protected LanguageRun
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        startLanguage();
        ASSERT_TRUE(files.isValid());
    }

    void TearDown() override
    {
        WindowTest::TearDown();
        SetFileNameChooser(previousChooser);
        SetDialogRunner(previousRunner);
        endLanguage();
    }

    QTemporaryDir files;
    FileNameChooser previousChooser;
    DialogRunner previousRunner;
};

TEST_F(WindowTexts, EveryWindowAndDialogSpeaksTheLocalesLanguage)
{
    QString chosenFile;
    // The file dialogs' titles are the program's words; the dialogs are Qt's.
    previousChooser = SetFileNameChooser([&](QWidget *, const FileRequest &request) {
        walkText(QStringLiteral("file dialog title"), request.title);
        return chosenFile;
    });
    previousRunner = SetDialogRunner([&](QDialog &dialog) {
        walk(&dialog);
        if (auto *history = qobject_cast<HistoryDialog *>(&dialog)) {
            if (!history->entries().empty()) {
                history->showEntry(0);
                walk(&dialog);
            }
        }
        if (auto *review = qobject_cast<ReviewDialog *>(&dialog)) {
            review->setDifferencesOnly(true);
            review->compareWithStandardValues();
            walk(&dialog);
        }
        return int(QDialog::Rejected);
    });

    // The windows as they start, with no port chosen.
    createWindows();
    walk(Form1);
    walk(Form2);
    walk(Form3);

    // Connected: the status bar, a read for the history and the trace.
    ASSERT_TRUE(Form1->Port.OpenPort(QStringLiteral("COM1"), TForm2::kModeDefinition));
    Form2->PortName = QStringLiteral("COM1");
    Form1->LineTrace1Click();
    Form1->LiveAngle1Click();
    Form1->PassTest1Click();
    ASSERT_NE(Form1->LineTrace, nullptr);
    ASSERT_NE(Form1->LiveAngle, nullptr);
    ASSERT_NE(Form1->PassTestView, nullptr);
    click(button(1));
    ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(u'\n').toStdString();
    Form1->LineTrace->Refresh();
    Form1->LiveAngle->PollOnce();
    walk(Form1);
    walk(Form1->LineTrace);
    walk(Form1->LiveAngle);
    walk(Form1->PassTestView);

    // The review against the controller, a saved file, the standard values, and
    // the history (the read above is in it once the window is idle).
    Form1->Files().CompareWithController1Click();
    chosenFile = files.filePath(QStringLiteral("site.mvp"));
    Form1->Files().SaveParametersAs1Click();
    ASSERT_TRUE(QFile::exists(chosenFile));
    Form1->Files().OpenParametersFile(chosenFile);
    ASSERT_TRUE(WaitUntil([] { return !History(DefaultHistoryFolder()).list().empty(); }));
    Form1->Files().History1Click();

    // What the program writes is the same in every language: the parameter set
    // and the history entry hold the designed captions and English keys, the
    // trace and the angle readings their format's words.
    const QString written[] = {files.filePath(QStringLiteral("trace.txt")),
                               files.filePath(QStringLiteral("angle.csv"))};
    ASSERT_TRUE(Form1->LineTrace->SaveAs(written[0]));
    ASSERT_TRUE(Form1->LiveAngle->ExportCsv(written[1]));
    std::vector<TextSpot> contents;
    for (const QString &path : {chosenFile, History(DefaultHistoryFolder()).list().front().path,
                                written[0], written[1]}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
            contents.push_back({path, line});
    }
    EXPECT_TRUE(EnglishProblems(contents).isEmpty())
        << EnglishProblems(contents).join(u'\n').toStdString();
    QFile trace(written[0]);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("read row 00 = 116"));

    // The line settings dialog for a port with its device, one whose device is
    // missing, and one behind a network address.
    config->linkPort(QStringLiteral("COM3"), QStringLiteral("tcp://127.0.0.1:9"));
    for (const QString &name :
         {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")}) {
        LineSettingsDialog dialog(Form1->Port.Dcb(), ProbePort(name), Form1);
        // The device list's names, serial numbers, ids and targets are the
        // system's data; its adapter column also holds the dialog's own notes.
        for (const TextSpot &spot : WalkTexts(&dialog))
            if (!spot.where.contains(QRegularExpression(QStringLiteral("cell of column [0234]"))))
                spots.push_back(spot);
    }

    // The status bar's every state.
    for (int s = int(PortStatusFacts::State::NoPort); s <= int(PortStatusFacts::State::Reconnected);
         ++s) {
        PortStatusFacts facts;
        facts.state = PortStatusFacts::State(s);
        facts.name = QStringLiteral("COM1");
        facts.device = QStringLiteral("/dev/ttyUSB0");
        facts.line = QStringLiteral("9600 8N1");
        facts.reason = PortFailureText(PortFailureOf(QStringLiteral("COM2")));
        walkText(QStringLiteral("status bar"), PortStatusText(facts));
    }

    // The boxes that come without a controller: files that cannot be read or
    // written, a value that cannot be saved, a trace or readings that cannot go
    // where they were sent.
    recorder.clear();
    Form1->Files().OpenParametersFile(files.filePath(QStringLiteral("none.mvp")));
    // A folder where a set file was expected.
    ASSERT_TRUE(QDir(files.path()).mkpath(QStringLiteral("folder.mvp")));
    Form1->Files().OpenParametersFile(files.filePath(QStringLiteral("folder.mvp")));
    QFile bad(files.filePath(QStringLiteral("bad.mvp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a parameter set\n");
    bad.close();
    Form1->Files().OpenParametersFile(bad.fileName());
    edit(1)->setText(QStringLiteral("abc"));
    Form1->Files().SaveParametersAs1Click();
    const QString tracePath = files.filePath(QStringLiteral("no/trace.txt"));
    const AtomicWriteResult traceSaved = Form1->LineTrace->SaveAs(tracePath);
    EXPECT_FALSE(traceSaved);
    walkText(QStringLiteral("trace save error"), SaveFailedText(tracePath, traceSaved));
    const QString anglePath = files.filePath(QStringLiteral("no/angle.csv"));
    const AtomicWriteResult angleSaved = Form1->LiveAngle->ExportCsv(anglePath);
    EXPECT_FALSE(angleSaved);
    walkText(QStringLiteral("angle export error"), SaveFailedText(anglePath, angleSaved));
    EXPECT_GE(recorder.messages.size(), 4);
    for (const QString &message : recorder.messages)
        walkText(QStringLiteral("message"), message);

    expectTheLanguageKept();
}

TEST_F(WindowTexts, DesignedTextsReadAsDesignedInEveryLanguage)
{
    createWindows();
    // Every text of a designed control is one of its form's texts, letter for
    // letter; the main window's caption is the designed "choose a port".
    for (QWidget *form : {static_cast<QWidget *>(Form1), static_cast<QWidget *>(Form2),
                          static_cast<QWidget *>(Form3)}) {
        for (const TextSpot &spot : WalkDesignedTexts(form))
            EXPECT_TRUE(DesignedTexts().contains(spot.text) || IsDesignedText(spot.text))
                << spot.where.toStdString() << ": " << spot.text.toStdString();
    }
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Morvalin: Выберите порт!"));
    EXPECT_EQ(Form2->windowTitle(), QStringLiteral("Port Selection"));
    EXPECT_EQ(Form3->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(Form2->findChild<QPushButton *>(QStringLiteral("Button1"))->text(),
              QStringLiteral("Settings"));

    // The designed messages, with no controller behind the line.
    recorder.clear();
    click(button(1));
    Form2->RadioButton(2)->click();
    Form2->Button2Click();
    EXPECT_EQ(recorder.messages, (QStringList{QStringLiteral("Нет ответа от турникета!"),
                                              QStringLiteral("COM2 UNABLE!")}));
}

// Texts that no window walk reaches (a device server that misbehaves, a lock
// folder that is not the user's, a site file's faults) keep the Russian rule
// as well: every Russian translation, its placeholders taken out. The tool's
// own usage text names its commands and options and is compared whole instead.
TEST(RussianTranslations, EveryOneKeepsTheRussianRule)
{
    QFile file(QStringLiteral(MORVALIN_SOURCE_DIR "/translations/morvalin_ru.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    bool numerus = false;
    std::vector<TextSpot> spots;
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+|n)"));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            numerus = xml.attributes().value(QStringLiteral("numerus")) == u"yes";
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if ((xml.name() == u"translation" && !numerus) || xml.name() == u"numerusform") {
            const QString text = xml.readElementText();
            if (context == u"Cli" && source.startsWith(u"usage:"))
                continue;
            spots.push_back({context + QStringLiteral(": ") + source,
                             QString(text).replace(placeholder, QStringLiteral(" "))});
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    ASSERT_GT(spots.size(), 100u);
    const QStringList problems = RussianProblems(spots);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace
