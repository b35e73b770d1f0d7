#include "ui/Messages.h"

#include "texts/Printable.h"
#include "texts/Texts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace
{

MessagePresenter &presenter()
{
    static MessagePresenter p;
    return p;
}

void showBox(const QString &text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, Msg::Title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setWindowTitle(Msg::Title);
    // Every message is plain text: a port name or file name that looks like markup
    // is shown as it is written.
    box.setTextFormat(Qt::PlainText);
    // Some desktop themes put an icon on dialog buttons; the box has none at all.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.adjustSize();
    // Centred on the screen, not on the window that raised it.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

} // namespace

void ShowMessage(const QString &text)
{
    if (presenter())
        presenter()(text);
    else
        showBox(text, QMessageBox::NoIcon);
}

namespace
{

QuestionAsker &asker()
{
    static QuestionAsker a;
    return a;
}

} // namespace

bool AskYesNo(const QString &text)
{
    if (asker())
        return asker()(text);
    QMessageBox box(QMessageBox::Question, Msg::Title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QuestionAsker SetQuestionAsker(QuestionAsker a)
{
    QuestionAsker old = std::move(asker());
    asker() = std::move(a);
    return old;
}

MessagePresenter SetMessagePresenter(MessagePresenter p)
{
    MessagePresenter old = std::move(presenter());
    presenter() = std::move(p);
    return old;
}

void ShowException(const QString &message)
{
    // The error box is the one box that carries an icon: it is not the program
    // speaking, something went wrong underneath.
    if (presenter())
        presenter()(message);
    else
        showBox(message, QMessageBox::Critical);
}

QString PlainTipText(const QString &text)
{
    if (text.isEmpty())
        return {};
    QString html = PrintableLines(text).toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    return QStringLiteral("<p style=\"white-space:pre\">") + html + QStringLiteral("</p>");
}
