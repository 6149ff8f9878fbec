/*
 * Filters the standard store's change signal down to one key. The connection's lambda captures
 * `this`, so the destructor must disconnect it before the object goes; the store must outlive
 * neither.
 */
#include "UserDefaultChangesObserver.h"

#include "UserDefaults.h"

#include <QObject>

UserDefaultChangesObserver::UserDefaultChangesObserver(const QString& key, Handler handlerValue)
    : keyValue(key), handler(std::move(handlerValue)) {
    UserDefaults& store = UserDefaults::standard();
    connection =
        QObject::connect(&store, &UserDefaults::changed, &store, [this](const QString& changedKey) {
            if (changedKey == keyValue && handler) {
                handler(*this);
            }
        });
}

UserDefaultChangesObserver::~UserDefaultChangesObserver() {
    QObject::disconnect(connection);
}
