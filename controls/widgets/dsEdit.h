#pragma once
// The validated edit field: a caption label, an optional check box, the edit
// proper typing through the validator of its kind, an optional lookup caption
// and an optional button, in one panel. It offers allowed values with
// incremental search, "=" expressions for numbers, linked edits, settings in
// an ini section and validation with error colours and messages.
#include "dsCalendar.h"
#include "dsCtrls.h"
#include "dsDropDownForm3.h"
#include "dsEditValidators.h"
#include "dsLabel.h"
#include "dsListBox.h"
#include "dsMonths.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace vornal {

enum TLabelPosition { lpLeft, lpTop };
enum TButtonGlyph : int { bgNone, bgLookup, bgCalendar, bgDropDown };
enum TDropDownStyle { ddsDropDown, ddsDropDownList };
enum TLookupTimingFlag { ltOnChange = 1, ltOnExit = 2, ltOnLastChar = 4 };
using TLookupTiming = int; // a set of TLookupTimingFlag
enum TLookupReason { lrUnknown, lrOnChange, lrOnExit, lrOnLastChar, lrOnLoaded, lrUser };

class TdsCustomEdit;

// The edit proper: every key goes through the field's key handling and the
// validator; a swallowed character is not delivered.
class TEditEditor : public QLineEdit, public TValidatorHost {
    Q_OBJECT
public:
    explicit TEditEditor(TdsCustomEdit* owner);

    TValidator& Validator() const { return *validator_; }
    void SetInputType(TInputType Kind);
    TInputType InputType() const { return kind_; }
    TEditOptions EditOptions() const { return options_; }
    void SetEditOptions(TEditOptions Value);
    virtual void SetModified(bool Value) { modified_ = Value; }
    bool Modified() const { return modified_; }

    // TValidatorHost
    QString HostText() const override { return text(); }
    int HostSelStart() const override;
    int HostSelLength() const override;
    void SetHostState(const QString& Text, int SelStart, int SelLength) override;
    int MaxLength() const override { return maxLength_; }
    TEditOptions Options() const override { return options_; }
    QStringList AllowedValues() const override;
    QString EditValue() const override;

    void SetMaxLength(int Value);
    // Runs a validator step on the working copy of the text.
    void RunStep(const std::function<void(TValidator&)>& Step);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TdsCustomEdit;
    void textWasChanged();

    TdsCustomEdit* owner_;
    std::unique_ptr<TValidator> validator_;
    TInputType kind_ = itString;
    TEditOptions options_ = 0;
    int maxLength_ = 0;
    bool modified_ = false;
    bool keyed_ = false;
    bool typed_ = false;
    bool guard_ = false;
    bool formatOnChange_ = false;
    QString entryText_;
    QString searchText_;
    qint64 searchTick_ = 0;
};

// The caption and the lookup label; keeps the label's own hint while an
// error text stands in its place.
class TEditLabel : public TdsLabel {
    Q_OBJECT
public:
    using TdsLabel::TdsLabel;
    QString OwnHint;
    bool HintSetAside = false;
};

// The check box part, drawn with the style's indicator.
class TEditCheck : public QWidget {
    Q_OBJECT
public:
    explicit TEditCheck(TdsCustomEdit* owner);
    bool Checked() const { return checked_; }
    void SetChecked(bool Value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TdsCustomEdit* owner_;
    bool checked_ = false;
    bool hot_ = false;
};

class TEditButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;
};

class TdsCustomEdit : public TdsCustomPanel, public IValidatedControl {
    Q_OBJECT
public:
    explicit TdsCustomEdit(QWidget* parent = nullptr);
    ~TdsCustomEdit() override;

