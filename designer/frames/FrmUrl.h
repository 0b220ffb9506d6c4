#pragma once
// The desktop frame of an Url item: the item's address as a link that opens
// in the user's web browser. Only http and https addresses are opened;
// another address is shown as text. It prints nothing.
#include "FrmDashboard.h"

namespace vornal::desktop {

class TUrlFrame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TUrlFrame(QWidget* parent = nullptr);

    void ItemChanged(TDashboardItem* Item) override;

    QLabel* UrlLink = nullptr;
};

} // namespace vornal::desktop
