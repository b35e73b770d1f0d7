#pragma once
// A site of turnstiles for the Site window: each a controller simulator on a
// pseudo-terminal of its own, beside the main window's own on COM1, with a
// template file and the site file in a folder of the test's. File names and the
// answers to dialogs come from the test through the window's seams; the rest is
// the real thing.

#include "WindowFixture.h"

#include "Waiting.h"
#include "controller/ParameterSet.h"
#include "controller/SiteFile.h"
#include "ui/ParameterFiles.h"
#include "ui/SiteWindow.h"

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The simulators' values of rows 00..15 as delivered: the templates' values
// unless a test changes them.
inline ParameterSet FactoryTemplate()
{
    const int values[16] = {116, 0, 240, 117, 123, 6, 249, 65, 175, 175, 240, 10, 120, 0, 100, 140};
    ParameterSet set;
    for (int row = 0; row < 16; ++row)
        set.values[row] = static_cast<std::uint8_t>(values[row]);
    return set;
}

// "3 rows differ": the window's plural in the language loaded (the English
// forms come with the English translation; the source says "row(s)").
inline QString RowsDiffer(int n)
{
    return SiteWindow::tr("%n row(s) differ", nullptr, n);
}

class SiteTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        previousChooser = SetFileNameChooser([this](QWidget *, const FileRequest &request) {
            chooserAsked.push_back(request.kind);
            requests.push_back(request);
            return chosenFile;
        });
        previousRunner = SetDialogRunner([this](QDialog &dialog) {
            ++dialogsShown;
            if (onDialog)
                return onDialog(dialog);
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        // The window goes before its simulators: it lets its lines go first.
        delete window.data();
        WindowTest::TearDown();
        sims.clear();
        SetFileNameChooser(previousChooser);
        SetDialogRunner(previousRunner);
    }

    // A simulator on a pseudo-terminal of its own; `baud` > 0 paces its bytes.
    sim::TurnstileSim &addSim(int baud = 0)
    {
        sims.push_back(std::make_unique<sim::TurnstileSim>(baud));
        return *sims.back();
    }
    QString slavePath(std::size_t n) const { return QString::fromStdString(sims[n]->slavePath()); }

    QString writeFile(const QString &name, const QByteArray &text)
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    QByteArray readFile(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString writeTemplate(const QString &name, const ParameterSet &set)
    {
        const QString path = folder.filePath(name);
        EXPECT_FALSE(saveParameterSetFile(path, set).has_value());
        return path;
    }

    // A site of the turnstiles given as (name, port) on the factory template,
    // opened in its window from the main window's menu command.
    SiteWindow *openSite(const std::vector<std::pair<QString, QString>> &turnstiles,
                         const QByteArray &extra = {})
    {
        writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
        QByteArray text = QByteArray(kSiteFileHeader) +
                          "\nname = Test Site\n"
                          "template = standard.mvp\n" +
                          extra;
        for (const auto &[name, port] : turnstiles)
            text += "\n[" + name.toUtf8() + "]\nport = " + port.toUtf8() + "\n";
        sitePath = writeFile(QStringLiteral("test.mvsite"), text);
        chosenFile = sitePath;
        Form1->OpenSite1Click();
        window = Form1->findChild<SiteWindow *>();
        return window.data();
    }

    // Clicks a button of the window and waits for the run it starts to end.
    bool runAndWait(QAbstractButton *button,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        click(button);
        return WaitUntil([this] { return window && !window->Running(); }, timeout);
    }

    QString against(int row) const { return window->rowText(row, SiteWindow::ColumnAgainst); }
    QString link(int row) const { return window->rowText(row, SiteWindow::ColumnLink); }

    QTemporaryDir folder;
    std::vector<std::unique_ptr<sim::TurnstileSim>> sims;
    QPointer<SiteWindow> window;
    QString sitePath;
    QString chosenFile;
    std::vector<FileKind> chooserAsked;
    std::vector<FileRequest> requests; // what each file dialog was asked
    int dialogsShown = 0;
    std::function<int(QDialog &)> onDialog;

  private:
    FileNameChooser previousChooser;
    DialogRunner previousRunner;
};
