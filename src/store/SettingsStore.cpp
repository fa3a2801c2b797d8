#include "store/SettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "engine/SettingRanges.h"
#include "engine/SettingsDefaults.h"

namespace korvale {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "korvale.settings", QtWarningMsg)

constexpr const char* kFrontEndSection = "FrontEnd/";
constexpr const char* kDistanceFunctionsKey = "FrontEnd/distanceFunctions";
constexpr const char* kMoveBoundaryCrystalsKey = "FrontEnd/moveBoundaryCrystals";

QString Q(const std::string& text) { return QString::fromStdString(text); }

// An exclusive lock on a file beside the store, held while the object
// lives. flock rather than QLockFile: a waiter wakes the moment the lock is
// free (QLockFile polls with waits that grow to seconds, which twenty
// processes at once turn into minutes), and a lock dies with its process.
// The file stays; removing it would let two processes lock different files.
class StoreLock {
  public:
    explicit StoreLock(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

  private:
    int fd_ = -1;
};

// QSettings re-reads a file that another process changed only when its size
// or its modification time (to the millisecond) differs from what it read
// last. A writer keeps the lock until the coarse clock has passed its file's
// time stamp, so that every later write gets a later stamp and readers that
// hold the file (the desktop program) notice it. Writers do not rely on it:
// see MatchFile.
void WaitPastTimeStamp(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return;
    const long long stamp = st.st_mtim.tv_sec * 1000LL + st.st_mtim.tv_nsec / 1000000;
    for (int i = 0; i < 100; ++i) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec * 1000LL + now.tv_nsec / 1000000 > stamp) return;
        usleep(500);
    }
}

// Makes the view hold exactly what the file holds now (the caller holds the
// lock), so that the write that follows is the file plus the change. Without
// it the view may be stale: QSettings reads and stamps a file in two steps,
// unlocked, so a write landing between them leaves it with an older text
// under the newer size and time stamp, and it never reads that file again.
// The file is parsed from a copy under a name of its own, which Qt's
// process-wide cache of parsed files cannot serve. Keys whose value differs
// are set again and keys the file lacks are removed, so whatever Qt merges
// on the next sync, the result is right. False when the file cannot be
// parsed.
bool MatchFile(QSettings& view, const QString& file) {
    QTemporaryFile copy(file + QStringLiteral(".read-XXXXXX"));
    if (!copy.open()) return true;  // nowhere to copy: QSettings' own merge
    QFile source(file);
    if (source.open(QIODevice::ReadOnly)) copy.write(source.readAll());
    copy.close();
    QSettings disk(copy.fileName(), QSettings::IniFormat);
    if (disk.status() == QSettings::FormatError) return false;
    for (const QString& key : view.allKeys())
        if (!disk.contains(key)) view.remove(key);
    for (const QString& key : disk.allKeys()) {
        const QVariant value = disk.value(key);
        if (view.value(key) != value) view.setValue(key, value);
    }
    return true;
}

const SettingInfo& KnownSetting(const std::string& key) {
    const SettingInfo* info = FindSetting(key);
    if (!info) throw std::invalid_argument(UnknownSettingText(key));
    return *info;
}

// Why a store's file that is there cannot be read (QSettings reads such a
// file as an empty one), or an empty text; a missing file is no problem.
std::string ReadProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

}  // namespace

SettingsStore::SettingsStore() : settings_(open()) { checkReadable(); }

SettingsStore::SettingsStore(const std::string& iniPath) : iniPath_(iniPath), settings_(open()) {
    checkReadable();
}

