/*
 * Declares the one exception type of the data-set layer and the message texts its code raises.
 * Texts with %1 to %4 are filled with QString::arg in placeholder order.
 */
#pragma once
// Errors of the data-set layer. A data set with a name prefixes its messages
// with "Name: ", as in "Query1: Field 'Price' not found".
#include "Exception.h"
#include <QString>

namespace vornal {

// Takes every constructor of Exception unchanged. Field.cpp throws it for a changed definition on
// an open data set, for a field with no data set, and for access and value errors.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

namespace dsmsg {
inline const QString FieldNotFound = QStringLiteral("Field '%1' not found");
inline const QString DataSetClosed = QStringLiteral("Cannot perform this operation on a closed dataset");
inline const QString DataSetOpen = QStringLiteral("Cannot perform this operation on an open dataset");
inline const QString DataSetEmpty = QStringLiteral("Cannot perform this operation on an empty dataset");
inline const QString DataSetReadOnly = QStringLiteral("Cannot modify a read-only dataset");
inline const QString NotEditing = QStringLiteral("Dataset not in edit mode.");
inline const QString FieldReadOnly = QStringLiteral("Field '%1' cannot be modified");
// TDataSet::CheckRequiredFields fills %1 with the field's DisplayName.
inline const QString FieldRequired = QStringLiteral("Field '%1' must have a value");
inline const QString RecordNotFound = QStringLiteral("Record not found");
inline const QString ParamNotFound = QStringLiteral("Parameter '%1' not found");
// TField::AccessError fills %1 with the display name and %2 with the type name, for example
// "Cannot access field 'Price' as type Integer".
inline const QString FieldAccess = QStringLiteral("Cannot access field '%1' as type %2");
// TField::InvalidValue fills these in order: the rejected text, the kind of value, then the
// field's display name.
inline const QString InvalidValue = QStringLiteral("'%1' is not a valid %2 value for field '%3'");
// Takes four arguments in order: the value, the field, then the lower and upper bounds.
inline const QString OutOfRange = QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4");
inline const QString NoFilterEvaluator = QStringLiteral("No filter evaluator is installed for the filter text");
inline const QString FieldTypeUnsupported = QStringLiteral("Field type %1 is not supported");
} // namespace dsmsg

} // namespace vornal
