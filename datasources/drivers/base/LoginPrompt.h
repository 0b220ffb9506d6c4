#pragma once
// The drivers' login prompt: user name and password of a database whose
// password is not saved. The designer installs a dialog; everywhere else
// (the web servers, tools) the default refuses at once, since nobody could
// answer it there.
#include <QString>

namespace vornal {

class ILoginPrompt {
public:
    virtual ~ILoginPrompt() = default;
    // Asks for the login of the named database, starting from the given user
    // name and password; each edit is enabled by its flag. True on OK, with
    // both written back; false leaves them unchanged.
    virtual bool Ask(const QString& database, QString& userName, QString& password, bool userNameEnabled,
                     bool passwordEnabled) = 0;
};

// Raises "Password of database %s is not saved in the project." at once.
class TRefusingLoginPrompt : public ILoginPrompt {
public:
    bool Ask(const QString& database, QString& userName, QString& password, bool userNameEnabled,
             bool passwordEnabled) override;
};

// Installs a prompt (not owned); nullptr goes back to the refusing default.
void SetLoginPrompt(ILoginPrompt* prompt);
ILoginPrompt& LoginPrompt();

// Asks the installed prompt.
bool ShowLoginPrompt(const QString& database, QString& userName, QString& password, bool userNameEnabled,
                     bool passwordEnabled);

} // namespace vornal
