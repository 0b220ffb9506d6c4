#pragma once
// The About box: icon, product and version, author, e-mail and web links,
// two further lines.
#include <QDialog>

class QLabel;
class QPushButton;

namespace vornal::desktop {

// Build settings shown in the box.
QString AuthorName();
QString AuthorMail();
QString ProductPage();
// The About box's donation line of the main window.
QString DonationLine();

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // The logo's width and height in the box.
    static constexpr int kLogoSide = 48;

    TAboutForm(const QString& Product, const QString& Link, const QString& Line1, const QString& Line2,
               QWidget* parent = nullptr);

    QLabel* imgIcon = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblAuthor = nullptr;
    QLabel* lblMail = nullptr;
    QLabel* lblLink = nullptr;
    QLabel* lblLine1 = nullptr;
    QLabel* lblLine2 = nullptr;
    QPushButton* btnOk = nullptr;

    // What the labels hand to the opener when clicked.
    QUrl MailUrl() const;
    QUrl LinkUrl() const;

private:
    QString link_;
};

// Shows the box modally over the active window.
void ShowAboutBox(const QString& Product, const QString& Link, const QString& Line1, const QString& Line2);

} // namespace vornal::desktop
