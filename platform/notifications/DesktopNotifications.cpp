/*
 * Holds the out-of-line, defaulted destructor of the notification interface.
 */
#include "DesktopNotifications.h"

DesktopNotifications::~DesktopNotifications() = default;