void SettingsStore::checkReadable() {
    unreadable_ = ReadProblem(fileName());
    damaged_ = settings_->status() == QSettings::FormatError || !unreadable_.empty();
}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<QSettings> SettingsStore::open() const {
    if (iniPath_.empty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Korvale"), QStringLiteral("Korvale"));
    return std::make_unique<QSettings>(Q(iniPath_), QSettings::IniFormat);
}

std::string SettingsStore::fileName() const { return settings_->fileName().toStdString(); }

std::string SettingsStore::damage() const {
    if (!damaged_) return {};
    return "the settings file " + fileName() +
           " cannot be read: " + (unreadable_.empty() ? "it is not a valid INI file" : unreadable_);
}

void SettingsStore::update(const std::function<void(QSettings&)>& change) {
    const QString file = settings_->fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // Not QSettings' own "<file>.lock", which its sync takes inside this one.
    StoreLock lock(file + QStringLiteral(".update-lock"));
    if (!damaged_) {
        settings_->sync();  // take in what other processes wrote meanwhile
        damaged_ = !MatchFile(*settings_, file);
    }
    if (damaged_) {
        // What cannot be parsed cannot be merged: start the file afresh.
        settings_.reset();
        QFile::remove(file);
        settings_ = open();
        damaged_ = false;
        unreadable_.clear();
    }
    change(*settings_);
    settings_->sync();
    WaitPastTimeStamp(file);
}

std::optional<std::string> SettingsStore::storedText(const std::string& key) const {
    if (damaged_) return std::nullopt;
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
    if (damaged_) return keys;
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
    if (std::string problem = SettingRangeProblem(info, text); !problem.empty())
        throw std::invalid_argument(problem);
    auto unreadable = [&]() {
        return std::invalid_argument("setting " + key + ": \"" + text + "\" is not " +
                                     (info.type == SettingType::Bool     ? "a boolean (YES or NO)"
                                      : info.type == SettingType::Double ? "a number"
                                                                         : "an integer"));
    };
    QVariant value;
    switch (info.type) {
        case SettingType::Bool: {
            std::optional<bool> v = ReadStoredBool(text);
            if (!v) throw unreadable();
            value = *v;
            break;
        }
        case SettingType::Int16:
        case SettingType::Int32: {
            // A real number is stored truncated, as the record would take it.
            std::optional<std::int64_t> v = ReadStoredInteger(text);
            if (!v) throw unreadable();
            value = static_cast<qlonglong>(*v);
            break;
        }
        case SettingType::Double: {
            std::optional<double> v = ReadStoredSingle(text);
            if (!v) throw unreadable();
            value = Q(SingleText(static_cast<float>(*v)));
            break;
        }
    }
    update([&](QSettings& s) { s.setValue(Q(key), value); });
}

void SettingsStore::restoreDefaults() {
    auto diagnostic = [](const std::string& line) { qCInfo(lcSettings).noquote() << Q(line); };
    const std::vector<RestoredValue> values = RestoreDefaultValues(DefaultValues(), diagnostic);
    update([&](QSettings& s) {
        for (const RestoredValue& value : values) {
            switch (value.kind) {
                case RestoredValue::Kind::Bool:
                    s.setValue(Q(value.key), value.boolean);
                    break;
                case RestoredValue::Kind::Integer:
                    s.setValue(Q(value.key), static_cast<qlonglong>(value.integer));
                    break;
                case RestoredValue::Kind::Real:
                    // The INI form of a float would print its widened double
                    // (0.8500000238418579); the single's own text reads back the same.
                    s.setValue(Q(value.key), Q(SingleText(value.real)));
                    break;
            }
        }
    });
}

PrefStruct SettingsStore::prefStruct() const {
    return FillPrefStruct([this](const std::string& key) { return storedText(key); });
}

bool SettingsStore::IsFrontEndKey(const std::string& key) {
    return key.rfind(kFrontEndSection, 0) == 0;
}

bool SettingsStore::frontEndFlag(const char* key) const {
    const std::optional<std::string> text = storedText(key);
    return text && ReadStoredBool(*text).value_or(false);
}

void SettingsStore::setFrontEndFlag(const char* key, bool on) {
    update([&](QSettings& s) { s.setValue(QString::fromLatin1(key), on); });
}

bool SettingsStore::distanceFunctions() const { return frontEndFlag(kDistanceFunctionsKey); }

void SettingsStore::setDistanceFunctions(bool on) { setFrontEndFlag(kDistanceFunctionsKey, on); }

bool SettingsStore::moveBoundaryCrystals() const { return frontEndFlag(kMoveBoundaryCrystalsKey); }

void SettingsStore::setMoveBoundaryCrystals(bool on) {
    setFrontEndFlag(kMoveBoundaryCrystalsKey, on);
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
