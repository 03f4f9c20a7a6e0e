#include "ui/main/main.h"
#include "platform/heap.h"
#include "platform/singleinstance.h"
#include "platform/terminationsignals.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[]) {
    tuneHeap();
    QApplication application(argc, argv);
    SingleInstance instance(defaultInstanceChannel(QStringLiteral("TQuilloryMF")));
    if (!instance.claim())
        return 0;
    QApplication::setQuitOnLastWindowClosed(false);
    TQuilloryMF mainWindow;
    QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow,
                     &TQuilloryMF::WMApp);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainWindow,
                     &TQuilloryMF::endOnTermination);
    // The session's end: the session manager asks for the data first (Windows' end-session
    // query arrives here too). Ending here rather than at Qt's later quit keeps the windows'
    // close handling out, which would ask questions no one can answer or, with MinimizeST,
    // stay in the tray. Qt does not tell a checkpoint without a logout from it; that ends the
    // program too, with everything saved.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &mainWindow,
                     &TQuilloryMF::endOnTermination);
    mainWindow.show();
    QTimer::singleShot(0, &mainWindow, &TQuilloryMF::OfferDraft);
    application.exec();
    return 0;
}
