#pragma once
// "Databases": the project's databases, added and edited through the
// database dialog, copied under the next free name, deleted.
#include "FListForm.h"

namespace vornal {
class TDashboardProject;
}

namespace vornal::desktop {

class TDatabasesForm : public TItemsForm {
    Q_OBJECT
public:
    explicit TDatabasesForm(TDashboardProject* Project, QWidget* parent = nullptr);


protected:
    void Add() override;
    void Edit() override;
    void Delete(int Index) override;
    void Copy() override;
    void Fill() override;

private:
    void ProjectChanged();

    TDashboardProject* project_;
};

} // namespace vornal::desktop
