// The Site window's commands that change something: Apply Template's one review
// and its writes, Use in Main Window beside the port dialog doing the same,
// Edit Site's round trip through the file, and the visit report.
#include "SiteFixture.h"

#include "platform/RegistryFile.h"
#include "platform/SerialDevices.h"
#include "report/VisitReport.h"
#include "ui/SiteEditDialog.h"
#include "ui/SiteReviewDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

bool sent(const sim::TurnstileSim &s, const std::string &command)
{
    const auto c = s.commands();
    return std::find(c.begin(), c.end(), command) != c.end();
}

bool anyWrite(const sim::TurnstileSim &s)
{
    const auto c = s.commands();
    return std::any_of(c.begin(), c.end(), [](const std::string &x) { return x[0] == 'S'; });
}

} // namespace

// One review before anything is written: every turnstile of the run, the drifted
// ones with their rows ticked, a template value outside its row's range left
// unticked, a turnstile unticked as a whole left alone, one that matches and one
// that could not be read listed with nothing to tick; "M" only where asked and
// all verified; the end line counts what was written, failed and not read.
TEST_F(SiteTest, ApplyReviewsOnceThenWritesOnlyWhatWasTicked)
{
    createWindows();
    for (int n = 0; n < 5; ++n)
        addSim();
    ParameterSet wanted = FactoryTemplate();
    wanted.values[9] = 230; // outside row 09's range [ 140...210 ]
    writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
    writeTemplate(QStringLiteral("odd.mvp"), wanted);
    sims[0]->setRam(4, 12); // A: row 04 drifted, and its template's row 09 is odd
    sims[1]->setRam(5, 9);  // B: drifted, to be unticked
    sims[1]->setRam(6, 1);  //
    sims[3]->setRam(7, 70); // D: drifted; its write is refused at row 07
    sims[3]->setWriteFault(7, sim::Fault{.status = 1});
    sims[4]->setFault({.silent = true}); // E: never read
    const QByteArray text = QByteArray(kSiteFileHeader) +
                            "\nname = Apply Site\n"
                            "template = standard.mvp\n"
                            "\n[A]\nport = " +
                            slavePath(0).toUtf8() +
                            "\ntemplate = odd.mvp\n"
                            "\n[B]\nport = " +
                            slavePath(1).toUtf8() +
                            "\n"
                            "\n[C]\nport = " +
                            slavePath(2).toUtf8() +
                            "\n"
                            "\n[D]\nport = " +
                            slavePath(3).toUtf8() +
                            "\n"
                            "\n[E]\nport = " +
                            slavePath(4).toUtf8() + "\n";
    chosenFile = sitePath = writeFile(QStringLiteral("apply.mvsite"), text);
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);

    int reviews = 0;
    onDialog = [&](QDialog &dialog) {
        auto *r = qobject_cast<SiteReviewDialog *>(&dialog);
        if (!r) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return int(QDialog::Rejected);
        }
        ++reviews;
        // Nothing has been written while the review is up.
        for (const auto &s : sims)
            EXPECT_FALSE(anyWrite(*s));
        EXPECT_EQ(r->turnstileCount(), 5);
        if (r->turnstileCount() != 5)
            return int(QDialog::Rejected);
        EXPECT_EQ(r->turnstile(0).name, "A");
        EXPECT_EQ(r->turnstile(1).name, "B");
        // C matches and E did not answer: there, with why, and nothing to tick.
        for (const auto &[index, why] : {std::pair{2, "matches"}, std::pair{4, "no answer"}}) {
            const QTreeWidgetItem *item = r->turnstileItem(index);
            EXPECT_EQ(item->text(SiteReviewDialog::ColumnRow),
                      QStringLiteral("%1 (%2): %3")
                          .arg(r->turnstile(index).name, r->turnstile(index).port, why));
            EXPECT_FALSE(item->flags() & Qt::ItemIsUserCheckable) << index;
            EXPECT_FALSE(item->data(SiteReviewDialog::ColumnRow, Qt::CheckStateRole).isValid());
            EXPECT_EQ(item->childCount(), 0);
            r->setTurnstileTicked(index, true);
            EXPECT_FALSE(r->isTurnstileTicked(index));
        }
        EXPECT_EQ(r->turnstile(3).name, "D");
        EXPECT_TRUE(r->isRowTicked(0, 4));
        EXPECT_FALSE(r->isRowTicked(0, 9)) << "a template value outside the range starts unticked";
        EXPECT_EQ(r->rowItem(0, 9)->text(SiteReviewDialog::ColumnNote),
                  "Outside [ 140...210 ]: not ticked, so not applied");
        EXPECT_EQ(r->rowItem(0, 4)->text(SiteReviewDialog::ColumnMark), "\u2260");
        EXPECT_EQ(r->rowItem(0, 4)->text(SiteReviewDialog::ColumnRead), "12");
        EXPECT_EQ(r->rowItem(0, 4)->text(SiteReviewDialog::ColumnTemplate), "123");
        EXPECT_TRUE(r->isRowTicked(1, 5));
        EXPECT_TRUE(r->isRowTicked(1, 6));
        EXPECT_FALSE(r->saveToEeprom());
        r->setTurnstileTicked(1, false);
        EXPECT_FALSE(r->isRowTicked(1, 5));
        EXPECT_FALSE(r->isRowTicked(1, 6));
        EXPECT_FALSE(r->isTurnstileTicked(1));
        // Nothing ticked, nothing to write.
        r->setTurnstileTicked(0, false);
        r->setTurnstileTicked(3, false);
        EXPECT_FALSE(r->writeButton()->isEnabled());
        r->setRowTicked(0, 4, true);
        r->setRowTicked(3, 7, true);
        EXPECT_TRUE(r->writeButton()->isEnabled());
        EXPECT_TRUE(r->isTurnstileTicked(0));
        EXPECT_FALSE(r->isRowTicked(0, 9));
        EXPECT_TRUE(r->summaryText().startsWith(
            SiteReviewDialog::tr("%1 ticked to write on %2.")
                .arg(SiteReviewDialog::tr("%n row(s)", nullptr, 2),
                     SiteReviewDialog::tr("%n turnstile(s)", nullptr, 2))))
            << r->summaryText().toStdString();
        r->saveBox()->setChecked(true);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(runAndWait(window->applyButton()));
    ASSERT_TRUE(WaitUntil([&] { return !window->Running(); }, std::chrono::seconds(20)));
    EXPECT_EQ(reviews, 1);

    EXPECT_EQ(sims[0]->ram(4), 123);
    EXPECT_EQ(sims[0]->ram(9), 175) << "the unticked row was not written";
    EXPECT_TRUE(sent(*sims[0], "M"));
    EXPECT_EQ(against(0), "applied and saved");

    EXPECT_FALSE(anyWrite(*sims[1])) << "an unticked turnstile is written nothing";
    EXPECT_FALSE(sent(*sims[1], "M"));
    EXPECT_EQ(against(1), RowsDiffer(2));

    EXPECT_FALSE(anyWrite(*sims[2]));
    EXPECT_EQ(against(2), "matches");

    EXPECT_EQ(against(3), "write failed at row 07");
    EXPECT_FALSE(sent(*sims[3], "M")) << "not saved after a failed write";
    EXPECT_EQ(against(4), "no answer");
    EXPECT_TRUE(window->statusLabel()->text().endsWith(": 1 written, 1 failed, 1 not read."))
        << window->statusLabel()->text().toStdString();
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();

    // The report of this apply says what was written and saved.
    const VisitReportData report = window->reportData();
    EXPECT_TRUE(report.apply);
    ASSERT_EQ(report.turnstiles.size(), 5u);
    EXPECT_EQ(report.turnstiles[0].outcome, VisitOutcome::AppliedSaved);
    EXPECT_TRUE(report.turnstiles[0].saved);
    EXPECT_EQ(report.turnstiles[0].written.values[4], 123);
    EXPECT_EQ(report.turnstiles[0].after->values[4], 123);
    EXPECT_EQ(report.turnstiles[0].before->values[4], 12);
    EXPECT_EQ(report.turnstiles[3].outcome, VisitOutcome::WriteFailed);
    EXPECT_EQ(report.turnstiles[0].templateFile, "odd.mvp");

    // Nothing differs that was ticked: a second apply offers only the rest.
    reviews = 0;
    onDialog = [&](QDialog &dialog) {
        auto *r = qobject_cast<SiteReviewDialog *>(&dialog);
        EXPECT_TRUE(r);
        ++reviews;
        if (r) {
            EXPECT_EQ(r->turnstileCount(), 5);
            EXPECT_EQ(r->turnstile(0).differences.size(), 1u) << "only row 09 is left on A";
        }
        return int(QDialog::Rejected);
    };
    sims[0]->clearReceived();
    ASSERT_TRUE(runAndWait(window->applyButton()));
    EXPECT_EQ(reviews, 1);
    EXPECT_FALSE(anyWrite(*sims[0])) << "a cancelled review writes nothing";
}

