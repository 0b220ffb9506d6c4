#include "MySQLParamScan.h"

namespace vornal {

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Index just after the quote that closes the run opened before from.
qsizetype SkipQuoted(const QString& sql, qsizetype from, QChar quote, bool escapes)
{
    const qsizetype n = sql.size();
    for (qsizetype i = from; i < n; ++i) {
        if (escapes && sql[i] == u'\\')
            ++i;
        else if (sql[i] == quote) {
            if (i + 1 < n && sql[i + 1] == quote)
                ++i; // a doubled quote stands for itself
            else
                return i + 1;
        }
    }
    return n;
}

qsizetype SkipLine(const QString& sql, qsizetype from)
{
    const qsizetype end = sql.indexOf(u'\n', from);
    return end < 0 ? sql.size() : end + 1;
}

} // namespace

std::vector<TSqlParamRef> FindMySQLParams(const QString& sql)
{
    std::vector<TSqlParamRef> refs;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            i = SkipQuoted(sql, i + 1, c, true);
        } else if (c == u'`') {
            i = SkipQuoted(sql, i + 1, c, false);
        } else if (c == u'#') {
            i = SkipLine(sql, i + 1);
        } else if (c == u'-' && next == u'-' && (i + 2 >= n || sql[i + 2].isSpace() || sql[i + 2] < u' ')) {
            i = SkipLine(sql, i + 2);
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u':' && next == u':') {
            i += 2;
        } else if (c == u':' && next == u'"') {
            const qsizetype end = sql.indexOf(u'"', i + 2);
            if (end < 0)
                break;
            refs.push_back({sql.mid(i + 2, end - i - 2), i, end + 1 - i});
            i = end + 1;
        } else if (c == u':' && IsNameChar(next)) {
            qsizetype end = i + 1;
            while (end < n && IsNameChar(sql[end]))
                ++end;
            refs.push_back({sql.mid(i + 1, end - i - 1), i, end - i});
            i = end;
        } else {
            ++i;
        }
    }
    return refs;
}

QString MySQLPlaceholders(const QString& sql, const std::vector<TSqlParamRef>& refs)
{
    QString text;
    qsizetype copied = 0;
    for (const TSqlParamRef& ref : refs) {
        text += QStringView(sql).mid(copied, ref.position - copied);
        text += u'?';
        copied = ref.position + ref.length;
    }
    text += QStringView(sql).mid(copied);
    return text;
}

} // namespace vornal
