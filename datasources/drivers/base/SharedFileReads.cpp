#include "SharedFileReads.h"

#include <QDateTime>
#include <QFileInfo>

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
    if (!file.isFile())
        return QString();
    return QStringList{file.canonicalFilePath(), QString::number(file.size()),
                       QString::number(file.lastModified().toMSecsSinceEpoch()),
                       QString::number(file.metadataChangeTime().toMSecsSinceEpoch())}
        .join(QChar(0x1F));
}

std::shared_ptr<const void> SharedFileReadOf(const QString& key, const std::function<std::shared_ptr<const void>()>& read)
{
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(cacheLock);
        std::erase_if(slotsByKey, [&key](const auto& entry) {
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
    std::shared_ptr<const void> value = read();
    slot->value = value;
    return value;
}

} // namespace vornal
