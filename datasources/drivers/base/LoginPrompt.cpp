/*
 * Holds one process-wide prompt in an atomic pointer; when none is installed, a static prompt that
 * always raises stands in, so callers always get something to ask.
 */
#include "LoginPrompt.h"

#include "Exception.h"

#include <atomic>

namespace vornal {

namespace {

std::atomic<ILoginPrompt*> installed{nullptr};

TRefusingLoginPrompt& Refusing()
{
    static TRefusingLoginPrompt prompt;
    return prompt;
}

} // namespace

bool TRefusingLoginPrompt::Ask(const QString& database, QString&, QString&, bool, bool)
{
    throw Exception(QStringLiteral("Password of database %1 is not saved in the project.").arg(database));
}

void SetLoginPrompt(ILoginPrompt* prompt)
{
    installed = prompt;
}

ILoginPrompt& LoginPrompt()
{
    // Loaded once so that the null check and the call use the same pointer.
    ILoginPrompt* prompt = installed;
    return prompt ? *prompt : Refusing();
}

bool ShowLoginPrompt(const QString& database, QString& userName, QString& password, bool userNameEnabled,
                     bool passwordEnabled)
{
    return LoginPrompt().Ask(database, userName, password, userNameEnabled, passwordEnabled);
}

} // namespace vornal
