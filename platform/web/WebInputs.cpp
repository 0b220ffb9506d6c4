/*
 * Renders the input controls and takes their posted values. Each posted value arrives under the
 * control's name and goes to readPostedValue. That method either stores the value or throws
 * EConvertError, leaving the control's own value unchanged. The combo box posts item indexes
 * rather than texts. With an OnChange handler it also posts a "change" event, which
 * ComboBox::acceptsEvent and fireEvent handle.
 */
#include "WebInputs.h"

#include "Exception.h"
#include "WebHtml.h"
#include "WebRenderContext.h"

namespace vornal::web {

namespace {

QString disabledAttribute(const Control& c)
{
    return c.isEnabled() ? QString() : QStringLiteral(" disabled");
}

} // namespace

void Edit::render(RenderContext& ctx) const
{
    // A password edit never writes its value attribute, so its stored text does not reach the
    // page.
    QString html = QStringLiteral("<input type=\"%1\"").arg(isPassword() ? "password" : "text") +
                   commonAttributes(QStringLiteral("vw-edit")) +
                   QStringLiteral(" name=\"%1\"").arg(htmlEscape(name()));
    if (!isPassword())
        html += QStringLiteral(" value=\"%1\"").arg(htmlEscape(text_));
    if (maxLength_ > 0)
        html += QStringLiteral(" maxlength=\"%1\"").arg(maxLength_);
    if (readOnly_)
        html += QLatin1String(" readonly");
    ctx.html += html + disabledAttribute(*this) + u'>';
}

void Edit::readPostedValue(const QString& value)
{
    // A posted value longer than the limit is cut: with maxLength 5, "abcdefg" is kept as "abcde".
    text_ = maxLength_ > 0 ? value.left(maxLength_) : value;
}

void ComboBox::setItems(QStringList items)
{
    items_ = std::move(items);
    // The chosen index survives only if it is still inside the new list; otherwise nothing is
    // chosen.
    if (itemIndex_ >= items_.size())
        itemIndex_ = -1;
}

void ComboBox::setItemIndex(int index)
{
    itemIndex_ = index >= 0 && index < items_.size() ? index : -1;
}

QString ComboBox::text() const
{
    return itemIndex_ >= 0 ? items_.at(itemIndex_) : QString();
}

void ComboBox::render(RenderContext& ctx) const
{
    QString html = QLatin1String("<select") + commonAttributes(QStringLiteral("vw-combo")) +
                   QStringLiteral(" name=\"%1\"").arg(htmlEscape(name()));
    if (onChange_ && isEnabled())
        html += eventAttributes(QStringLiteral("change"));
    html += disabledAttribute(*this) + u'>';
    // When nothing is chosen, an empty option with value -1 is selected, so posting it back sends
    // -1, which readPostedValue accepts.
    if (itemIndex_ < 0)
        html += QLatin1String("<option value=\"-1\" selected></option>");
    for (int i = 0; i < items_.size(); ++i) {
        html += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                    .arg(i)
                    .arg(i == itemIndex_ ? QStringLiteral(" selected") : QString())
                    .arg(htmlEscape(items_.at(i)));
    }
    ctx.html += html + QLatin1String("</select>");
}

void ComboBox::readPostedValue(const QString& value)
{
    bool ok = false;
    const int index = value.toInt(&ok);
    // Only whole numbers from -1 to the last item's index are taken. Anything else throws, and the
    // current choice stays.
    if (!ok || index < -1 || index >= items_.size())
        throw EConvertError(QStringLiteral("'%1' is not a valid choice").arg(value));
    itemIndex_ = index;
}

bool ComboBox::acceptsEvent(const QString& event, const QString& arg) const
{
    return event == QLatin1String("change") && arg.isEmpty() && onChange_ && isEnabled();
}

void ComboBox::fireEvent(const QString& event, const QString&)
{
    if (event != QLatin1String("change") || !onChange_)
        return;
    EventHandler handler = onChange_;
    handler();
}

void DateEdit::render(RenderContext& ctx) const
{
    // The value is written in ISO form (yyyy-MM-dd), the same form readPostedValue parses. A null
    // date gives an empty field.
    ctx.html += QLatin1String("<input type=\"date\"") + commonAttributes(QStringLiteral("vw-date")) +
                QStringLiteral(" name=\"%1\" value=\"%2\"")
                    .arg(htmlEscape(name()), date_.isValid() ? date_.toString(Qt::ISODate) : QString()) +
                disabledAttribute(*this) + u'>';
}

void DateEdit::readPostedValue(const QString& value)
{
    // An empty posted field clears the date instead of being refused.
    if (value.isEmpty()) {
        date_ = QDate();
        return;
    }
    const QDate d = QDate::fromString(value, Qt::ISODate);
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(value));
    date_ = d;
}

void Button::render(RenderContext& ctx) const
{
    ctx.html += QLatin1String("<button type=\"button\"") + commonAttributes(QStringLiteral("vw-button")) +
                clickAttributes() + disabledAttribute(*this) + u'>' + htmlEscape(caption_) +
                QLatin1String("</button>");
}

} // namespace vornal::web
