/*
 * Formats a login's time stamp to the minute, and accepts a stamp only when its date and time are
 * valid and lie within the window around Now.
 */
#include "LoginStamp.h"

#include "dsStringUtils.h"

#include <QTimeZone>

namespace vornal::web {

QString LoginStamp(const QDateTime& now)
{
    return now.toString(QStringLiteral("yyyy:MM:dd:hh:mm"));
}

bool IsLoginStampValid(const QString& Stamp, const QDateTime& Now)
{
    int parts[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        parts[i] = GetToken(Stamp, u':', i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime time(parts[3], parts[4]);
    if (!date.isValid() || !time.isValid())
        return false;
    // The stamp is read in Now's time zone so msecsTo compares like with like; a stamp exactly 300
    // s before or after Now still passes.
    const QDateTime stamp(date, time, Now.timeZone());
    const qint64 distance = Now.msecsTo(stamp);
    return qAbs(distance) <= qint64(kLoginStampWindowSeconds) * 1000;
}

} // namespace vornal::web
