#pragma once
// The web server's folder and port. OK takes only a port from 1 to 65535.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace vornal::desktop {

class TServerFolderForm : public QDialog {
    Q_OBJECT
public:
    explicit TServerFolderForm(QWidget* parent = nullptr);

    QLineEdit* eDir = nullptr;
    QPushButton* btnBrowse = nullptr;
    QLineEdit* ePort = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void Browse();
    void CheckAndAccept();
};

} // namespace vornal::desktop
