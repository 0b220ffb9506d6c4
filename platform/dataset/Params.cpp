#include "Params.h"
#include "DataSetError.h"

namespace vornal {

namespace {

TFieldType TypeOfValue(const Variant& value)
{
    switch (value.type()) {
    case VarType::Boolean: return ftBoolean;
    case VarType::Integer: return ftInteger;
    case VarType::Double: return ftFloat;
    case VarType::Date: return ftDateTime;
    case VarType::String: return ftString;
    case VarType::WideString: return ftWideString;
    default: return ftUnknown;
    }
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

void TParam::SetValue(const Variant& value)
{
    if (dataType_ == ftUnknown)
        dataType_ = TypeOfValue(value);
    value_ = value;
}

TParam& TParams::Add(const QString& name, TFieldType type)
{
    params_.push_back(std::make_unique<TParam>(name, type));
    return *params_.back();
}

TParam* TParams::FindParam(const QString& name) const
{
    for (const auto& param : params_)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) const
{
    TParam* param = FindParam(name);
    if (!param)
        throw EDatabaseError(dsmsg::ParamNotFound.arg(name));
    return *param;
}

QString TParams::ParseSQL(const QString& sql, bool doCreate)
{
    return ParseSQL(sql, doCreate, GenericSqlRules());
}

QString TParams::ParseSQL(const QString& sql, bool doCreate, const SqlLexicalRules& rules)
{
    QString result;
    qsizetype copied = 0;
    for (const TSqlParamRef& ref : FindSqlParams(sql, rules)) {
        if (doCreate && !FindParam(ref.name))
            Add(ref.name);
        result += QStringView(sql).mid(copied, ref.position - copied);
        result += u'?';
        copied = ref.position + ref.length;
    }
    result += QStringView(sql).mid(copied);
    return result;
}

SqlLexicalRules GenericSqlRules()
{
    SqlLexicalRules rules;
    rules.bracketNames = true;
    rules.backtickNames = true;
    return rules;
}

std::vector<TSqlParamRef> FindSqlParams(const QString& sql, const SqlLexicalRules& rules)
{
    std::vector<TSqlParamRef> refs;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        if (const qsizetype skipped = SkipSqlCommentOrQuoted(sql, i, rules); skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u':' && next == u':') {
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

QString ReplaceSqlParams(const QString& sql, const std::vector<TSqlParamRef>& refs,
                         const std::function<QString(const TSqlParamRef&)>& replacement)
{
    QString text;
    qsizetype copied = 0;
    for (const TSqlParamRef& ref : refs) {
        text += QStringView(sql).mid(copied, ref.position - copied);
        text += replacement(ref);
        copied = ref.position + ref.length;
    }
    text += QStringView(sql).mid(copied);
    return text;
}

} // namespace vornal
