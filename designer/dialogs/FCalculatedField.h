#pragma once
// "Calculated field": one calculated field of a query item, its name, label,
// type, size, alignment and expression over the row's fields.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vornal {
class TCalculatedField;
class TDataSet;
class TdsExprEnvironment;
} // namespace vornal

namespace vornal::desktop {

class TCalculatedFieldForm : public QDialog {
    Q_OBJECT
public:
    // DataSet: the fields the expression editor offers (may be null).
    TCalculatedFieldForm(TdsExprEnvironment* Environment, const TDataSet* DataSet, QWidget* parent = nullptr);

    QLineEdit* eFieldName = nullptr;
    QLineEdit* eDisplayLabel = nullptr;
    QComboBox* eDataType = nullptr;
    QLabel* lblSize = nullptr;
    QLineEdit* eSize = nullptr;
    QComboBox* eAlignment = nullptr;
    QLineEdit* eExpression = nullptr;
    QPushButton* btnExpression = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;


    void Load(const TCalculatedField& Field);
    void Store(TCalculatedField& Field) const;
    void btnExpressionClick();
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Size only for String: "50" when it held nothing, emptied otherwise.
    void ApplyTypeRule();

    TdsExprEnvironment* environment_;
    const TDataSet* dataSet_;
};

} // namespace vornal::desktop
