#pragma once
// Carries a call to the user-interface thread. Calls made from a worker are queued behind
// each other, so they run in the order the worker made them; a call made on the
// user-interface thread itself runs at once. Calls for a window that has gone are dropped.

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <utility>

namespace ziv::gui {

template <class F>
void onUiThread(QObject* context, F&& call) {
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(context, std::forward<F>(call), Qt::QueuedConnection);
}

}  // namespace ziv::gui
