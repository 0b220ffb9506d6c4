// Labels, panels, splitters, the check box, the radio group and moving the
// focus on, driven as a user would and checked by what they show.
#include "WidgetTestSupport.h"
#include "dsControlColors.h"
#include "dsCtrls.h"
#include "dsLabel.h"
#include "dsSplitter.h"
#include "dsWidgetUtils.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Exercises the small controls through grabbed images, synthetic input and settings files. It
// covers TdsLabel's borders, auto-size insets, mouse text selection and the shared copy menu;
// TdsPanel's flat line and caption; TdsSplitter's grip, which collapses a neighbouring pane;
// TdsCheckBox and TdsRadioGroup saving to and loading from an ini file; and FocusNextControl
// moving the focus on. Pixel checks compare against ToQColor of the system colour constants,
// resolved with each widget's own palette. SplitterFixture builds a two-pane splitter 400 pixels
// long with the first pane at 120. SettingsTest gives each test a fresh temporary directory whose
// settings.ini is opened through new IniFile objects.
TEST(DsLabel, BottomBorderDrawsTwoBevelRows)
{
    TdsLabel label(QStringLiteral("Total"));
    label.resize(80, 24);
    label.SetBorder(lbBottom);
    // Grabbing renders the label without showing it. A bottom border puts highlight on the last
    // row (y 23) and shadow on the row above it (y 22), checked at the left edge, the middle and
    // the right edge.
    const QImage image = label.grab().toImage();
    const QRgb highlight = ToQColor(clBtnHighlight, label.palette()).rgb();
    const QRgb shadow = ToQColor(clBtnShadow, label.palette()).rgb();
    // If the two system colours were equal, the pixel checks could not tell the two rows apart.
    ASSERT_NE(highlight, shadow);
    for (int x : {0, 40, 79}) {
        EXPECT_EQ(image.pixel(x, 23), highlight) << x;
        EXPECT_EQ(image.pixel(x, 22), shadow) << x;
    }
    // No line on the sides without a border.
    EXPECT_NE(image.pixel(0, 5), shadow);
    EXPECT_NE(image.pixel(0, 5), highlight);
}

TEST(DsLabel, BordersAndBorderWidthInsetTheAutoSizedText)
{
    TdsLabel label(QStringLiteral("Revenue"));
    label.SetAutoSize(true);
    const QSize plain = label.size();
    label.SetBorder(lbLeft | lbRight);
    // A left and a right border each add 2 pixels at the default border width, so the width grows
    // by 4 and the height stays the same.
    EXPECT_EQ(label.width(), plain.width() + 4);
    EXPECT_EQ(label.height(), plain.height());
    label.SetBorder(lbLeft | lbRight | lbTop | lbBottom);
    label.SetBorderWidth(3);
    // With all four sides and a border width of 3, each axis grows by 4 for the bevel rows plus 6
    // (3 per side). The text therefore starts at (5, 5): 2 bevel pixels plus 3 of border width.
    EXPECT_EQ(label.width(), plain.width() + 4 + 6);
    EXPECT_EQ(label.height(), plain.height() + 4 + 6);
    EXPECT_EQ(label.contentsRect().topLeft(), QPoint(5, 5));
}

// Drags from the left of the first character to the right part of the third.
QString dragOverFirstThree(TdsLabel& label)
{
    // Works out where the text is drawn: at the left of the contents rect, or shifted by half the
    // spare width when it is centred horizontally.
    const QFontMetrics fm(label.font());
    const QString text = label.text();
    const int width = fm.horizontalAdvance(text);
    const QRect area = label.contentsRect();
    int left = area.left();
    if (label.alignment() & Qt::AlignHCenter)
        left = area.left() + (area.width() - width) / 2;
    const int y = label.height() / 2;
    // The end point lies three quarters of the way across the third character. For example, if
    // "Ab" takes 16 pixels and "c" takes 8, third = left + 16 + 6.
    const int third = left + fm.horizontalAdvance(text.left(2)) + fm.horizontalAdvance(text.at(2)) * 3 / 4;
    // One pixel right of the start of the text, so the press lands inside the first character.
    press(&label, QPoint(left + 1, y));
    move(&label, QPoint(third, y), true);
    release(&label, QPoint(third, y));
    return label.SelectedText();
}

