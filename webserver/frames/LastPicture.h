#pragma once
// What a frame's picture was last drawn from, so that a frame whose data and
// size did not change keeps its picture instead of painting it again.
#include <QSize>
#include <optional>

namespace vornal::web {

template <class Description>
class TLastPicture {
public:
    bool Same(const Description& description, QSize size) const
    {
        return drawn_ && size == size_ && *drawn_ == description;
    }
    void Remember(Description description, QSize size)
    {
        drawn_ = std::move(description);
        size_ = size;
    }

private:
    std::optional<Description> drawn_;
    QSize size_;
};

} // namespace vornal::web
