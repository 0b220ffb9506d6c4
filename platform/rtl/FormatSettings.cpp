#include "FormatSettings.h"

namespace vornal {

namespace {

FormatSettings fromEnvironment()
{
    FormatSettings fs;
    const QString dateFormat = qEnvironmentVariable("VORNAL_DATE_FORMAT");
    if (!dateFormat.isEmpty()) {
        fs.shortDateFormat = dateFormat;
        for (QChar c : dateFormat) {
            if (!c.isLetter()) {
                fs.dateSeparator = c;
                break;
            }
        }
    }
    const QString decimal = qEnvironmentVariable("VORNAL_DECIMAL_SEPARATOR");
    if (decimal.size() == 1) {
        fs.decimalSeparator = decimal.at(0);
        if (fs.thousandSeparator == fs.decimalSeparator)
            fs.thousandSeparator = fs.decimalSeparator == u',' ? u'.' : u',';
    }
    return fs;
}

FormatSettings makeInvariant()
{
    FormatSettings fs;
    fs.dateSeparator = u'-';
    fs.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.longDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

} // namespace

const FormatSettings& FormatSettings::defaults()
{
    static const FormatSettings settings = fromEnvironment();
    return settings;
}

const FormatSettings& FormatSettings::invariant()
{
    static const FormatSettings settings = makeInvariant();
    return settings;
}

} // namespace vornal
