/*
 * Builds a composite edit field: a panel laid out on a grid holding a check box, a label, the line
 * editor, a lookup label and a button. Keys and text changes pass through TEditEditor, which hands
 * them to a validator of the current input type and then runs the field's lookup, link and
 * drop-down handling. A field can be linked one-to-one with another field through link_ and
 * linkedBy_. Validate checks the text, records an error code that colours the label, and may ask
 * the user. The ini file keeps the text, the check state or the list position.
 */
#include "dsEdit.h"

#include "EventGuard.h"
#include "Exception.h"
#include "Format.h"
#include "dsControlColors.h"
#include "dsDropDownForm3.h"
#include "dsEditGlyphs.h"
#include "dsExpr.h"
#include "dsMsgBox.h"
#include "dsStringUtils.h"
#include "dsWidgetUtils.h"

#include <QApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <cmath>

namespace vornal {

namespace {

// Characters typed less than this many milliseconds apart extend the incremental search text.
constexpr qint64 kIncrementalSearchMs = 500;

// For a line of the form "key;caption" this returns the part after the first semicolon; a line
// without a semicolon is its own caption.
QString captionOf(const QString& line)
{
    const qsizetype semicolon = line.indexOf(u';');
    return semicolon < 0 ? line : line.mid(semicolon + 1);
}

// The counterpart of captionOf: "12;Dozen" gives "12", and a line without a semicolon is its own
// key.
QString keyOf(const QString& line)
{
    const qsizetype semicolon = line.indexOf(u';');
    return semicolon < 0 ? line : line.left(semicolon);
}

bool isNumericKind(TInputType kind)
{
    return kind == itInteger || kind == itFloat || kind == itCurrency;
}

// Uses the widget's own background and foreground roles, so the same helper serves the line editor
// and the labels.
void setColors(QWidget* w, const QColor& background, const QColor& text)
{
    QPalette pal = w->palette();
    pal.setColor(w->backgroundRole(), background);
    pal.setColor(w->foregroundRole(), text);
    w->setPalette(pal);
}

} // namespace

// ---------------------------------------------------------------- edit proper

TEditEditor::TEditEditor(TdsCustomEdit* owner)
    : QLineEdit(owner), owner_(owner), validator_(CreateValidator(itString, this))
{
    // No frame, because the surrounding panel draws the field's border.
    setFrame(false);
    validator_->Beep = [] { QApplication::beep(); };
    connect(this, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { textWasChanged(); }); });
}

void TEditEditor::SetInputType(TInputType Kind)
{
    // The new validator comes fresh from CreateValidator. Only Settings, Now and Beep carry over;
    // DisplayFormat and anything else the old validator held are dropped.
    const FormatSettings settings = validator_->Settings;
    const auto now = validator_->Now;
    const auto beep = validator_->Beep;
    kind_ = Kind;
    validator_ = CreateValidator(Kind, this);
    validator_->Settings = settings;
    validator_->Now = now;
    validator_->Beep = beep;
}

void TEditEditor::SetEditOptions(TEditOptions Value)
{
    options_ = Value;
    setEchoMode(Value & eoPassword ? QLineEdit::Password : QLineEdit::Normal);
}

