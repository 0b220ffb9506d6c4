#pragma once
// What the item editors copy alike: the item taken as its kind, the caption
// page, and the query pages of the kinds that read a query.
#include "Exception.h"
#include "FConnectionWizard.h"

namespace vornal {
class TDashboardDataset;
class TDashboardItem;
} // namespace vornal

namespace vornal::desktop {

// An object taken as a class it is not.
class EInvalidCast : public Exception {
public:
    EInvalidCast() : Exception(QStringLiteral("Invalid class typecast")) {}
};

// The item as the kind T; EInvalidCast when it is not one.
template <class T>
T& ItemAs(TDashboardItem* Item)
{
    auto* item = dynamic_cast<T*>(Item);
    if (!item)
        throw EInvalidCast();
    return *item;
}

// Caption and description.
void LoadCaption(TItemWizardForm& Wizard, const TDashboardItem& Item);
void StoreCaption(TItemWizardForm& Wizard, TDashboardItem& Item);
// Caption and description, the database (none selected when the list lacks
// it), the SQL text and the calculated fields.
void LoadQuery(TConnectionWizardForm& Wizard, const TDashboardDataset& Item);
// The same back, in the order Caption, Description, Database,
// CalculatedFields, SQL.
void StoreQuery(TConnectionWizardForm& Wizard, TDashboardDataset& Item);

} // namespace vornal::desktop
