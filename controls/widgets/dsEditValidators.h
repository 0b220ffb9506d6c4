#pragma once
// The validators of the validated edit field, one per kind of input. They
// work on a copy of the field's text, caret and selection: SaveState takes
// it from the field, a step changes it, RestoreState writes it back. They
// filter typed keys, reformat the text while it is typed and when the field
// is left, and answer whether the text is acceptable (an error code).
// Numbers and dates go through the validator's FormatSettings.
#include "DateTime.h"
#include "FormatSettings.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vornal {

enum TInputType { itString, itInteger, itFloat, itCurrency, itDate, itTime, itMonth, itFile, itFolder };

enum TEditOption {
    eoRequired = 1 << 0,
    eoAlphaNumOnly = 1 << 1,
    eoAlphaOnly = 1 << 2,
    eoNumbersOnly = 1 << 3,
    eoNoSpaces = 1 << 4,
    eoFillZero = 1 << 5,
    eoFillSpace = 1 << 6,
    eoUpperCase = 1 << 7,
    eoLowerCase = 1 << 8,
    eoPassword = 1 << 9,
    eoLookupInEdit = 1 << 10,
    eoNoGridDropDown = 1 << 11,
};
using TEditOptions = int; // a set of TEditOption

// Error codes of validation.
enum TValidationCode {
    vcValid = 0,
    vcRequired = 1,
    vcNotInteger = 2,
    vcNotFloat = 3,
    vcNotCurrency = 4,
    vcNotDate = 5,
    vcNotTime = 6,
    vcLookup = 7,
    vcCheckedEmpty = 8,
    vcOutOfRange = 9,
    vcFileMissing = 11,
    vcFolderMissing = 12,
    vcWarning = 999,
};

// The field a validator serves.
class TValidatorHost {
public:
    virtual ~TValidatorHost() = default;
    virtual QString HostText() const = 0;
    virtual int HostSelStart() const = 0;
    virtual int HostSelLength() const = 0;
    virtual void SetHostState(const QString& Text, int SelStart, int SelLength) = 0;
    virtual int MaxLength() const = 0;
    virtual TEditOptions Options() const = 0;
    virtual QStringList AllowedValues() const = 0;
    // The value the numeric kinds check (the key of a matching allowed value,
    // else the validator's value of the text).
    virtual QString EditValue() const = 0;
};

// Clears the key (character 0) unless Ctrl is held; beeps when asked.
void RejectKey(QChar& Key, Qt::KeyboardModifiers Shift, bool Beep, const std::function<void()>& Beeper);

class TValidator {
public:
    explicit TValidator(TValidatorHost* Host);
    virtual ~TValidator() = default;

    // Every step runs between these two.
    void SaveState();
    void RestoreState();

    virtual void KeyDown(int& Key, Qt::KeyboardModifiers Shift);
    // Character 0 on return: the key is swallowed.
    virtual void KeyPress(QChar& Key);
    virtual void KeyUp(int& Key, Qt::KeyboardModifiers Shift);
    virtual void Change();
    virtual void Exit();
    virtual int Validate();
    virtual int CheckRange();
    virtual QString GetDisplayText();
    virtual QString GetValue();

    // The working copy.
    QString Text;
    int SelStart = 0;
    int SelLength = 0;

    QString DisplayFormat;
    QString MinValue;
    QString MaxValue;
    FormatSettings Settings = FormatSettings::defaults();
    std::function<TDateTime()> Now = [] { return vornal::Now(); };
    std::function<void()> Beep;

protected:
    // The character filters of the options; notes the key's class.
    void FilterOptions(QChar& Key);
    void Reject(QChar& Key, bool beep) { RejectKey(Key, shift_, beep, Beep); }
    // "-" only at the start of a text without one, or over the whole text.
    bool MinusAllowed() const;
    bool WhollySelected() const { return SelLength > 0 && SelLength >= Text.size(); }

    TValidatorHost* host_;
    int keyClass_ = 0; // 1 digit, 2 space, 3/4 separator, 0 other
    Qt::KeyboardModifiers shift_;
};

using TStringValidator = TValidator;

class TIntegerValidator : public TValidator {
public:
    using TValidator::TValidator;
    void KeyPress(QChar& Key) override;
    int Validate() override;
    int CheckRange() override;
    QString GetValue() override;
};

