#pragma once
// "Edit variable": one project variable's name, label, input type, default
// and result expressions, allowed values and prompt flag. OK checks the name
// and tries the default expression, then writes the variable it was loaded
// with, or a new one at the end of the collection.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vornal {
class TDashboardVariable;
class TDashboardVariables;
class TdsExprEnvironment;
} // namespace vornal

namespace vornal::desktop {

class TEditVariableForm : public QDialog {
    Q_OBJECT
public:
    TEditVariableForm(TdsExprEnvironment* Environment, TDashboardVariables* Variables, QWidget* parent = nullptr);

    QLineEdit* eVarName = nullptr;
    QLineEdit* eDisplayLabel = nullptr;
    QComboBox* eDataType = nullptr;
    QLineEdit* eDefault = nullptr;
    QPushButton* btnDefaultValue = nullptr;
    QLineEdit* eExpression = nullptr;
    QPushButton* btnExpression = nullptr;
    QPlainTextEdit* eAllowedValues = nullptr;
    QCheckBox* cbPrompt = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;


    void Load(const TDashboardVariable& Variable);
    void btnDefaultValueClick();
    void btnExpressionClick();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DataTypeChanged(int Index);
    // The expression editor on Edit's text; true and Edit set on OK.
    bool EditExpression(QLineEdit* Edit, bool WithVariables);
    // Refuses, with the compiler's message, a result value that does not compile.
    void CheckResultExpression(const QString& Name) const;

    TdsExprEnvironment* environment_;
    TDashboardVariables* variables_;
    int loadedIndex_ = -1;
    bool loading_ = false;
};

} // namespace vornal::desktop
