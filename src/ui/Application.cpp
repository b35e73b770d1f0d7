#include "ui/Application.h"

#include "texts/StoreTexts.h"
#include "ui/Messages.h"

#include <QFont>
#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowException(ExceptionText(e));
    }
    return false;
}

void InstallFontSubstitutes()
{
#ifdef Q_OS_WIN
    // The designed faces are Windows's own: asked for by name, they are there.
    return;
#endif
    // The faces come from the system's font packages (the package depends on
    // them); the designed ones are asked for by name and found through these.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(
        QStringLiteral("Times New Roman"),
        {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}
