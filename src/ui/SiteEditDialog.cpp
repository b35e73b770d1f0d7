/*
 * Edits a site and its turnstiles in site_, a copy, so that Cancel leaves the caller's site and
 * its file as they were. The list picks a turnstile, showTurnstile puts it into the fields, and
 * each change in them goes back through takeFields into the entry at current_. List rows and
 * site_.turnstiles share one index, so adding, removing and moving change both. While showing_ is
 * set, the code itself is filling the widgets and takeFields is held off. OK checks the site,
 * reads its text back as a load would, saves it and only then closes.
 */
#include "ui/SiteEditDialog.h"

#include "platform/BaudRates.h"
#include "platform/SerialDevices.h"
#include "texts/Printable.h"
#include "texts/SiteTexts.h"
#include "ui/Handlers.h"
#include "ui/Messages.h"
#include "ui/ParameterFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace
{

// The port box's items carry what a port text becomes when chosen.
constexpr int kPortRole = Qt::UserRole;

} // namespace

// The widgets are filled before the signals are connected, so the first filling of the list and of
// the port box calls none of the handlers. The row chosen at the end is the first that goes
// through showTurnstile.
SiteEditDialog::SiteEditDialog(const Site &site, QWidget *parent) : QDialog(parent), site_(site)
{
    setObjectName(QStringLiteral("SiteEditDialog"));
    setWindowTitle(tr("Edit Site"));

    name_ = new QLineEdit(site.name, this);
    name_->setObjectName(QStringLiteral("SiteName"));
    template_ = new QLineEdit(site.templateFile, this);
    template_->setObjectName(QStringLiteral("SiteTemplate"));
    auto *browse = new QPushButton(tr("&Browse..."), this);
    browse->setObjectName(QStringLiteral("BrowseSiteTemplate"));
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(template_, 1);
    templateRow->addWidget(browse);
    auto *head = new QFormLayout;
    head->addRow(tr("Site &name:"), name_);
    // A label beside a row of several controls names its first one.
    auto *templateLabel = new QLabel(tr("&Template:"), this);
    templateLabel->setBuddy(template_);
    head->addRow(templateLabel, templateRow);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Turnstiles"));
    add_ = new QPushButton(tr("&Add"), this);
    remove_ = new QPushButton(tr("&Remove"), this);
    up_ = new QPushButton(tr("&Up"), this);
    down_ = new QPushButton(tr("Do&wn"), this);
    auto *listButtons = new QHBoxLayout;
    for (QPushButton *b : {add_, remove_, up_, down_})
        listButtons->addWidget(b);
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(list_, 1);
    listColumn->addLayout(listButtons);

    turnstileName_ = new QLineEdit(this);
    turnstileName_->setObjectName(QStringLiteral("TurnstileName"));
    port_ = new QComboBox(this);
    port_->setObjectName(QStringLiteral("Port"));
    port_->setEditable(true);
    // Enter in the box would otherwise add the typed text to the list of devices, as a row without
    // the target that refreshDevices gives its rows.
    port_->setInsertPolicy(QComboBox::NoInsert);
    port_->setToolTip(tr("A serial device present, a COMn, a device path, or a device server's "
                         "tcp://HOST:PORT or rfc2217://HOST:PORT"));
    refresh_ = new QPushButton(tr("Re&fresh"), this);
    refresh_->setToolTip(tr("List the serial devices present again"));
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(port_, 1);
    portRow->addWidget(refresh_);
    baud_ = new QComboBox(this);
    baud_->setObjectName(QStringLiteral("Baud"));
    baud_->setEditable(true);
    baud_->setInsertPolicy(QComboBox::NoInsert);
    // Any other can be typed, and is told as unusual.
    for (DWORD rate : kStandardBaudRates)
        baud_->addItem(QString::number(rate));
    // At most seven digits, so the largest rate, 9999999, fits the int that takeFields and
    // updateBaudWarning read. An empty field is let through so that a rate can be erased and typed
    // anew. The validator holds for typing only: setEditText shows the site's own rate whatever it
    // is.
    baud_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), baud_));
    baudWarning_ = new QLabel(this);
    baudWarning_->setObjectName(QStringLiteral("BaudWarning"));
    baudWarning_->setTextFormat(Qt::PlainText);
    baudWarning_->setWordWrap(true);
    baudWarning_->hide();
    gate_ = new QCheckBox(tr("&Gate rows 16-18 take part"), this);
    turnstileTemplate_ = new QLineEdit(this);
    turnstileTemplate_->setObjectName(QStringLiteral("TurnstileTemplate"));
    // Empty: the turnstile is compared with the site's own template. Short: the
    // field is narrow, and a longer word is cut off in Russian.
    //: after "Template:", standing for the site's own template
    turnstileTemplate_->setPlaceholderText(tr("the site's"));
    auto *browseOwn = new QPushButton(tr("Br&owse..."), this);
    browseOwn->setObjectName(QStringLiteral("BrowseTurnstileTemplate"));
    auto *ownTemplateRow = new QHBoxLayout;
    ownTemplateRow->addWidget(turnstileTemplate_, 1);
    ownTemplateRow->addWidget(browseOwn);
    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("Note"));

    auto *details = new QGroupBox(tr("Turnstile"), this);
    auto *form = new QFormLayout(details);
    form->addRow(tr("Na&me:"), turnstileName_);
    auto *portLabel = new QLabel(tr("&Port:"), this);
    portLabel->setBuddy(port_);
    form->addRow(portLabel, portRow);
    form->addRow(tr("Bits per &second:"), baud_);
    form->addRow(QString(), baudWarning_);
    form->addRow(QString(), gate_);
    auto *ownTemplateLabel = new QLabel(tr("Templat&e:"), this);
    ownTemplateLabel->setBuddy(turnstileTemplate_);
    form->addRow(ownTemplateLabel, ownTemplateRow);
    form->addRow(tr("Note (free te&xt):"), note_);

    auto *middle = new QHBoxLayout;
    middle->addLayout(listColumn, 2);
    middle->addWidget(details, 3);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);

    for (const SiteTurnstile &t : site_.turnstiles)
        list_->addItem(t.name);
    refreshDevices();

    connect(buttons, &QDialogButtonBox::accepted, this, Guarded([this] { accept(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, Guarded([this] { chooseTemplate(false); }));
    connect(browseOwn, &QPushButton::clicked, this, Guarded([this] { chooseTemplate(true); }));
    connect(add_, &QPushButton::clicked, this, Guarded([this] { addTurnstile(); }));
    connect(remove_, &QPushButton::clicked, this, Guarded([this] { removeTurnstile(); }));
    connect(up_, &QPushButton::clicked, this, Guarded([this] { moveTurnstile(-1); }));
    connect(down_, &QPushButton::clicked, this, Guarded([this] { moveTurnstile(+1); }));
    connect(refresh_, &QPushButton::clicked, this, Guarded([this] { refreshDevices(); }));
    connect(list_, &QListWidget::currentRowChanged, this,
            Guarded([this] { showTurnstile(list_->currentRow()); }));
    // A device picked from the list stands in the box as what the site keeps.
    connect(port_, &QComboBox::activated, this, [this](int index) {
        // The box first takes the row's label as its text, such as "ttyUSB0 (...)", and takeFields
        // stores that as the port. Setting the target here changes the text again, so the label is
        // replaced in the site too. A row without a target leaves the text alone.
        const QString target = port_->itemData(index, kPortRole).toString();
        if (!target.isEmpty())
            port_->setEditText(target);
    });
    // Shared by the turnstile's own fields. The site's name and template are not connected to it:
    // editedSite reads them when they are needed.
    const auto edited = [this] {
        if (!showing_)
            takeFields();
    };
    for (QLineEdit *e : {turnstileName_, turnstileTemplate_, note_})
        connect(e, &QLineEdit::textChanged, this, edited);
    connect(port_, &QComboBox::editTextChanged, this, edited);
    connect(baud_, &QComboBox::editTextChanged, this, edited);
    connect(baud_, &QComboBox::editTextChanged, this, [this] { updateBaudWarning(); });
    connect(gate_, &QCheckBox::toggled, this, edited);

    // For a site without turnstiles the row is -1 already and the list sends no signal, so the
    // call below is what empties and disables the fields and sets the buttons.
    list_->setCurrentRow(site_.turnstiles.empty() ? -1 : 0);
    showTurnstile(list_->currentRow());
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().height() * 28);
}

// Lists the devices anew without touching the port being edited: the text in the box is kept
// aside, the rows are replaced, and the text is put back even if no device present goes by it.
void SiteEditDialog::refreshDevices()
{
    const QString typed = port_->currentText();
    // Clearing the box and adding its first row both change its text, and takeFields would store
    // each as the turnstile's port. The old value is put back at the end instead of false, so that
    // a call made while the fields are being filled does not lift the guard early.
    const bool wasShowing = std::exchange(showing_, true);
    port_->clear();
    for (const SerialDevice &d : ListSerialDevices()) {
        QString text;
        if (d.adapter.isEmpty())
            //: a serial device in the port list: %1 its kernel name (ttyUSB0), %2 the
            //: name a site keeps for it
            text = tr("%1 (%2)").arg(d.kernelName, PrintableField(d.target));
        else
            //: a serial device in the port list: %1 its kernel name (ttyUSB0), %2 what
            //: the adapter reports (maker and product), %3 the name a site keeps for it
            text = tr("%1 %2 (%3)")
                       .arg(d.kernelName, PrintableField(d.adapter), PrintableField(d.target));
        port_->addItem(text);
        port_->setItemData(port_->count() - 1, d.target, kPortRole);
    }
    port_->setEditText(typed);
    showing_ = wasShowing;
}

// Makes index the current turnstile and fills the fields from it. An index with no entry behind
// it, such as -1, shows a default turnstile, and a negative one also disables the fields.
void SiteEditDialog::showTurnstile(int index)
{
    current_ = index;
    // current_ already names the new turnstile while the fields still hold the last one. Without
    // the guard, setting the name would run takeFields and write the last one's port, rate and
    // note over the new entry before they are shown.
    const bool wasShowing = std::exchange(showing_, true);
    const SiteTurnstile none;
    const SiteTurnstile &t = index >= 0 && index < static_cast<int>(site_.turnstiles.size())
                                 ? site_.turnstiles[index]
                                 : none;
    turnstileName_->setText(t.name);
    port_->setEditText(t.port);
    baud_->setEditText(QString::number(t.baud));
    gate_->setChecked(t.gate);
    turnstileTemplate_->setText(t.templateFile);
    note_->setText(t.note);
    for (QWidget *w : std::initializer_list<QWidget *>{turnstileName_, port_, baud_, gate_,
                                                       turnstileTemplate_, note_})
        w->setEnabled(index >= 0);
    // Comes after the fields are enabled or disabled, because a disabled rate field gives no
    // warning.
    updateBaudWarning();
    showing_ = wasShowing;
    updateButtons();
}

// Copies the fields into the current turnstile and its name into the list row. With no current
// turnstile it does nothing, which removeTurnstile relies on.
void SiteEditDialog::takeFields()
{
    if (current_ < 0 || current_ >= static_cast<int>(site_.turnstiles.size()))
        return;
    SiteTurnstile &t = site_.turnstiles[current_];
    t.name = turnstileName_->text();
    t.port = port_->currentText();
    // A rate that is no number reads as 0, which the check on OK refuses.
    t.baud = baud_->currentText().toInt();
    t.gate = gate_->isChecked();
    t.templateFile = turnstileTemplate_->text();
    t.note = note_->text();
    if (QListWidgetItem *item = list_->item(current_))
        item->setText(t.name);
}

// Under the field, as it is typed: a rate that is no number at all is refused
// on OK instead.
void SiteEditDialog::updateBaudWarning()
{
    bool number = false;
    const int rate = baud_->currentText().toInt(&number);
    // An empty field is no number and 0 is not above zero, so neither gets a warning here.
    const bool unusual = baud_->isEnabled() && number && rate > 0 && !IsStandardBaudRate(rate);
    baudWarning_->setText(unusual ? UnusualBaudText(rate) : QString());
    baudWarning_->setVisible(unusual);
}

// With three turnstiles, the first (0) can only go down, and the last (2) only up, since 2 + 1 is
// not below 3. With none chosen, all three buttons are off.
void SiteEditDialog::updateButtons()
{
    const int n = static_cast<int>(site_.turnstiles.size());
    remove_->setEnabled(current_ >= 0);
    up_->setEnabled(current_ > 0);
    down_->setEnabled(current_ >= 0 && current_ + 1 < n);
}

void SiteEditDialog::addTurnstile()
{
    // A name not taken yet, which the technician then changes.
    QString name;
    // Counting starts one above the number of turnstiles: with two of them "Turnstile 3" is tried
    // first, then "Turnstile 4" if that name is taken.
    for (int n = static_cast<int>(site_.turnstiles.size()) + 1;; ++n) {
        //: the name a new turnstile starts with; %1 a number
        name = tr("Turnstile %1").arg(n);
        if (!site_.find(name))
            break;
    }
    SiteTurnstile t;
    t.name = name;
    // Right after the current turnstile, or at the end when none is chosen.
    const int at = current_ >= 0 ? current_ + 1 : static_cast<int>(site_.turnstiles.size());
    // The entry must be in the site before its row becomes current, because setCurrentRow leads to
    // showTurnstile, which reads the entry at that index.
    site_.turnstiles.insert(site_.turnstiles.begin() + at, t);
    list_->insertItem(at, name);
    list_->setCurrentRow(at);
    turnstileName_->setFocus();
    turnstileName_->selectAll();
}

void SiteEditDialog::removeTurnstile()
{
    if (current_ < 0)
        return;
    const int at = current_;
    site_.turnstiles.erase(site_.turnstiles.begin() + at);
    current_ = -1; // the list's signal must not take the fields into the next one
    delete list_->takeItem(at);
    const int n = static_cast<int>(site_.turnstiles.size());
    // The one that followed moves up into the freed row and is chosen; after the last it is the
    // one before. Of three, removing 1 chooses 1 again, and removing 2 chooses min(2, 1) = 1.
    list_->setCurrentRow(n == 0 ? -1 : std::min(at, n - 1));
    // Taking the row out can move the list's current row before the rows and entries match again,
    // and setCurrentRow sends no signal if the row is already right. This call shows the proper
    // entry in either case.
    showTurnstile(list_->currentRow());
}

// Swaps the current turnstile with its neighbour, by being -1 for up and +1 for down, and keeps it
// chosen. A move past either end does nothing.
void SiteEditDialog::moveTurnstile(int by)
{
    const int from = current_;
    const int to = from + by;
    if (from < 0 || to < 0 || to >= static_cast<int>(site_.turnstiles.size()))
        return;
    std::swap(site_.turnstiles[from], site_.turnstiles[to]);
    // Taking the row out makes another one current for a moment, and the list's signal changes
    // current_ on the way. From here on only from and to are used, and the last call sets current_
    // to the new place.
    const bool wasShowing = std::exchange(showing_, true);
    QListWidgetItem *item = list_->takeItem(from);
    list_->insertItem(to, item);
    showing_ = wasShowing;
    list_->setCurrentRow(to);
    showTurnstile(to);
}

// The text a site keeps for a chosen template. With the site in /sites/a, /sites/a/t/x becomes
// "t/x", while /sites/b/x would be "../b/x" and is kept as the full path. The relative path can
// also come out absolute, as between two Windows drives.
QString SiteEditDialog::templateText(const QString &path) const
{
    const QDir folder = QFileInfo(site_.path).absoluteDir();
    const QString relative = folder.relativeFilePath(path);
    // A template beside the site or below it travels with it; others stay where they are.
    if (!relative.startsWith(QStringLiteral("../")) && !QDir::isAbsolutePath(relative))
        return relative;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void SiteEditDialog::chooseTemplate(bool own)
{
    if (own && current_ < 0)
        return;
    const QString path =
        ChooseFile(this, FileKind::Parameters, FileChoice::Open, tr("Choose Template"));
    if (path.isEmpty())
        return;
    QLineEdit *edit = own ? turnstileTemplate_ : template_;
    edit->setText(templateText(path));
    if (own)
        takeFields();
}

// The turnstiles are already up to date in site_ through takeFields; the name and template are
// added from their fields, and the path stays the one the site came with.
Site SiteEditDialog::editedSite() const
{
    Site site = site_;
    site.name = name_->text();
    site.templateFile = template_->text();
    return site;
}

// Any refusal shows its reason and leaves the dialog open with the edits in place, so they can be
// corrected and OK clicked again.
void SiteEditDialog::accept()
{
    takeFields();
    const Site site = editedSite();
    const QString shown = QFileInfo(site.path).fileName();
    if (const auto error = checkSite(site, shown)) {
        ShowMessage(SiteFileErrorText(*error));
        return;
    }
    // The file is replaced only with a text that loads from where it stands: its
    // templates read and hold their rows, no two turnstiles share a line.
    const SiteFileResult again = loadSiteText(formatSite(site), site.path, shown);
    if (!again.ok()) {
        ShowMessage(SiteFileErrorText(again.error));
        return;
    }
    if (const auto error = saveSiteFile(site.path, site)) {
        ShowMessage(SiteFileErrorText(*error));
        return;
    }
    // What is kept is the site as read back from its text, not the one edited, and only once the
    // file has been written.
    saved_ = again.site;
    // The base class's version closes the dialog; a plain accept() here would call this method
    // again.
    QDialog::accept();
}
