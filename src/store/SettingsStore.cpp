#include "store/SettingsStore.h"

#include <QLoggingCategory>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

#include "engine/SettingsDefaults.h"

namespace korvale {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "korvale.settings", QtWarningMsg)

constexpr const char* kFrontEndSection = "FrontEnd/";
constexpr const char* kDistanceFunctionsKey = "FrontEnd/distanceFunctions";

QString Q(const std::string& text) { return QString::fromStdString(text); }

const SettingInfo& KnownSetting(const std::string& key) {
    const SettingInfo* info = FindSetting(key);
    if (!info) throw std::invalid_argument("unknown setting \"" + key + "\"");
    return *info;
}

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Korvale"), QStringLiteral("Korvale"))) {
}

SettingsStore::SettingsStore(const std::string& iniPath)
    : settings_(std::make_unique<QSettings>(Q(iniPath), QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::fileName() const { return settings_->fileName().toStdString(); }

std::optional<std::string> SettingsStore::storedText(const std::string& key) const {
    QVariant value = settings_->value(Q(key));
    if (!value.isValid()) return std::nullopt;
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? std::string("true") : std::string("false");
        case QMetaType::QStringList:
            // An INI value with an unquoted comma ("0,5") comes back as a list.
            return value.toStringList().join(QLatin1Char(',')).toStdString();
        default:
            return value.toString().toStdString();
    }
}

std::vector<std::string> SettingsStore::storedKeys() const {
    std::vector<std::string> keys;
    for (const QString& key : settings_->allKeys()) keys.push_back(key.toStdString());
    return keys;
}

std::string SettingsStore::currentText(const SettingInfo& info) const {
    PrefStruct prefs = DefaultPrefs();
    if (std::optional<std::string> text = storedText(info.key)) {
        if (!SetPrefField(prefs, info, *text))
            throw std::invalid_argument(std::string("setting ") + info.key +
                                        ": cannot read the stored value \"" + *text + "\"");
    }
    return PrefFieldText(prefs, info);
}

void SettingsStore::setText(const std::string& key, const std::string& text) {
    const SettingInfo& info = KnownSetting(key);
    auto unreadable = [&]() {
        return std::invalid_argument("setting " + key + ": \"" + text + "\" is not " +
                                     (info.type == SettingType::Bool     ? "a boolean (YES or NO)"
                                      : info.type == SettingType::Double ? "a number"
                                                                         : "an integer"));
    };
    switch (info.type) {
        case SettingType::Bool: {
            std::optional<bool> v = ReadStoredBool(text);
            if (!v) throw unreadable();
            settings_->setValue(Q(key), *v);
            break;
        }
        case SettingType::Int16:
        case SettingType::Int32: {
            // Kept as given; filling the record truncates to the field's width.
            std::optional<std::int64_t> v = ReadStoredInteger(text);
            if (!v) throw unreadable();
            settings_->setValue(Q(key), static_cast<qlonglong>(*v));
            break;
        }
        case SettingType::Double: {
            std::optional<double> v = ReadStoredSingle(text);
            if (!v) throw unreadable();
            settings_->setValue(Q(key), Q(SingleText(static_cast<float>(*v))));
            break;
        }
    }
}

void SettingsStore::restoreDefaults() {
    auto diagnostic = [](const std::string& line) { qCInfo(lcSettings).noquote() << Q(line); };
    for (const RestoredValue& value : RestoreDefaultValues(DefaultValues(), diagnostic)) {
        switch (value.kind) {
            case RestoredValue::Kind::Bool:
                settings_->setValue(Q(value.key), value.boolean);
                break;
            case RestoredValue::Kind::Integer:
                settings_->setValue(Q(value.key), static_cast<qlonglong>(value.integer));
                break;
            case RestoredValue::Kind::Real:
                // The INI form of a float would print its widened double
                // (0.8500000238418579); the single's own text reads back the same.
                settings_->setValue(Q(value.key), Q(SingleText(value.real)));
                break;
        }
    }
}

PrefStruct SettingsStore::prefStruct() const {
    return FillPrefStruct([this](const std::string& key) { return storedText(key); });
}

bool SettingsStore::IsFrontEndKey(const std::string& key) {
    return key.rfind(kFrontEndSection, 0) == 0;
}

bool SettingsStore::distanceFunctions() const {
    const std::optional<std::string> text = storedText(kDistanceFunctionsKey);
    return text && ReadStoredBool(*text).value_or(false);
}

void SettingsStore::setDistanceFunctions(bool on) {
    settings_->setValue(QString::fromLatin1(kDistanceFunctionsKey), on);
}

bool SettingsStore::sync(std::string* problem) {
    settings_->sync();
    switch (settings_->status()) {
        case QSettings::NoError:
            return true;
        case QSettings::AccessError:
            if (problem) *problem = "cannot write the settings file " + fileName();
            return false;
        case QSettings::FormatError:
            if (problem) *problem = "the settings file " + fileName() + " is not a valid INI file";
            return false;
    }
    return false;
}

}  // namespace korvale
