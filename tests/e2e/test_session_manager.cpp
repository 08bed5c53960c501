// A small X session manager for the end-to-end tests, on libSM and libICE: the server side of
// XSMP that a desktop's session manager (Xfce's, MATE's, Plasma's on X11) speaks with every
// program of the session.
//
// It listens on a local ICE socket only, with a MIT-MAGIC-COOKIE-1 for ICE and for XSMP written
// to the ICE authority file ($ICEAUTHORITY, else $HOME/.ICEauthority), and writes the value for
// SESSION_MANAGER to the file named by its one argument once it is listening. It takes one
// client at a time (the program under test) and is driven by lines on stdin:
//   shutdown     SaveYourself(save both, shutdown, interact any, not fast)
//   forced       SaveYourself(save both, shutdown, interact none, not fast)
//   cancel       ShutdownCancelled
//   die          Die
//   hold         the client's next request to interact waits (for a Die, say) until
//   grant        grants the request that waits
//   quit         ends the session manager
// It grants every other request to interact at once, and answers a client's InteractDone with
// cancel-shutdown by sending ShutdownCancelled, as a session manager must. Everything the client
// does is reported as one line on stdout:
//   registered <client id> | interact-request | interact-done cancel=<0|1>
//   save-yourself-done success=<0|1> | restart-command <arguments> | closed
// and errors on stderr.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>

namespace {

SmsConn client = nullptr;
IceConn clientIce = nullptr;
bool clientClosed = false;
bool holdInteraction = false;
bool interactionWaits = false;

void report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void ignoreIoError(IceConn) {
    // The default handler ends the process; a client that goes away is only reported.
    clientClosed = true;
}

Status registerClient(SmsConn conn, SmPointer, char* previousId) {
    char* id = SmsGenerateClientID(conn);
    if (id == nullptr) {
        std::fprintf(stderr, "test session manager: no client id\n");
        return 0;
    }
    std::free(previousId);
    SmsRegisterClientReply(conn, id);
    report(std::string("registered ") + id);
    std::free(id);
    return 1;
}

void interactRequest(SmsConn conn, SmPointer, int) {
    report("interact-request");
    if (holdInteraction) {
        holdInteraction = false;
        interactionWaits = true;
        return;
    }
    SmsInteract(conn);
}

void interactDone(SmsConn conn, SmPointer, Bool cancelShutdown) {
    report(std::string("interact-done cancel=") + (cancelShutdown ? "1" : "0"));
    if (cancelShutdown) {
        SmsShutdownCancelled(conn);
    }
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn conn, SmPointer) {
    SmsSaveYourselfPhase2(conn);
}

void saveYourselfDone(SmsConn, SmPointer, Bool success) {
    report(std::string("save-yourself-done success=") + (success ? "1" : "0"));
}

void closeConnection(SmsConn conn, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    report("closed");
    interactionWaits = false;
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(clientIce, False);
    IceCloseConnection(clientIce);
    client = nullptr;
    clientIce = nullptr;
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(properties[i]->name, SmRestartCommand) == 0) {
            std::string line = "restart-command";
            for (int v = 0; v < properties[i]->num_vals; ++v) {
                line += ' ';
                line.append(static_cast<const char*>(properties[i]->vals[v].value),
                            static_cast<std::size_t>(properties[i]->vals[v].length));
            }
            report(line);
        }
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

void getProperties(SmsConn conn, SmPointer) {
    SmsReturnProperties(conn, 0, nullptr);
}

Status newClient(SmsConn conn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                 char** failureReason) {
    if (client != nullptr) {
        *failureReason = strdup("the test session manager takes one client at a time");
        return 0;
    }
    client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    return 1;
}

// One cookie for ICE and for XSMP on each local listener, in the authority file the client
// reads and in what the ICE library accepts.
bool writeAuthority(const std::vector<IceListenObj>& listeners,
                    std::vector<IceAuthDataEntry>& accepted) {
    const char* const file = IceAuthFileName();
    if (file == nullptr) {
        std::fprintf(stderr, "test session manager: no ICE authority file name (no HOME?)\n");
        return false;
    }
    FILE* out = std::fopen(file, "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "test session manager: cannot write %s: %s\n", file,
                     std::strerror(errno));
        return false;
    }
    chmod(file, 0600);
    for (IceListenObj listener : listeners) {
        char* const networkId = IceGetListenConnectionString(listener);
        char* const cookie = IceGenerateMagicCookie(16);
        for (const char* protocol : {"ICE", "XSMP"}) {
            IceAuthFileEntry entry{};
            entry.protocol_name = const_cast<char*>(protocol);
            entry.network_id = networkId;
            entry.auth_name = const_cast<char*>("MIT-MAGIC-COOKIE-1");
            entry.auth_data_length = 16;
            entry.auth_data = cookie;
            IceWriteAuthFileEntry(out, &entry);
            accepted.push_back(IceAuthDataEntry{const_cast<char*>(protocol), strdup(networkId),
                                                const_cast<char*>("MIT-MAGIC-COOKIE-1"), 16,
                                                cookie});
        }
        std::free(networkId);
    }
    return std::fclose(out) == 0;
}

