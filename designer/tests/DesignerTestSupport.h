#pragma once
// Fakes of the designer tests: an item kind with a frame bound to it, an
// item kind without a frame, scripted file choosers and a few helpers.
#include "DashboardItem.h"
#include "FrmDashboard.h"
#include "ScriptedDesktop.h"
#include "dsMsgBox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <ostream>

namespace vornal::test {

// An item with one published text; opening fails with OpenError when set.
class TFakeItem : public TDashboardItem {
    VORNAL_CLASS(TFakeItem, TDashboardItem)

    explicit TFakeItem(TComponent* owner = nullptr) : TDashboardItem(owner) {}

    QString Text;
    QString OpenError;
    int Opens = 0;
    int Closes = 0;

    void Open() override;
    void Close() override { ++Closes; }
    QString GetJSON() override { return QStringLiteral("{}"); }
};

// A kind descending from the fake one; served by the fake one's frame.
class TDerivedFakeItem : public TFakeItem {
    VORNAL_CLASS(TDerivedFakeItem, TFakeItem)
    explicit TDerivedFakeItem(TComponent* owner = nullptr) : TFakeItem(owner) {}
};

// A kind that no frame is bound to.
class TUnboundItem : public TDashboardItem {
    VORNAL_CLASS(TUnboundItem, TDashboardItem)
    explicit TUnboundItem(TComponent* owner = nullptr) : TDashboardItem(owner) {}

    void Open() override {}
    void Close() override {}
    QString GetJSON() override { return QStringLiteral("{}"); }
};

// Shows the item's text; counts what it is told and its prints; adds
// "Export" to the panel's Options menu, counting its runs.
class TFakeFrame : public desktop::TDashboardFrame, public desktop::IFrameMenuProvider {
    Q_OBJECT
public:
    explicit TFakeFrame(QWidget* parent = nullptr);

    void ItemChanged(TDashboardItem* Item) override;
    void ProjectChanged(TDashboardProject* Project) override;
    void AddMenuItems(QMenu* Menu) override;
    void Print() override { ++Prints; }

    QLabel* View = nullptr;
    int ItemChanges = 0;
    int ProjectChanges = 0;
    int Prints = 0;
    int Exports = 0;
};

// Registers the fake kinds (TFakeItem bound to TFakeFrame, TUnboundItem not
// bound); the editor answers EditorAnswer and names a new item.
void RegisterFakes();
inline bool EditorAnswer = true;
inline int EditorRuns = 0;

// For its lifetime: once the event loop runs, Drive on the first modal
// dialog of type T to show (Drive must close it). Driven() tells whether it ran.
template <class T>
class TWhenModal {
public:
    explicit TWhenModal(std::function<void(T&)> Drive) : drive_(std::move(Drive))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer_.stop();
            driven_ = true;
            drive_(*dialog);
        });
        timer_.start(5);
    }
    TWhenModal(const TWhenModal&) = delete;
    TWhenModal& operator=(const TWhenModal&) = delete;

    bool Driven() const { return driven_; }

private:
    std::function<void(T&)> drive_;
    QTimer timer_;
    bool driven_ = false;
};

// The texts of the message boxes shown so far, which are then forgotten.
inline QStringList TakeMessages()
{
    const QStringList messages = HeadlessMessageBoxes().messages();
    HeadlessMessageBoxes().clear();
    return messages;
}

inline QByteArray ReadBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace vornal::test

// Readable values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}
