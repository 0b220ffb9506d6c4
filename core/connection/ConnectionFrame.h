#pragma once
// Settings frames of connection drivers. The frames are widgets of the
// designer; the core sees them through this interface and creates them through
// the factory the designer registers for each driver class.
#include <QString>
#include <functional>
#include <memory>

namespace vornal {

class TConnection;

class IConnectionFrame {
public:
    virtual ~IConnectionFrame() = default;
    // Frame controls -> connection settings (a typed password arrives plain).
    virtual void ReadSettings(TConnection& connection) const = 0;
    // Connection settings -> frame controls.
    virtual void ShowSettings(const TConnection& connection) = 0;
};

// Makes the frame of one driver, bound to that driver object.
using TConnectionFrameFactory = std::function<std::unique_ptr<IConnectionFrame>(TConnection& connection)>;

// Binds a frame factory to a driver class name (ignoring case); a second
// registration replaces the first.
void RegisterConnectionFrame(const QString& className, TConnectionFrameFactory factory);
// The factory for a class name; empty when none is registered.
TConnectionFrameFactory ConnectionFrameFactory(const QString& className);

} // namespace vornal
