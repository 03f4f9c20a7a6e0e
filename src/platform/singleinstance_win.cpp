#include "platform/singleinstance.h"

#include "platform/prompts.h"
#include "platform/windowserror.h"

#include <QMetaObject>

#include <cstdio>

// Without the dialog headers: they define names such as edt1 as numbers.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
// The message a later start posts to the running instance's window.
constexpr UINT kActivate = WM_APP;
// A start that holds the turn longer than this has hung; the next one runs without waiting.
constexpr DWORD kTurnMilliseconds = 5000;

const wchar_t* wide(const QString& text) {
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

QString lastError() {
    return windowsReason(::GetLastError());
}

bool startAlone(const QString& reason) {
    const QString line = applicationTitle() +
                         QStringLiteral(": starting without the single-instance window: ") + reason;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    return true;
}

LRESULT CALLBACK instanceWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kActivate)
        return ::DefWindowProcW(window, message, wParam, lParam);
    // The request is taken in the event loop that dispatched it; the window comes forward once
    // the loop is back, outside this procedure.
    if (auto* instance =
            reinterpret_cast<SingleInstance*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
        QMetaObject::invokeMethod(
            instance, [instance] { emit instance->activationRequested(); }, Qt::QueuedConnection);
    return 0;
}

// The session's turn to look for the running instance's window and create it: between two
// starts at the same moment, the second one looks only once the first one's window exists.
class SessionTurn {
public:
    explicit SessionTurn(const QString& name)
        : m_handle(::CreateMutexW(nullptr, FALSE, wide(QStringLiteral("Local\\") + name))) {
        if (!m_handle)
            return;
        const DWORD waited = ::WaitForSingleObject(m_handle, kTurnMilliseconds);
        // An abandoned turn belonged to a start that ended while it held it: it is ours now.
        m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    ~SessionTurn() {
        if (m_owned)
            ::ReleaseMutex(m_handle);
        if (m_handle)
            ::CloseHandle(m_handle);
    }
    SessionTurn(const SessionTurn&) = delete;
    SessionTurn& operator=(const SessionTurn&) = delete;

    bool owned() const { return m_owned; }

private:
    HANDLE m_handle;
    bool m_owned = false;
};
} // namespace

QString defaultInstanceChannel(const QString& windowClassName) {
    return windowClassName;
}

SingleInstance::SingleInstance(const QString& channelName, QObject* parent)
    : QObject(parent), m_channel(channelName) {}

SingleInstance::~SingleInstance() {
    if (m_window)
        ::DestroyWindow(static_cast<HWND>(m_window));
}

bool SingleInstance::claim() {
    const SessionTurn turn(m_channel);
    if (!turn.owned())
        return startAlone(QStringLiteral("another start of the session holds \"%1\": %2")
                              .arg(m_channel, lastError()));
    if (HWND running = ::FindWindowW(wide(m_channel), nullptr)) {
        // The running instance may take the foreground only with this start's leave, since
        // this start is the one the user just made.
        DWORD process = 0;
        ::GetWindowThreadProcessId(running, &process);
        ::AllowSetForegroundWindow(process);
        if (::PostMessageW(running, kActivate, 0, 0))
            return false;
        // The window went while this start looked: its instance is ending, this one runs.
    }
    return createWindow();
}

bool SingleInstance::createWindow() {
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = instanceWindowProcedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = wide(m_channel);
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return startAlone(QStringLiteral("cannot register the window class \"%1\": %2")
                              .arg(m_channel, lastError()));
    // A top-level window, never shown: FindWindowW looks at top-level windows only.
    HWND window = ::CreateWindowExW(WS_EX_TOOLWINDOW, wide(m_channel), wide(applicationTitle()),
                                    WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
    if (!window)
        return startAlone(
            QStringLiteral("cannot create the window \"%1\": %2").arg(m_channel, lastError()));
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = window;
    return true;
}
