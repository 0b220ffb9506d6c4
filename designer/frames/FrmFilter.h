#pragma once
// The desktop frame of a filter item: a labelled editor for every prompted
// variable of the project and a "Refresh" button that applies the changed
// editors to the dashboard, whose affected items then reload.
#include "FilterEditors.h"
#include "FrmDashboard.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

#include <utility>
#include <vector>

class QPushButton;
class QScrollArea;

namespace vornal::desktop {

// The variable's caption beside its editor, wrapped at its spaces and a word
// longer than the label's width wherever the width ends, never cut.
class TDashboardLabel : public QLabel, public IFilterPrintable {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
    int heightForWidth(int Width) const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Free text.
class TDashboardEdit : public QLineEdit, public TFilterEditorBase, public IFilterPrintable {
    Q_OBJECT
public:
    TDashboardEdit(TDashboardVariable* Variable, QWidget* parent);
    QString GetValue() override { return text(); }
    void SetValue(const QString& Value) override { setText(Value); }
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
};

// A date with a calendar pop-up, shown in the settings' short date form and
// read as the variables write dates ("dd.mm.yyyy") whatever the locale. An
// empty value shows no date, which is offered only while it is shown. A
// typed date that does not exist (31 February) is refused with a message
// naming the variable; the date shown before stays.
class TDashboardDatePicker : public QDateEdit, public TFilterEditorBase, public IFilterPrintable {
    Q_OBJECT
public:
    TDashboardDatePicker(TDashboardVariable* Variable, QWidget* parent);
    // The shown date; empty without one.
    QString GetValue() override;
    // An empty text shows no date; one that is no date raises EConvertError.
    void SetValue(const QString& Value) override;
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;

protected:
    QValidator::State validate(QString& Input, int& Pos) const override;

private:
    bool ShowsNoDate() const;
};

// One of the allowed values, no free text; see TFilterChoices.
class TDashboardCombo : public QComboBox, public TFilterEditorBase, public IFilterPrintable {
    Q_OBJECT
public:
    // Filled, then set to the variable's value.
    TDashboardCombo(TDashboardVariable* Variable, QWidget* parent);
    // With a value list: the shown entry's value, the first entry selected
    // when none is. Without: the shown entry.
    QString GetValue() override;
    // Selects the entry of that value (without a value list: of that text);
    // a value no allowed entry has is shown as an entry of its own, first,
    // until another value is set.
    void SetValue(const QString& Value) override;
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;

    // The entries shown.
    const TFilterChoices& Choices() const { return choices_; }

private:
    TFilterChoices allowed_;
    TFilterChoices choices_;
};

class TFilterFrame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TFilterFrame(QWidget* parent = nullptr);

    // Builds the labels, the editors and the button anew.
    void ProjectChanged(TDashboardProject* Project) override;
    // Applies every editor whose value differs (case-sensitive) from its
    // committed one, then each panel that uses one of them, or that failed
    // before, reloads once. A value that a variable does not take changes
    // nothing and is raised; the panels that fail show why in themselves and
    // are raised together.
    void Refresh();
    // The labels and editors scaled from the panel into Rect; not the button.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;

    // Holds the labels, the editors and the button; scrolls in the frame when
    // taller than it.
    QWidget* MainPanel = nullptr;
    QPushButton* RefreshButton = nullptr;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The width the rows are laid out for: the panel's.
    QSize HostSize() const;
    // The rows across the panel's width; when they are taller than the view,
    // across the view's width less its scroll bar. Again whenever the view's
    // size changes.
    void LayOutRows();
    // The rows across that width; answers the height they take.
    int LayOutRowsAt(int Width);

    QScrollArea* scroll_ = nullptr;
    std::vector<std::pair<TDashboardLabel*, QWidget*>> rows_; // label and editor
};

} // namespace vornal::desktop
