#include "platform/webaddress.h"

#include <QDesktopServices>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {
// Qt's own opening, where it can tell that it failed.
void openThroughQt(const QUrl& address, QObject* context, const std::function<void()>& failed) {
    if (!QDesktopServices::openUrl(address))
        QTimer::singleShot(0, context, failed);
}
} // namespace

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
void openWebAddress(const QUrl& address, QObject* context, const std::function<void()>& failed) {
    // Qt hands the address to xdg-open and reports success once xdg-open has started, also when
    // xdg-open then finds no browser. xdg-open tells by its exit code; without xdg-open, Qt's
    // other ways ($BROWSER and the desktops' own tools) are tried.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({address.toString(QUrl::FullyEncoded)});
    opener->setStandardInputFile(QProcess::nullDevice());
    // A browser's output would fill pipes that nobody reads, and stop it.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::errorOccurred, context,
                     [opener, address, context, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         openThroughQt(address, context, failed);
                     });
    QObject::connect(opener, &QProcess::finished, context,
                     [opener, failed](int code, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if (status != QProcess::NormalExit || code != 0)
                             failed();
                     });
    // A browser that xdg-open keeps in the foreground may outlive this program; the process
    // object is never deleted while it runs, so that nothing ends the browser with it.
    opener->start();
}
#else
void openWebAddress(const QUrl& address, QObject* context, const std::function<void()>& failed) {
    openThroughQt(address, context, failed);
}
#endif
