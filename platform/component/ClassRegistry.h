#pragma once
// The classes a reader may create by name. One registry per program, filled at
// start; lookups may run on any thread.
#include "Persistent.h"

#include <QReadWriteLock>
#include <vector>

namespace vornal {

class TClassRegistry {
public:
    static TClassRegistry& Global();

    // Registering the same class again does nothing; another class of the same
    // name raises EFilerError "A class named X already exists".
    void Register(const TClassInfo& info);
    void Unregister(const TClassInfo& info);
    // Ignores case; null when no class of that name is registered.
    const TClassInfo* Get(QStringView name) const;
    // Raises EClassNotFound "Class X not found".
    const TClassInfo& Find(QStringView name) const;

private:
    mutable QReadWriteLock lock_;
    std::vector<const TClassInfo*> classes_;
};

inline void RegisterClass(const TClassInfo& info)
{
    TClassRegistry::Global().Register(info);
}
template <class T>
void RegisterClass()
{
    RegisterClass(T::StaticClassInfo());
}
inline void UnregisterClass(const TClassInfo& info)
{
    TClassRegistry::Global().Unregister(info);
}
inline const TClassInfo* GetClass(QStringView name)
{
    return TClassRegistry::Global().Get(name);
}
inline const TClassInfo& FindClass(QStringView name)
{
    return TClassRegistry::Global().Find(name);
}

} // namespace vornal
