/*
 * Builds the one notifier on first use and hands out that same object afterwards.
 */
#include "GlobalHotKeysNotifier.h"

GlobalHotKeysNotifier& GlobalHotKeysNotifier::shared() {
    static GlobalHotKeysNotifier instance;
    return instance;
}
