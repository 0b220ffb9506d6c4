/*
 * Reads the web server's HTTP settings from section Settings of the server settings file. Each
 * value is trimmed, and any value holding a control character raises an Exception that names the
 * key.
 */
#include "WebServerSettings.h"

#include "DashboardServerSettings.h"
#include "Exception.h"
#include "WebServer.h"
#include "dsIniUtils.h"

#include <QRegularExpression>

namespace vornal::web {

namespace {

QString setting(const QString& key)
{
    const QString value =
        ReadIniString(GetServerSettingsFileName(), QStringLiteral("Settings"), key, QString()).trimmed();
    for (QChar c : value)
        if (c.category() == QChar::Other_Control)
            throw Exception(QStringLiteral("The setting %1 must not hold control characters").arg(key));
    return value;
}

} // namespace

QString ReadContentSecurityPolicy()
{
    QString policy = setting(QStringLiteral("ContentSecurityPolicy"));
    if (policy.isEmpty())
        policy = QString::fromLatin1(kDefaultContentSecurityPolicy);
    const QString ancestors = setting(QStringLiteral("FrameAncestors"));
    if (ancestors.isEmpty())
        return policy;
    // A ";" would start a new directive and a "," would separate policies, so either is refused.
    if (ancestors.contains(u';') || ancestors.contains(u','))
        throw Exception(QStringLiteral("The setting FrameAncestors must be one list of sources, without \";\""));
    QStringList directives;
    // Every frame-ancestors directive of the policy is dropped, matched on its first word with
    // case ignored, so the setting's list is the only one; "default-src 'self'; frame-ancestors
    // 'none'" with FrameAncestors 'self' gives "default-src 'self'; frame-ancestors 'self'".
    for (const QString& d : policy.split(u';', Qt::SkipEmptyParts)) {
        const QString directive = d.trimmed();
        if (!directive.isEmpty() && directive.section(u' ', 0, 0).compare(QLatin1String("frame-ancestors"),
                                                                          Qt::CaseInsensitive) != 0)
            directives << directive;
    }
    directives << QStringLiteral("frame-ancestors ") + ancestors;
    return directives.join(QLatin1String("; "));
}

QString ReadInstanceId()
{
    return setting(QStringLiteral("InstanceId"));
}

std::vector<std::string> ReadTrustedProxies()
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    std::vector<std::string> proxies;
    // Spaces, tabs and commas in any mix separate the addresses, and empty pieces are skipped, so
    // an unset value gives an empty list.
    for (const QString& address : setting(QStringLiteral("TrustedProxies")).split(separators, Qt::SkipEmptyParts))
        proxies.push_back(address.toStdString());
    return proxies;
}

} // namespace vornal::web
