#include "TextWalk.h"

#include "texts/Texts.h"

#include <QAbstractAxis>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSeries>
#include <QAbstractSpinBox>
#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QXmlStreamReader>

#include <algorithm>

#ifndef MORVALIN_SOURCE_DIR
#error "MORVALIN_SOURCE_DIR names the source tree, for the designed .ui files"
#endif

namespace
{

// The three designed windows' forms.
const QStringList kDesignedForms = {QStringLiteral("Unit1.ui"), QStringLiteral("Unit2.ui"),
                                    QStringLiteral("Unit3.ui")};

// Items that sit in the main window's form file but were added beyond the
// design: the "&View" menu and its two commands.
const QSet<QString> kAddedInForm = {QStringLiteral("View1"), QStringLiteral("LineTrace1"),
                                    QStringLiteral("LiveAngle1")};

struct Designed {
    QStringList texts;
    QSet<QString> names; // object names of designed controls, menus and actions
};

const Designed &designed()
{
    static const Designed d = [] {
        Designed out;
        for (const QString &form : kDesignedForms) {
            QFile file(QStringLiteral(MORVALIN_SOURCE_DIR "/res/") + form);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("cannot read %s", qPrintable(file.fileName()));
            QXmlStreamReader xml(&file);
            while (!xml.atEnd()) {
                if (!xml.readNextStartElement())
                    continue;
                if (xml.name() == u"widget" || xml.name() == u"action") {
                    const QString name = xml.attributes().value(QStringLiteral("name")).toString();
                    if (!kAddedInForm.contains(name))
                        out.names.insert(name);
                } else if (xml.name() == u"string") {
                    const QString text = xml.readElementText();
                    if (!text.trimmed().isEmpty() && text != u"&View" &&
                        text != u"Line &Trace..." && text != u"Live &Angle...") {
                        out.texts << text;
                        // As another window shows it: trimmed.
                        if (text.trimmed() != text)
                            out.texts << text.trimmed();
                    }
                }
            }
        }
        out.texts << Msg::NoAnswer << Msg::ReadError << Msg::WriteError << Msg::ParametersWritten
                  << Msg::SavedToEeprom << Msg::LoadedFromEeprom << Msg::CurrentAngle
                  << Msg::RestoreGivenUp << Msg::ChoosePort << Msg::Unable << Msg::CaptionPrefix;
        return out;
    }();
    return d;
}

// What a person reads: no mnemonic marks, no markup.
QString readable(QString text)
{
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// The designed form a widget or action belongs to, if any.
bool inDesignedForm(const QObject *o)
{
    const QWidget *w = qobject_cast<const QWidget *>(o);
    if (!w)
        w = qobject_cast<const QWidget *>(o->parent());
    if (!w)
        return false;
    // A menu is a window of its own; it belongs to the window it drops from.
    const QWidget *window = w->window();
    while (qobject_cast<const QMenu *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window->inherits("TForm1") || window->inherits("TForm2") || window->inherits("TForm3");
}

bool isDesignedControl(const QObject *o)
{
    return inDesignedForm(o) && designed().names.contains(o->objectName());
}

class Walker
{
  public:
    explicit Walker(bool designedOnly) : designedOnly_(designedOnly) {}

    std::vector<TextSpot> spots;

    void add(const QObject *owner, const char *what, const QString &text)
    {
        if (designedOnly_) {
            // Letter for letter, as the form set it.
            if (isDesignedControl(owner) && !text.isEmpty())
                spots.push_back({describe(owner) + u' ' + QLatin1String(what), text});
            return;
        }
        const QString shown = readable(text).trimmed();
        if (shown.isEmpty() || isDesignedControl(owner))
            return;
        spots.push_back({describe(owner) + u' ' + QLatin1String(what), shown});
    }

    void widget(QWidget *w)
    {
        if (w->isWindow())
            add(w, "title", w->windowTitle());
        add(w, "tooltip", w->toolTip());
        add(w, "status tip", w->statusTip());
        add(w, "what's this", w->whatsThis());

        if (auto *label = qobject_cast<QLabel *>(w))
            add(w, "text", label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            add(w, "text", button->text());
        if (auto *group = qobject_cast<QGroupBox *>(w))
            add(w, "title", group->title());
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            add(w, "placeholder", edit->placeholderText());
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
            add(w, "placeholder", edit->placeholderText());
        if (auto *edit = qobject_cast<QTextEdit *>(w))
            add(w, "placeholder", edit->placeholderText());
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            add(w, "special value", spin->specialValueText());
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < combo->count(); ++i)
                add(w, "choice", combo->itemText(i));
        }
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(w, "tab", tabs->tabText(i));
                add(w, "tab tooltip", tabs->tabToolTip(i));
            }
        }
        if (auto *bar = qobject_cast<QStatusBar *>(w))
            add(w, "message", bar->currentMessage());
        if (auto *menuBar = qobject_cast<QMenuBar *>(w))
            actions(menuBar->actions());
        if (auto *menu = qobject_cast<QMenu *>(w))
            add(w, "title", menu->title());
        // A header is a view of its table's model, which the table walks.
        if (auto *view = qobject_cast<QAbstractItemView *>(w);
            view && !qobject_cast<QHeaderView *>(w))
            itemView(view);
        if (auto *chartView = qobject_cast<QChartView *>(w))
            chart(chartView);

        for (QObject *child : w->children()) {
            if (auto *c = qobject_cast<QWidget *>(child))
                widget(c);
        }
    }

