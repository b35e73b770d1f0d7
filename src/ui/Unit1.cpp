#include "ui/Unit1.h"
#include "ui_Unit1.h"

#include "platform/Conversions.h"
#include "platform/Timer.h"
#include "texts/PortTexts.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"
#include "ui/ParameterFiles.h"
#include "ui/PassTestWindow.h"
#include "ui/PortStatus.h"
#include "ui/SiteWindow.h"
#include "ui/TeachIn.h"
#include "ui/TraceWindow.h"
#include "ui/TypedLimit.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>

TForm1 *Form1 = nullptr;

namespace
{

// How long a hint stays up, for every control that shows one.
constexpr int kHintHidePauseMs = 8000;

// The designed client area below the menu (the 619 x 560 outer size of the design).
constexpr int kClientWidth = 611;
constexpr int kClientHeight = 514;

// Marks the line busy for as long as it lives, however the exchange ends.
class LineHold
{
  public:
    explicit LineHold(int &depth) : depth_(depth) { ++depth_; }
    ~LineHold() { --depth_; }
    LineHold(const LineHold &) = delete;
    LineHold &operator=(const LineHold &) = delete;

  private:
    int &depth_;
};

} // namespace

template <class F> auto TForm1::exchange(F &&handler)
{
    return [this, h = std::forward<F>(handler)] {
        // Held until the handler returns, so also while a box it opened is up.
        const LineHold hold(exchangeDepth_);
        h();
    };
}

QColor GateRowOnColour()
{
    return QPalette().color(QPalette::Active, QPalette::Base);
}

QColor GateRowOffColour()
{
    // The classic menu colour, which the gate rows wear while switched off.
    return QColor(0xF0, 0xF0, 0xF0);
}

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    // The form file holds the designed texts, which never change; the View menu
    // was added beyond the design and speaks the user's language.
    ui->View1->setTitle(tr("&View"));
    ui->LineTrace1->setText(tr("Line &Trace..."));
    ui->LiveAngle1->setText(tr("Live &Angle..."));
    {
        //: Opens the pass test of the lane
        QAction *passTest = ui->View1->addAction(tr("&Pass Test..."));
        passTest->setObjectName(QStringLiteral("PassTest1"));
        connect(passTest, &QAction::triggered, this, Guarded([this] { PassTest1Click(); }));
    }
    rowEdits_ = {ui->Edit1,  ui->Edit2,  ui->Edit3,  ui->Edit4,  ui->Edit5,  ui->Edit6,  ui->Edit7,
                 ui->Edit8,  ui->Edit9,  ui->Edit10, ui->Edit11, ui->Edit12, ui->Edit13, ui->Edit14,
                 ui->Edit15, ui->Edit16, ui->Edit17, ui->Edit18, ui->Edit19};
    rowCaptions_ = {ui->Label1,  ui->Label2,  ui->Label3,  ui->Label4,  ui->Label5,
                    ui->Label6,  ui->Label7,  ui->Label8,  ui->Label9,  ui->Label10,
                    ui->Label11, ui->Label12, ui->Label13, ui->Label14, ui->Label15,
                    ui->Label16, ui->Label17, ui->Label18, ui->Label19};

    for (int n = 0; n < kRowCount; ++n)
        LimitTyping(rowEdit(n), kParameterRows[n].maxTyped);
    LimitTyping(Edit(20), 2);

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    Timer1->SetInterval(5000);
    Timer1->OnTimer = Guarded(exchange([this] { Timer1Timer(); }));

    TestCycleView view;
    view.showValue = [this](int row, const QString &text) { rowEdit(row)->setText(text); };
    view.showPeriod = [this](const QString &text) { ui->Edit20->setText(text); };
    view.showFailure = [this](int row, bool write, const TransactionResult &r) {
        const QString caption = rowCaption(row)->text();
        linkStatus_->NoteReply(r);
        ShowMessage(write ? WriteFailureText(r, caption) : ReadFailureText(r, caption));
    };
    view.restoreGivenUp = [] { ShowMessage(Msg::RestoreGivenUp); };
    cycle_ = std::make_unique<TestCycle>(protocol_, *Timer1, std::move(view));

    // Below the designed area, which keeps its size: the window grows by the bar.
    linkStatus_ = new PortStatus(Port, statusBar());

    applyDesignedLooks();
    connectHandlers();

    ParameterRowsAccess rows;
    rows.window = this;
    rows.texts = [this] { return rowTexts(); };
    rows.setText = [this](int row, const QString &text) { rowEdit(row)->setText(text); };
    rows.caption = [this](int row) { return rowCaption(row)->text(); };
    rows.readAll = [this] { return readAll(); };
    rows.openPortName = [this] { return Form2 && Port.IsOpen() ? Form2->PortName : QString(); };
    rows.markApplied = [this](int row, bool applied) { markRowApplied(row, applied); };
    rows.writeCaption = [this] { return ui->Button2->text(); };
    rows.addStatusNote = [this](QWidget *note) { statusBar()->addPermanentWidget(note); };
    files_ = new ParameterFiles(std::move(rows), ui->File1, ui->N1);

    auto *openSite = new QAction(tr("Open &Site..."), this);
    openSite->setObjectName(QStringLiteral("OpenSite1"));
    ui->File1->insertAction(ui->N1, openSite);
    connect(openSite, &QAction::triggered, this, Guarded([this] { OpenSite1Click(); }));
}

