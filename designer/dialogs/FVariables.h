#pragma once
// "Variables": the project's variables, added and edited through the
// variable dialog, deleted.
#include "FListForm.h"

namespace vornal {
class TDashboardProject;
class TDashboardVariable;
}

namespace vornal::desktop {

class TVariablesForm : public TItemsForm {
    Q_OBJECT
public:
    explicit TVariablesForm(TDashboardProject* Project, QWidget* parent = nullptr);

protected:
    void Add() override;
    void Edit() override;
    void Delete(int Index) override;
    void Fill() override;
    // The panels that use each variable asked about come first, so that
    // nobody deletes one in use unawares.
    QString DeleteQuestion(const QList<int>& Rows) const override;

private:
    void RunDialog(const TDashboardVariable* Variable);

    TDashboardProject* project_;
};

} // namespace vornal::desktop