  private:
    static QString describe(const QObject *o)
    {
        const QObject *top = o;
        if (auto *w = qobject_cast<const QWidget *>(o))
            top = w->window();
        QString d = QLatin1String(top->metaObject()->className());
        if (top != o)
            d += QStringLiteral(" > %1").arg(QLatin1String(o->metaObject()->className()));
        if (!o->objectName().isEmpty())
            d += QStringLiteral(" '%1'").arg(o->objectName());
        return d;
    }

    void actions(const QList<QAction *> &list)
    {
        for (QAction *a : list) {
            if (a->isSeparator())
                continue;
            const QObject *owner = a->menu() ? static_cast<QObject *>(a->menu()) : a;
            add(owner, "menu item", a->text());
            // A tooltip of its own, not the item's text repeated (Qt's default,
            // which the designed items keep).
            if (!designedOnly_ && readable(a->toolTip()) != readable(a->text()))
                add(owner, "menu tooltip", a->toolTip());
            add(owner, "menu status tip", a->statusTip());
            if (a->menu())
                actions(a->menu()->actions());
        }
    }

    void itemView(QAbstractItemView *view)
    {
        QAbstractItemModel *model = view->model();
        if (!model)
            return;
        for (int c = 0; c < model->columnCount(); ++c) {
            add(view, "column header", model->headerData(c, Qt::Horizontal).toString());
            add(view, "column tooltip",
                model->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString());
        }
        // Enough rows to see every kind a list holds, not hours of a trace.
        const int rows = std::min(model->rowCount(), 100);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex index = model->index(r, c);
                const QByteArray cell = QStringLiteral("cell of column %1").arg(c).toLatin1();
                add(view, cell.constData(), model->data(index).toString());
                add(view, (cell + " tooltip").constData(),
                    model->data(index, Qt::ToolTipRole).toString());
            }
        }
    }

    void chart(QChartView *view)
    {
        QChart *c = view->chart();
        if (!c)
            return;
        add(view, "chart title", c->title());
        for (QAbstractAxis *axis : c->axes())
            add(view, "axis title", axis->titleText());
        for (QAbstractSeries *series : c->series())
            add(view, "series", series->name());
    }

    bool designedOnly_;
};

// The Latin words a Russian text may hold, each because a Russian-speaking
// technician reads and types it as it is:
const QList<QRegularExpression> &allowedLatin()
{
    static const QList<QRegularExpression> list = {
        // The programs' own names.
        QRegularExpression(QStringLiteral(R"(\b[Mm]orvalin(-cli|-sim)?\b)")),
        // An encoding whose name would otherwise read as a byte in hex.
        QRegularExpression(QStringLiteral(R"(\bUTF-16\b)")),
        // Port names, as the controller's papers and the port dialog name them.
        QRegularExpression(QStringLiteral(R"(\bCOM\d+\b)")),
        // Network addresses and paths (devices, folders) are typed as they are.
        QRegularExpression(QStringLiteral(R"(\b(tcp|rfc2217)://\S*)")),
        QRegularExpression(QStringLiteral(R"((?<![\w.])/[\w./+-]+)")),
        // File names and patterns of the program's own files.
        QRegularExpression(QStringLiteral(R"([\w*.-]*\.(mvp|mvsite|csv|txt|pdf|html|htm)\b)")),
        // The controller's memories, as the designed buttons and hints name them.
        QRegularExpression(QStringLiteral(R"(\b(RAM|EEPROM)\b)")),
        // Line settings in the usual short form ("9600 8N1").
        QRegularExpression(QStringLiteral(R"(\b\d[NOEMS][12](\.5)?\b)")),
        // What the line carries: one-letter commands and bytes in hex, and the
        // TX/RX directions printed on every serial adapter.
        QRegularExpression(QStringLiteral(R"(\b[A-Z]\b|\b[0-9A-F]{2}\b|\b(TX|RX)\b)")),
        // Names of signals, protocols, buses and formats that have no Russian
        // word: flow control, the line, network line kinds, the adapter's bus,
        // the export.
        QRegularExpression(QStringLiteral(
            R"(\bXon\s*/\s*Xoff\b|\bRTS/CTS\b|\bRS-232\b|\bTCP\b|\bRFC\s*2217\b|\bUSB\b|\bCSV\b)")),
        // The group that may open serial devices, typed in a command.
        QRegularExpression(QStringLiteral(R"(\bdialout\b)")),
        // The first line a parameter set file must hold, quoted as it is.
        QRegularExpression(QStringLiteral(R"(\bMORVALIN-PARAMETERS\b)")),
        // Times are given in UTC, which Russian writes so too.
        QRegularExpression(QStringLiteral(R"(\bUTC\b)")),
        // Qt's own Russian keeps its standard button "OK".
        QRegularExpression(QStringLiteral(R"(\bOK\b)")),
        // "COMn", the way of naming any port by number.
        QRegularExpression(QStringLiteral(R"(\bCOMn\b)")),
        // The command-line tool's options, commands and language codes, and the
        // NN=VALUE form of its arguments, typed as they are.
        QRegularExpression(QStringLiteral(R"((?<![\w-])--?[a-z][\w-]*)")),
        QRegularExpression(QStringLiteral(
            R"(\b(read|write|verify|save-eeprom|load-eeprom|angle|ports|check|apply|report|teach|test-cycle|restore)\b)")),
        QRegularExpression(QStringLiteral(R"(\b(ru|en)\b|\bNN(?==))")),
        // The keys and words of a site file, typed as they are.
        QRegularExpression(
            QStringLiteral(R"re(\b(name|template|port|baud|gate|note)\b|"(yes|no)")re")),
        // Encodings and document formats that have no Russian name.
        QRegularExpression(QStringLiteral(R"(\bUTF-8\b|\bPDF\b|\bHTML\b)")),
        // The settings file's header and its words for kinds of value, typed as
        // the file has them.
        QRegularExpression(QStringLiteral(R"(\bREGEDIT4\b|\bdword\b|\bhex(\(type\))?)")),
        // The systems the programs run on and the layer that runs the Windows
        // build on Linux, named so in Russian too.
        QRegularExpression(QStringLiteral(R"(\bWindows\b|\bWine\b)")),
        // Programs and packages the technician meets by these names: Qt and its
        // Debian translations, its platform plugins, udev, and the one command
        // that joins a group; the environment variables that name folders.
        QRegularExpression(QStringLiteral(
            R"(\bQt\b|\bqt6-[\w-]+|"offscreen"|\budev\b|\bsudo usermod\b|\$USER\b|\bXDG_[A-Z_]+|\bDISPLAY\b)")),
    };
    return list;
}