// Values applied without a save stay in the controller's RAM only: the window
// says so, beside the turnstile's state, until a save is proved.
TEST_F(SiteTest, AnApplyWithoutASaveIsShownUnsaved)
{
    createWindows();
    addSim();
    writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
    sims[0]->setRam(4, 12);
    const QByteArray text =
        QByteArray(kSiteFileHeader) +
        "\nname = Unsaved Site\ntemplate = standard.mvp\n\n[A]\nport = " + slavePath(0).toUtf8() +
        "\n";
    chosenFile = sitePath = writeFile(QStringLiteral("unsaved.mvsite"), text);
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);
    onDialog = [&](QDialog &dialog) {
        auto *r = qobject_cast<SiteReviewDialog *>(&dialog);
        EXPECT_TRUE(r);
        if (r)
            r->saveBox()->setChecked(false);
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(runAndWait(window->applyButton()));
    ASSERT_TRUE(WaitUntil([&] { return !window->Running(); }, std::chrono::seconds(20)));
    EXPECT_EQ(sims[0]->ram(4), 123);
    EXPECT_FALSE(sent(*sims[0], "M"));
    EXPECT_EQ(against(0), "applied; unsaved");
}

// The review's EEPROM check goes with a save only. Ticked, it proves what the
// EEPROM holds: one whose EEPROM takes the values is shown verified, one whose
// EEPROM does not is shown not saved, with the written values in its RAM again
// ("L" had brought the old ones back), and the report says the same.
TEST_F(SiteTest, AVerifiedApplyShowsWhatTheEepromTook)
{
    createWindows();
    addSim();
    addSim();
    writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
    for (auto &sim : sims) {
        // Drifted and saved so: a refusing EEPROM still holds the old value.
        sim->setRam(4, 12);
        sim->setEeprom(4, 12);
    }
    sims[1]->setEepromRefuses(true);
    const QByteArray text =
        QByteArray(kSiteFileHeader) +
        "\nname = Eeprom Site\ntemplate = standard.mvp\n\n[A]\nport = " + slavePath(0).toUtf8() +
        "\n\n[B]\nport = " + slavePath(1).toUtf8() + "\n";
    chosenFile = sitePath = writeFile(QStringLiteral("eeprom.mvsite"), text);
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);
    onDialog = [&](QDialog &dialog) {
        auto *r = qobject_cast<SiteReviewDialog *>(&dialog);
        EXPECT_TRUE(r);
        if (!r)
            return int(QDialog::Rejected);
        EXPECT_FALSE(r->saveBox()->isChecked());
        EXPECT_FALSE(r->verifyBox()->isChecked());
        EXPECT_FALSE(r->verifyBox()->isEnabled()) << "no check without a save";
        r->saveBox()->setChecked(true);
        EXPECT_TRUE(r->verifyBox()->isEnabled());
        r->verifyBox()->setChecked(true);
        EXPECT_TRUE(r->verifyEeprom());
        // Unticking the save takes the check with it, whatever its box shows.
        r->saveBox()->setChecked(false);
        EXPECT_FALSE(r->verifyBox()->isEnabled());
        EXPECT_FALSE(r->verifyEeprom());
        r->saveBox()->setChecked(true);
        EXPECT_TRUE(r->verifyEeprom());
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(runAndWait(window->applyButton()));
    ASSERT_TRUE(WaitUntil([&] { return !window->Running(); }, std::chrono::seconds(20)));

    for (const auto &sim : sims) {
        EXPECT_TRUE(sent(*sim, "M"));
        EXPECT_TRUE(sent(*sim, "L"));
    }
    EXPECT_EQ(sims[0]->ram(4), 123);
    EXPECT_EQ(sims[0]->eeprom(4), 123);
    EXPECT_EQ(against(0), "applied and saved, EEPROM verified");

    EXPECT_EQ(sims[1]->eeprom(4), 12);
    EXPECT_EQ(sims[1]->ram(4), 123) << "the RAM is left holding what was written";
    EXPECT_EQ(against(1),
              "written and read back; the EEPROM did not take it: not saved, the RAM written "
              "again");
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();

    const VisitReportData report = window->reportData();
    ASSERT_EQ(report.turnstiles.size(), 2u);
    EXPECT_EQ(report.turnstiles[0].outcome, VisitOutcome::AppliedSaved);
    EXPECT_EQ(report.turnstiles[0].saveProof, SaveProof::EepromVerified);
    EXPECT_TRUE(report.turnstiles[0].saved);
    EXPECT_EQ(report.turnstiles[1].outcome, VisitOutcome::SaveFailed);
    EXPECT_EQ(report.turnstiles[1].saveProof, SaveProof::EepromRefused);
    EXPECT_FALSE(report.turnstiles[1].saved);
    const QString html = visitReportHtml(report);
    EXPECT_TRUE(html.contains("Template applied and saved, EEPROM verified"));
    EXPECT_TRUE(html.contains("Template applied; the EEPROM did not take it, not saved"));
}

