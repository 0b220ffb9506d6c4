#pragma once
// What the connections of several sessions read from one file, read once:
// the file's identity as the key of a read, and reads kept while any
// connection holds them.
#include <QString>

#include <functional>
#include <memory>

namespace vornal {

// The file as it is now: its canonical path, device and inode, size and
// modification and status-change times, joined; empty when there is no such
// file.
QString FileIdentity(const QString& path);

// The read under key: the one a caller holds already, else what read gives,
// kept while any caller holds it. Callers asking for a key while it is read
// wait for that read; a read that raises keeps nothing.
std::shared_ptr<const void> SharedFileReadOf(const QString& key, const std::function<std::shared_ptr<const void>()>& read);

template <typename T>
std::shared_ptr<const T> SharedFileRead(const QString& key, const std::function<std::shared_ptr<const T>()>& read)
{
    return std::static_pointer_cast<const T>(SharedFileReadOf(key, [&read] { return std::shared_ptr<const void>(read()); }));
}

} // namespace vornal