void TEditEditor::SetMaxLength(int Value)
{
    maxLength_ = qMax(0, Value);
    // A value of 0 means no limit of its own, so QLineEdit gets 32767. The 0 is still kept in
    // maxLength_ for the ltOnLastChar test.
    setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

int TEditEditor::HostSelStart() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

int TEditEditor::HostSelLength() const
{
    return int(selectedText().size());
}

// setText is called only when the text differs, so an unchanged text raises no extra textChanged.
// Without a selection, the cursor is moved only when it is elsewhere or text is selected.
void TEditEditor::SetHostState(const QString& Text, int SelStart, int SelLength)
{
    if (Text != text())
        setText(Text);
    if (SelLength > 0)
        setSelection(SelStart, SelLength);
    else if (HostSelStart() != SelStart || hasSelectedText())
        setCursorPosition(SelStart);
}

QStringList TEditEditor::AllowedValues() const
{
    return owner_->allowedValues_;
}

QString TEditEditor::EditValue() const
{
    return owner_->GetValue();
}

void TEditEditor::RunStep(const std::function<void(TValidator&)>& Step)
{
    validator_->SaveState();
    Step(*validator_);
    validator_->RestoreState();
}

void TEditEditor::keyPressEvent(QKeyEvent* event)
{
    RunGuarded([&] {
        TdsCustomEdit& edit = *owner_;
        int key = event->key();
        Qt::KeyboardModifiers shift = event->modifiers();
        // The handler can set key to 0, which swallows the key before the validator or any other
        // handling sees it.
        if (edit.OnKeyDown) {
            edit.OnKeyDown(&edit, key, shift);
            if (key == 0)
                return;
        }
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        bool evaluated = false;
        // Enter first tries "=expression" evaluation. If it evaluated, the result is selected and
        // focus stays; otherwise focus moves on.
        if (enter)
            evaluated = edit.EvaluateExpression();
        RunStep([&](TValidator& v) { v.KeyDown(key, shift); });
        // A Delete key turns off validator formatting for the text change that follows it.
        formatOnChange_ = key != Qt::Key_Delete;
        keyed_ = true;
        // Taken before the key changes the text, so the linking edit keeps following only while
        // both texts were equal up to now.
        edit.followCheck();
        // With allowed values, Up and Down step through the captions and stop at the ends.
        // Example: at position 0 Up does nothing except select all.
        if (!edit.allowedValues_.isEmpty() && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            const int position = edit.Position();
            if (key == Qt::Key_Up && position > 0)
                edit.stepPosition(position - 1);
            else if (key == Qt::Key_Down && position < edit.Captions().size() - 1)
                edit.stepPosition(position + 1);
            selectAll();
            return;
        }
        if (enter) {
            if (evaluated)
                selectAll();
            else
                FocusNextControl(&edit, edit.NextControl());
            return;
        }
        // Ctrl+Space toggles the field's check box when it is visible.
        if (key == Qt::Key_Space && (shift & Qt::ControlModifier) && edit.CheckVisible()) {
            edit.SetChecked(!edit.Checked());
            return;
        }
        if (key == Qt::Key_F5) {
            edit.RunButtonAction();
            return;
        }

        const QString typed = event->text();
        // Keys without text, such as arrows, and any key while the field can't be modified go
        // straight to QLineEdit.
        if (typed.isEmpty() || !edit.CanModify()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        QChar ch = typed.at(0);
        // Escape restores the text the field had when it got focus.
        if (ch == QChar(0x1B)) {
            setText(entryText_);
            setCursorPosition(0);
            selectAll();
            return;
        }
        if (options_ & eoUpperCase)
            ch = ch.toUpper();
        else if (options_ & eoLowerCase)
            ch = ch.toLower();
        // typed_ tells textWasChanged that the change came from typing, which is what triggers
        // filtering of a ddsDropDown list.
        typed_ = true;
        // While guard_ is set, a textChanged raised by the validator step does not mark the field
        // modified, tick the check box or reformat.
        guard_ = true;
        RunStep([&](TValidator& v) { v.KeyPress(ch); });
        formatOnChange_ = ch != u'\b';
        // Modified means different from the text at focus entry, so typing back the original text
        // clears it.
        SetModified(text() != entryText_);
        guard_ = false;
        // A drop-down list never takes typed text: each character only drives the incremental
        // search, and the chosen caption is selected.
        if (!edit.allowedValues_.isEmpty() && edit.dropDownStyle_ == ddsDropDownList) {
            if (!ch.isNull() && ch != u'\b')
                edit.incrementalSearch(ch);
            selectAll();
            return;
        }
        // A null character after the validator step ends handling; the key is not passed to
        // QLineEdit.
        if (ch.isNull())
            return;
        // When case folding changed the character, a copy of the event carrying the new character
        // is sent instead of the original.
        if (ch == typed.at(0)) {
            QLineEdit::keyPressEvent(event);
        } else {
            QKeyEvent replaced(event->type(), key, event->modifiers(), QString(ch));
            QLineEdit::keyPressEvent(&replaced);
        }
        if (edit.OnKeyPress)
            edit.OnKeyPress(&edit, ch);
    });
}

void TEditEditor::textWasChanged()
{
    TdsCustomEdit& edit = *owner_;
    // Any text change re-arms DoLocated so OnLocated fires again.
    edit.located_ = false;
    if (!guard_) {
        SetModified(true);
        // Typing into a field whose check box is visible ticks it.
        if (edit.CheckVisible())
            edit.check_->SetChecked(true);
        if (formatOnChange_) {
            guard_ = true;
            RunStep([](TValidator& v) { v.Change(); });
            guard_ = false;
        }
    }
    // A linking edit that follows copies every text change made here.
    if (edit.follow_ && edit.linkedBy_)
        edit.linkedBy_->SetText(text());
    if (edit.autoSizeEdit_ && edit.lookupVisible_)
        setFixedWidth(qMax(edit.editWidth_, fontMetrics().horizontalAdvance(text() + u'w')));
    if (typed_) {
        typed_ = false;
        if (!edit.allowedValues_.isEmpty() && edit.dropDownStyle_ == ddsDropDown)
            edit.filterDropDownList();
    }
    if (edit.OnChange)
        edit.OnChange(&edit);
    if (edit.lookupTiming_ & ltOnChange)
        edit.Lookup(lrOnChange);
    // With maxLength_ 0 the length test holds for any text, so every change runs this lookup.
    if ((edit.lookupTiming_ & ltOnLastChar) && text().size() >= maxLength_)
        edit.Lookup(lrOnLastChar);
}

void TEditEditor::focusInEvent(QFocusEvent* event)
{
    // Records the text at entry; Escape restores it and modification is measured against it.
    SetModified(false);
    entryText_ = text();
    keyed_ = false;
    QLineEdit::focusInEvent(event);
    RunGuarded([this] {
        owner_->UpdateColors();
        if (owner_->OnEnter)
            owner_->OnEnter(owner_);
    });
}

void TEditEditor::focusOutEvent(QFocusEvent* event)
{
    RunGuarded([this] {
        // The validator's Exit step runs only for editable fields, before QLineEdit handles the
        // focus loss.
        if (!isReadOnly()) {
            guard_ = true;
            RunStep([](TValidator& v) { v.Exit(); });
            guard_ = false;
        }
    });
    QLineEdit::focusOutEvent(event);
    RunGuarded([this] {
        TdsCustomEdit& edit = *owner_;
        if (edit.lookupTiming_ & ltOnExit)
            edit.Lookup(lrOnExit);
        edit.DoChanged();
        edit.UpdateColors();
        // An empty field with ZeroWhenEmpty gets a zero. Currency shows "0" unless the user typed
        // and changed it during this focus; float shows 0 in the display format.
        if (text().isEmpty() && edit.ZeroWhenEmpty() && edit.CanModify()) {
            guard_ = true;
            if (kind_ == itCurrency && !(keyed_ && modified_))
                setText(QStringLiteral("0"));
            else if (kind_ == itFloat)
                setText(FormatFloat(validator_->DisplayFormat, 0, validator_->Settings));
            guard_ = false;
        }
        if (edit.OnExit)
            edit.OnExit(&edit);
    });
}

// ---------------------------------------------------------------- check box part

TEditCheck::TEditCheck(TdsCustomEdit* owner) : QWidget(owner), owner_(owner)
{
    setFixedWidth(20);
    setAttribute(Qt::WA_Hover);
}

void TEditCheck::SetChecked(bool Value)
{
    // Setting the same value again neither repaints nor fires DoCheck.
    if (checked_ == Value)
        return;
    checked_ = Value;
    owner_->DoCheck();
    update();
}

void TEditCheck::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= checked_ ? QStyle::State_On : QStyle::State_Off;
    if (hot_)
        option.state |= QStyle::State_MouseOver;
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
    option.rect = QRect((width() - size) / 2, (height() - size) / 2, size, size);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
}

void TEditCheck::mousePressEvent(QMouseEvent*)
{
    RunGuarded([this] {
        // A click on the box first moves focus into an editable editor, so focus-based colouring
        // and exit handling apply.
        if (!owner_->Editor()->hasFocus() && !owner_->ReadOnly())
            owner_->Editor()->setFocus(Qt::MouseFocusReason);
        SetChecked(!checked_);
    });
}

void TEditCheck::enterEvent(QEnterEvent*)
{
    hot_ = true;
    update();
}

void TEditCheck::leaveEvent(QEvent*)
{
    hot_ = false;
    update();
}

// ---------------------------------------------------------------- the field

TdsCustomEdit::TdsCustomEdit(QWidget* parent) : TdsCustomPanel(parent)
{
    // The clock used by incrementalSearch is kept in a member, so another time source can be
    // assigned.
    TickCount = [] { return QDateTime::currentMSecsSinceEpoch(); };
    SetBevelInner(bvRaised);
    SetBevelOuter(bvLowered);
    check_ = new TEditCheck(this);
    label_ = new TEditLabel(this);
    label_->SetBorder(lbRight);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->SetFocusControl(this);
    label_->setAutoFillBackground(true);
    editor_ = CreateEditor();
    lookup_ = new TEditLabel(this);
    lookup_->SetBorder(lbLeft);
    lookup_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lookup_->setAutoFillBackground(true);
    button_ = new TEditButton(this);
    button_->setFixedWidth(20);
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QToolButton::clicked, this, [this] {
        RunGuarded([this] {
            if (!editor_->hasFocus() && CanModify())
                editor_->setFocus(Qt::MouseFocusReason);
            RunButtonAction();
        });
    });
    // The panel takes tab focus only to hand it on to the editor in focusInEvent.
    setFocusPolicy(Qt::TabFocus);
    new QGridLayout(this);
    layout()->setSpacing(0);
    layout()->setContentsMargins(0, 0, 0, 0);
    check_->setVisible(false);
    lookup_->setVisible(false);
    button_->setVisible(false);
    layoutParts();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(sizeHint());
    UpdateColors();
}

