// Drop-downs opened from a dialog shown application-modal take clicks that come
// through the window system, as the wizards and the series editor show them.
#include "WidgetTestSupport.h"
#include "dsColorButton.h"
#include "dsDropDownForm3.h"
#include "dsEdit.h"
#include "dsListBox.h"

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

struct ModalDropDownFixture : ::testing::Test {
    ModalDropDownFixture()
    {
        main.resize(400, 300);
        showActive(&main);
        dialog = new QDialog(&main);
        dialog->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog);
        button = new TdsColorButton;
        edit = new TdsEdit;
        layout->addWidget(button);
        layout->addWidget(edit);
        dialog->resize(250, 120);
        showActive(dialog);
    }
    ~ModalDropDownFixture() override { CloseDropDown(); }

    // A click at a point of a widget inside the drop-down, delivered to the
    // drop-down's window as the window system would.
    static void clickThroughWindow(QWidget* inside, QPoint pos)
    {
        QWidget* form = DropDown();
        ASSERT_TRUE(form && form->windowHandle());
        const QPoint atWindow = inside->mapTo(form->window(), pos);
        QTest::mouseClick(form->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, atWindow);
        QApplication::processEvents();
    }

    QWidget main;
    QDialog* dialog;
    TdsColorButton* button;
    TdsEdit* edit;
};

TEST_F(ModalDropDownFixture, ColourPaletteTakesAClickedSwatch)
{
    ASSERT_TRUE(QApplication::activeModalWidget() == dialog);
    int selections = 0;
    button->OnSelectColor = [&](TdsColorButton*) { ++selections; };
    click(button, QPoint(button->width() - 8, 12));
    ASSERT_TRUE(IsDropDownShown());
    clickThroughWindow(button->Entries().at(4), QPoint(10, 10));
    EXPECT_EQ(button->SelectedColor(), clRed);
    EXPECT_EQ(selections, 1);
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(ModalDropDownFixture, AllowedValuesListTakesAClickedItem)
{
    edit->SetAllowedValues({"Koper", "Kranj", "Piran"});
    edit->Editor()->setFocus();
    key(edit->Editor(), Qt::Key_F5);
    ASSERT_TRUE(IsDropDownShown());
    TdsListBox* list = edit->DropDownListBox();
    ASSERT_TRUE(list);
    const QRect third = list->visualItemRect(list->item(2));
    clickThroughWindow(list->viewport(), third.center());
    EXPECT_EQ(edit->Text(), QStringLiteral("Piran"));
    EXPECT_FALSE(IsDropDownShown());
}

} // namespace
} // namespace vornal
