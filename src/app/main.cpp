#include "ui/main/main.h"
#include "platform/heap.h"
#include "platform/singleinstance.h"

#include <QApplication>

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
    mainWindow.show();
    application.exec();
    return 0;
}