QSize TdsCustomEdit::sizeHint() const
{
    // Two rows when the label sits on top, otherwise one, and never less than the layout's minimum
    // height.
    const int height = labelPosition_ == lpTop ? 40 : 20;
    return QSize(169, qMax(height, layout()->minimumSize().height()));
}

TdsCustomEdit::~TdsCustomEdit()
{
    releaseLink();
    if (linkedBy_ && linkedBy_->link_ == this)
        linkedBy_->link_ = nullptr;
}

TEditEditor* TdsCustomEdit::CreateEditor()
{
    return new TEditEditor(this);
}

void TdsCustomEdit::layoutParts()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    for (QWidget* w : {static_cast<QWidget*>(check_), static_cast<QWidget*>(label_),
                       static_cast<QWidget*>(editor_), static_cast<QWidget*>(lookup_),
                       static_cast<QWidget*>(button_)})
        grid->removeWidget(w);
    // Columns are 0 check box, 1 label, 2 editor, 3 lookup and 4 button. A top label takes the
    // whole first row across all five columns, and the parts move to row 1.
    const int row = labelPosition_ == lpTop ? 1 : 0;
    if (labelPosition_ == lpTop)
        grid->addWidget(label_, 0, 0, 1, 5);
    else
        grid->addWidget(label_, 0, 1);
    grid->addWidget(check_, row, 0);
    grid->addWidget(editor_, row, 2);
    grid->addWidget(lookup_, row, 3);
    grid->addWidget(button_, row, 4);
    // A fixed label width applies only with the label on the left and a positive width; otherwise
    // any earlier fixed width is lifted.
    if (labelPosition_ == lpLeft && labelWidth_ > 0) {
        label_->setFixedWidth(labelWidth_);
    } else {
        label_->setMinimumWidth(0);
        label_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // With a lookup shown, the editor keeps editWidth_ and the lookup takes the spare width;
    // without one, the editor stretches.
    if (lookupVisible_) {
        editor_->setFixedWidth(editWidth_);
        grid->setColumnStretch(2, 0);
        grid->setColumnStretch(3, 1);
    } else {
        editor_->setMinimumWidth(0);
        editor_->setMaximumWidth(QWIDGETSIZE_MAX);
        grid->setColumnStretch(2, 1);
        grid->setColumnStretch(3, 0);
    }
}

