// The import wizards' advanced settings: every tab in view, none behind a
// scroll arrow, whatever the widest page needs.
#include "FTxtWizardAdvanced.h"
#include "FXmlWizardAdvanced.h"

#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vornal {
namespace {

TEST(AdvancedSettings, TheDialogIsAsWideAsItsTabs)
{
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> cases[] = {
        {"text", [] { return std::make_unique<TTxtImportWizardAdvancedForm>(); }},
        {"XML", [] { return std::make_unique<TXmlImportWizardAdvancedForm>(); }},
    };
    for (const auto& [name, make] : cases) {
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        const QTabBar* tabs = dialog->findChild<QTabWidget*>()->tabBar();
        ASSERT_GT(tabs->count(), 3) << name;
        EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width()) << name;
        EXPECT_EQ(tabs->tabRect(0).left(), 0) << name << ": not scrolled";
    }
}

} // namespace
} // namespace vornal