// Use in Main Window gives the main window the turnstile's line exactly as the
// port dialog does: the same caption, port, stored name and line settings.
TEST_F(SiteTest, UseInMainWindowConnectsAsThePortDialogDoes)
{
    auto &s = addSim();
    s.setAngle(77);
    config->linkPort(QStringLiteral("COM2"), slavePath(0));

    // The port dialog: COM2, Settings at 19200, OK.
    createWindows();
    const auto previous = SetLineSettingsRunner([](DCB &dcb, const PortDeviceInfo &, QWidget *) {
        LineChoices c = ChoicesFromDcb(dcb);
        c.baudRate = 19200;
        ApplyChoices(dcb, c);
        return true;
    });
    Form2->RadioButton(2)->setChecked(true);
    Form2->Button1Click();
    Form2->Button2Click();
    SetLineSettingsRunner(previous);
    const QString dialogCaption = Form1->windowTitle();
    const QByteArray dialogStore = readFile(config->registryFile());
    const DCB dialogDcb = Form1->Port.Dcb();
    ASSERT_EQ(dialogCaption, "Morvalin: COM2, 19200");
    destroyWindows();
    QFile::remove(config->registryFile());

    // The same from the Site window.
    createWindows();
    ASSERT_EQ(Form1->windowTitle(), "Morvalin: Выберите порт!");
    ASSERT_TRUE(openSite({{"Lane 1", "COM3"}, {"Lane 2", "COM2"}}, ""));
    // A rate of its own for Lane 2.
    {
        Site site = window->site();
        site.turnstiles[1].baud = 19200;
        ASSERT_FALSE(saveSiteFile(sitePath, site).has_value());
        delete window.data();
        Form1->OpenSite1Click();
        window = Form1->findChild<SiteWindow *>();
        ASSERT_TRUE(window);
    }
    window->table()->selectRow(1);
    click(window->useButton());
    EXPECT_EQ(Form1->windowTitle(), dialogCaption);
    EXPECT_EQ(Form2->PortName, "COM2");
    EXPECT_TRUE(Form2->RadioButton(2)->isChecked());
    EXPECT_TRUE(Form1->Port.IsOpen());
    EXPECT_EQ(readFile(config->registryFile()), dialogStore);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&Form1->Port.Dcb()), sizeof(DCB)),
              QByteArray(reinterpret_cast<const char *>(&dialogDcb), sizeof(DCB)));
    // And the main window speaks on it.
    click(button(4));
    ASSERT_FALSE(recorder.messages.isEmpty());
    EXPECT_EQ(recorder.messages.last(), "Текущий угол: 77");

    // A line that does not open: the dialog's own "UNABLE!" and caption.
    recorder.clear();
    window->table()->selectRow(0);
    click(window->useButton());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages.first(), "COM3 UNABLE!");
    EXPECT_EQ(Form1->windowTitle(), "Morvalin: Выберите порт!");
}