TEST(DsLabel, MouseSelectionFollowsTheDrawnText)
{
    struct Case {
        const char* name;
        Qt::Alignment alignment;
        TLabelBorder border;
        int borderWidth;
    } cases[] = {
        {"left", Qt::AlignLeft | Qt::AlignVCenter, 0, 0},
        {"centred", Qt::AlignCenter, 0, 0},
        {"inset", Qt::AlignLeft | Qt::AlignVCenter, lbLeft, 6},
    };
    // The text is drawn at a different x in each case: at the left edge, centred in 200 pixels, or
    // after a 6-pixel left border. The selection must be "Abc" in all three.
    for (const Case& c : cases) {
        TdsLabel label(QStringLiteral("Abcdefgh"));
        label.resize(200, 24);
        label.setAlignment(c.alignment);
        label.SetBorder(c.border);
        label.SetBorderWidth(c.borderWidth);
        label.SetCanSelectText(true);
        label.show();
        EXPECT_EQ(dragOverFirstThree(label), QStringLiteral("Abc")) << c.name;
    }
    // Without SetCanSelectText, a drag selects nothing and SetSelectedText is ignored.
    TdsLabel locked(QStringLiteral("Abcdefgh"));
    locked.resize(200, 24);
    locked.show();
    EXPECT_EQ(dragOverFirstThree(locked), QString());
    locked.SetSelectedText(QStringLiteral("bcd"));
    EXPECT_EQ(locked.SelectedText(), QString());
}

TEST(DsLabel, KopirajCopiesTheSelectionOrTheCaption)
{
    TdsLabel label(QStringLiteral("Net sales 2026"));
    label.resize(200, 24);
    label.SetCanSelectText(true);
    label.show();

    // A context menu event opens the shared LabelMenu bound to this label, with a single "Kopiraj"
    // action.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &menuEvent);
    TdsLabelMenu* menu = LabelMenu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->Label(), &label);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->CopyItem()->text(), QStringLiteral("Kopiraj"));
    menu->hide();

    // With no selection, Kopiraj copies the whole caption; once a selection is set, it copies only
    // that.
    menu->CopyItem()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Net sales 2026"));

    label.SetSelectedText(QStringLiteral("sales"));
    EXPECT_EQ(label.SelectedText(), QStringLiteral("sales"));
    menu->CopyItem()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("sales"));
}

TEST(DsLabel, OwnMenuReplacesTheSharedOneAndAClickFocusesTheFocusControl)
{
    QWidget window;
    auto* label = new TdsLabel(QStringLiteral("Name"), &window);
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    label->setGeometry(0, 0, 60, 20);
    edit->setGeometry(70, 0, 60, 20);
    other->setGeometry(140, 0, 60, 20);
    label->SetFocusControl(edit);
    showActive(&window);
    other->setFocus();
    // A click on the label moves the focus to its focus control, even though another edit had the
    // focus.
    click(label, QPoint(10, 10));
    EXPECT_TRUE(edit->hasFocus());

    QMenu own;
    own.addAction(QStringLiteral("Own"));
    label->SetPopupMenu(&own);
    // Unbinding the shared menu first means the nullptr check proves that this event did not bind
    // it; the label's own menu is shown instead.
    LabelMenu()->SetLabel(nullptr);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(label, &menuEvent);
    EXPECT_TRUE(own.isVisible());
    EXPECT_EQ(LabelMenu()->Label(), nullptr);
    own.hide();
}