void TdsCustomEdit::SetAllowedValues(const QStringList& Value)
{
    allowedValues_ = Value;
    // Setting allowed values turns on lookup on change, but only when no lookup timing was set.
    if (!Value.isEmpty() && lookupTiming_ == 0)
        lookupTiming_ = ltOnChange;
}

void TdsCustomEdit::SetLabelVisible(bool Value)
{
    label_->setVisible(Value);
}

void TdsCustomEdit::SetLabelCaption(const QString& Value)
{
    label_->setText(Value);
    label_->setToolTip(RemoveAmpersands(Value));
}

void TdsCustomEdit::SetLabelWidth(int Value)
{
    labelWidth_ = Value;
    layoutParts();
}

void TdsCustomEdit::SetLabelPosition(TLabelPosition Value)
{
    labelPosition_ = Value;
    label_->SetBorder(Value == lpTop ? lbBottom : lbRight);
    layoutParts();
    updateGeometry();
    resize(width(), sizeHint().height());
}

void TdsCustomEdit::SetLabelColor(TColor Value)
{
    if (labelColor_ == Value)
        return;
    labelColor_ = Value;
    UpdateColors();
}

void TdsCustomEdit::SetButtonGlyph(TButtonGlyph Value)
{
    if (buttonGlyph_ == Value)
        return;
    buttonGlyph_ = Value;
    button_->setAutoRaise(Value != bgNone);
    button_->setIcon(Value == bgNone ? QIcon() : QIcon(EditButtonGlyph(Value)));
}

