#pragma once
// The time stamp of a login, "yyyy:mm:dd:hh:nn" on the server's clock.
#include <QDateTime>
#include <QString>

namespace vornal::web {

inline constexpr int kLoginStampWindowSeconds = 5 * 60;

QString LoginStamp(const QDateTime& now);

// True when the stamp's first five ":"-separated tokens are integers giving a
// valid date and time (seconds 0) within 5 minutes of Now, both ends included.
bool IsLoginStampValid(const QString& Stamp, const QDateTime& Now);

} // namespace vornal::web