TEST(DsPanel, FlatLineOnlyWithABevelAndTheCaptionInside)
{
    TdsPanel panel;
    panel.resize(120, 40);
    panel.SetColor(clWhite);
    panel.SetCaption(QStringLiteral("WWWW"));
    // The default bevel draws a one-pixel line in clGradientInactiveCaption along the edges and
    // leaves white inside. The centred caption leaves non-white pixels between x 40 and 79 on the
    // middle row.
    const QRgb line = ToQColor(clGradientInactiveCaption, panel.palette()).rgb();
    const QRgb white = QColor(Qt::white).rgb();
    QImage image = panel.grab().toImage();
    EXPECT_EQ(image.pixel(0, 20), line);
    EXPECT_EQ(image.pixel(119, 39), line);
    EXPECT_EQ(image.pixel(1, 1), white);
    bool captionDrawn = false;
    for (int x = 40; x < 80; ++x)
        captionDrawn = captionDrawn || image.pixel(x, 20) != white;
    EXPECT_TRUE(captionDrawn);

    // With bvNone the line is gone and the contents rect covers the whole panel.
    panel.SetBevelOuter(bvNone);
    image = panel.grab().toImage();
    EXPECT_EQ(image.pixel(0, 20), white);
    EXPECT_EQ(panel.contentsRect(), panel.rect());
}

struct SplitterFixture {
    explicit SplitterFixture(TSplitterAlign align) : splitter(align)
    {
        // 400 pixels along the split direction and 100 across, for both orientations.
        splitter.resize(align == alLeft || align == alRight ? QSize(400, 100) : QSize(100, 400));
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.show();
        // The second pane gets what is left after the handle, so the sizes add up to 400.
        splitter.setSizes({120, 400 - 120 - splitter.handleWidth()});
    }
    TdsSplitterHandle* handle() const { return splitter.Handle(1); }
    void clickGrip() const { click(handle(), handle()->GripRect().center()); }

    TdsSplitter splitter;
};

TEST(DsSplitter, GripClickCollapsesAndRestoresTheAlignedNeighbour)
{
    struct Case {
        TSplitterAlign align;
        int neighbour;
        int other;
    } cases[] = {{alLeft, 0, 1}, {alTop, 0, 1}, {alRight, 1, 0}, {alBottom, 1, 0}};
    for (const Case& c : cases) {
        SplitterFixture f(c.align);
        // Remembered so the second click can be checked to restore that exact size, not merely a
        // nonzero one.
        const int before = f.splitter.sizes()[c.neighbour];
        f.clickGrip();
        EXPECT_EQ(f.splitter.sizes()[c.neighbour], 0) << c.align;
        EXPECT_TRUE(f.handle()->Collapsed());
        f.clickGrip();
        EXPECT_EQ(f.splitter.sizes()[c.neighbour], before) << c.align;
        EXPECT_FALSE(f.handle()->Collapsed());
    }
    SplitterFixture left(alLeft);
    // A fresh fixture starts pane 0 at 120, the size that the 150 expected after the drag test is
    // built from.
    EXPECT_EQ(left.splitter.sizes()[0], 120);
}

TEST(DsSplitter, TriangleTurnsAndLightsUnderThePointer)
{
    SplitterFixture f(alLeft);
    // The x difference between the triangle's second and first points: negative while it points
    // left (open), positive once collapsed.
    auto tip = [&f] { return f.handle()->Triangle().at(1).x() - f.handle()->Triangle().at(0).x(); };
    EXPECT_LT(tip(), 0); // points left while open
    f.clickGrip();
    EXPECT_GT(tip(), 0);

    EXPECT_EQ(f.handle()->cursor().shape(), Qt::ArrowCursor);
    const QPoint centre = f.handle()->rect().center();
    const QColor idle = f.handle()->grab().toImage().pixelColor(centre);
    // The enter event is sent directly: it marks the handle hot and changes the centre pixel, and
    // the leave event brings back the idle colour.
    QEnterEvent enter{QPointF(centre), QPointF(centre), QPointF(f.handle()->mapToGlobal(centre))};
    QApplication::sendEvent(f.handle(), &enter);
    EXPECT_TRUE(f.handle()->Hot());
    EXPECT_NE(f.handle()->grab().toImage().pixelColor(centre), idle);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.handle(), &leave);
    EXPECT_EQ(f.handle()->grab().toImage().pixelColor(centre), idle);
}

