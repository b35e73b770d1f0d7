#pragma once
// A JSON object that keeps its members in the order they were set, so that a
// document reads as documented ("port", "device", "ok", "rows", ...); QJsonObject
// sorts them.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

#include "texts/Printable.h"
#include <utility>
#include <vector>

class OrderedJson
{
  public:
    // Sets `key`, in its old place when it was set before.
    OrderedJson &Set(const QString &key, const QJsonValue &value)
    {
        return SetRaw(key, raw(value));
    }
    OrderedJson &Set(const QString &key, const OrderedJson &object)
    {
        return SetRaw(key, object.Text());
    }
    OrderedJson &Set(const QString &key, const std::vector<OrderedJson> &objects)
    {
        QByteArray text = "[";
        for (std::size_t i = 0; i < objects.size(); ++i)
            text += (i ? "," : "") + objects[i].Text();
        return SetRaw(key, text + ']');
    }
    bool Has(const QString &key) const
    {
        for (const auto &member : members_)
            if (member.first == key)
                return true;
        return false;
    }
    // Compact, on one line.
    QByteArray Text() const
    {
        QByteArray text = "{";
        for (std::size_t i = 0; i < members_.size(); ++i)
            text += (i ? "," : "") + raw(QJsonValue(members_[i].first)) + ':' + members_[i].second;
        return text + '}';
    }

  private:
    static QByteArray raw(const QJsonValue &value)
    {
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        const QByteArray text = wrapped.mid(1, wrapped.size() - 2);
        // Qt escapes only the C0 controls; DEL, C1 and the bidirectional marks
        // go out raw, and can stand only inside a string, where \uXXXX is the
        // same character to a reader and nothing to a terminal.
        const QString chars = QString::fromUtf8(text);
        if (!HasControls(chars))
            return text;
        QString out;
        for (const QChar c : chars)
            out += HasControls(QString(c))
                       ? QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'))
                       : QString(c);
        return out.toUtf8();
    }
    OrderedJson &SetRaw(const QString &key, const QByteArray &text)
    {
        for (auto &member : members_)
            if (member.first == key) {
                member.second = text;
                return *this;
            }
        members_.emplace_back(key, text);
        return *this;
    }
    std::vector<std::pair<QString, QByteArray>> members_;
};
