/*
 * Turns the parameters and the analysed region into Qt JSON values. Parameter texts pass through
 * Typed, which looks up the setting's type and falls back to a string; the region's real numbers
 * pass through Number.
 */
#include "cli/ExportValues.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

#include "engine/SettingsTable.h"

namespace korvale {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// JSON has no NaN or infinity, so these become null, which is what a default QJsonValue holds.
QJsonValue Number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

QJsonValue Typed(const std::string& key, const std::string& text) {
    const SettingInfo* info = FindSetting(key);
    if (!info) return Q(text);
    // Each case returns when its reader succeeds and breaks when it fails, so unreadable text
    // reaches the string return at the end.
    switch (info->type) {
        case SettingType::Bool:
            if (const std::optional<bool> b = ReadStoredBool(text)) return *b;
            break;
        case SettingType::Int16:
        case SettingType::Int32:
            // Where std::int64_t is long, QJsonValue's constructors would be ambiguous without the
            // cast.
            if (const std::optional<std::int64_t> i = ReadStoredInteger(text))
                return static_cast<qint64>(*i);
            break;
        case SettingType::Double:
            if (const std::optional<double> d = ReadStoredSingle(text)) {
                // The text as written, not the widened single: 0.1 stays 0.1.
                bool ok = false;
                // ReadStoredSingle decides whether the text counts as a number; this second parse
                // supplies the value, and the widened single serves only if QString cannot read
                // the notation.
                const double exact = Q(text).toDouble(&ok);
                return ok ? exact : *d;
            }
            break;
    }
    return Q(text);
}

}  // namespace

OrderedJsonObject TypedParameters(
    const std::vector<std::pair<std::string, std::string>>& parameters) {
    OrderedJsonObject o;
    for (const auto& [key, value] : parameters) o.insert(Q(key), Typed(key, value));
    return o;
}

QJsonObject RegionJson(const RegionStatement& r) {
    QJsonObject o;
    o.insert("kind", Q(r.kind));
    o.insert("chosen", Q(r.chosen));
    o.insert("summary", Q(r.Summary()));
    o.insert("centre", QJsonArray{Number(r.centre.x), Number(r.centre.y), Number(r.centre.z)});
    // A cylinder keeps its radius in dimensions.x and its height in dimensions.y; for other kinds
    // all three components are exported.
    if (r.kind == "cylinder") {
        o.insert("radius", Number(r.dimensions.x));
        o.insert("height", Number(r.dimensions.y));
    } else {
        o.insert("dimensions", QJsonArray{Number(r.dimensions.x), Number(r.dimensions.y),
                                          Number(r.dimensions.z)});
    }
    if (r.kind == "convex hull") o.insert("facets", static_cast<qint64>(r.facets));
    o.insert("volume", Number(r.volume));
    o.insert("hull_volume", Number(r.hullVolume));
    o.insert("stated_bounds", r.stated == "none" ? QJsonValue() : QJsonValue(Q(r.stated)));
    o.insert("stated_volume", Number(r.statedVolume));
    o.insert("crystals", static_cast<qint64>(r.crystals));
    o.insert("outside_stated_bounds", static_cast<qint64>(r.outsideStated));
    QJsonArray warnings;
    for (const std::string& w : r.warnings) warnings.append(Q(w));
    o.insert("warnings", warnings);
    return o;
}

}  // namespace korvale