    // Allowed values: "key;caption" or a plain value per line.
    QStringList AllowedValues() const { return allowedValues_; }
    void SetAllowedValues(const QStringList& Value);
    bool AllowedValuesSorted() const { return sorted_; }
    void SetAllowedValuesSorted(bool Value) { sorted_ = Value; }
    TDropDownStyle DropDownStyle() const { return dropDownStyle_; }
    void SetDropDownStyle(TDropDownStyle Value) { dropDownStyle_ = Value; }
    bool ExtendedSearch() const { return extendedSearch_; }
    void SetExtendedSearch(bool Value) { extendedSearch_ = Value; }
    bool LabelVisible() const { return label_->isVisibleTo(this); }
    void SetLabelVisible(bool Value);
    QString LabelCaption() const { return label_->text(); }
    void SetLabelCaption(const QString& Value);
    int LabelWidth() const { return labelWidth_; }
    void SetLabelWidth(int Value);
    TLabelPosition LabelPosition() const { return labelPosition_; }
    void SetLabelPosition(TLabelPosition Value);
    TColor LabelColor() const { return labelColor_; }
    void SetLabelColor(TColor Value);
    TButtonGlyph ButtonGlyph() const { return buttonGlyph_; }
    void SetButtonGlyph(TButtonGlyph Value);
    bool LookupVisible() const { return lookupVisible_; }
    void SetLookupVisible(bool Value);
    QString LookupCaption() const;
    void SetLookupCaption(const QString& Value);
    TLookupTiming LookupTiming() const { return lookupTiming_; }
    void SetLookupTiming(TLookupTiming Value) { lookupTiming_ = Value; }
    bool ButtonVisible() const { return button_->isVisibleTo(this); }
    void SetButtonVisible(bool Value);
    bool AutoSizeEdit() const { return autoSizeEdit_; }
    void SetAutoSizeEdit(bool Value);
    int EditWidth() const { return editWidth_; }
    void SetEditWidth(int Value);
    TAlignment EditAlignment() const { return alignment_; }
    void SetEditAlignment(TAlignment Value);
    TInputType InputType() const { return editor_->InputType(); }
    void SetInputType(TInputType Value);
    int MaxLength() const { return editor_->MaxLength(); }
    void SetMaxLength(int Value) { editor_->SetMaxLength(Value); }
    QString Text() const { return editor_->text(); }
    void SetText(const QString& Value) { editor_->setText(Value); }
    TEditOptions Options() const { return editor_->EditOptions(); }
    virtual void SetOptions(TEditOptions Value);
    QString DisplayMask() const { return editor_->Validator().DisplayFormat; }
    void SetDisplayMask(const QString& Value);
    bool ReadOnly() const { return editor_->isReadOnly(); }
    virtual void SetReadOnly(bool Value);
    QWidget* NextControl() const { return nextControl_; }
    void SetNextControl(QWidget* Value) { nextControl_ = Value; }
    QString MinValue() const { return editor_->Validator().MinValue; }
    void SetMinValue(const QString& Value) { editor_->Validator().MinValue = Value; }
    QString MaxValue() const { return editor_->Validator().MaxValue; }
    void SetMaxValue(const QString& Value) { editor_->Validator().MaxValue = Value; }
    bool EditTabStop() const { return tabStop_; }
    void SetEditTabStop(bool Value);
    // Numbers and dates of the field; the validator works with them.
    void SetFormatSettings(const FormatSettings& Value);

    bool CheckVisible() const { return check_->isVisibleTo(this); }
    void SetCheckVisible(bool Value);
    // The check box, or the linked edit's when linked.
    bool Checked() const;
    void SetChecked(bool Value);
    TdsCustomEdit* Link() const { return link_; }
    // Raises when this edit is linked by another or the target already is.
    void SetLink(TdsCustomEdit* Value);
    TdsCustomEdit* LinkedBy() const { return linkedBy_; }

