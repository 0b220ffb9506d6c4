/*
 * Replaces "%name%" placeholders in one left-to-right pass. VariablePlaceholders builds the
 * (placeholder, value) pairs for the variables a text names, and SubstitutePlaceholders applies
 * such a list, optionally dropping other placeholder-shaped tokens. DescriptionText joins the two
 * and turns failures into bracketed messages.
 */
#include "TextPlaceholders.h"

#include "DashboardVariables.h"

namespace vornal {

namespace {

// The length of the "%name%" at the start of the text; 0 when none stands there.
qsizetype OtherPlaceholderLength(QStringView text)
{
    // A match needs at least three characters: "%", a letter or "_", and a closing "%". For
    // example "%a%" gives 3 and "%1%" gives 0.
    if (text.size() < 3 || text.at(0) != u'%' || !(text.at(1).isLetter() || text.at(1) == u'_'))
        return 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        if (text.at(i) == u'%')
            return i + 1;
        if (!text.at(i).isLetterOrNumber() && text.at(i) != u'_')
            return 0;
    }
    // Reaching the end without a closing "%" means no placeholder, so a trailing "%abc" is kept.
    return 0;
}

} // namespace

QString SubstitutePlaceholders(const QString& Text, const std::vector<TTextPlaceholder>& Placeholders, bool DropOthers)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size();) {
        const TTextPlaceholder* found = nullptr;
        // Only a "%" can start a placeholder. The first list entry that matches wins, so list
        // order decides between names where one is a prefix of another.
        if (Text.at(i) == u'%')
            for (const TTextPlaceholder& p : Placeholders)
                if (QStringView(Text).mid(i).startsWith(p.first)) {
                    found = &p;
                    break;
                }
        if (found) {
            out += found->second;
            i += found->first.size();
        } else if (const qsizetype other = DropOthers ? OtherPlaceholderLength(QStringView(Text).mid(i)) : 0) {
            i += other;
        } else {
            // Any other character is copied, including a "%" that starts no placeholder.
            out += Text.at(i++);
        }
    }
    return out;
}

std::vector<TTextPlaceholder> VariablePlaceholders(const QString& Text, TDashboardVariables& Variables,
                                                   const std::function<QString(TDashboardVariable&)>& Value,
                                                   const std::function<QString(const QString&)>& Failure)
{
    std::vector<TTextPlaceholder> placeholders;
    // With no "%" in the text no variable is evaluated at all.
    if (!Text.contains(u'%'))
        return placeholders;
    const auto add = [&](const QString& placeholder, const std::function<QString()>& value) {
        // Without Failure, an exception from the value passes to the caller. With Failure, only
        // Exception is caught, and its message becomes the placeholder's text.
        if (!Failure) {
            placeholders.emplace_back(placeholder, value());
            return;
        }
        try {
            placeholders.emplace_back(placeholder, value());
        } catch (const Exception& e) {
            placeholders.emplace_back(placeholder, Failure(e.message()));
        }
    };
    for (int i = 0; i < Variables.Count(); ++i) {
        TDashboardVariable* variable = Variables.Items(i);
        const QString placeholder = u'%' + variable->VarName() + u'%';
        // An empty VarName is skipped, since "%%" would match any doubled percent sign.
        if (!variable->VarName().isEmpty() && Text.contains(placeholder))
            add(placeholder, [&] { return Value(*variable); });
    }
    for (const QString& name : Variables.VanishedNames()) {
        const QString placeholder = u'%' + name + u'%';
        if (Text.contains(placeholder))
            add(placeholder, [&]() -> QString { throw TDashboardVariables::MissingVariable(name); });
    }
    return placeholders;
}

QString DescriptionText(const QString& Text, TDashboardVariables& Variables)
{
    const auto placeholders = VariablePlaceholders(
        Text, Variables, [](TDashboardVariable& variable) { return variable.GetResultText(); },
        [](const QString& message) { return u'[' + message + u']'; });
    // DropOthers is false, so placeholders of unknown names stay in the description as written.
    return SubstitutePlaceholders(Text, placeholders, false);
}

} // namespace vornal
