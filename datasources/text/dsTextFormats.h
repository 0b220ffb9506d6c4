#pragma once
// How the values of a text or XML file are written, as a table of those
// drivers and their import wizards keep it.
#include "CharProperty.h"

#include <QString>

namespace vornal {

struct TTextValueFormats {
    // Number separators; code 0 when not set.
    QChar ThousandSeparator = QChar(0);
    QChar DecimalSeparator = QChar(0);
    // Masks of dates and times (empty: the platform's conversion) and the
    // texts of empty ones.
    QString DateFormat;
    QString EmptyDate;
    QString TimeFormat;
    QString EmptyTime;
    QString BoolTrue;
    QString BoolFalse;
};

// The properties of a table class that holds the formats, in the order its
// files store them: the separators, then (after what the class stores between
// them) the dates, times and booleans.
template <class T>
void PublishSeparators(TPropertyBuilder<T>& p)
{
    CharProperty<T>(p, "ThousandSeparator", &T::ThousandSeparator);
    CharProperty<T>(p, "DecimalSeparator", &T::DecimalSeparator);
}

template <class T>
void PublishDateTimeAndBooleans(TPropertyBuilder<T>& p)
{
    p.String("DateFormat", &T::DateFormat);
    p.String("EmptyDate", &T::EmptyDate);
    p.String("TimeFormat", &T::TimeFormat);
    p.String("EmptyTime", &T::EmptyTime);
    p.String("BoolTrue", &T::BoolTrue);
    p.String("BoolFalse", &T::BoolFalse);
}

} // namespace vornal
