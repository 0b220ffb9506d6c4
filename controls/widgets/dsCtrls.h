#pragma once
// Small controls of the control library: the flat panel, and the check box
// and radio group that take part in validation and settings storage.
#include "Colors.h"
#include "FieldType.h"
#include "IValidatedControl.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QPointer>
#include <QStringList>

class QButtonGroup;

namespace vornal {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A panel painted flat: its colour, a one-pixel line around it while either
// bevel is set, and the caption vertically centred.
class TdsCustomPanel : public QFrame {
    Q_OBJECT
public:
    explicit TdsCustomPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut Value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int Value);
    TColor Color() const { return color_; }
    void SetColor(TColor Value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();

    QString caption_;
    TAlignment alignment_ = taCenter;
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    TColor color_ = clBtnFace;
};

class TdsPanel : public TdsCustomPanel {
    Q_OBJECT
public:
    using TdsCustomPanel::TdsCustomPanel;
};

// Enter moves the focus on; the focused box takes EditFocusedColor.
class TdsCheckBox : public QCheckBox, public IValidatedControl {
    Q_OBJECT
public:
    explicit TdsCheckBox(QWidget* parent = nullptr);
    explicit TdsCheckBox(const QString& text, QWidget* parent = nullptr);

    QWidget* NextControl() const { return nextControl_; }
    void SetNextControl(QWidget* Value) { nextControl_ = Value; }

    int Validate(bool) override { return 0; }
    void SaveSettings(IniFile& Ini) override;
    void LoadSettings(IniFile& Ini) override;
    void ClearError() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setColors(TColor background);

    QPointer<QWidget> nextControl_;
};

// A group box of radio buttons, one per item; ItemIndex -1 checks none.
class TdsRadioGroup : public QGroupBox, public IValidatedControl {
    Q_OBJECT
public:
    explicit TdsRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const { return items_; }
    void SetItems(const QStringList& Value);
    int ItemIndex() const;
    void SetItemIndex(int Value);

    int Validate(bool) override { return 0; }
    void SaveSettings(IniFile& Ini) override;
    void LoadSettings(IniFile& Ini) override;
    void ClearError() override {}

signals:
    void ItemIndexChanged(int Index);

private:
    QStringList items_;
    QButtonGroup* buttons_;
};

} // namespace vornal
