#pragma once
// The Url kind: a web page that the desktop frame shows. It is not
// registered, so no file can hold one; only code creates it.
#include "DashboardItem.h"

namespace vornal {

class TDashboardUrl : public TDashboardItem {
    VORNAL_CLASS(TDashboardUrl, TDashboardItem)

    explicit TDashboardUrl(TComponent* owner = nullptr) : TDashboardItem(owner) {}

    const QString& Url() const { return url_; }
    void SetUrl(const QString& v) { url_ = v; }

    static QString KindName() { return QStringLiteral("Url"); }
    static QString KindDescription() { return QStringLiteral("View url in dashboard"); }
    static int KindImageIndex() { return 5; }

    // The kind provides neither.
    void Open() override { AbstractError(); }
    void Close() override { AbstractError(); }
    void AssignSettings(const TDashboardItem* Source) override;
    QString GetJSON() override { AbstractError(); }

private:
    QString url_;
};

} // namespace vornal