    // Events; Sender is always the field.
    std::function<void(TdsCustomEdit* Sender, bool& DefaultAction)> OnButtonClick;
    std::function<void(TdsCustomEdit* Sender, TLookupReason Reason, quint8& LookupResult, bool& DefaultAction)> OnLookup;
    std::function<void(TdsCustomEdit* Sender)> OnLocated;
    std::function<void(TdsCustomEdit* Sender, int& Status, QString& ErrorText)> OnValidate;
    std::function<void(TdsCustomEdit* Sender)> OnChange;
    std::function<void(TdsCustomEdit* Sender)> OnChanged;
    std::function<void(TdsCustomEdit* Sender)> OnSelect;
    std::function<void(TdsCustomEdit* Sender)> OnCheck;
    std::function<void(TdsCustomEdit* Sender)> OnEnter;
    std::function<void(TdsCustomEdit* Sender)> OnExit;
    std::function<void(TdsCustomEdit* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void(TdsCustomEdit* Sender, QChar& Key)> OnKeyPress;
    // The clock of the incremental search, in milliseconds.
    std::function<qint64()> TickCount;
    // The current time, for the time list.
    std::function<TDateTime()> Clock = [] { return vornal::Now(); };
    // The file chooser of the file kind; empty when cancelled.
    std::function<QString(QWidget* Parent, const QString& FileName)> FileChooser = chooseFile;

    // The control of the open drop-down (none once it has closed).
    TdsListBox* DropDownListBox() const { return listBox_; }
    TdsCalendar* DropDownCalendarControl() const { return calendar_; }
    TdsMonths* DropDownMonthsControl() const { return months_; }

    // The captions of the allowed values (sorted when asked) and the text's place among them.
    QStringList Captions() const;
    int Position() const;
    QString GetValue() const;
    int ErrorCode() const { return errorCode_; }
    QString GetErrorText() const;
    virtual bool ShowErrorMessage();
    bool EvaluateExpression();
    void Lookup(TLookupReason Reason);
    virtual void DefaultLookup();
    virtual bool CanModify() const { return !ReadOnly(); }
    virtual bool ZeroWhenEmpty() const { return true; }
    virtual void UpdateColors();
    // The button's click and F5.
    void RunButtonAction();

    // IValidatedControl
    int Validate(bool Silent) override;
    void SaveSettings(IniFile& Ini) override;
    void LoadSettings(IniFile& Ini) override;
    void ClearError() override;

    // 20 pixels high with the label at the left, 40 with it on top.
    QSize sizeHint() const override;

    TEditEditor* Editor() const { return editor_; }
    TEditLabel* CaptionLabel() const { return label_; }
    TEditLabel* LookupLabel() const { return lookup_; }
    TEditCheck* CheckBox() const { return check_; }
    TEditButton* Button() const { return button_; }

protected:
    virtual TEditEditor* CreateEditor();
    virtual void DoChanged();
    virtual void DoSelect();
    virtual void DoLocated();
    virtual void DoCheck();
    virtual void CloseUp() {}
    virtual void ButtonAction();
    virtual void ReadOnlyButtonAction() {}
    // The drop-down or chooser of the field's kind; a failure closes it again.
    virtual void OpenDropDown();
    virtual void DropDownCalendar();
    virtual void DropDownMonths();
    virtual void DropDownTimes();
    virtual void DropDownList();
    virtual void BrowseFile();
    virtual void BrowseFolder();
    void focusInEvent(QFocusEvent* event) override;

private:
    friend class TEditEditor;
    friend class TEditCheck;
    void layoutParts();
    QColor labelColor() const;
    void takePosition(int position);
    void stepPosition(int position);
    bool incrementalSearch(QChar key);
    void followCheck();
    void releaseLink();
    static QString chooseFile(QWidget* parent, const QString& fileName);
    using DropDownHandler = void (TdsCustomEdit::*)(TDropDownMessage& msg, bool& handled, bool& close);
    TDropDownForm3* newDropDown(QWidget* control, DropDownHandler mouse, DropDownHandler key);
    TdsListBox* newListBox(const QStringList& items);
    void takeValue(const QString& text, bool& close);
    void listMouse(TDropDownMessage& msg, bool& handled, bool& close);
    void listKey(TDropDownMessage& msg, bool& handled, bool& close);
    void calendarMouse(TDropDownMessage& msg, bool& handled, bool& close);
    void calendarKey(TDropDownMessage& msg, bool& handled, bool& close);
    void monthsMouse(TDropDownMessage& msg, bool& handled, bool& close);
    void monthsKey(TDropDownMessage& msg, bool& handled, bool& close);
    void filterDropDownList();

    QStringList allowedValues_;
    bool sorted_ = false;
    TDropDownStyle dropDownStyle_ = ddsDropDown;
    bool extendedSearch_ = true;
    int labelWidth_ = 50;
    TLabelPosition labelPosition_ = lpLeft;
    TColor labelColor_ = clDefault;
    TButtonGlyph buttonGlyph_ = bgNone;
    bool lookupVisible_ = false;
    TLookupTiming lookupTiming_ = 0;
    bool autoSizeEdit_ = true;
    int editWidth_ = 50;
    TAlignment alignment_ = taLeftJustify;
    bool tabStop_ = true;
    QPointer<QWidget> nextControl_;
    QPointer<TdsCustomEdit> link_;
    QPointer<TdsCustomEdit> linkedBy_;
    bool follow_ = false;
    bool located_ = false;
    quint8 lookupResult_ = 0;
    int errorCode_ = 0;
    QString errorText_;
    FormatSettings settings_ = FormatSettings::defaults();
    QPointer<TdsListBox> listBox_;
    QPointer<TdsCalendar> calendar_;
    QPointer<TdsMonths> months_;

    TEditCheck* check_;
    TEditLabel* label_;
    TEditEditor* editor_;
    TEditLabel* lookup_;
    TEditButton* button_;
};

class TdsEdit : public TdsCustomEdit {
    Q_OBJECT
public:
    using TdsCustomEdit::TdsCustomEdit;
};

} // namespace vornal
