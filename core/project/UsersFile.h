#pragma once
// The web servers' users file: one top-level section per user (Name = the
// user name) with the sub-sections "Password", "All" ("1": every dashboard)
// and "Dashboards" (one sub-section per permitted project file name).
//
// Passwords are stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt
// and hash in base64). A plain value from an older file is still accepted at
// login and replaced by a hash when the file is next saved.
#include "dfmSettings.h"

#include <QString>
#include <QStringList>

namespace vornal {

inline constexpr int PasswordHashIterations = 600000;

// GetCommonAppDataFolder("VornalDashboard") + "Users.cfg".
QString UsersFileName();

QString HashPassword(const QString& password, int iterations = PasswordHashIterations);
bool IsPasswordHash(const QString& stored);
// A value in the hash form that does not parse: no password matches it, and
// saving keeps it as it is.
bool IsDamagedHash(const QString& stored);
// Compares in constant time; a stored value that is not a hash is a legacy
// plain password, compared exactly. A malformed hash matches nothing.
bool VerifyPassword(const QString& stored, const QString& password);

// The user's "Password" sub-section (created when missing) gets the hash.
void SetUserPassword(TSection& user, const QString& password);
// "All" holds "1"; a missing "All" counts as "0".
bool UserMaySeeAll(const TSection& user);
// The form under which the users file compares user names (case folded):
// names with the same key are one user.
QString UserNameKey(const QString& userName);
// All, or a "Dashboards" sub-section named like the file (ignoring case).
bool UserMaySeeDashboard(const TSection& user, const QString& fileName);
// The user's section when the name (ignoring case) and the password match;
// null otherwise, also for a user without a "Password" sub-section. A damaged
// hash is refused and reported in the log (standard error). An unknown user, a
// user without a password and a plain stored password cost one hash of the
// default strength, like a wrong password.
TSection* CheckLogin(const TdfmSettings& users, const QString& userName, const QString& password);
// The password-hash iterations CheckLogin runs for that name: those of the
// user's stored hash, else those of the default strength.
quint64 LoginHashIterations(const TdfmSettings& users, const QString& userName);
// Password-hash iterations run so far on the calling thread: what logins cost.
quint64 PasswordHashIterationsRun();

// Replaces every plain password by its hash, then writes the file (folder
// created when missing) readable and writable by its owner, readable by its
// group, nothing for others. A failed write leaves the old file.
void SaveUsersFile(TdfmSettings& users, const QString& fileName = UsersFileName());

} // namespace vornal
