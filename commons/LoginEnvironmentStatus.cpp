/*
 * Holds one status for all callers, built on first use.
 */
#include "LoginEnvironmentStatus.h"

Published<LoginEnvironmentStatus>& LoginEnvironmentStatus::shared() {
    static Published<LoginEnvironmentStatus> status;
    return status;
}
