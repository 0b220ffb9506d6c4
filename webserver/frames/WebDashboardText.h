#pragma once
// The web frame of a text item: the item's own HTML with its placeholders
// filled in from the current row and the project's variables (TextItemHtml).
#include "WebDashboardFrame.h"
#include "WebLabels.h"

namespace vornal {
class TDashboardText;
}

namespace vornal::web {

class TTextFrame : public TWebDashboardFrame {
public:
    TTextFrame(IWebFramePanel& panel, QString name);
    void ItemChanged(TDashboardItem* Item) override;

    HtmlBlock* TextLabel() const { return label_; }

private:
    HtmlBlock* label_;
};

} // namespace vornal::web
