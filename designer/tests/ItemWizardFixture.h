#pragma once
// The item wizards' fixture: table t with an integer, a large integer, a
// float, a text and a date column, three rows, behind the database "Sales".
#include "QueryDataSet.h"
#include "WizardFixture.h"

#include <QComboBox>

namespace vornal::test {

inline const char* kItemWizardScript = R"(
create table t (id int, big bigint, price real, name text, sold date);
insert into t values (1, 10000000000, 2.5, 'Ann', '2024-01-05');
insert into t values (2, 20, 40.0, 'Bob', '2024-02-10');
insert into t values (3, 30, 1.25, 'Cid', '2024-03-15');
)";

inline const QStringList kItemWizardFields = {"id", "big", "price", "name", "sold"};

class ItemWizardFixture : public WizardFixture {
protected:
    QString Script() const override { return QString::fromLatin1(kItemWizardScript); }
    void SetUp() override
    {
        WizardFixture::SetUp();
        AddDatabase(QStringLiteral("Sales"), databaseFile);
    }

    // A shown wizard of the kind, its presets set by Load, tested on
    // "select * from t order by id" and driven to the page.
    template <class TWizard, class TLoad>
    std::unique_ptr<TWizard> WizardOnPage(int page, TLoad Load)
    {
        auto wizard = std::make_unique<TWizard>();
        Load(*wizard);
        wizard->show();
        NextTo(*wizard, 3);
        wizard->eSQL->setText(QStringLiteral("select * from t order by id"));
        NextTo(*wizard, page);
        return wizard;
    }
    template <class TWizard>
    std::unique_ptr<TWizard> WizardOnPage(int page)
    {
        return WizardOnPage<TWizard>(page, [](TWizard&) {});
    }

    static QStringList Entries(const QComboBox* list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names.append(list->itemText(i));
        return names;
    }
};

} // namespace vornal::test
