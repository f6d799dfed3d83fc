#include "runtime/sessionbus/ScreenHold.h"

#include "runtime/sessionbus/BusLibrary.h"
#include "runtime/sessionbus/SessionBusAddress.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace runtime::sessionbus {

namespace {

// What the desktops show beside the program's name among what keeps the screen on.
constexpr const char* reason = "A test screen is shown";
// gnome-session's inhibit flag for the session going idle (and so blanking and locking).
constexpr std::uint32_t inhibitIdle = 8;

// The connection the holds live on, open for the rest of the process: the services drop the holds
// when it closes, which the kernel does when the process ends.
std::atomic<DBusConnection*> heldConnection { nullptr };

// A call that asks for no answer, and starts no service: a desktop whose screen saver is not
// running has none to hold off. The hold is the call having come on this connection.
void Ask(const BusLibrary& bus, DBusConnection* connection, DBusMessage* call)
{
    if (!call)
        return;
    bus.setNoReply(call, true);
    bus.setAutoStart(call, false);
    bus.send(connection, call, nullptr);
    bus.messageUnref(call);
}

void AskScreenSaver(const BusLibrary& bus, DBusConnection* connection, const char* application)
{
    DBusMessage* call = bus.newMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit");
    if (call && !bus.appendArgs(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING, &reason, DBUS_TYPE_INVALID)) {
        bus.messageUnref(call);
        return;
    }
    Ask(bus, connection, call);
}

void AskGnomeSession(const BusLibrary& bus, DBusConnection* connection, const char* application)
{
    DBusMessage* call = bus.newMethodCall(
        "org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Inhibit");
    const std::uint32_t noToplevel = 0;
    if (call
        && !bus.appendArgs(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_UINT32, &noToplevel, DBUS_TYPE_STRING,
            &reason, DBUS_TYPE_UINT32, &inhibitIdle, DBUS_TYPE_INVALID)) {
        bus.messageUnref(call);
        return;
    }
    Ask(bus, connection, call);
}

void Hold(const std::string& applicationId, const SessionBusAddress& where)
{
    const BusLibrary* bus = LoadBusLibrary();
    if (!bus)
        return;
    std::string address = where.address;
    if (address.empty()) {
        char* escaped = bus->addressEscapeValue(where.socketPath.c_str());
        if (!escaped)
            return;
        address = std::string("unix:path=") + escaped;
        bus->free(escaped);
    }
    DBusError error;
    bus->errorInit(&error);
    DBusConnection* connection = bus->openPrivate(address.c_str(), &error);
    if (!connection) {
        bus->errorFree(&error);
        return;
    }
    bus->setExitOnDisconnect(connection, false); // a bus that goes away never ends the program
    // Waits for the bus's welcome for at most libdbus's default of 25 s, on this thread alone.
    if (!bus->busRegister(connection, &error)) {
        bus->errorFree(&error);
        bus->close(connection);
        bus->connectionUnref(connection);
        return;
    }
    AskScreenSaver(*bus, connection, applicationId.c_str());
    AskGnomeSession(*bus, connection, applicationId.c_str());
    bus->flush(connection); // two small calls, into the socket's buffer
    heldConnection = connection;
}

}

void HoldScreenOn(const std::string& applicationId)
{
    const auto where = FindSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
    if (!where)
        return; // no bus: nothing loaded, no thread
    // The thread takes no signal: the exit signals stay with the threads that wait for them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        // Never joined: the program ends whenever it likes, and the bus, should it still be
        // answering, hears of it by the connection closing.
        std::thread(Hold, applicationId, *where).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the screen is not held, and the test goes on.
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}
