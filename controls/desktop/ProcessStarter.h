#pragma once
// Starts the product's programs for the designer's commands. Tests replace
// the starter.
#include <QString>
#include <QStringList>

#include <functional>

namespace vornal::desktop {

class IProcessStarter {
public:
    virtual ~IProcessStarter() = default;
    // Starts Program with an argument vector and does not wait; false when
    // it cannot be started.
    virtual bool Start(const QString& Program, const QStringList& Arguments) = 0;
    // Starts Program without blocking; Done is called once on the calling
    // thread with the exit code (-1 when it could not be started or crashed)
    // and what it wrote to its standard output and error.
    using TRunDone = std::function<void(int ExitCode, const QString& Output)>;
    virtual void Run(const QString& Program, const QStringList& Arguments, TRunDone Done) = 0;
};

// The starter in use: the installed one, else the system's.
IProcessStarter& ProcessStarter();
// Installs a starter (not owned); null goes back to the system's.
void SetProcessStarter(IProcessStarter* Starter);

} // namespace vornal::desktop
