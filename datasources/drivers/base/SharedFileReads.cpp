/*
 * Shares one read per key among callers: each key has a slot with its own mutex and a weak pointer
 * to the value, so concurrent callers wait for one read and later callers reuse it while anyone
 * still holds it. The map lock covers only slot lookup, so different keys are read in parallel.
 */
#include "SharedFileReads.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace vornal {

namespace {

struct Slot {
    std::mutex reading;
    std::weak_ptr<const void> value;
};

std::mutex cacheLock;
std::map<QString, std::shared_ptr<Slot>> slotsByKey;

} // namespace

QString FileIdentity(const QString& path)
{
    const QFileInfo file(path);
    struct stat s {};
    // A directory, a missing file or a failed stat gives an empty identity.
    if (!file.isFile() || ::stat(QFile::encodeName(path).constData(), &s) != 0)
        return QString();
    // Nanoseconds: a file replaced within one millisecond is another file.
    const auto time = [](const timespec& t) { return QString::number(qint64(t.tv_sec) * 1000000000 + t.tv_nsec); };
    return QStringList{file.canonicalFilePath(), QString::number(s.st_dev), QString::number(s.st_ino),
                       QString::number(s.st_size), time(s.st_mtim), time(s.st_ctim)}
        .join(QChar(0x1F));
}

std::shared_ptr<const void> SharedFileReadOf(const QString& key, const std::function<std::shared_ptr<const void>()>& read)
{
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(cacheLock);
        std::erase_if(slotsByKey, [&key](const auto& entry) {
            // Idle slots of other keys whose values have expired are pruned on each call.
            return entry.first != key && entry.second.use_count() == 1 && entry.second->value.expired();
        });
        std::shared_ptr<Slot>& found = slotsByKey[key];
        if (!found)
            found = std::make_shared<Slot>();
        slot = found;
    }
    std::lock_guard reading(slot->reading);
    if (std::shared_ptr<const void> value = slot->value.lock())
        return value;
    // If read raises, the slot keeps its old expired value.
    std::shared_ptr<const void> value = read();
    slot->value = value;
    return value;
}

} // namespace vornal
