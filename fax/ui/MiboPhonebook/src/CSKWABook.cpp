// The system address book over the data server's book client.
#include "CSKWABook.h"

#include "plat/text.h"
#include "plat/trace.h"

#include <libebook/libebook.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every contact of a book.
constexpr const char* kAll = "(contains \"x-evolution-any-field\" \"\")";
constexpr guint32 kConnectSeconds = static_cast<guint32>(-1); // no wait for a network book to go online

// The seven texts of an entry and their contact fields.
struct FieldMap {
    std::wstring PhonebookEntry::*member;
    EContactField field;
};
constexpr FieldMap kFields[] = {
    {&PhonebookEntry::name, E_CONTACT_FULL_NAME},
    {&PhonebookEntry::company, E_CONTACT_ORG},
    {&PhonebookEntry::email, E_CONTACT_EMAIL_1},
    {&PhonebookEntry::nickname, E_CONTACT_NICKNAME},
    {&PhonebookEntry::homeFax, E_CONTACT_PHONE_HOME_FAX},
    {&PhonebookEntry::primaryFax, E_CONTACT_PHONE_OTHER_FAX},
    {&PhonebookEntry::businessFax, E_CONTACT_PHONE_BUSINESS_FAX},
};

// A contact's seven texts into the entry.
void readFields(EContact* contact, PhonebookEntry& entry)
{
    for (const auto& f : kFields) {
        const char* text = static_cast<const char*>(e_contact_get_const(contact, f.field));
        entry.*f.member = text ? plat::fromUtf8(text) : std::wstring();
    }
}

// The contact's UID.
std::string uidOf(EContact* contact)
{
    const char* uid = static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_UID));
    return uid ? uid : "";
}

// Logs and drops a failure; one of an attempt given up (its cancellable cancelled) is dropped
// without a line, as whoever gave it up told of it, and the attempt may outlive its caller.
bool failed(GError* error, const char* what, GCancellable* givenUp = nullptr)
{
    if (!error)
        return false;
    if (!givenUp || !g_cancellable_is_cancelled(givenUp))
        plat::trace(std::string("CSKWABook: ") + what + ": " + error->message);
    g_error_free(error);
    return true;
}

// The data server's source registry, made once for the process and kept (its bus threads with it);
// none when the server cannot be reached (asked again next time).
ESourceRegistry* sourceRegistry(GCancellable* cancel)
{
    static std::mutex lock;
    static ESourceRegistry* registry = nullptr;
    std::lock_guard guard(lock);
    if (!registry) {
        GError* error = nullptr;
        // The session bus going away must not end the host program (GLib's default raises SIGTERM).
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, &error);
        if (failed(error, "no session bus", cancel) || !bus)
            return nullptr;
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        registry = e_source_registry_new_sync(cancel, &error);
        g_object_unref(bus); // the registry holds the connection from here
        if (failed(error, "no source registry", cancel))
            registry = nullptr;
    }
    return registry;
}

// One connect to the book on a thread of its own: its result, once it ended.
struct ConnectAttempt {
    std::mutex lock;
    std::condition_variable done;
    bool ended = false;
    EClient* client = nullptr;
    GCancellable* cancel = g_cancellable_new();
    ~ConnectAttempt()
    {
        if (client)
            g_object_unref(client);
        g_object_unref(cancel);
    }
};

// The connect threads of the module: each is joined once it ended; those still running at the
// module's end (the program's, or its unload) are cancelled and joined within a bound.
class ConnectThreads {
public:
    void Add(std::thread thread, std::shared_ptr<ConnectAttempt> attempt)
    {
        std::lock_guard<std::mutex> l(lock_);
        Reap();
        list_.push_back({std::move(thread), std::move(attempt)});
    }
    std::size_t End(unsigned boundMs)
    {
        std::lock_guard<std::mutex> l(lock_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
        for (Entry& e : list_) {
            g_cancellable_cancel(e.attempt->cancel);
            std::unique_lock<std::mutex> al(e.attempt->lock);
            e.attempt->done.wait_until(al, until, [&] { return e.attempt->ended; });
        }
        Reap();
        return list_.size();
    }
    ~ConnectThreads()
    {
        if (End(CSKWABook::kEndBoundMs) == 0)
            return;
        // A thread the bus holds past the bound cannot be joined: it is left with what it holds.
        plat::trace("CSKWABook: a connect to the address book did not end in time");
        for (Entry& e : list_)
            e.thread.detach();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<ConnectAttempt> attempt;
    };
    // Joins the threads that ended.
    void Reap()
    {
        for (auto it = list_.begin(); it != list_.end();) {
            bool ended = false;
            {
                std::lock_guard<std::mutex> al(it->attempt->lock);
                ended = it->attempt->ended;
            }
            if (!ended) {
                ++it;
                continue;
            }
            it->thread.join();
            it = list_.erase(it);
        }
    }
    std::mutex lock_;
    std::vector<Entry> list_;
};

ConnectThreads& connectThreads()
{
    static ConnectThreads threads;
    return threads;
}

} // namespace