void TdsCustomEdit::SetLookupVisible(bool Value)
{
    lookupVisible_ = Value;
    lookup_->setVisible(Value);
    layoutParts();
}

QString TdsCustomEdit::LookupCaption() const
{
    // The caption is stored with & doubled so QLabel shows literal ampersands; reading undoes
    // this. Example: "A&B" is stored as "A&&B".
    return QString(lookup_->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TdsCustomEdit::SetLookupCaption(const QString& Value)
{
    lookup_->setText(QString(Value).replace(u'&', QStringLiteral("&&")));
    lookup_->setToolTip(Value);
}

void TdsCustomEdit::SetButtonVisible(bool Value)
{
    button_->setVisible(Value);
}

void TdsCustomEdit::SetAutoSizeEdit(bool Value)
{
    autoSizeEdit_ = Value;
    layoutParts();
}

void TdsCustomEdit::SetEditWidth(int Value)
{
    editWidth_ = Value;
    layoutParts();
}

void TdsCustomEdit::SetEditAlignment(TAlignment Value)
{
    alignment_ = Value;
    const Qt::Alignment flags[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    editor_->setAlignment(flags[Value] | Qt::AlignVCenter);
}

// A new validator of the kind, with the kind's format and no bounds.
void TdsCustomEdit::SetInputType(TInputType Value)
{
    editor_->SetInputType(Value);
    // The new validator gets the field's format settings again, since SetInputType keeps only the
    // old validator's settings.
    editor_->Validator().Settings = settings_;
}

void TdsCustomEdit::SetFormatSettings(const FormatSettings& Value)
{
    settings_ = Value;
    editor_->Validator().Settings = Value;
}

void TdsCustomEdit::SetOptions(TEditOptions Value)
{
    editor_->SetEditOptions(Value);
    UpdateColors();
}

void TdsCustomEdit::SetDisplayMask(const QString& Value)
{
    // An empty mask leaves the current display format in place.
    if (!Value.isEmpty())
        editor_->Validator().DisplayFormat = Value;
}

void TdsCustomEdit::SetReadOnly(bool Value)
{
    editor_->setReadOnly(Value);
    UpdateColors();
    // Applied again because the editor's focus policy depends on the read-only state.
    SetEditTabStop(tabStop_);
}

void TdsCustomEdit::SetEditTabStop(bool Value)
{
    tabStop_ = Value;
    // Read-only editors never take focus. Otherwise the tab stop setting decides between tab and
    // click focus and click focus only.
    editor_->setFocusPolicy(ReadOnly() ? Qt::NoFocus : (Value ? Qt::StrongFocus : Qt::ClickFocus));
}

void TdsCustomEdit::SetCheckVisible(bool Value)
{
    check_->setVisible(Value);
}

bool TdsCustomEdit::Checked() const
{
    // A linking field reports the check state of the field it links.
    return link_ ? link_->Checked() : check_->Checked();
}

void TdsCustomEdit::SetChecked(bool Value)
{
    check_->SetChecked(Value);
}

void TdsCustomEdit::releaseLink()
{
    // The back-pointer is cleared only when it still points here, and that field stops following.
    if (link_ && link_->linkedBy_ == this) {
        link_->linkedBy_ = nullptr;
        link_->follow_ = false;
    }
    link_ = nullptr;
}

// Linking is one-to-one: a field already linked by another can't link, and a target that already
// has a linker is refused. Both checks throw before anything changes. Example: A.SetLink(B) sets
// A.link_ to B and B.linkedBy_ to A.
void TdsCustomEdit::SetLink(TdsCustomEdit* Value)
{
    if (Value) {
        if (linkedBy_)
            throw Exception(QStringLiteral("This edit is already linked by ") + linkedBy_->objectName()
                            + QStringLiteral("."));
        if (Value->linkedBy_)
            throw Exception(Value->linkedBy_->objectName() + QStringLiteral(" already links that edit."));
    }
    releaseLink();
    link_ = Value;
    if (Value)
        Value->linkedBy_ = this;
}

// The linking edit follows while its text equals this one's.
void TdsCustomEdit::followCheck()
{
    follow_ = linkedBy_ && linkedBy_->Text() == Text();
}

QStringList TdsCustomEdit::Captions() const
{
    QStringList captions;
    for (const QString& line : allowedValues_)
        captions << captionOf(line);
    // With sorting on, positions refer to the sorted captions, not the order of allowed values.
    if (sorted_)
        captions.sort();
    return captions;
}

int TdsCustomEdit::Position() const
{
    // -1 when the text is not one of the captions.
    return int(Captions().indexOf(Text()));
}

QString TdsCustomEdit::GetValue() const
{
    return EditValueOf(editor_->Validator(), allowedValues_, Text());
}

void TdsCustomEdit::takePosition(int position)
{
    const QStringList captions = Captions();
    // Positions outside the caption list are ignored, which also covers a stored position that no
    // longer exists.
    if (position < 0 || position >= captions.size())
        return;
    SetText(captions[position]);
    editor_->selectAll();
}

void TdsCustomEdit::stepPosition(int position)
{
    if (!CanModify())
        return;
    takePosition(position);
    DoSelect();
}

bool TdsCustomEdit::incrementalSearch(QChar key)
{
    const qint64 now = TickCount();
    int start = 0;
    // In extended mode, characters within 500 ms build up a prefix: "B" then "R" 300 ms later
    // searches "BR". Otherwise each character searches on its own, starting after the current
    // position, so pressing "B" again cycles through the B entries.
    if (extendedSearch_) {
        if (quint64(now - editor_->searchTick_) <= quint64(kIncrementalSearchMs))
            editor_->searchText_ += key;
        else
            editor_->searchText_ = key;
    } else {
        editor_->searchText_ = key;
        start = Position() + 1;
    }
    editor_->searchTick_ = now;
    const QString wanted = editor_->searchText_.toUpper();
    const QStringList captions = Captions();
    // The first pass runs from start to the end, the second from the top, so the search wraps
    // around. Matching ignores case.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass == 0 ? start : 0; i < captions.size(); ++i) {
            if (captions[i].toUpper().startsWith(wanted)) {
                takePosition(i);
                DoSelect();
                return true;
            }
        }
    }
    return false;
}

// "=" followed by an expression, for the number kinds: the text becomes its value.
bool TdsCustomEdit::EvaluateExpression()
{
    const QString text = Text();
    // Only text starting with "=" in an integer, float or currency field counts; anything else
    // lets Enter move focus.
    if (text.isEmpty() || !text.startsWith(u'=') || !isNumericKind(InputType()))
        return false;
    TdsExprEnvironment environment;
    TdsRPNExpr expr(settings_);
    expr.SetEnvironment(&environment);
    expr.SetExpression(text.mid(1));
    expr.Compile();
    const double value = expr.Evaluate().toDouble(settings_);
    QString result;
    // Integers are rounded to the nearest value. Floats use the display mask when one is set.
    if (InputType() == itInteger)
        result = QString::number(qint64(std::nearbyint(value)));
    else if (!DisplayMask().isEmpty())
        result = FormatFloat(DisplayMask(), value, settings_);
    else
        result = FloatToStr(value, settings_);
    SetText(result);
    return true;
}

void TdsCustomEdit::Lookup(TLookupReason Reason)
{
    // Cleared on each lookup; a handler that sets it nonzero makes Validate report vcLookup.
    lookupResult_ = 0;
    bool defaultAction = true;
    if (OnLookup) {
        defaultAction = false;
        OnLookup(this, Reason, lookupResult_, defaultAction);
    }
    if (defaultAction)
        DefaultLookup();
}

void TdsCustomEdit::DefaultLookup()
{
    const QString text = Text();
    // An empty text clears the caption only when some lookup timing is set.
    if (text.isEmpty()) {
        if (lookupTiming_)
            SetLookupCaption(QString());
        return;
    }
    // The first line whose key equals the text gives the caption; with no match the caption is
    // cleared.
    for (const QString& line : allowedValues_) {
        if (keyOf(line) == text) {
            SetLookupCaption(captionOf(line));
            return;
        }
    }
    SetLookupCaption(QString());
}

void TdsCustomEdit::RunButtonAction()
{
    if (!CanModify()) {
        ReadOnlyButtonAction();
        return;
    }
    // Taken before the handler runs, so a text change made by the button action still reaches a
    // following linker.
    followCheck();
    bool defaultAction = true;
    if (OnButtonClick) {
        defaultAction = false;
        OnButtonClick(this, defaultAction);
    }
    if (defaultAction)
        ButtonAction();
}

void TdsCustomEdit::ButtonAction()
{
    if (CanModify())
        OpenDropDown();
    // Shows the drop-down only when it exists and this field owns it, so one left open by another
    // control stays hidden.
    if (DropDown() && DropDown()->DropDownOwner == this)
        ShowDropDown();
}

void TdsCustomEdit::DoChanged()
{
    // Fires OnChanged at most once per modification; the flag is cleared before the handler runs.
    if (!editor_->Modified())
        return;
    editor_->SetModified(false);
    if (OnChanged)
        OnChanged(this);
}

void TdsCustomEdit::DoSelect()
{
    if (OnSelect)
        OnSelect(this);
}

void TdsCustomEdit::DoLocated()
{
    // OnLocated fires once, until the next text change clears located_.
    if (located_)
        return;
    if (OnLocated)
        OnLocated(this);
    located_ = true;
}

void TdsCustomEdit::DoCheck()
{
    if (OnCheck)
        OnCheck(this);
}

void TdsCustomEdit::focusInEvent(QFocusEvent* event)
{
    TdsCustomPanel::focusInEvent(event);
    // Focus that reaches the panel, such as by tab, is passed to the editor when the editor can
    // take it.
    if (!editor_->hasFocus() && !ReadOnly() && editor_->focusPolicy() != Qt::NoFocus)
        editor_->setFocus(event->reason());
}

QColor TdsCustomEdit::labelColor() const
{
    // clDefault selects the themed label colour.
    return ToQColor(labelColor_ != clDefault ? labelColor_ : EditLabelColorThemed, palette());
}

void TdsCustomEdit::UpdateColors()
{
    const QPalette& pal = palette();
    const QColor text = ToQColor(clWindowText, pal);
    const QColor label = labelColor();
    // Read-only fields never show the error colours.
    if (ReadOnly()) {
        setColors(editor_, ToQColor(EditReadOnlyColor, pal), text);
        setColors(label_, label, text);
        setColors(lookup_, label, text);
        return;
    }
    const QColor editBackground = ToQColor(editor_->hasFocus() ? EditFocusedColor : clWindow, pal);
    setColors(editor_, editBackground, text);
    // Any nonzero error code paints the label in the error colours.
    if (errorCode_ != 0)
        setColors(label_, ToQColor(EditErrorLabelColor, pal), ToQColor(EditErrorLabelFontColor, pal));
    else
        setColors(label_, label, text);
    setColors(lookup_, label, text);
}

QString TdsCustomEdit::GetErrorText() const
{
    switch (errorCode_) {
    case 1: return QStringLiteral("Field is required");
    case 2: return QStringLiteral("Integer expected");
    case 3: return QStringLiteral("Float expected");
    case 4: return QStringLiteral("Currency expected");
    case 5: return QStringLiteral("Date expected");
    case 6: return QStringLiteral("Time expected");
    case 7: return QStringLiteral("Lookup error");
    case 8: return QStringLiteral("Checked but empty");
    // Code 9 names the field's bounds; any code not listed shows the text set by OnValidate.
    case 9: return QStringLiteral("Not between %1 and %2").arg(MinValue(), MaxValue());
    case 10: return QStringLiteral("Check date again");
    case 11: return QStringLiteral("File doesn't exists");
    case 12: return QStringLiteral("Folder doesn't exists");
    default: return errorText_;
    }
}

bool TdsCustomEdit::ShowErrorMessage()
{
    if (errorCode_ == 0)
        return true;
    // The message names the field by its visible label, or by objectName when the label is hidden.
    const QString name = LabelVisible() ? LabelCaption() : objectName();
    const QString message =
        QStringLiteral("Error %1 in field %2. %3.").arg(errorCode_).arg(name, GetErrorText());
    // A warning asks a yes/no question, and the answer decides whether validation passes. Every
    // other error is shown and fails.
    if (errorCode_ == vcWarning)
        return AskYesNo(message + QStringLiteral("\r\n") + QStringLiteral("Vseeno nadaljujem?"));
    ShowError(message);
    return false;
}

int TdsCustomEdit::Validate(bool Silent)
{
    errorCode_ = 0;
    // A field takes part when it is linked and checked, or its box is visible and ticked, or it
    // has neither link nor visible box. A field whose box is visible but unticked skips the
    // built-in checks.
    const bool takesPart = (CheckVisible() && Checked()) || (link_ && Checked()) || (!link_ && !CheckVisible());
    if (takesPart) {
        TValidator& validator = editor_->Validator();
        validator.Text = Text();
        validator.SelStart = 0;
        validator.SelLength = 0;
        errorCode_ = validator.Validate();
        if (errorCode_ == 0 && (CheckVisible() || link_) && Checked() && Text().isEmpty())
            errorCode_ = vcCheckedEmpty;
        // A failed lookup overrides whatever the validator returned.
        if (lookupResult_ != 0)
            errorCode_ = vcLookup;
    }
    // OnValidate runs only when the built-in checks passed or were skipped, and its status
    // replaces the code.
    if (errorCode_ == 0 && OnValidate) {
        int status = 0;
        OnValidate(this, status, errorText_);
        errorCode_ = status;
    }
    UpdateColors();
    if (errorCode_ == 0) {
        // The label's own tooltip is set aside on the first error and restored once the field is
        // valid again, so repeated errors never overwrite it.
        if (label_->HintSetAside) {
            label_->setToolTip(label_->OwnHint);
            label_->HintSetAside = false;
        }
        return 0;
    }
    if (!label_->HintSetAside) {
        label_->OwnHint = label_->toolTip();
        label_->HintSetAside = true;
    }
    label_->setToolTip(GetErrorText());
    // In silent mode warnings count as passing and nothing is shown.
    if (Silent)
        return errorCode_ == vcWarning ? 0 : errorCode_;
    // Focus moves to the field before the message; a confirmed warning returns 0.
    if (isVisible() && CanModify())
        editor_->setFocus(Qt::OtherFocusReason);
    return ShowErrorMessage() ? 0 : errorCode_;
}

void TdsCustomEdit::ClearError()
{
    errorCode_ = 0;
    UpdateColors();
}

// A password field keeps only its check box in the file, never its text.
void TdsCustomEdit::SaveSettings(IniFile& Ini)
{
    const QString key = objectName();
    // A drop-down list stores only its position, so the text and check state are not written.
    if (dropDownStyle_ == ddsDropDownList) {
        Ini.writeInteger(ValidatedSettingsSection, key, Position());
        return;
    }
    if (!(Options() & eoPassword))
        Ini.writeString(ValidatedSettingsSection, key, Text());
    Ini.writeBool(ValidatedSettingsSection, key + QStringLiteral("_checked"), Checked());
}

void TdsCustomEdit::LoadSettings(IniFile& Ini)
{
    const QString key = objectName();
    const bool password = Options() & eoPassword;
    if (allowedValues_.isEmpty()) {
        if (!password)
            SetText(Ini.readString(ValidatedSettingsSection, key, Text()));
        // The check state is restored only for fields without allowed values.
        SetChecked(Ini.readBool(ValidatedSettingsSection, key + QStringLiteral("_checked"), Checked()));
    } else if (dropDownStyle_ == ddsDropDownList) {
        takePosition(int(Ini.readInteger(ValidatedSettingsSection, key, Position())));
    } else if (!allowedValues_.first().contains(u';')) {
        const QString stored = Ini.readString(ValidatedSettingsSection, key, Text());
        for (const QString& line : allowedValues_) {
            if (line.compare(stored, Qt::CaseInsensitive) == 0) {
                SetText(line);
                break;
            }
        }
    } else if (!password) {
        SetText(Ini.readString(ValidatedSettingsSection, key, Text()));
    }
}

} // namespace vornal
