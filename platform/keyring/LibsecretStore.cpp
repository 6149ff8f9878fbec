/*
 * Stores, finds and removes script parameters in the desktop's secret service through libsecret,
 * without blocking the caller. Each request is given a ticket on the store's own thread, where its
 * callback stays in waiting, and a Call carries the ticket and copied strings to a second thread
 * that runs a GLib main loop. There begin starts the asynchronous operation, and its callback
 * turns the result into an Answer. finish posts that answer back to the store's thread, where
 * deliver finds the callback by its ticket. Destroying the store cancels what is running and joins
 * the thread.
 */
#include "LibsecretStore.h"

#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <string>
#include <thread>

// GLib's headers name struct members "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>
#define signals Q_SIGNALS

namespace {

// The schema name and the attribute names identify items that are already stored: with
// SECRET_SCHEMA_NONE the schema name takes part in the match, so changing any of them would make
// those items impossible to find. The entry with a null name ends the attribute list.
const SecretSchema& schema() {
    static const SecretSchema parameterSchema = {"io.tarnwick.Tarnwick.Parameter",
                                                 SECRET_SCHEMA_NONE,
                                                 {{"script-id", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                                  {"parameter", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                                 0,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr};
    return parameterSchema;
}

// No bus, or nobody on it who keeps secrets.
bool meansUnavailable(const GError* error) {
    // The D-Bus branch decides alone: a code outside its list, such as access denied, counts as a
    // failure. I/O errors count as unavailable apart from a cancellation or a timeout, and an
    // error of another domain, libsecret's own included, is a failure.
    if (error->domain == G_DBUS_ERROR) {
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
               error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               error->code == G_DBUS_ERROR_NO_SERVER ||
               error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
               error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
               error->code == G_DBUS_ERROR_UNKNOWN_METHOD ||
               error->code == G_DBUS_ERROR_UNKNOWN_OBJECT;
    }
    return error->domain == G_IO_ERROR && error->code != G_IO_ERROR_CANCELLED &&
           error->code != G_IO_ERROR_TIMED_OUT;
}

// Takes ownership of the error and frees it, so callers must not touch it afterwards.
SecretStore::Answer answerFor(GError* error) {
    SecretStore::Answer answer;
    answer.status =
        meansUnavailable(error) ? SecretStore::Status::unavailable : SecretStore::Status::failed;
    answer.reason = QString::fromUtf8(error->message);
    g_error_free(error);
    return answer;
}

} // namespace

struct LibsecretStore::Worker {
    enum class Kind { lookup, store, forget };
    // Made in submit and deleted in finish, which therefore must not run twice for one request.
    struct Call {
        Worker* worker = nullptr;
        quint64 ticket = 0;
        Kind kind = Kind::lookup;
        std::string scriptId;
        std::string parameter; // empty: every item of the script (forget)
        std::string label;
        std::string value;
    };
    struct Waiting {
        QPointer<QObject> context;
        Answered done;
    };

    LibsecretStore* owner = nullptr;
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GCancellable* cancellable = g_cancellable_new();
    std::thread thread;
    QMap<quint64, Waiting> waiting; // on the owner's thread only
    quint64 nextTicket = 1;

    explicit Worker(LibsecretStore* owner) : owner(owner) {
        // The thread starts in the constructor's body, after the members it uses have been
        // initialised. The context must be its default before the loop runs: GLib returns an
        // asynchronous result to the context that was the thread's default when the operation
        // began.
        thread = std::thread([this] {
            g_main_context_push_thread_default(context);
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
        });
    }
    ~Worker() {
        g_cancellable_cancel(cancellable);
        // Quitting goes through the context because g_main_loop_run marks the loop as running when
        // it starts; a direct quit before that would be lost and the join would wait forever. The
        // join comes before the unrefs and before the owner's QObject base goes, since the thread
        // uses them all.
        g_main_context_invoke(
            context,
            [](gpointer data) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop);
        thread.join();
        g_object_unref(cancellable);
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void submit(Kind kind, const QString& scriptId, const QString& parameter, const QString& label,
                const QString& value, QObject* caller, Answered done) {
        // The counter and the map have no lock, so submit must be called on the owner's thread.
        // The callback is entered before the call is handed over, so that its answer can find it.
        const quint64 ticket = nextTicket++;
        waiting.insert(ticket, Waiting{QPointer<QObject>(caller), std::move(done)});
        auto* call = new Call{this,
                              ticket,
                              kind,
                              scriptId.toStdString(),
                              parameter.toStdString(),
                              label.toStdString(),
                              value.toStdString()};
        g_main_context_invoke(context, &Worker::begin, call);
    }

    // On the owner's thread.
    void deliver(quint64 ticket, const Answer& answer) {
        // Taken out of the map before it is called, so done may submit a new request. When the
        // context has been destroyed, or was null from the start, the answer is dropped without a
        // word.
        const Waiting found = waiting.take(ticket);
        if (found.context && found.done) {
            found.done(answer);
        }
    }

    // The rest runs on the GLib thread.
    static void finish(Call* call, const Answer& answer) {
        LibsecretStore* owner = call->worker->owner;
        const quint64 ticket = call->ticket;
        QMetaObject::invokeMethod(
            owner, [owner, ticket, answer] { owner->worker->deliver(ticket, answer); },
            Qt::QueuedConnection);
        delete call;
    }

    static GHashTable* attributes(const Call& call) {
        GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free);
        g_hash_table_insert(table, const_cast<char*>("script-id"), g_strdup(call.scriptId.c_str()));
        // An empty parameter is left out of the match: forgetting script "s1" with parameter ""
        // matches each of its items, with "port" only the one stored under that name.
        if (!call.parameter.empty()) {
            g_hash_table_insert(table, const_cast<char*>("parameter"),
                                g_strdup(call.parameter.c_str()));
        }
        return table;
    }

    static gboolean begin(gpointer data) {
        auto* call = static_cast<Call*>(data);
        GHashTable* attrs = attributes(*call);
        GCancellable* cancellable = call->worker->cancellable;
        switch (call->kind) {
        case Kind::lookup:
            // Unlocking asks the user, as for any application; a refusal leaves the item locked.
            secret_service_search(
                nullptr, &schema(), attrs,
                static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
                cancellable, &Worker::searched, call);
            break;
        case Kind::store:
            secret_password_storev(&schema(), attrs, SECRET_COLLECTION_DEFAULT, call->label.c_str(),
                                   call->value.c_str(), cancellable, &Worker::stored, call);
            break;
        case Kind::forget:
            secret_password_clearv(&schema(), attrs, cancellable, &Worker::cleared, call);
            break;
        }
        g_hash_table_unref(attrs);
        return G_SOURCE_REMOVE;
    }

    static void searched(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* error = nullptr;
        GList* items = secret_service_search_finish(nullptr, result, &error);
        if (error) {
            finish(call, answerFor(error));
            return;
        }
        Answer answer;
        answer.status = Status::missing;
        if (items) {
            auto* item = static_cast<SecretItem*>(items->data);
            // A locked item is not asked for its secret. Otherwise the secret comes back as a
            // reference of our own, and its text lives inside it, so the text is copied into the
            // answer before the unref.
            SecretValue* secret =
                secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
            const gchar* text = secret ? secret_value_get_text(secret) : nullptr;
            if (text) {
                answer.status = Status::found;
                answer.value = QString::fromUtf8(text);
            } else {
                answer.status = Status::locked;
            }
            if (secret) {
                secret_value_unref(secret);
            }
        }
        g_list_free_full(items, g_object_unref);
        finish(call, answer);
    }

    static void stored(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* error = nullptr;
        secret_password_store_finish(result, &error);
        Answer answer;
        answer.status = Status::found;
        finish(call, error ? answerFor(error) : answer);
    }

    static void cleared(GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<Call*>(data);
        GError* error = nullptr;
        const gboolean removed = secret_password_clear_finish(result, &error);
        Answer answer;
        // No error and nothing removed means that no item matched, which is reported as missing
        // and not as a failure.
        answer.status = removed ? Status::found : Status::missing;
        finish(call, error ? answerFor(error) : answer);
    }
};

LibsecretStore::LibsecretStore(QObject* parent)
    : QObject(parent), worker(std::make_unique<Worker>(this)) {}

// Defined here, where Worker is complete, as the unique_ptr needs its destructor.
LibsecretStore::~LibsecretStore() = default;

void LibsecretStore::lookup(const QString& scriptId, const QString& parameter, QObject* context,
                            Answered done) {
    worker->submit(Worker::Kind::lookup, scriptId, parameter, {}, {}, context, std::move(done));
}

void LibsecretStore::store(const QString& scriptId, const QString& parameter, const QString& label,
                           const QString& value, QObject* context, Answered done) {
    worker->submit(Worker::Kind::store, scriptId, parameter, label, value, context,
                   std::move(done));
}

void LibsecretStore::forget(const QString& scriptId, const QString& parameter, QObject* context,
                            Answered done) {
    worker->submit(Worker::Kind::forget, scriptId, parameter, {}, {}, context, std::move(done));
}