TForm1::~TForm1()
{
    // The views speak through this window's protocol and port: they go first.
    delete LiveAngle;
    delete LineTrace;
    // It watches Port, which goes before the window's children do.
    delete linkStatus_;
}

QPushButton *TForm1::Button(int n) const
{
    return findChild<QPushButton *>(QStringLiteral("Button%1").arg(n));
}

QLineEdit *TForm1::Edit(int n) const
{
    if (n >= 1 && n <= kRowCount)
        return rowEdit(n - 1);
    return findChild<QLineEdit *>(QStringLiteral("Edit%1").arg(n));
}

QLabel *TForm1::Label(int n) const
{
    if (n >= 1 && n <= kRowCount)
        return rowCaption(n - 1);
    return findChild<QLabel *>(QStringLiteral("Label%1").arg(n));
}

QCheckBox *TForm1::CheckBox1() const
{
    return ui->CheckBox1;
}

void TForm1::applyDesignedLooks()
{
    resize(kClientWidth,
           kClientHeight + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    move(68, 0);

    // The menus drop down as windows of their own, which take the desktop's menu
    // font instead of the window's; the design has them in the window's face.
    menuBar()->setFont(font());
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        menu->setFont(font());

    // "! Сохр." is drawn in red, to make the technician think before saving.
    QPalette red = ui->Button3->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    ui->Button3->setPalette(red);

    // The period edit is designed with its text in its background colour.
    QPalette hidden = ui->Edit20->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        hidden.setColor(group, QPalette::Base, GateRowOffColour());
        hidden.setColor(group, QPalette::Text, GateRowOffColour());
    }
    ui->Edit20->setPalette(hidden);

    setGateRowsOn(false);
}

void TForm1::setGateRowsOn(bool on)
{
    for (int n = kMainRowCount; n < kRowCount; ++n) {
        QLineEdit *edit = rowEdit(n);
        edit->setEnabled(on);
        QPalette pal = edit->palette();
        const QColor colour = on ? GateRowOnColour() : GateRowOffColour();
        // A disabled edit draws with the Disabled group, so both must carry it.
        pal.setColor(QPalette::Active, QPalette::Base, colour);
        pal.setColor(QPalette::Inactive, QPalette::Base, colour);
        pal.setColor(QPalette::Disabled, QPalette::Base, colour);
        edit->setPalette(pal);
    }
}

void TForm1::markRowApplied(int row, bool applied)
{
    // A pale yellow behind the value, as a highlighter marks what is not done
    // yet; a row without the mark wears its usual colour (the gate rows the one
    // their switch gives them).
    static const QColor kAppliedColour(0xFF, 0xF0, 0xA0);
    const bool gateOff = row >= kMainRowCount && !ui->CheckBox1->isChecked();
    const QColor colour = applied   ? kAppliedColour
                          : gateOff ? GateRowOffColour()
                                    : GateRowOnColour();
    QLineEdit *edit = rowEdit(row);
    QPalette pal = edit->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, colour);
    edit->setPalette(pal);
}

