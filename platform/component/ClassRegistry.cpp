/*
 * Keeps a program-wide list of pointers to class descriptions. A read-write lock lets lookups run
 * at the same time, while Register and Unregister take it exclusively.
 */
#include "ClassRegistry.h"

#include "ComponentErrors.h"
#include "NameCompare.h"

#include <algorithm>

namespace vornal {

TClassRegistry& TClassRegistry::Global()
{
    static TClassRegistry registry;
    return registry;
}

void TClassRegistry::Register(const TClassInfo& info)
{
    QWriteLocker lock(&lock_);
    for (const TClassInfo* c : classes_) {
        // Identity is checked before the name, so registering the same TClassInfo twice returns
        // quietly.
        if (c == &info)
            return;
        if (c->name.compare(info.name, Qt::CaseInsensitive) == 0)
            throw EFilerError(QStringLiteral("A class named %1 already exists").arg(info.name));
    }
    classes_.push_back(&info);
}

void TClassRegistry::Unregister(const TClassInfo& info)
{
    QWriteLocker lock(&lock_);
    std::erase(classes_, &info);
}

const TClassInfo* TClassRegistry::Get(QStringView name) const
{
    QReadLocker lock(&lock_);
    for (const TClassInfo* c : classes_)
        if (SameName(name, c->name))
            return c;
    return nullptr;
}

const TClassInfo& TClassRegistry::Find(QStringView name) const
{
    if (const TClassInfo* c = Get(name))
        return *c;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
}

} // namespace vornal