const QRegularExpression latinLetter(QStringLiteral("[A-Za-z]"));
const QRegularExpression cyrillicLetter(QStringLiteral("[\u0400-\u04FF]"));

} // namespace

std::vector<TextSpot> WalkTexts(QWidget *root)
{
    Walker walker(false);
    walker.widget(root);
    return walker.spots;
}

std::vector<TextSpot> WalkDesignedTexts(QWidget *root)
{
    Walker walker(true);
    walker.widget(root);
    return walker.spots;
}

const QStringList &DesignedTexts()
{
    return designed().texts;
}

bool IsDesignedText(const QString &text)
{
    // A designed English text ("Cancel", "Settings") is designed only on its own
    // control, which the walk leaves out; elsewhere it is an added text in need
    // of a translation. A designed Russian text is designed wherever it shows.
    const QStringList &all = DesignedTexts();
    if (text.contains(cyrillicLetter) && all.contains(text))
        return true;
    // The transactions' messages name a row by its designed caption.
    for (const QString &prefix : {Msg::ReadError, Msg::WriteError})
        if (text.startsWith(prefix) && all.contains(text.mid(prefix.size())))
            return true;
    static const QRegularExpression designedForms(QStringLiteral(
        "^(COM\\d+ UNABLE!|Текущий угол: \\d+|Morvalin: (Выберите порт!|.*, \\d+))$"));
    if (designedForms.match(text).hasMatch())
        return true;
    for (const QString &caption : all)
        if (text == Msg::InvalidValue(caption))
            return true;
    return false;
}

// A rich-text tooltip is read as its reader sees it: its markup is no word.
QString AsShown(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString WithoutAllowedLatin(const QString &text)
{
    QString rest = AsShown(text);
    for (const QRegularExpression &allowed : allowedLatin())
        rest.replace(allowed, QStringLiteral(" "));
    return rest;
}

QStringList RussianProblems(const std::vector<TextSpot> &spots)
{
    QStringList problems;
    for (const TextSpot &spot : spots) {
        // One character is a byte shown as it came (the trace), not a word.
        if (spot.text.size() == 1 || IsDesignedText(spot.text))
            continue;
        if (WithoutAllowedLatin(spot.text).contains(latinLetter))
            problems << spot.where + QStringLiteral(": ") + spot.text;
    }
    return problems;
}

QStringList EnglishProblems(const std::vector<TextSpot> &spots)
{
    QStringList problems;
    for (const TextSpot &spot : spots) {
        if (IsDesignedText(spot.text))
            continue;
        // A designed Russian text inside an added one (a row caption in a
        // review) stays Russian.
        // Blanks count for nothing here: a document (the visit report in HTML)
        // shows a caption's two blanks as one.
        QString rest = AsShown(spot.text).simplified();
        for (const QString &d : DesignedTexts())
            if (d.contains(cyrillicLetter))
                rest.remove(d.simplified());
        if (rest.contains(cyrillicLetter))
            problems << spot.where + QStringLiteral(": ") + spot.text;
    }
    return problems;
}