void TForm1::connectHandlers()
{
    const auto onClick = [this](QPushButton *button, void (TForm1::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                Guarded(exchange([this, handler] { (this->*handler)(); })));
    };
    onClick(ui->Button1, &TForm1::Button1Click);
    onClick(ui->Button2, &TForm1::Button2Click);
    onClick(ui->Button3, &TForm1::Button3Click);
    onClick(ui->Button4, &TForm1::Button4Click);
    onClick(ui->Button5, &TForm1::Button5Click);
    onClick(ui->Button6, &TForm1::Button6Click);
    onClick(ui->Button7, &TForm1::Button7Click);
    onClick(ui->Button8, &TForm1::Button8Click);
    onClick(ui->Button9, &TForm1::Button9Click);
    onClick(ui->Button10, &TForm1::Button10Click);
    onClick(ui->Button11, &TForm1::Button11Click);
    onClick(ui->Button12, &TForm1::Button12Click);
    // A change of the check state, by the user or by the program, switches the gate rows.
    connect(ui->CheckBox1, &QCheckBox::toggled, this, Guarded([this] { CheckBox1Click(); }));
    // The port dialog may close and reopen the port: no poll while it is up.
    connect(ui->ConnectToPort1, &QAction::triggered, this,
            Guarded(exchange([this] { ConnectToPort1Click(); })));
    connect(ui->LineTrace1, &QAction::triggered, this, Guarded([this] { LineTrace1Click(); }));
    connect(ui->LiveAngle1, &QAction::triggered, this, Guarded([this] { LiveAngle1Click(); }));
    connect(ui->Exit1, &QAction::triggered, this, Guarded([this] { Exit1Click(); }));
    connect(ui->About1, &QAction::triggered, this, Guarded([this] { About1Click(); }));
    // A click on the status bar shows the line settings with the whole diagnosis;
    // like the port dialog, it may reopen the port: no poll meanwhile.
    connect(linkStatus_, &PortStatus::clicked, this,
            Guarded(exchange([this] { linkStatus_->ShowLineSettings(this); })));
}

void TForm1::FormCreate()
{
    // The test cycle starts idle: nothing running, no restore pending.
    ui->Edit20->setText(QStringLiteral("10"));
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->toolTip().isEmpty())
            w->setToolTipDuration(kHintHidePauseMs);
    }
}

AnglePoll TForm1::PollAngle(std::uint8_t &angle)
{
    if (LineBusy() || lent_)
        return AnglePoll::Busy;
    const LineHold hold(exchangeDepth_);
    const ControllerProtocol::Reply reply = protocol_.CurrentAngle(angle);
    return reply == ControllerProtocol::Reply::Received ? AnglePoll::Received : AnglePoll::NoAnswer;
}

std::array<QString, kRowCount> TForm1::rowTexts() const
{
    std::array<QString, kRowCount> texts;
    for (int n = 0; n < kRowCount; ++n)
        texts[n] = rowEdit(n)->text();
    return texts;
}

BatchResult TForm1::readAll()
{
    return ReadAll(protocol_, ui->CheckBox1->isChecked());
}

void TForm1::applyBatch(const BatchResult &result, bool write)
{
    // Nothing repaints while a batch holds the window, so filling the edits once
    // it is done shows the same as filling them row by row, at less cost per
    // exchange; rows before a failure show their new values behind its message.
    if (!write) {
        for (int n = 0; n < kRowCount; ++n) {
            if (result.values[n])
                rowEdit(n)->setText(IntToStr(*result.values[n]));
        }
    }
    // Before the message: the box is modal, and the bar says what to look for.
    linkStatus_->NoteReply(result.failure);
    if (result.ok())
        return;
    const QString caption = rowCaption(result.stoppedAt)->text();
    ShowMessage(write ? WriteFailureText(result.failure, caption)
                      : ReadFailureText(result.failure, caption));
}

void TForm1::Button1Click()
{
    const BatchResult result = readAll();
    applyBatch(result, false);
    if (result.ok())
        files_->batchSucceeded(result, ParameterOperation::Read);
}

void TForm1::Button2Click()
{
    const BatchResult result = WriteAll(protocol_, rowTexts(), ui->CheckBox1->isChecked());
    applyBatch(result, true);
    if (result.ok()) {
        files_->batchSucceeded(result, ParameterOperation::Write);
        ShowMessage(Msg::ParametersWritten);
    }
}

void TForm1::Button8Click()
{
    // The gate rows have no standard value and keep their text.
    for (int n = 0; n < kMainRowCount; ++n)
        rowEdit(n)->setText(IntToStr(kParameterRows[n].standardValue));
}

void TForm1::Button6Click()
{
    // All nineteen edits, the disabled gate rows' too.
    for (int n = 0; n < kRowCount; ++n)
        rowEdit(n)->clear();
}

