#pragma once
// The window of the stand-alone web dashboard server: it runs the server of
// one TIWServerController, shows where it listens and starts and stops it.
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QThread;

namespace vornal::web {

class TIWServerController;

class TFormIWMain : public QWidget {
    Q_OBJECT
public:
    // Starts the server at once; a failed start is shown in the window.
    explicit TFormIWMain(QWidget* parent = nullptr);
    ~TFormIWMain() override;

    bool isRunning() const;
    bool isStopping() const { return stopping_ != nullptr; }
    // The browser address while the server runs, else empty.
    QString address() const;

    // Each start creates a new controller, so that changed settings count.
    void startServer();
    // Ends every session and releases the port, on a thread of its own:
    // idle browser connections can hold the server for its keep-alive time.
    void stopServer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void stopped();
    void showState(const QString& error);

    std::unique_ptr<TIWServerController> controller_;
    QThread* stopping_ = nullptr;
    QLabel* statusLabel_;
    QLabel* listenLabel_;
    QLabel* addressLabel_;
    QLabel* errorLabel_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
};

} // namespace vornal::web