class TFloatValidator : public TValidator {
public:
    explicit TFloatValidator(TValidatorHost* Host);
    void KeyPress(QChar& Key) override;
    void Change() override;
    void Exit() override;
    int Validate() override;
    int CheckRange() override;
    QString GetDisplayText() override;
    QString GetValue() override;

protected:
    virtual int NotNumberCode() const { return vcNotFloat; }
    virtual bool ToNumber(double& Value);
};

class TCurrencyValidator : public TFloatValidator {
public:
    using TFloatValidator::TFloatValidator;

protected:
    int NotNumberCode() const override { return vcNotCurrency; }
    bool ToNumber(double& Value) override;
};

// Date, month and time: a text of three (or two) numbers with separators,
// fields remembered between steps and "+"/"-" stepping.
class TDateValidator : public TValidator {
public:
    explicit TDateValidator(TValidatorHost* Host);
    void KeyPress(QChar& Key) override;
    void Change() override;
    void Exit() override;
    int Validate() override;
    int CheckRange() override;
    QString GetDisplayText() override;

protected:
    // What differs between the kinds.
    virtual QChar Separator() const { return Settings.dateSeparator; }
    virtual int SeparatorLimit() const { return 2; }
    virtual int SeparatorClass() const { return 3; }
    virtual int FailureCode() const { return vcNotDate; }
    virtual bool ReadText(const QString& text, TDateTime& value) const;
    virtual bool ReadBound(const QString& text, TDateTime& value) const { return ReadText(text, value); }
    virtual bool Step(int direction);
    virtual void DigitRule(const QString& before);
    virtual void SpaceRule(const QString& before);
    virtual void TrailingSeparatorRule(const QString& read);
    virtual bool Compose(TDateTime& value) const;
    // The display format's letters of the second and third field.
    virtual QString SecondPart() const { return QStringLiteral("mm"); }
    virtual QString ThirdPart() const { return QStringLiteral("yyyy"); }

    // The fields start from the clock when first needed.
    virtual void InitFields();
    void EnsureFields();

    // The fields formatted, with the part of the display format named by
    // Part selected to the end (none: caret at the end).
    void ShowFields(const QString& Part);

    int a_ = 0; // day or hour
    int b_ = 0; // month or minute
    int c_ = 0; // year or second
    bool fieldsReady_ = false;
};

class TMonthValidator : public TDateValidator {
public:
    explicit TMonthValidator(TValidatorHost* Host);

protected:
    void InitFields() override;
    int SeparatorLimit() const override { return 1; }
    bool ReadText(const QString& text, TDateTime& value) const override;
    bool ReadBound(const QString& text, TDateTime& value) const override;
    bool Step(int direction) override;
    void DigitRule(const QString& before) override;
    void SpaceRule(const QString& before) override;
    void TrailingSeparatorRule(const QString& read) override;
};

class TTimeValidator : public TDateValidator {
public:
    explicit TTimeValidator(TValidatorHost* Host);

protected:
    QChar Separator() const override { return Settings.timeSeparator; }
    int SeparatorClass() const override { return 4; }
    int FailureCode() const override { return vcNotTime; }
    bool ReadText(const QString& text, TDateTime& value) const override;
    bool Step(int direction) override;
    void SpaceRule(const QString& before) override;
    bool Compose(TDateTime& value) const override;
    QString SecondPart() const override { return QStringLiteral("nn"); }
    QString ThirdPart() const override { return QStringLiteral("ss"); }
    void InitFields() override;
};

class TFileValidator : public TValidator {
public:
    using TValidator::TValidator;
    int Validate() override;
};

class TFolderValidator : public TValidator {
public:
    using TValidator::TValidator;
    int Validate() override;
};

// The value of a field's text for the numeric checks: without allowed values,
// or when their first line has no ";", the validator's value; otherwise the
// key of the first line whose caption equals it ignoring case (none: empty).
QString EditValueOf(TValidator& Validator, const QStringList& AllowedValues, const QString& Text);

std::unique_ptr<TValidator> CreateValidator(TInputType Kind, TValidatorHost* Host);

} // namespace vornal
