#pragma once
// The web frame of a text item: the item's own HTML with its placeholders
// filled in from the current row and the project's variables.
#include "WebDashboardFrame.h"
#include "WebLabels.h"

namespace vornal {
class TDashboardText;
}

namespace vornal::web {

// The item's Text with every "%field%" of the current row and then every
// "%VarName%" of the project replaced (exact case; a field wins over a
// variable of the same name). The inserted values are HTML-escaped and never
// looked at again; the authored text is left as it is. Every variable's
// result is computed, so one that fails makes the whole text fail.
QString TextItemHtml(TDashboardText& Item);

class TTextFrame : public TWebDashboardFrame {
public:
    TTextFrame(TDashboardPanel& panel, QString name);
    void ItemChanged(TDashboardItem* Item) override;

    HtmlBlock* TextLabel() const { return label_; }

private:
    HtmlBlock* label_;
};

} // namespace vornal::web
