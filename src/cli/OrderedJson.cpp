#include "cli/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvale {

namespace {

constexpr int kIndent = 4;  // QJsonDocument::Indented's step

// Qt's text for any value; a scalar is written inside a one-element array
// and taken out again, since a document holds only arrays and objects.
std::string ValueText(const QJsonValue& v) {
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Indented).toStdString();
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented).toStdString();
    const std::string wrapped =
        QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
    return wrapped.substr(1, wrapped.size() - 2);
}

// Appends Qt's text of a value that starts on the current line: its inner
// lines move right by the depth it stands at.
void AppendNested(std::string& out, const std::string& text, int depth) {
    std::string body = text;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    const std::string margin(static_cast<std::size_t>(kIndent * depth), ' ');
    for (char c : body) {
        out += c;
        if (c == '\n') out += margin;
    }
}

}  // namespace

void OrderedJsonObject::insert(const QString& key, const QJsonValue& value) {
    members_.push_back({key, value, nullptr});
}

void OrderedJsonObject::insert(const QString& key, OrderedJsonObject value) {
    members_.push_back(
        {key, QJsonValue(), std::make_shared<const OrderedJsonObject>(std::move(value))});
}

void OrderedJsonObject::write(std::string& out, int depth) const {
    if (members_.empty()) {
        out += "{}";
        return;
    }
    const std::string inner(static_cast<std::size_t>(kIndent * (depth + 1)), ' ');
    out += "{\n";
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        out += inner + ValueText(QJsonValue(m.key)) + ": ";
        if (m.object)
            m.object->write(out, depth + 1);
        else
            AppendNested(out, ValueText(m.value), depth + 1);
        out += i + 1 < members_.size() ? ",\n" : "\n";
    }
    out += std::string(static_cast<std::size_t>(kIndent * depth), ' ') + "}";
}

std::string OrderedJsonObject::toJson() const {
    std::string out;
    write(out, 0);
    return out + "\n";
}

}  // namespace korvale
