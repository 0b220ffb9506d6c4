#pragma once
// The print dialog of the preview: printer, range and copies; reshaped as the
// range dialog of the PDF and JPG exports.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vornal {

class TdsPrinter;
class TPaintBox;

class TPrintFromPreview : public QDialog {
    Q_OBJECT
public:
    explicit TPrintFromPreview(QWidget* parent = nullptr);

    // Fills the printer list, copies and collate from the engine.
    void SetPrinter(TdsPrinter* Engine);
    // The range dialog of an export: Jpg picks the JPG button, else PDF.
    void ShowAsExport(bool Jpg);
    // 2 for "Pages", 1 for "Current page", else 0.
    int RangeKind() const;
    // Empty for all pages, CurrentPage for the current one, else the edit's text.
    QString PagesToPrint(int CurrentPage) const;
    // Copies, Collate and PagesToPrint onto the engine.
    void ApplyTo(TdsPrinter& Engine, int CurrentPage) const;

    QGroupBox* gbPrinter;
    QComboBox* cbPrinter;
    QPushButton* btnProperties;
    QGroupBox* gbRange;
    QRadioButton* rbAll;
    QRadioButton* rbCurrent;
    QRadioButton* rbPages;
    QLineEdit* ePagesToPrint;
    QGroupBox* gbCopies;
    QLabel* lblCopies;
    QSpinBox* udCopies;
    QCheckBox* cbCollate;
    TPaintBox* pbCollate;
    QPushButton* btnPrinter;
    QPushButton* btnCancel;
    QPushButton* btnPDF;
    QPushButton* btnJPG;
    QCheckBox* cbOpenDoc;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintCollate(QPainter& p);
    void guarded(const std::function<void()>& action);

    TdsPrinter* engine_ = nullptr;
};

} // namespace vornal
