// A desktop session manager for one client, for the end-to-end tests: the end of a session
// reaches Qt through the X session management protocol, and no session manager here can be
// told when to end a session. It listens on a local socket only and prints the address to put
// in SESSION_MANAGER as its first line. When a client has registered it prints "registered";
// on the line "end" on its standard input it asks the client to save for a shutdown, in which
// the client may not interact with the user, prints "saved" when the client says it is done
// and tells it to die. It prints "gone" and ends when the client's connection closes.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
SmsConn client = nullptr;
IceConn clientConnection = nullptr;
bool clientGone = false;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "sessionmanager: %s: %s\n", what, detail);
    std::exit(1);
}

Status registerClient(SmsConn connection, SmPointer, char* previousId) {
    std::free(previousId);
    char* id = SmsGenerateClientID(connection);
    const Status replied = SmsRegisterClientReply(connection, id);
    std::free(id);
    client = connection;
    say("registered");
    return replied;
}

void saveYourselfDone(SmsConn connection, SmPointer, Bool success) {
    say(success ? "saved" : "save failed");
    SmsDie(connection);
}

void closeConnection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(connection);
    clientGone = true;
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn connection, SmPointer) {
    SmsReturnProperties(connection, 0, nullptr);
}

// The client asks for nothing but what registering, properties and saving need.
void ignoreInteractRequest(SmsConn, SmPointer, int) {}
void ignoreInteractDone(SmsConn, SmPointer, Bool) {}
void ignoreSaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void ignorePhase2Request(SmsConn, SmPointer) {}

Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = ignoreInteractRequest;
    callbacks->interact_done.callback = ignoreInteractDone;
    callbacks->save_yourself_request.callback = ignoreSaveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = ignorePhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

// Only this machine's processes reach the local socket; no authentication is needed.
Bool anyHost(char*) {
    return True;
}

// A client that ends closes its connection: that is no reason for this program to end early,
// as libICE's own handler would.
void ignoreIOError(IceConn) {}

// libICE frees the array along with the listeners, so it must come from malloc.
void closeListeners(const std::vector<IceListenObj>& listeners) {
    auto* array = static_cast<IceListenObj*>(
        std::malloc(sizeof(IceListenObj) * std::max<std::size_t>(1, listeners.size())));
    std::copy(listeners.begin(), listeners.end(), array);
    IceFreeListenObjs(int(listeners.size()), array);
}

void accept(IceListenObj listener) {
    IceAcceptStatus status;
    IceConn connection = IceAcceptConnection(listener, &status);
    if (!connection)
        return;
    while (IceConnectionStatus(connection) == IceConnectPending) {
        if (IceProcessMessages(connection, nullptr, nullptr) != IceProcessMessagesSuccess)
            break;
    }
    if (IceConnectionStatus(connection) == IceConnectAccepted && !clientConnection)
        clientConnection = connection;
    else
        IceCloseConnection(connection);
}
} // namespace

int main() {
    IceSetIOErrorHandler(ignoreIOError);
    char error[256];
    if (!SmsInitialize(const_cast<char*>("quillory-e2e"), const_cast<char*>("1.0"), newClient,
                       nullptr, anyHost, sizeof error, error))
        fail("cannot start the protocol", error);
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error))
        fail("cannot listen", error);
    std::vector<IceListenObj> local;
    std::vector<IceListenObj> others;
    for (int i = 0; i < count; ++i) {
        char* address = IceGetListenConnectionString(listeners[i]);
        (std::string(address).rfind("local/", 0) == 0 ? local : others).push_back(listeners[i]);
        std::free(address);
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    }
    closeListeners(others);
    if (local.empty())
        fail("cannot listen", "no local socket");
    char* address = IceComposeNetworkIdList(int(local.size()), local.data());
    say(address);
    std::free(address);

    while (!clientGone) {
        std::vector<pollfd> watched = {{STDIN_FILENO, POLLIN, 0}};
        if (clientConnection)
            watched.push_back({IceConnectionNumber(clientConnection), POLLIN, 0});
        for (IceListenObj listener : local)
            watched.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0)
            fail("poll", std::strerror(errno));
        if (watched[0].revents) {
            char line[64] = {};
            if (!std::fgets(line, sizeof line, stdin))
                break;
            if (std::strcmp(line, "end\n") == 0 && client)
                SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
        }
        std::size_t next = 1;
        if (clientConnection && watched[next++].revents &&
            IceProcessMessages(clientConnection, nullptr, nullptr) == IceProcessMessagesIOError) {
            IceCloseConnection(clientConnection);
            clientGone = true;
        }
        for (IceListenObj listener : local) {
            if (watched[next++].revents)
                accept(listener);
        }
    }
    say("gone");
    closeListeners(local);
    return 0;
}