// Edit Site: renamed, added, removed, re-ordered, a port picked from the device
// list and another typed; saved over the file with its comments kept, and the
// window shows the site as saved. A site that would not load is not saved.
TEST_F(SiteTest, EditSiteSavesTheEditsAndKeepsTheComments)
{
    createWindows();
    // With the gate rows, which a turnstile with a gate takes part in.
    writeTemplate(QStringLiteral("standard.mvp"), [] {
        ParameterSet s = FactoryTemplate();
        s.values[16] = 150;
        s.values[17] = 110;
        s.values[18] = 5;
        return s;
    }());
    writeTemplate(QStringLiteral("short.mvp"), [] {
        ParameterSet s = FactoryTemplate();
        s.values[3].reset();
        return s;
    }());
    const QByteArray original = QByteArray(kSiteFileHeader) +
                                "\n# Stadium north, hall B.\n"
                                "name = Hall B\n"
                                "template = standard.mvp\n"
                                "\n# The entry lanes.\n"
                                "[Lane 1]\n"
                                "port = COM2\n"
                                "note = bar replaced 2026-11 # not a comment\n"
                                "\n# Leaving.\n"
                                "[Lane 2]\n"
                                "port = COM3\n"
                                "\n[Spare]\n"
                                "port = COM4\n";
    chosenFile = sitePath = writeFile(QStringLiteral("hall.mvsite"), original);
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);

    SerialDeviceFacts adapter;
    adapter.kernelName = "ttyUSB0";
    adapter.devicePath = "/dev/ttyUSB0";
    adapter.bus = "usb";
    adapter.driver = "ftdi_sio";
    adapter.stableNames = {"/dev/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0"};
    adapter.manufacturer = "FTDI";
    adapter.product = "FT232R USB UART";
    const auto previousDevices =
        SetSerialDeviceEnumerator([&] { return std::vector<SerialDeviceFacts>{adapter}; });

    // First a template that lacks a row: refused, nothing saved, the dialog stays.
    int attempts = 0;
    onDialog = [&](QDialog &dialog) {
        auto *d = qobject_cast<SiteEditDialog *>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        ++attempts;
        d->templateEdit()->setText("short.mvp");
        d->accept();
        EXPECT_EQ(d->result(), QDialog::Rejected) << "still open";
        EXPECT_EQ(recorder.messages.size(), 1);
        if (!recorder.messages.isEmpty()) {
            EXPECT_TRUE(recorder.messages.first().contains("03"))
                << recorder.messages.first().toStdString();
        }
        EXPECT_EQ(readFile(sitePath), original);

        d->templateEdit()->setText("standard.mvp");
        // Lane 2 becomes "Exit 2", on the adapter from the list.
        d->turnstileList()->setCurrentRow(1);
        d->turnstileNameEdit()->setText("Exit 2");
        EXPECT_EQ(d->turnstileList()->item(1)->text(), "Exit 2");
        EXPECT_EQ(d->portBox()->count(), 1);
        d->portBox()->setCurrentIndex(0);
        emit d->portBox()->activated(0);
        EXPECT_EQ(d->portBox()->currentText(), "/dev/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0");
        d->gateBox()->setChecked(true);
        // Exit 2 before Lane 1; Spare goes; a new one on a device server.
        d->moveTurnstile(-1);
        d->turnstileList()->setCurrentRow(2);
        d->removeTurnstile();
        d->addTurnstile();
        d->turnstileNameEdit()->setText("Lane 3");
        d->portBox()->setEditText("rfc2217://gate-3.site:4001");
        d->baudBox()->setEditText("19200");
        d->accept();
        return d->result();
    };
    recorder.clear();
    click(window->editButton());
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(recorder.messages.size(), 1) << recorder.messages.join('\n').toStdString();
    recorder.clear();
    SetSerialDeviceEnumerator(previousDevices);

    const QByteArray saved = readFile(sitePath);
    EXPECT_EQ(saved, QByteArray(kSiteFileHeader) +
                         "\n# Stadium north, hall B.\n"
                         "name = Hall B\n"
                         "template = standard.mvp\n"
                         "\n# Leaving.\n"
                         "[Exit 2]\n"
                         "port = /dev/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0\n"
                         "gate = yes\n"
                         "\n# The entry lanes.\n"
                         "[Lane 1]\n"
                         "port = COM2\n"
                         "note = bar replaced 2026-11 # not a comment\n"
                         "\n[Lane 3]\n"
                         "port = rfc2217://gate-3.site:4001\n"
                         "baud = 19200\n")
        << saved.toStdString();
    ASSERT_EQ(window->site().turnstiles.size(), 3u);
    EXPECT_EQ(window->rowText(0, SiteWindow::ColumnName), "Exit 2");
    EXPECT_EQ(window->rowText(1, SiteWindow::ColumnNote), "bar replaced 2026-11 # not a comment");
    EXPECT_EQ(window->rowText(2, SiteWindow::ColumnPort), "rfc2217://gate-3.site:4001 · 19200 8N1");
    EXPECT_TRUE(loadSiteFile(sitePath).ok());
}

