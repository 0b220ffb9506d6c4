#pragma once
// Things made once under a key and held by whoever asked for them: callers
// asking for a key while it is made wait for that, and a thing lives as long
// as one of them holds it. A failed making leaves the key free for the next.
#include <QString>

#include <map>
#include <memory>
#include <mutex>

namespace vornal {

template <class T>
class TSharedSlots {
public:
    // The thing under key that someone holds, else the one make gives.
    template <class Make>
    std::shared_ptr<T> Get(const QString& key, const Make& make)
    {
        std::shared_ptr<Slot> slot;
        {
            std::lock_guard lock(lock_);
            std::erase_if(slots_, [&key](const auto& entry) {
                return entry.first != key && entry.second.use_count() == 1 && entry.second->held.expired();
            });
            std::shared_ptr<Slot>& found = slots_[key];
            if (!found)
                found = std::make_shared<Slot>();
            slot = found;
        }
        std::lock_guard making(slot->making);
        if (std::shared_ptr<T> held = slot->held.lock())
            return held;
        std::shared_ptr<T> made = make();
        slot->held = made;
        return made;
    }

private:
    struct Slot {
        std::mutex making;
        std::weak_ptr<T> held;
    };
    std::mutex lock_;
    std::map<QString, std::shared_ptr<Slot>> slots_;
};

} // namespace vornal
