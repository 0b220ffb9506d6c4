/*
 * Helpers for the web servers: a recursive wildcard file search, the link-login settings with the
 * reverse of their character scrambler, and a rewrite of messages that shows server paths relative
 * to the server folder or by name alone. ServerRelativePaths handles double-quoted paths first,
 * then strips the server folder, and lets WithoutFolders shorten any absolute path still left.
 */
#include "WebUtils.h"

#include "DashboardServerSettings.h"
#include "Exception.h"
#include "dsIniUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace vornal::web {

namespace {

QString withSlash(QString folder)
{
    // Backslashes become slashes and a trailing slash is ensured, so folder + name forms a path,
    // and startsWith matches only whole folder names.
    folder.replace(u'\\', u'/');
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString setting(const char* envName, const QString& iniKey, const char* fallback)
{
    // A non-empty environment variable wins over the settings file; an empty value in either falls
    // through to the fallback.
    const QByteArray env = qgetenv(envName);
    if (!env.isEmpty())
        return QString::fromUtf8(env);
    const QString value = ReadIniString(GetServerSettingsFileName(), QStringLiteral("Settings"), iniKey, QString());
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// Every absolute path of the text by its last name: a path begins with "/"
// at the start or after a space, a quote, a bracket, "=" or ",", and runs to
// the next space or quote, on over a space while the next word holds a "/"
// (a folder name with spaces). A URL's "//" is no path.
QString WithoutFolders(const QString& text)
{
    const auto ends = [](QChar c) { return c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>'; };
    const auto opens = [](QChar c) { return c.isSpace() || QStringView(u"\"'(=[,").contains(c); };
    const qsizetype size = text.size();
    const auto runEnd = [&](qsizetype at) {
        while (at < size && !ends(text[at]))
            ++at;
        return at;
    };
    QString out;
    out.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const bool path = text[i] == u'/' && i + 1 < size && !ends(text[i + 1]) && text[i + 1] != u'/' &&
                          (i == 0 || opens(text[i - 1]));
        if (!path) {
            out += text[i++];
            continue;
        }
        qsizetype end = runEnd(i);
        // "/a/My Docs/f.txt rest" runs on over the space because "Docs/f.txt" holds a slash, then
        // stops before "rest", and becomes "f.txt rest".
        while (end < size && text[end] == u' ') {
            const qsizetype next = runEnd(end + 1);
            if (!QStringView(text).mid(end + 1, next - end - 1).contains(u'/'))
                break;
            end = next;
        }
        // A folder named with its trailing slash keeps it.
        qsizetype stop = end;
        // Trailing slashes are skipped only to find the name: "/srv/data/" becomes "data/".
        while (stop > i + 1 && text[stop - 1] == u'/')
            --stop;
        const qsizetype lastSlash = text.lastIndexOf(u'/', stop - 1);
        out += QStringView(text).mid(lastSlash + 1, end - lastSlash - 1);
        i = end;
    }
    return out;
}

} // namespace

int FindFiles(const QString& Mask, const QString& Folder, bool Recursive, bool FullPath, QStringList& List)
{
    const QString folder = withSlash(Folder);
    QDir dir(folder);
    int count = 0;
    const QStringList files = dir.entryList({Mask}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files) {
        List << (FullPath ? folder + name : name);
        ++count;
    }
    if (Recursive) {
        // NoSymLinks keeps linked folders out of the descent, which also keeps a link loop from
        // recursing forever.
        const QStringList folders = dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                  QDir::Name | QDir::IgnoreCase);
        for (const QString& sub : folders)
            count += FindFiles(Mask, folder + sub, Recursive, FullPath, List);
    }
    return count;
}

LinkLoginSettings ReadLinkLoginSettings()
{
    LinkLoginSettings s;
    s.alphabet = setting("VORNAL_LINK_LOGIN_ALPHABET", QStringLiteral("LinkLoginAlphabet"), kDefaultLinkLoginAlphabet);
    s.key = setting("VORNAL_LINK_LOGIN_KEY", QStringLiteral("LinkLoginKey"), kDefaultLinkLoginKey);
    s.enabled = ReadIniString(GetServerSettingsFileName(), QStringLiteral("Settings"), QStringLiteral("LinkLogin"),
                              QStringLiteral("1"))
                    .trimmed() != QStringLiteral("0");

    // If the set of characters is smaller than the alphabet, some character repeats.
    QSet<QChar> seen;
    for (QChar c : s.alphabet)
        seen.insert(c);
    if (s.alphabet.size() < 2 || seen.size() != s.alphabet.size())
        throw Exception(QStringLiteral("The link-login alphabet must hold at least two characters, none of them twice"));
    bool keyOk = s.key.size() == 12;
    for (QChar c : s.key)
        keyOk = keyOk && c >= u'a' && c <= u'z' && seen.contains(c);
    if (!keyOk)
        throw Exception(QStringLiteral("The link-login key must be 12 lowercase letters of the link-login alphabet"));
    return s;
}

QChar UnscrambleChar(QChar C, QChar KeyChar, const QString& Alphabet)
{
    // Positions count from 1, so indexOf's -1 becomes 0. With alphabet "abc", C 'a' (1) and key
    // 'b' (2) give r = -1 + 3 = 2, that is 'b'. A key character outside the alphabet gives q = 0
    // and leaves C as it is.
    const qsizetype p = Alphabet.indexOf(C) + 1;
    if (p == 0)
        return C;
    const qsizetype q = Alphabet.indexOf(KeyChar) + 1;
    qsizetype r = p - q;
    if (r <= 0)
        r += Alphabet.size();
    return Alphabet.at(r - 1);
}

QString Unscramble(const QString& Text, const QString& Key, const QString& Alphabet)
{
    if (Key.isEmpty())
        return Text;
    QString out = Text;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = UnscrambleChar(out.at(i), Key.at(i % Key.size()), Alphabet);
    return out;
}

QString ServerRelativePaths(const QString& Message, const QString& Folder)
{
    // Captures a slash and everything up to the next double quote, without the quotes themselves.
    static const QRegularExpression quotedPath(QStringLiteral("\"(/[^\"]*)\""));
    const QString inside = Folder.isEmpty() ? QString() : withSlash(QDir::cleanPath(Folder));
    QString result;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& m : quotedPath.globalMatch(Message)) {
        const QString path = QDir::cleanPath(m.captured(1));
        result += Message.mid(from, m.capturedStart(1) - from);
        // The quotes stay around the replacement. With Folder /srv/x, "/srv/x/a/b.vdash" gives
        // "a/b.vdash" and "/etc/p" gives "p".
        result += !inside.isEmpty() && path.startsWith(inside) ? path.mid(inside.size()) : QFileInfo(path).fileName();
        from = m.capturedEnd(1);
    }
    result += Message.mid(from);
    // Unquoted, the server folder goes from the paths (also as the file
    // system names it, links resolved), and other paths keep their names.
    if (!inside.isEmpty()) {
        result.replace(inside, QString());
        // canonicalFilePath answers empty for a folder that does not exist, and then only the
        // given spelling is removed.
        const QString canonical = QFileInfo(Folder).canonicalFilePath();
        if (!canonical.isEmpty())
            result.replace(withSlash(canonical), QString());
    }
    return WithoutFolders(result);
}

} // namespace vornal::web
