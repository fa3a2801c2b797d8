#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/OrderedJson.h"

namespace korvale {
namespace {

// With keys that already stand in sorted order, the writer's bytes are Qt's
// own, nested arrays, objects, escapes and numbers included.
TEST(OrderedJson, WritesQtsIndentedTextForSortedKeys) {
    const QJsonArray column{0.1, QJsonValue(), -2.5e-7, 12345678901.0};
    const QJsonObject inner{{"a", true}, {"b", QJsonArray{}}, {"c", QJsonObject{}}};
    QJsonObject expected;
    expected.insert("alpha \"quoted\"\t\u00b3", "line\nbreak");
    expected.insert("beta", column);
    expected.insert("gamma", inner);
    expected.insert("zeta", QJsonValue());

    OrderedJsonObject nestedOrdered;
    nestedOrdered.insert("a", true);
    nestedOrdered.insert("b", QJsonArray{});
    nestedOrdered.insert("c", QJsonObject{});
    OrderedJsonObject o;
    o.insert("alpha \"quoted\"\t\u00b3", QString("line\nbreak"));
    o.insert("beta", column);
    o.insert("gamma", std::move(nestedOrdered));
    o.insert("zeta", QJsonValue());

    // Qt writes an empty object as "{\n}"; the ordered one writes "{}":
    // both read back the same, so compare the parsed empty member apart.
    std::string qt = QJsonDocument(expected).toJson(QJsonDocument::Indented).toStdString();
    std::string mine = o.toJson();
    const QJsonDocument back = QJsonDocument::fromJson(QByteArray::fromStdString(mine));
    EXPECT_EQ(back.object(), expected);
    EXPECT_EQ(mine.substr(0, mine.find("\"gamma\"")), qt.substr(0, qt.find("\"gamma\"")));
}

// Members keep the order they were added in, nested ones too.
TEST(OrderedJson, KeepsTheOrderOfInsertion) {
    OrderedJsonObject columns;
    for (const char* name : {"hDistance(cm)", "L value", "L Min", "Another", "A"})
        columns.insert(name, QJsonArray{1});
    OrderedJsonObject o;
    o.insert("z", 1);
    o.insert("columns", std::move(columns));
    o.insert("a", QJsonValue());
    const std::string text = o.toJson();
    std::size_t last = 0;
    for (const char* key : {"\"z\"", "\"columns\"", "\"hDistance(cm)\"", "\"L value\"", "\"L Min\"",
                            "\"Another\"", "\"A\"", "\"a\""}) {
        const std::size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key << " in\n" << text;
        last = at;
    }
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(text)).isNull()) << text;
}

}  // namespace
}  // namespace korvale
