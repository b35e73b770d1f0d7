#pragma once
// What a tooltip shows of its text: Qt takes a tip that looks like markup for
// rich text, and shows the rest as it is.

#include <QString>
#include <QTextDocument>

inline QString ShownTip(const QString &tip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(tip))
        document.setHtml(tip);
    else
        document.setPlainText(tip);
    return document.toPlainText();
}