TEST(DsSplitter, PressOutsideTheGripDragsWithoutCollapsing)
{
    SplitterFixture f(alLeft);
    TdsSplitterHandle* h = f.handle();
    // Half-way across at y 5, outside the grip. A 30-pixel drag moves pane 0 from 120 to 150
    // without collapsing it.
    const QPoint start(h->width() / 2, 5);
    press(h, start);
    move(h, start + QPoint(30, 0), true);
    release(h, start + QPoint(30, 0));
    EXPECT_EQ(f.splitter.sizes()[0], 150);
    EXPECT_FALSE(h->Collapsed());

    f.splitter.SetShowGrip(false);
    // Once the grip is hidden, its rect is empty.
    EXPECT_TRUE(h->GripRect().isEmpty());
}

class SettingsTest : public ::testing::Test {
protected:
    // Each call builds a new IniFile over the same path.
    IniFile ini() const { return IniFile(dir.filePath(QStringLiteral("settings.ini"))); }
    void writeRaw(const QByteArray& text) const
    {
        QFile file(dir.filePath(QStringLiteral("settings.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it goes out of scope, before the test opens the path through
        // IniFile.
        file.write(text);
    }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, CheckBoxAndRadioGroupRoundTrip)
{
    TdsCheckBox check(QStringLiteral("Totals"));
    check.setObjectName(QStringLiteral("TotalsCheck"));
    TdsRadioGroup group;
    group.setObjectName(QStringLiteral("PeriodGroup"));
    group.SetItems({QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")});
    check.setChecked(true);
    group.SetItemIndex(2);
    IniFile file = ini();
    check.SaveSettings(file);
    group.SaveSettings(file);
    // The group stores its index as the text "2" under MainSettings, with the object name as the
    // key.
    EXPECT_EQ(file.readString(QStringLiteral("MainSettings"), QStringLiteral("PeriodGroup")), QStringLiteral("2"));

    TdsCheckBox check2(QStringLiteral("Totals"));
    check2.setObjectName(QStringLiteral("TotalsCheck"));
    TdsRadioGroup group2;
    group2.setObjectName(QStringLiteral("PeriodGroup"));
    // The same items are given so that index 2 exists when it is loaded.
    group2.SetItems(group.Items());
    IniFile reread = ini();
    check2.LoadSettings(reread);
    group2.LoadSettings(reread);
    EXPECT_TRUE(check2.isChecked());
    EXPECT_EQ(group2.ItemIndex(), 2);
    EXPECT_EQ(check2.Validate(false), 0);
    EXPECT_EQ(group2.Validate(false), 0);
}

TEST_F(SettingsTest, MissingOrWrongValuesKeepTheState)
{
    // Text that is not a number for the group, "yes please" for the check box, and an index of 7
    // for a group that has two items.
    writeRaw("[MainSettings]\r\nBadGroup=many\r\nBadCheck=yes please\r\nFarGroup=7\r\n");
    struct Case {
        const char* name;
        bool checked;
        int index;
    } cases[] = {{"Missing", true, 1}, {"Missing", false, -1}, {"Bad", true, 0}, {"Bad", false, 2}};
    for (const Case& c : cases) {
        TdsCheckBox check;
        check.setObjectName(QString::fromLatin1(c.name) + QStringLiteral("Check"));
        check.setChecked(c.checked);
        TdsRadioGroup group;
        group.setObjectName(QString::fromLatin1(c.name) + QStringLiteral("Group"));
        group.SetItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        group.SetItemIndex(c.index);
        IniFile file = ini();
        check.LoadSettings(file);
        group.LoadSettings(file);
        EXPECT_EQ(check.isChecked(), c.checked) << c.name;
        EXPECT_EQ(group.ItemIndex(), c.index) << c.name;
    }
    TdsRadioGroup far;
    far.setObjectName(QStringLiteral("FarGroup"));
    far.SetItems({QStringLiteral("A"), QStringLiteral("B")});
    IniFile file = ini();
    far.LoadSettings(file);
    // An out-of-range number is not ignored like bad text: with two items, 7 loads as 1, the last
    // index.
    EXPECT_EQ(far.ItemIndex(), 1);
}

TEST(DsCheckBox, EnterMovesTheFocusOnAndFocusColours)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* check = new TdsCheckBox(QStringLiteral("Active"));
    auto* first = new QLineEdit;
    auto* second = new QLineEdit;
    layout->addWidget(check);
    layout->addWidget(first);
    layout->addWidget(second);
    showActive(&window);

    const QColor window_ = ToQColor(clWindow, check->palette());
    first->setFocus();
    EXPECT_EQ(check->palette().color(QPalette::Window), window_);
    check->setFocus();
    // The background is clWindow while unfocused and EditFocusedColor while focused. Return moves
    // the focus to the next widget in order and the colour goes back.
    EXPECT_EQ(check->palette().color(QPalette::Window), ToQColor(EditFocusedColor, check->palette()));
    key(check, Qt::Key_Return);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_EQ(check->palette().color(QPalette::Window), window_);

    // SetNextControl picks the target directly, so Enter moves the focus to the second edit rather
    // than the first.
    check->SetNextControl(second);
    check->setFocus();
    key(check, Qt::Key_Enter);
    EXPECT_TRUE(second->hasFocus());
}

TEST(FocusNextControl, SkipsWhatCannotTakeTheFocusAndWraps)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QLineEdit* edits[4];
    for (QLineEdit*& e : edits) {
        e = new QLineEdit;
        layout->addWidget(e);
    }
    // The disabled edit and the click-only edit are both skipped: from edit 0 the focus lands on
    // edit 3, and from edit 3 it wraps round to edit 0.
    edits[1]->setEnabled(false);
    edits[2]->setFocusPolicy(Qt::ClickFocus);
    showActive(&window);

    edits[0]->setFocus();
    FocusNextControl(edits[0]);
    EXPECT_TRUE(edits[3]->hasFocus());
    FocusNextControl(edits[3]);
    EXPECT_TRUE(edits[0]->hasFocus());

    // With edit 3 hidden, edit 0 is the only one that can take the focus, so the call comes back
    // to it.
    edits[3]->hide();
    edits[0]->setFocus();
    FocusNextControl(edits[0]);
    EXPECT_TRUE(edits[0]->hasFocus()); // back to itself: no change
}

TEST(FocusNextControl, PastTheLastFieldTheTabWidgetTurnsItsPage)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    auto* page3 = new QWidget;
    auto* pageLayout = new QVBoxLayout(page1);
    auto* a = new QLineEdit;
    auto* b = new QLineEdit;
    pageLayout->addWidget(a);
    pageLayout->addWidget(b);
    tabs->addTab(page1, QStringLiteral("One"));
    tabs->addTab(page2, QStringLiteral("Two"));
    tabs->addTab(page3, QStringLiteral("Three"));
    // Tab "Two" is hidden; from b, the last field on page one, the call turns to index 2 and
    // passes over the hidden tab.
    tabs->setTabVisible(1, false);
    showActive(&window);

    b->setFocus();
    FocusNextControl(b);
    EXPECT_EQ(tabs->currentIndex(), 2);
}

TEST(SmallControls, Screenshot)
{
    TdsPanel panel;
    panel.resize(360, 160);
    panel.SetCaption(QStringLiteral("Sales panel"));
    panel.SetAlignment(taLeftJustify);
    auto* layout = new QVBoxLayout(&panel);
    auto* top = new TdsLabel(QStringLiteral("Bottom border label"));
    top->SetBorder(lbBottom);
    auto* boxed = new TdsLabel(QStringLiteral("Boxed, selectable label"));
    boxed->SetBorder(lbLeft | lbTop | lbRight | lbBottom);
    boxed->SetBorderWidth(2);
    boxed->SetCanSelectText(true);
    auto* splitter = new TdsSplitter(alLeft);
    auto* leftLabel = new TdsLabel(QStringLiteral("Left"));
    leftLabel->SetBorder(lbRight);
    splitter->addWidget(leftLabel);
    splitter->addWidget(new TdsLabel(QStringLiteral("Right")));
    layout->addWidget(top);
    layout->addWidget(boxed);
    layout->addWidget(splitter, 1);
    panel.show();
    // The selection is set after the panel is shown, so the grab includes it.
    boxed->SetSelectedText(QStringLiteral("selectable"));
    const QImage image = panel.grab().toImage();
    EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("panel-labels-splitter.png"))));
}

} // namespace
} // namespace vornal
