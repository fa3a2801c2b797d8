#pragma once
// A JSON object that keeps its members in the order they were added.
// QJsonObject sorts its keys, which scrambles a table's columns; this one
// writes its members as given and leaves every value's own text (numbers,
// strings, nested arrays and objects) to Qt, indented as
// QJsonDocument::Indented indents.
#include <QJsonValue>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace korvale {

class OrderedJsonObject {
  public:
    void insert(const QString& key, const QJsonValue& value);
    void insert(const QString& key, OrderedJsonObject value);

    std::size_t size() const { return members_.size(); }

    // The object as an indented JSON document, ending in a newline.
    std::string toJson() const;

  private:
    struct Member {
        QString key;
        QJsonValue value;
        std::shared_ptr<const OrderedJsonObject> object;  // set instead of value
    };
    void write(std::string& out, int depth) const;

    std::vector<Member> members_;
};

}  // namespace korvale