void TForm1::CheckBox1Click()
{
    setGateRowsOn(ui->CheckBox1->isChecked());
}

void TForm1::Button3Click()
{
    if (!protocol_.SaveToEeprom() && Port.IsOpen()) {
        ShowMessage(CommandNotSentText(Port.LastFailure()));
        return;
    }
    ShowMessage(Msg::SavedToEeprom);
}

void TForm1::Button5Click()
{
    if (!protocol_.LoadFromEeprom() && Port.IsOpen()) {
        ShowMessage(CommandNotSentText(Port.LastFailure()));
        return;
    }
    ShowMessage(Msg::LoadedFromEeprom);
}

void TForm1::Button4Click()
{
    std::uint8_t angle = 0;
    // A read that failed outright has no angle either: it reads as no answer.
    if (protocol_.CurrentAngle(angle) == ControllerProtocol::Reply::Received)
        ShowMessage(Msg::CurrentAngle + IntToStr(angle));
    else
        ShowMessage(Msg::NoAnswer);
}

void TForm1::LineTrace1Click()
{
    if (!LineTrace) {
        LineTrace = new TraceWindow(
            Port, [this](Line *tap) { route_.Through(tap); },
            [] { return Form2 ? Form2->PortName : QString(); }, TraceBuffer::kDefaultCapacity,
            this);
    }
    LineTrace->show();
    LineTrace->raise();
    LineTrace->activateWindow();
}

void TForm1::LiveAngle1Click()
{
    if (!LiveAngle) {
        std::array<QLineEdit *, kMarkedRowCount> edits{};
        for (int n = 0; n < kMarkedRowCount; ++n)
            edits[n] = rowEdit(n);
        LiveAngle =
            new LiveAngleWindow([this](std::uint8_t &a) { return PollAngle(a); }, edits, this);
        LiveAngle->PortName = [] { return Form2 ? Form2->PortName : QString(); };
        teachIn_ = new TeachIn(*this, *LiveAngle);
    }
    LiveAngle->show();
    LiveAngle->raise();
    LiveAngle->activateWindow();
}

bool TForm1::Exchange(const std::function<void()> &f)
{
    if (LineBusy())
        return false;
    const LineHold hold(exchangeDepth_);
    f();
    return true;
}

bool TForm1::CanLendLine() const
{
    return !LineBusy() && !Timer1->Enabled();
}

bool TForm1::LendLine()
{
    if (!CanLendLine())
        return false;
    lent_ = true;
    lentName_ = Port.HeldName();
    Port.ClosePort();
    return true;
}

void TForm1::TakeLineBack()
{
    if (!lent_)
        return;
    lent_ = false;
    // Unless the port dialog has been at the line meanwhile: what it did stands.
    if (!Port.IsOpen() && Port.HeldName() == lentName_)
        Port.ReopenHeld();
}

void TForm1::PassTest1Click()
{
    if (!PassTestView)
        PassTestView = new PassTestWindow(*this, this);
    PassTestView->show();
    PassTestView->raise();
    PassTestView->activateWindow();
}

void TForm1::OfferPendingRestore()
{
    OfferPassTestRestore(*this);
}

void TForm1::OpenSite1Click()
{
    const QString path = ChooseFile(this, FileKind::Site, FileChoice::Open, tr("Open Site"));
    if (!path.isEmpty())
        OpenSiteFile(path);
}

SiteWindow *TForm1::OpenSiteFile(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto open = findChildren<SiteWindow *>(QString(), Qt::FindDirectChildrenOnly);
    for (SiteWindow *window : open) {
        if (window->site().path == absolute) {
            window->show();
            window->raise();
            window->activateWindow();
            return window;
        }
    }
    return SiteWindow::Open(path, this);
}

void TForm1::Button7Click()
{
    Form2->exec();
}

void TForm1::ConnectToPort1Click()
{
    Button7Click();
}

void TForm1::About1Click()
{
    Form3->exec();
}

void TForm1::Exit1Click()
{
    close();
}

void TForm1::Button9Click()
{
    protocol_.EntryPermission();
}

void TForm1::Button10Click()
{
    protocol_.ExitPermission();
}

void TForm1::Button11Click()
{
    cycle_->start(ui->Edit20->text());
}

void TForm1::Button12Click()
{
    cycle_->stop();
}

void TForm1::Timer1Timer()
{
    cycle_->tick();
}
