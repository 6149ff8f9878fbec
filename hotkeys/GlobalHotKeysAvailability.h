#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Whether global hot keys work in this session and what the hot-key field tells the user.
namespace GlobalHotKeysAvailability {

enum class Facility {
    undecided,     // no back-end made yet
    x11,           // key grabs on the X server
    desktopPortal, // the desktop's GlobalShortcuts portal (Wayland)
    none,          // nothing that delivers hot keys
};

enum class Kind {
    available,                    // hot keys work as recorded
    availableThroughDesktop,      // they work; the desktop may ask to confirm or change them
    awaitingDesktopTrigger,       // the desktop took the shortcut but gave it no key yet
    notTakenByDesktop,            // the desktop refused the last bind of the shortcuts
    needsDesktopShortcutSettings, // Wayland without the portal: bind the command instead
    unavailable,                  // no graphical session or no facility at all
};

struct Availability {
    Kind kind = Kind::unavailable;
    // A sentence for the hot-key field (empty when there is nothing to say).
    QString message;
    // With needsDesktopShortcutSettings: the command line to bind in the desktop's settings.
    QString command;
};

// The facility of a session. A Wayland session gets the desktop portal when it offers
// GlobalShortcuts (version 1 or later), else none: an X11 grab through XWayland would see keys
// only while one of its windows has the focus. Any other session gets X11 when it has a
// connection to an X server.
Facility choose(bool waylandSession, bool hasX11Connection,
                std::optional<std::uint32_t> portalShortcutsVersion);
// WAYLAND_DISPLAY is set and XDG_SESSION_TYPE is not "x11", or XDG_SESSION_TYPE is "wayland"
// and there is no X display (DISPLAY) either.
bool waylandSessionFromEnvironment();

// Recorded by the place that picks the back-end.
void noteFacility(Facility facility, bool waylandSession, const QString& reason = {});
Facility facility();
bool isWaylandSession();

// The answer for a script's hot-key field; makes the platform's back-end if none exists yet.
// With the desktop portal and the id of a script whose hot key is registered, the answer says
// what the desktop made of its shortcut once it has answered.
Availability forScript(const QString& scriptName, const QString& scriptId = {});

// "tarnwick run NAME", the name quoted for a shell when it needs it.
QString commandToRun(const QString& scriptName);

} // namespace GlobalHotKeysAvailability