std::size_t CSKWABook::EndConnects(unsigned boundMs)
{
    return connectThreads().End(boundMs);
}

// The book client and the thread whose loop serves its view's change signals.
struct CSKWABook::Book {
    EBookClient* client = nullptr;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    EBookClientView* view = nullptr;
    std::thread thread;

    ~Book()
    {
        if (loop) {
            // Quit from inside the loop: a quit before the thread entered it would be forgotten.
            g_main_context_invoke(
                context,
                +[](gpointer data) {
                    g_main_loop_quit(static_cast<GMainLoop*>(data));
                    return G_SOURCE_REMOVE;
                },
                loop);
            if (thread.joinable())
                thread.join();
            g_main_loop_unref(loop);
        }
        if (context)
            g_main_context_unref(context);
        if (client)
            g_object_unref(client);
    }
};

// The book is reached once it is first used.
CSKWABook::CSKWABook()
{
    AcquireWatcherShare();
}

// The server is asked on a thread of its own. Past the bound the call is cancelled and the book is
// absent; the thread, which holds nothing of the source's, ends once the call returns, and is joined
// by the module's connect threads (at the latest at the module's end, within its bound).
void CSKWABook::Connect()
{
    connectTried_ = true;
    auto attempt = std::make_shared<ConnectAttempt>();
    std::thread thread([attempt] {
        GError* error = nullptr;
        EClient* client = nullptr;
        if (ESourceRegistry* registry = sourceRegistry(attempt->cancel)) {
            ESource* source = e_source_registry_ref_builtin_address_book(registry);
            client = source ? e_book_client_connect_sync(source, kConnectSeconds, attempt->cancel, &error) : nullptr;
            if (source)
                g_object_unref(source);
            failed(error, "no address book", attempt->cancel);
        }
        std::lock_guard<std::mutex> l(attempt->lock);
        attempt->client = client;
        attempt->ended = true;
        attempt->done.notify_all();
    });
    connectThreads().Add(std::move(thread), attempt);
    EClient* client = nullptr;
    {
        std::unique_lock<std::mutex> l(attempt->lock);
        if (!attempt->done.wait_for(l, std::chrono::milliseconds(kConnectBoundMs), [&] { return attempt->ended; })) {
            plat::trace("CSKWABook: the address book's server did not answer in time");
            g_cancellable_cancel(attempt->cancel);
            return;
        }
        client = std::exchange(attempt->client, nullptr);
    }
    if (!client)
        return;
    book_ = std::make_unique<Book>();
    book_->client = E_BOOK_CLIENT(client);

    StartSignalWatcher(watcher_);
    book_->context = g_main_context_new();
    book_->loop = g_main_loop_new(book_->context, FALSE);
    Book* book = book_.get();
    WatcherRecord* watcher = &watcher_;
    std::promise<void> started;
    auto ready = started.get_future();
    book_->thread = std::thread([book, watcher, &started] {
        g_main_context_push_thread_default(book->context);
        GError* e = nullptr;
        if (e_book_client_get_view_sync(book->client, kAll, &book->view, nullptr, &e) && book->view) {
            auto changed = +[](EBookClientView*, gpointer, gpointer data) {
                NotifyWatcher(*static_cast<WatcherRecord*>(data));
            };
            for (const char* signal : {"objects-added", "objects-modified", "objects-removed"})
                g_signal_connect(book->view, signal, G_CALLBACK(changed), watcher);
            e_book_client_view_start(book->view, &e);
        }
        failed(e, "no view of the address book");
        started.set_value();
        g_main_loop_run(book->loop);
        if (book->view) {
            e_book_client_view_stop(book->view, nullptr);
            g_signal_handlers_disconnect_by_data(book->view, watcher);
            g_object_unref(book->view);
            book->view = nullptr;
        }
        g_main_context_pop_thread_default(book->context);
    });
    ready.wait();
}

// Closes the book, then gives up the watching share.
CSKWABook::~CSKWABook()
{
    book_.reset();
    known_.clear();
    ReleaseWatcherShare(watcher_);
}

bool CSKWABook::IsUsable()
{
    if (!connectTried_)
        Connect();
    return book_ && book_->client;
}

// The id of a UID, remembered now when new.
std::uint64_t CSKWABook::Remember(const std::string& uid)
{
    for (auto it = known_.rbegin(); it != known_.rend(); ++it)
        if (it->uid == uid)
            return it->id;
    known_.push_back({uid, ++lastId_});
    return lastId_;
}

// The UID of an id; empty when none.
std::string CSKWABook::UidOf(std::uint64_t id) const
{
    for (auto it = known_.rbegin(); it != known_.rend(); ++it)
        if (it->id == id)
            return it->uid;
    return {};
}

