#include "platform/messagepresenter.h"

#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/logging.h"
#include "platform/waitnotice.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace platform {
namespace {

QMutex presenterMutex;

MessagePresenter& installedPresenter()
{
    static MessagePresenter presenter;
    return presenter;
}

int runModally(QMessageBox& box)
{
    // Call the base class's exec() explicitly: derived boxes route their exec() back here.
    return box.QMessageBox::exec();
}

} // namespace

int presentMessageBox(QMessageBox& box)
{
    if (!isGuiThread()) {
        qCWarning(platformLog) << "message box" << box.windowTitle() << "presented outside the GUI thread";
    }
    if (isGuiThread() && stoppedOperationsOwnCode() && !claimStopReport()) {
        // The operator stopped what the program was doing with an instrument. After an Esc or a
        // Cancel its first box tells what became of it; the rest would only repeat it. After a
        // close none: the window is going, and a box would hold up the close.
        qCWarning(platformLog).noquote() << "not shown, the operator stopped:" << box.windowTitle() << "-"
                                         << box.text() << box.informativeText();
        QAbstractButton* escape = box.escapeButton();
        return escape ? int(box.standardButton(escape)) : int(QMessageBox::NoButton);
    }
    MessagePresenter presenter;
    {
        QMutexLocker lock(&presenterMutex);
        presenter = installedPresenter();
    }
    // A box of the operation's own tells what became of its wait (as a rule, that it failed): the
    // line that told the wait goes with it, rather than stay over the box for a wait to come.
    if (operationsOwnCode())
        waitNoticeOperationTells();
    // The box waits for the operator: no busy pointer over it, and what runs from its loop is
    // not the operation's own.
    const AwaitingOperator answer;
    return presenter ? presenter(box) : runModally(box);
}

int presentMessage(const std::function<std::unique_ptr<QMessageBox>()>& build)
{
    int result = QMessageBox::NoButton;
    runOnGuiThread([&] {
        std::unique_ptr<QMessageBox> box = build();
        if (box)
            result = presentMessageBox(*box);
    });
    return result;
}

MessagePresenter setMessagePresenter(MessagePresenter presenter)
{
    QMutexLocker lock(&presenterMutex);
    MessagePresenter previous = std::move(installedPresenter());
    installedPresenter() = std::move(presenter);
    return previous;
}

} // namespace platform