// A rate none of the standard ones (960 typed for 9600) is told where it is
// shown and where it is typed, in the window's own language; a standard one
// without a word.
TEST_F(SiteTest, ARateThatIsNotAStandardOneIsToldInTheWindowAndTheEditor)
{
    createWindows();
    writeTemplate(QStringLiteral("standard.mvp"), FactoryTemplate());
    chosenFile = sitePath = writeFile(QStringLiteral("rates.mvsite"),
                                      QByteArray(kSiteFileHeader) + "\nname = Rates\n"
                                                                    "template = standard.mvp\n"
                                                                    "[Lane 1]\nport = COM2\n"
                                                                    "baud = 960\n"
                                                                    "[Lane 2]\nport = COM3\n"
                                                                    "baud = 115200\n");
    Form1->OpenSite1Click();
    window = Form1->findChild<SiteWindow *>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(
        window->rowText(0, SiteWindow::ColumnPort).endsWith(" · 960 8N1 (not a standard rate)"))
        << window->rowText(0, SiteWindow::ColumnPort).toStdString();
    EXPECT_TRUE(window->rowText(1, SiteWindow::ColumnPort).endsWith(" · 115200 8N1"))
        << window->rowText(1, SiteWindow::ColumnPort).toStdString();

    bool shown = false;
    onDialog = [&](QDialog &dialog) {
        auto *d = qobject_cast<SiteEditDialog *>(&dialog);
        if (!d)
            return int(QDialog::Rejected);
        shown = true;
        // isHidden: the dialog itself is never shown here.
        const auto warning = [d] {
            return d->baudWarning()->isHidden() ? QString() : d->baudWarning()->text();
        };
        d->turnstileList()->setCurrentRow(0);
        EXPECT_EQ(warning(), "960 baud is not a standard rate");
        d->turnstileList()->setCurrentRow(1);
        EXPECT_EQ(warning(), QString());
        for (const auto &[typed, said] :
             {std::pair{"1800", "1800 baud is not a standard rate"}, std::pair{"19200", ""},
              std::pair{"", ""}, std::pair{"0", ""}, std::pair{"256000", ""},
              std::pair{"4000000", "4000000 baud is not a standard rate"}}) {
            d->baudBox()->setEditText(QString::fromLatin1(typed));
            EXPECT_EQ(warning(), QString::fromLatin1(said)) << typed;
        }
        // The standard rates offered are the line settings dialog's.
        EXPECT_EQ(d->baudBox()->itemText(0), "110");
        EXPECT_EQ(d->baudBox()->itemText(d->baudBox()->count() - 1), "256000");
        return int(QDialog::Rejected);
    };
    click(window->editButton());
    EXPECT_TRUE(shown);
}