void acceptClient(IceListenObj listener) {
    IceAcceptStatus status;
    IceConn conn = IceAcceptConnection(listener, &status);
    if (conn == nullptr) {
        std::fprintf(stderr, "test session manager: accept failed (%d)\n", status);
        return;
    }
    IceConnectStatus connecting;
    while ((connecting = IceConnectionStatus(conn)) == IceConnectPending) {
        if (IceProcessMessages(conn, nullptr, nullptr) == IceProcessMessagesIOError) {
            break;
        }
    }
    if (connecting != IceConnectAccepted) {
        std::fprintf(stderr, "test session manager: connection refused (%d)\n", connecting);
        IceCloseConnection(conn);
        return;
    }
    clientIce = conn;
}

bool command(const std::string& line) {
    if (line == "quit") {
        return false;
    }
    if (client == nullptr) {
        std::fprintf(stderr, "test session manager: no client for '%s'\n", line.c_str());
        return true;
    }
    if (line == "shutdown") {
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
    } else if (line == "forced") {
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleNone, False);
    } else if (line == "cancel") {
        SmsShutdownCancelled(client);
    } else if (line == "die") {
        SmsDie(client);
    } else if (line == "hold") {
        holdInteraction = true;
    } else if (line == "grant") {
        if (interactionWaits) {
            interactionWaits = false;
            SmsInteract(client);
        }
    } else {
        std::fprintf(stderr, "test session manager: unknown command '%s'\n", line.c_str());
    }
    IceFlush(clientIce);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: test_session_manager <file for SESSION_MANAGER>\n");
        return 2;
    }
    char error[256] = "";
    if (!SmsInitialize("chimora-test-session-manager", "1.0", newClient, nullptr, nullptr,
                       sizeof error, error)) {
        std::fprintf(stderr, "test session manager: SmsInitialize: %s\n", error);
        return 1;
    }
    IceSetIOErrorHandler(ignoreIoError);

    int count = 0;
    IceListenObj* all = nullptr;
    if (!IceListenForConnections(&count, &all, sizeof error, error)) {
        std::fprintf(stderr, "test session manager: IceListenForConnections: %s\n", error);
        return 1;
    }
    // Only the local socket: nothing on the machine's network.
    std::vector<IceListenObj> listeners;
    for (int i = 0; i < count; ++i) {
        char* const id = IceGetListenConnectionString(all[i]);
        if (std::strncmp(id, "local/", 6) == 0) {
            listeners.push_back(all[i]);
        }
        std::free(id);
    }
    if (listeners.empty()) {
        std::fprintf(stderr, "test session manager: no local ICE socket\n");
        return 1;
    }
    std::vector<IceAuthDataEntry> accepted;
    if (!writeAuthority(listeners, accepted)) {
        return 1;
    }
    IceSetPaAuthData(static_cast<int>(accepted.size()), accepted.data());
    for (IceListenObj listener : listeners) {
        IceSetHostBasedAuthProc(listener, nullptr);
    }

    char* const address =
        IceComposeNetworkIdList(static_cast<int>(listeners.size()), listeners.data());
    {
        const std::string file = argv[1];
        const std::string partial = file + ".partial";
        FILE* out = std::fopen(partial.c_str(), "w");
        if (out == nullptr || std::fprintf(out, "%s", address) < 0 || std::fclose(out) != 0 ||
            std::rename(partial.c_str(), file.c_str()) != 0) {
            std::fprintf(stderr, "test session manager: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    std::free(address);

    std::string input;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (IceListenObj listener : listeners) {
            fds.push_back({IceGetListenConnectionNumber(listener), POLLIN, 0});
        }
        if (clientIce != nullptr) {
            fds.push_back({IceConnectionNumber(clientIce), POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("test session manager: poll");
            return 1;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                return 0;
            }
            input.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (!command(line)) {
                    return 0;
                }
            }
        }
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            if (fds[1 + i].revents & POLLIN) {
                acceptClient(listeners[i]);
            }
        }
        if (clientIce != nullptr && fds.size() > 1 + listeners.size() &&
            (fds.back().revents & (POLLIN | POLLHUP | POLLERR))) {
            if (IceProcessMessages(clientIce, nullptr, nullptr) == IceProcessMessagesIOError ||
                clientClosed) {
                if (client != nullptr) {
                    report("closed");
                    SmsCleanUp(client);
                    client = nullptr;
                }
                if (clientIce != nullptr) {
                    IceSetShutdownNegotiation(clientIce, False);
                    IceCloseConnection(clientIce);
                    clientIce = nullptr;
                }
                clientClosed = false;
            }
        }
    }
}