// Every entry of the book; with remember, each UID is remembered and gives the entry's id.
bool CSKWABook::ReadAll(PhonebookEntryArray* array, bool remember)
{
    if (!array)
        return false;
    array->clear();
    if (!IsUsable())
        return false;
    GSList* contacts = nullptr;
    GError* error = nullptr;
    if (!e_book_client_get_contacts_sync(book_->client, kAll, &contacts, nullptr, &error) ||
        failed(error, "read"))
        return false;
    for (GSList* c = contacts; c; c = c->next) {
        PhonebookEntry e;
        EContact* contact = E_CONTACT(c->data);
        readFields(contact, e);
        if (remember)
            e.id = Remember(uidOf(contact));
        array->push_back(std::move(e));
    }
    g_slist_free_full(contacts, g_object_unref);
    return true;
}

// The entries since the UIDs were remembered: those gone, those still there and the new ones.
bool CSKWABook::ReadChanges(PhonebookEntryArray* removed, PhonebookEntryArray* kept,
                            PhonebookEntryArray* added)
{
    if (!IsUsable())
        return false;
    GSList* contacts = nullptr;
    GError* error = nullptr;
    if (!e_book_client_get_contacts_sync(book_->client, kAll, &contacts, nullptr, &error) ||
        failed(error, "read"))
        return false;
    std::vector<Known> left = known_;
    std::vector<EContact*> all;
    for (GSList* c = contacts; c; c = c->next)
        all.push_back(E_CONTACT(c->data));
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        PhonebookEntry e;
        readFields(*it, e);
        const std::string uid = uidOf(*it);
        auto found = std::find_if(left.rbegin(), left.rend(), [&](const Known& k) { return k.uid == uid; });
        if (found != left.rend()) {
            e.id = found->id;
            left.erase(std::next(found).base());
            if (kept)
                kept->push_back(std::move(e));
        } else {
            e.id = Remember(uid);
            if (added)
                added->push_back(std::move(e));
        }
    }
    g_slist_free_full(contacts, g_object_unref);
    if (removed)
        for (auto it = left.rbegin(); it != left.rend(); ++it) {
            PhonebookEntry gone;
            gone.id = it->id;
            removed->push_back(gone);
        }
    return true;
}

// The contact of an id, or null; the caller unrefs it.
EContact* CSKWABook::FetchContact(std::uint64_t id) const
{
    const std::string uid = UidOf(id);
    if (!book_ || !book_->client || uid.empty())
        return nullptr;
    EContact* contact = nullptr;
    GError* error = nullptr;
    if (!e_book_client_get_contact_sync(book_->client, uid.c_str(), &contact, nullptr, &error) ||
        failed(error, "get"))
        return nullptr;
    return contact;
}

// The entry of an id.
bool CSKWABook::GetById(std::uint64_t id, PhonebookEntry& entry)
{
    entry = PhonebookEntry();
    EContact* contact = FetchContact(id);
    if (!contact)
        return false;
    readFields(contact, entry);
    entry.id = id;
    g_object_unref(contact);
    return true;
}

// Adds a contact with the entry's non-empty texts; the entry takes its new id.
bool CSKWABook::Add(PhonebookEntry& entry)
{
    if (!IsUsable())
        return false;
    EContact* contact = e_contact_new();
    for (const auto& f : kFields)
        if (!(entry.*f.member).empty())
            e_contact_set(contact, f.field, plat::toUtf8(entry.*f.member).c_str());
    gchar* uid = nullptr;
    GError* error = nullptr;
    bool ok = e_book_client_add_contact_sync(book_->client, contact, E_BOOK_OPERATION_FLAG_NONE, &uid,
                                             nullptr, &error) &&
              !failed(error, "add") && uid;
    g_object_unref(contact);
    if (ok)
        entry.id = Remember(uid);
    g_free(uid);
    return ok;
}

// Writes the entry's texts into the contact of an id: a field it has takes the text (an empty one
// clears it), a field it lacks is added when the text is not empty.
bool CSKWABook::Update(std::uint64_t id, const PhonebookEntry& entry)
{
    EContact* contact = FetchContact(id);
    if (!contact)
        return false;
    bool changed = false;
    for (const auto& f : kFields) {
        const bool has = e_contact_get_const(contact, f.field) != nullptr;
        const std::wstring& text = entry.*f.member;
        if (has || !text.empty()) {
            e_contact_set(contact, f.field, text.empty() ? nullptr : plat::toUtf8(text).c_str());
            changed = true;
        }
    }
    GError* error = nullptr;
    bool ok = !changed || (e_book_client_modify_contact_sync(book_->client, contact,
                                                             E_BOOK_OPERATION_FLAG_NONE, nullptr, &error) &&
                           !failed(error, "modify"));
    g_object_unref(contact);
    return ok;
}

// Removes the contact of an id and forgets its UID.
bool CSKWABook::Remove(std::uint64_t id)
{
    const std::string uid = UidOf(id);
    if (id == 0 || !IsUsable() || uid.empty())
        return false;
    GError* error = nullptr;
    if (!e_book_client_remove_contact_by_uid_sync(book_->client, uid.c_str(), E_BOOK_OPERATION_FLAG_NONE,
                                                  nullptr, &error) ||
        failed(error, "remove"))
        return false;
    std::erase_if(known_, [&](const Known& k) { return k.uid == uid; });
    return true;
}