// Save Report: the three forms by the name chosen; a report that cannot be
// written says why, and what was read stays in the window.
TEST_F(SiteTest, SaveReportWritesTheVisitAndSaysWhyWhenItCannot)
{
    createWindows();
    addSim();
    addSim().setRam(4, 12);
    ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)}, {"Lane 2", slavePath(1)}}));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    ASSERT_EQ(against(1), RowsDiffer(1));

    chosenFile = folder.filePath("no-such-folder/visit.csv");
    click(window->reportButton());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages.first().startsWith("The report was not saved to " + chosenFile))
        << recorder.messages.first().toStdString();
    EXPECT_EQ(against(1), RowsDiffer(1));
    EXPECT_EQ(chooserAsked.back(), FileKind::Report);

    recorder.clear();
    for (const char *name : {"visit.csv", "visit.html", "visit"}) {
        chosenFile = folder.filePath(name);
        click(window->reportButton());
        ASSERT_TRUE(
            WaitUntil([this] { return !window->MakingReport(); }, std::chrono::seconds(30)));
        EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('\n').toStdString();
    }
    const QString csv = QString::fromUtf8(readFile(folder.filePath("visit.csv")));
    EXPECT_TRUE(csv.contains("Test Site,Lane 2,")) << csv.toStdString();
    EXPECT_TRUE(csv.contains(",differs")) << csv.toStdString();
    EXPECT_TRUE(csv.contains(",matches")) << csv.toStdString();
    const QString html = QString::fromUtf8(readFile(folder.filePath("visit.html")));
    EXPECT_TRUE(html.contains("Lane 2"));
    // In English throughout: the rows' captions and the CSV's words too.
    const QRegularExpression russian(QStringLiteral("[\u0400-\u04FF]+"));
    EXPECT_FALSE(html.contains(russian)) << html.toStdString();
    EXPECT_FALSE(csv.contains(russian)) << csv.toStdString();
    EXPECT_TRUE(html.contains("04  Motor start angle for the return home (-)"));
    EXPECT_TRUE(readFile(folder.filePath("visit.pdf")).startsWith("%PDF"))
        << "a name without a suffix is a PDF";

    chosenFile = folder.filePath("visit.txt");
    click(window->reportButton());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages.first().contains(".pdf, .html or .csv"));
}

// Save Report starts beside the site file, not where the last report of another
// site went nor at home, and names the report after the site and the day.
TEST_F(SiteTest, SaveReportStartsBesideTheSiteFileNamedAfterTheSite)
{
    createWindows();
    addSim();
    ASSERT_TRUE(openSite({{"Lane 1", slavePath(0)}}));
    ASSERT_TRUE(runAndWait(window->readAllButton()));
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString elsewhere = folder.filePath("reports");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    for (const QString &name : {elsewhere + "/first.csv", folder.filePath("second.csv")}) {
        requests.clear();
        chosenFile = name;
        click(window->reportButton());
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind, FileKind::Report);
        EXPECT_EQ(requests[0].choice, FileChoice::Save);
        EXPECT_EQ(requests[0].folder, QFileInfo(sitePath).absolutePath());
        EXPECT_EQ(requests[0].suggestedName, "Test Site-" + today + ".pdf");
        EXPECT_TRUE(QFileInfo::exists(name));
    }
}
