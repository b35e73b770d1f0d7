// The PDF module: Qt's own PDF writer from rich text documents. Built as a
// library of its own, loaded only by a program that writes a PDF; it holds no
// texts, only the setting of pages.

#include "report/PdfModule.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace
{

QCoreApplication *makeApplication(int &argc, char **argv)
{
    return new QGuiApplication(argc, argv);
}

PdfReadiness readiness(QString *platformName)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return PdfReadiness::NoGuiApplication;
    if (platformName)
        *platformName = QGuiApplication::platformName();
    if (QFontDatabase::families().isEmpty())
        return PdfReadiness::NoFonts;
    return PdfReadiness::Ready;
}

QByteArray write(const PdfPages &pdf)
{
    const auto stopped = [&] { return pdf.stopRequested && pdf.stopRequested(); };
    const auto step = [&](int done, int total) {
        if (pdf.step)
            pdf.step(done, total);
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 15, 18, 12), QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setTitle(pdf.title);
    writer.setCreator(pdf.creator);

    const QRectF area = writer.pageLayout().paintRectPixels(writer.resolution());
    const qreal foot = writer.resolution() * 8.0 / 25.4; // 8 mm under the text
    const qreal gap = writer.resolution() * 3.0 / 25.4;  // 3 mm between parts
    const QSizeF page(area.width(), area.height() - foot);
    // Laid out for the writer, so that point sizes and page breaks are its own.
    auto document = [&](const QString &html) {
        auto d = std::make_unique<QTextDocument>();
        d->documentLayout()->setPaintDevice(&writer);
        d->setDefaultFont(QFont(QStringLiteral("Liberation Sans"), 10));
        d->setHtml(html);
        d->setTextWidth(page.width());
        return d;
    };

    // What goes where: a part of a document (in its own coordinates) drawn at a
    // height of a page.
    struct Draw {
        int page;
        QTextDocument *document;
        QRectF part;
        qreal y;
    };
    std::vector<Draw> draws;
    std::vector<std::unique_ptr<QTextDocument>> documents;
    int pages = 0;
    qreal y = 0; // where the next part may begin on the last page
    // A document that breaks over pages, from the top of a new one.
    auto paginated = [&](std::unique_ptr<QTextDocument> d) {
        d->setPageSize(page);
        const int count = d->pageCount();
        for (int i = 0; i < count; ++i)
            draws.push_back({pages + i, d.get(), QRectF(QPointF(0, i * page.height()), page), 0});
        pages += count;
        y = d->documentLayout()->blockBoundingRect(d->lastBlock()).bottom() -
            (count - 1) * page.height();
        documents.push_back(std::move(d));
    };

    // The front matter breaks over pages where it must (a long summary repeats
    // its head); the other parts go whole onto the page where they fit, and
    // only one taller than a page breaks.
    // Laying out and drawing take about as long as each other: half the steps each.
    const int parts = int(pdf.parts.size());
    paginated(document(pdf.front));
    for (const QString &piece : pdf.parts) {
        if (stopped())
            return {};
        step(int(documents.size()), 2 * (parts + 1));
        auto d = document(piece);
        const qreal height = d->size().height();
        if (height > page.height()) {
            paginated(std::move(d));
            continue;
        }
        if (y > 0)
            y += gap;
        if (y + height > page.height()) {
            ++pages;
            y = 0;
        }
        draws.push_back(
            {pages - 1, d.get(), QRectF(QPointF(0, 0), QSizeF(page.width(), height)), y});
        y += height;
        documents.push_back(std::move(d));
    }

    QPainter painter(&writer);
    const QFont small(QStringLiteral("Liberation Sans"), 8);
    std::size_t next = 0;
    for (int i = 0; i < pages; ++i) {
        if (stopped()) {
            painter.end();
            return {};
        }
        step(parts + 1 + (parts + 1) * i / pages, 2 * (parts + 1));
        if (i > 0)
            writer.newPage();
        for (; next < draws.size() && draws[next].page == i; ++next) {
            const Draw &d = draws[next];
            painter.save();
            painter.translate(0, d.y - d.part.top());
            d.document->drawContents(&painter, d.part);
            painter.restore();
        }
        painter.setFont(small);
        painter.setPen(QColor(0x55, 0x55, 0x55));
        const QRectF footArea(0, page.height(), page.width(), foot);
        painter.drawLine(QPointF(0, page.height() + foot * 0.3),
                         QPointF(page.width(), page.height() + foot * 0.3));
        painter.drawText(footArea, Qt::AlignLeft | Qt::AlignBottom, pdf.foot);
        painter.drawText(footArea, Qt::AlignRight | Qt::AlignBottom,
                         pdf.pageNumber ? pdf.pageNumber(i + 1, pages) : QString());
    }
    painter.end();
    return bytes;
}

const PdfModule kModule{makeApplication, readiness, write};

} // namespace

extern "C" Q_DECL_EXPORT const PdfModule *morvalin_pdf_module()
{
    return &kModule;
}
