#pragma once
// The text kind: a text with placeholders for fields and variables.
#include "DashboardDataset.h"

namespace vornal {

class TDashboardText : public TDashboardDataset {
    VORNAL_CLASS(TDashboardText, TDashboardDataset)

    explicit TDashboardText(TComponent* owner = nullptr);

    const QString& Text() const { return text_; }
    void SetText(const QString& v) { text_ = v; }

    static QString KindName() { return QStringLiteral("Text"); }
    static QString KindDescription() { return QStringLiteral("Write some text with values from database."); }
    static int KindImageIndex() { return 9; }

    // Text with "%field%" replaced by the current row's field texts, then
    // "%variable%" by the variables' result values (only the variables the
    // text names are evaluated; one of those that fails fails the text).
    QString GetDisplayText();

    // The SQL text's variables, and those between percent signs in Text.
    bool UsesVariable(const QString& VarName) override;
    void AssignSettings(const TDashboardItem* Source) override;
    QString GetJSON() override;

private:
    QString text_;
};

// A field's value as a text item puts it into its text: binary values by the
// name the grid shows ("(BLOB)"), since their bytes are no text.
QString PlaceholderText(const TField& field);

} // namespace vornal
