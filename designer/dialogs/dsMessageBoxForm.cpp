/*
 * Builds the message box as a Qt dialog: a style icon, the message wrapped in a fixed-width scroll
 * area, a separator, and one button for each used entry of the button set. Each button ends the
 * dialog with its own modal result. TQtMessageBoxes shows these boxes, moving calls from other
 * threads onto the GUI thread. It also runs a folder dialog that accepts only folders within a
 * root.
 */
#include "dsMessageBoxForm.h"

#include "dsFileUtils.h"
#include "dsWidgetUtils.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

namespace vornal {

namespace {

// Every icon value other than warning, error and information shows the question mark.
QStyle::StandardPixmap IconPixmap(int icon)
{
    switch (icon) {
    case miWarning:
        return QStyle::SP_MessageBoxWarning;
    case miError:
        return QStyle::SP_MessageBoxCritical;
    case miInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        return QStyle::SP_MessageBoxQuestion;
    }
}

// Other results get an empty icon, so their button shows its caption only.
QIcon ButtonGlyph(QStyle* style, int result)
{
    switch (result) {
    case mrOk:
        return style->standardIcon(QStyle::SP_DialogOkButton);
    case mrCancel:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    case mrYes:
        return style->standardIcon(QStyle::SP_DialogYesButton);
    case mrNo:
        return style->standardIcon(QStyle::SP_DialogNoButton);
    default:
        return {};
    }
}

// The pixel width the message wraps at. The scroll area adds the scroll bar's width, so the
// wrapping is the same whether or not the bar shows.
constexpr int TextWidth = 474;

} // namespace

TdsMessageBox::TdsMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(Caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* image = new QLabel;
    image->setPixmap(style()->standardIcon(IconPixmap(Icon)).pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);

    auto* text = new QLabel(Message);
    text->setObjectName(QStringLiteral("lblText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    scroll->setFixedWidth(TextWidth + scroll->verticalScrollBar()->sizeHint().width());
    const QScreen* screen = QApplication::primaryScreen();
    // Two thirds of the available height, computed with integer division first: 1040 gives 346 * 2
    // = 692. Without a screen the limit is 600.
    const int screenLimit = screen ? screen->availableGeometry().height() / 3 * 2 : 600;
    // The area is as tall as the wrapped text up to that limit; taller text scrolls.
    scroll->setMinimumHeight(qMin(text->heightForWidth(TextWidth), screenLimit));
    scroll->setMaximumHeight(screenLimit);

    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(10, 16, 16, 8);
    upper->setSpacing(11);
    upper->addWidget(image);
    upper->addWidget(scroll, 1);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* lower = new QHBoxLayout;
    lower->setContentsMargins(8, 8, 8, 8);
    lower->addStretch(1);
    bool first = true;
    const TMsgBoxButton* set = MessageBoxButtons(ButtonSet);
    // A button set has four entries, and slots holding mrNone are skipped. The first button shown
    // becomes the default and takes the focus.
    for (int i = 0; i < 4; ++i) {
        const TMsgBoxButton& entry = set[i];
        if (entry.result == mrNone)
            continue;
        auto* button = new QPushButton(QString::fromLatin1(entry.caption));
        button->setMinimumSize(97, 28);
        if (EnableMessageBoxGlyphs)
            button->setIcon(ButtonGlyph(style(), entry.result));
        if (first) {
            button->setDefault(true);
            button->setFocus();
            first = false;
        }
        const int result = entry.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        lower->addWidget(button);
        buttons_.append(button);
    }

    // A box with only OK answers OK however it is closed.
    closeResult_ = buttons_.size() == 1 && set[3].result == mrOk ? mrOk : mrCancel;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(upper, 1);
    layout->addWidget(line);
    layout->addLayout(lower);
    // The dialog is fixed at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TdsMessageBox::Execute()
{
    const int result = exec();
    // Escape and the close button make exec return Rejected, which is mapped to closeResult_.
    return result == QDialog::Rejected ? closeResult_ : result;
}

int TQtMessageBoxes::showMessageBox(const QString& Message, const QString& Caption, int ButtonSet, int Icon)
{
    QCoreApplication* app = QCoreApplication::instance();
    // A call from another thread re-enters itself on the application's thread and blocks until the
    // box is closed. That is why capturing the locals by reference is valid.
    if (app && QThread::currentThread() != app->thread()) {
        int result = mrCancel;
        QMetaObject::invokeMethod(
            app, [&] { result = showMessageBox(Message, Caption, ButtonSet, Icon); }, Qt::BlockingQueuedConnection);
        return result;
    }
    TdsMessageBox box(Message, Caption, ButtonSet, Icon, DialogOwner());
    return box.Execute();
}

bool TQtMessageBoxes::browseForFolder(const QString& Title, const QString& Root, QString& Folder, bool)
{
    QFileDialog dialog(DialogOwner(), Title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // An empty root allows any folder; otherwise the root is compared as an absolute path.
    const QString root = Root.isEmpty() ? QString() : QDir(Root).absolutePath();
    const auto inside = [&root](const QString& path) { return root.isEmpty() || IsInsideFolder(root, path); };
    if (!root.isEmpty())
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The given folder is the start only if it exists and lies within the root. Otherwise the
    // dialog starts at the root, or at the given text when there is no root.
    const bool existing = !Folder.isEmpty() && QFileInfo(Folder).isDir() && inside(Folder);
    dialog.setDirectory(existing ? Folder : (root.isEmpty() ? Folder : root));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only the root and the folders below it count as a choice.
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty() || !inside(chosen))
        return false;
    // Folder changes only on an accepted choice within the root.
    Folder = chosen;
    return true;
}

} // namespace vornal
