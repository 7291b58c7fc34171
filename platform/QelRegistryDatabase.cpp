#include "platform/QelRegistryDatabase.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/CaseFolding.h"
#include "platform/FdIo.h"

namespace QelRegistryDatabase {
namespace {

constexpr int kBusyTimeoutMs = 10000;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY,"
    " root INTEGER NOT NULL,"
    " parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL);"
    "CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(root, ifnull(parent, 0), fold);"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent);"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    " name BLOB NOT NULL,"
    " fold BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB,"
    " PRIMARY KEY(key, fold)) WITHOUT ROWID;";

std::string Fold(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(CaseFolding::Fold(static_cast<unsigned char>(c)));
    }
    return folded;
}

// The user's home from the password database when it is theirs and nobody else may write it
// (a shared or foreign directory would let another user read or plant the registry); else ""
// with the reason.
std::string OwnHome(std::string& refused) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/') {
        refused = "no home directory in the password database";
        return std::string();
    }
    struct stat st {};
    if (::stat(found->pw_dir, &st) != 0 || !S_ISDIR(st.st_mode)) {
        refused = std::string(found->pw_dir) + ": " + std::strerror(errno != 0 ? errno : ENOTDIR);
        return std::string();
    }
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        refused = std::string(found->pw_dir) + ": not the user's own directory";
        return std::string();
    }
    return found->pw_dir;
}

// The registry file: QEL_REGISTRY, else below XDG_CONFIG_HOME, HOME, or the home directory of
// the password database; "" with the reason when none can be trusted.
std::string DefaultFileName(std::string& refused) {
    if (const char* explicitFile = std::getenv("QEL_REGISTRY");
        explicitFile != nullptr && *explicitFile != 0) {
        return explicitFile;
    }
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
        base = std::string(home) + "/.config";
    } else if (const std::string own = OwnHome(refused); !own.empty()) {
        base = own + "/.config";
    } else {
        return std::string();
    }
    return base + "/qel/registry.sqlite3";
}

// sqlite3_exec, tried again while another connection holds a lock the statement needs: the busy
// handler does not cover every such case (changing the journal mode, recovering the log).
int ExecWaiting(sqlite3* db, const char* sql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || std::chrono::steady_clock::now() > deadline) {
            return rc;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The first column of the first row of a statement as text; empty when there is none or it
// failed (the caller then goes the way that does the work, which reports the failure).
std::string FirstText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        if (const unsigned char* value = sqlite3_column_text(stmt, 0)) {
            text = reinterpret_cast<const char*>(value);
        }
    }
    sqlite3_finalize(stmt);
    return text;
}

// Creates the missing directories of `file` (private to the user) and the file itself with
// permissions 0600, so that SQLite never creates it with wider ones.
bool PrepareFile(const std::string& file) {
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        const std::string dir = file.substr(0, slash);
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    const FdIo::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return fd.Get() >= 0 || errno == EEXIST;
}

// The one connection of the process, opened at first use.
class Connection {
public:
    std::recursive_mutex mutex;

    // The open database, or null when it cannot be used (reported once).
    sqlite3* Get() {
        if (m_db != nullptr && m_pid != ::getpid()) {
            // A connection inherited through fork must not be used (nor closed) here, nor its
            // statements finalized.
            m_db = nullptr;
            m_failed = false;
            m_kept.clear();
        }
        if (m_db == nullptr && !m_failed) {
            Open();
        }
        return m_db;
    }

    // Called with the result of every statement: damage found later disables the database too.
    void Check(int rc) {
        if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) {
            Fail(rc);
        }
    }

    void Close() {
        if (m_db != nullptr && m_pid == ::getpid()) {
            DropKept();
            sqlite3_close_v2(m_db);
        }
        m_db = nullptr;
        m_failed = false;
        m_file.clear();
        m_reported = false;
    }

    bool Failed() const { return m_failed; }

    // The batch under way on this connection (Batch), and whether something in it failed.
    int batchDepth = 0;
    bool batchFailed = false;
    void NoteFailure() {
        if (batchDepth > 0) {
            batchFailed = true;
        }
    }
    const std::string& File() {
        if (m_file.empty()) {
            m_file = DefaultFileName(m_refused);
        }
        return m_file;
    }

    // A prepared statement of `sql` (a literal of this file) on the open database, kept for the
    // connection's lifetime, since preparing one costs more than most reads; null with the
    // result code when it cannot be prepared. Given back with Give.
    sqlite3_stmt* Take(sqlite3* db, const char* sql, int& rc) {
        for (Kept& kept : m_kept) {
            if (kept.sql == sql && !kept.busy) {
                kept.busy = true;
                rc = SQLITE_OK;
                return kept.stmt;
            }
        }
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        m_kept.push_back({sql, stmt, true});
        return stmt;
    }
    // Ends the statement's use: reset, so that it holds no read of the database, and kept.
    void Give(sqlite3_stmt* stmt) {
        for (Kept& kept : m_kept) {
            if (kept.stmt == stmt) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
                kept.busy = false;
                return;
            }
        }
        sqlite3_finalize(stmt);  // one in use when its database was closed
    }

private:
    struct Kept {
        const char* sql;
        sqlite3_stmt* stmt;
        bool busy;
    };

    // Before the database is closed: the statements in use are finalized when given back.
    void DropKept() {
        for (const Kept& kept : m_kept) {
            if (!kept.busy) {
                sqlite3_finalize(kept.stmt);
            }
        }
        m_kept.clear();
    }

    void Open() {
        const std::string& file = File();
        if (file.empty()) {
            Report("?", m_refused.c_str());
            m_failed = true;
            return;
        }
        if (!PrepareFile(file)) {
            Report(file, std::strerror(errno));
            m_failed = true;
            return;
        }
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            sqlite3_extended_result_codes(db, 0);
            rc = ExecWaiting(db, "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
        }
        // Only a new database is changed here (its log mode, its tables): opening one that is
        // ready takes no write lock, so that it never waits for another process's write.
        const bool writable = sqlite3_db_readonly(db, "main") == 0;
        if (rc == SQLITE_OK && writable && FirstText(db, "PRAGMA journal_mode") != "wal") {
            rc = ExecWaiting(db, "PRAGMA journal_mode=WAL");
        }
        if (rc == SQLITE_OK && writable &&
            FirstText(db,
                      "SELECT count(*) FROM sqlite_master WHERE name IN "
                      "('keys', 'vals', 'keys_by_name', 'keys_by_parent')") != "4") {
            rc = ExecWaiting(db, "BEGIN IMMEDIATE");
            if (rc == SQLITE_OK) {
                rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
                sqlite3_exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        if (rc == SQLITE_OK) {
            // Reading the schema proves that the file is a database at all.
            rc = ExecWaiting(db, "SELECT count(*) FROM keys");
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Others kept it busy too long: this use fails, the next one tries again.
            sqlite3_close_v2(db);
            return;
        }
        if (rc != SQLITE_OK) {
            Report(file, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            sqlite3_close_v2(db);
            m_failed = true;
            return;
        }
        m_db = db;
        m_pid = ::getpid();
    }

    void Fail(int rc) {
        Report(File(), sqlite3_errstr(rc));
        if (m_db != nullptr && m_pid == ::getpid()) {
            DropKept();
            sqlite3_close_v2(m_db);
        }
        m_db = nullptr;
        m_failed = true;
    }

    void Report(const std::string& file, const char* why) {
        if (!m_reported) {
            m_reported = true;
            std::fprintf(stderr,
                         "qel: base de registre %s inutilisable (%s) ; valeurs par défaut / "
                         "Registrierungsdatenbank unbrauchbar; Standardwerte\n",
                         file.c_str(), why);
        }
    }

    sqlite3* m_db = nullptr;
    pid_t m_pid = 0;
    bool m_failed = false;
    bool m_reported = false;
    std::string m_file;
    std::string m_refused;  // why there is no file
    std::vector<Kept> m_kept;
};

Connection& TheConnection() {
    static Connection* connection = new Connection();  // never destroyed: used until exit
    return *connection;
}

// A prepared statement with bound parameters.
class Statement {
public:
    Statement(Connection& connection, sqlite3* db, const char* sql)
        : m_connection(connection), m_stmt(connection.Take(db, sql, m_rc)) {
        m_connection.Check(m_rc);
        if (m_rc != SQLITE_OK) {
            m_connection.NoteFailure();
        }
    }
    ~Statement() {
        if (m_stmt != nullptr) {
            m_connection.Give(m_stmt);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_rc == SQLITE_OK || m_rc == SQLITE_ROW || m_rc == SQLITE_DONE; }
    Statement& Bind(int index, std::int64_t value) {
        if (Ok()) {
            m_rc = sqlite3_bind_int64(m_stmt, index, value);
        }
        return *this;
    }
    Statement& Bind(int index, std::string_view bytes) {
        if (Ok()) {
            m_rc = sqlite3_bind_blob64(m_stmt, index, bytes.empty() ? "" : bytes.data(), bytes.size(),
                                       SQLITE_TRANSIENT);
        }
        return *this;
    }
    Statement& BindNull(int index) {
        if (Ok()) {
            m_rc = sqlite3_bind_null(m_stmt, index);
        }
        return *this;
    }
    // True on a row; false when done or failed (Ok tells which).
    bool Step() {
        if (!Ok()) {
            return false;
        }
        m_rc = sqlite3_step(m_stmt);
        m_connection.Check(m_rc);
        if (!Ok()) {
            m_connection.NoteFailure();
        }
        return m_rc == SQLITE_ROW;
    }
    bool Run() {
        Step();
        return m_rc == SQLITE_DONE;
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string Bytes(int column) const {
        const void* p = sqlite3_column_blob(m_stmt, column);
        const int n = sqlite3_column_bytes(m_stmt, column);
        return p == nullptr ? std::string()
                            : std::string(static_cast<const char*>(p), static_cast<std::size_t>(n));
    }

private:
    Connection& m_connection;
    int m_rc = SQLITE_OK;  // before m_stmt, which sets it
    sqlite3_stmt* m_stmt = nullptr;
};

// One write transaction; rolled back unless committed. BEGIN IMMEDIATE takes the write lock at
// once, so the busy timeout applies there and never to a later upgrade.
// Inside a write batch (Batch) it joins the batch's transaction: its commit is the batch's, and a
// failed statement makes the whole batch roll back.
class Transaction {
public:
    Transaction(Connection& connection, sqlite3* db) : m_connection(connection), m_db(db) {
        m_joined = connection.batchDepth > 0;
        if (m_joined) {
            m_open = sqlite3_get_autocommit(db) == 0 && !connection.batchFailed;
            return;
        }
        const int rc = ExecWaiting(db, "BEGIN IMMEDIATE");
        m_connection.Check(rc);
        m_open = rc == SQLITE_OK;
    }
    ~Transaction() {
        // A joined one leaves the end to the batch (its failed statements marked it already).
        if (m_open && !m_joined) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Open() const { return m_open; }
    bool Commit() {
        if (m_joined) {
            m_open = false;
            return !m_connection.batchFailed;
        }
        const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        m_connection.Check(rc);
        m_open = rc != SQLITE_OK;
        return rc == SQLITE_OK;
    }

private:
    Connection& m_connection;
    sqlite3* m_db;
    bool m_open = false;
    bool m_joined = false;
};

constexpr std::int64_t kNoKey = 0;

// The id of one level below `parent` (0 for the root level), or kNoKey.
std::int64_t Child(Connection& c, sqlite3* db, std::uint32_t root, std::int64_t parent, const Chaine& name) {
    Statement s(c, db, "SELECT id FROM keys WHERE root = ?1 AND ifnull(parent, 0) = ?2 AND fold = ?3");
    s.Bind(1, static_cast<std::int64_t>(root)).Bind(2, parent).Bind(3, Fold(name.View()));
    return s.Step() ? s.Int(0) : kNoKey;
}

std::int64_t Find(Connection& c, sqlite3* db, const KeyPath& key) {
    std::int64_t id = kNoKey;
    for (const Chaine& name : key.names) {
        id = Child(c, db, key.root, id, name);
        if (id == kNoKey) {
            return kNoKey;
        }
    }
    return id;
}

// Inside a transaction: the id of the key, created with its missing parents.
std::int64_t FindOrCreate(Connection& c, sqlite3* db, const KeyPath& key) {
    std::int64_t id = kNoKey;
    for (const Chaine& name : key.names) {
        std::int64_t next = Child(c, db, key.root, id, name);
        if (next == kNoKey) {
            Statement s(c, db, "INSERT INTO keys(root, parent, name, fold) VALUES(?1, ?2, ?3, ?4)");
            s.Bind(1, static_cast<std::int64_t>(key.root));
            if (id == kNoKey) {
                s.BindNull(2);
            } else {
                s.Bind(2, id);
            }
            s.Bind(3, name.View()).Bind(4, Fold(name.View()));
            if (!s.Run()) {
                return kNoKey;
            }
            next = sqlite3_last_insert_rowid(db);
        }
        id = next;
    }
    return id;
}

std::vector<Chaine> Names(const KeyPath& key, const char* sqlBelowKey, const char* sqlBelowRoot) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    std::vector<Chaine> names;
    sqlite3* db = c.Get();
    if (db == nullptr) {
        return names;
    }
    const std::int64_t id = Find(c, db, key);
    if (key.names.empty() && sqlBelowRoot != nullptr) {
        Statement s(c, db, sqlBelowRoot);
        s.Bind(1, static_cast<std::int64_t>(key.root));
        while (s.Step()) {
            names.emplace_back(s.Bytes(0));
        }
    } else if (id != kNoKey) {
        Statement s(c, db, sqlBelowKey);
        s.Bind(1, id);
        while (s.Step()) {
            names.emplace_back(s.Bytes(0));
        }
    }
    return names;
}

}  // namespace

std::optional<std::int64_t> AsNumber(const Value& value) {
    if (value.type == Type::DWord || value.type == Type::QWord) {
        return value.number;
    }
    if ((value.type == Type::Text || value.type == Type::ExpandableText) && !value.bytes.empty()) {
        errno = 0;
        char* end = nullptr;
        const long long n = std::strtoll(value.bytes.c_str(), &end, 10);
        if (errno == 0 && end == value.bytes.c_str() + value.bytes.size()) {
            return n;
        }
    }
    return std::nullopt;
}

std::optional<Chaine> AsText(const Value& value, bool acceptNumbers) {
    if (value.type == Type::Text || value.type == Type::ExpandableText) {
        return Chaine(std::string_view(value.bytes));
    }
    if (acceptNumbers && (value.type == Type::DWord || value.type == Type::QWord)) {
        // A DWORD reads as the signed number that Get(int) gives.
        return Chaine::FromInt(value.type == Type::DWord
                                   ? static_cast<std::int64_t>(static_cast<std::int32_t>(value.number))
                                   : value.number);
    }
    return std::nullopt;
}

KeyPath Join(const KeyPath& base, const Chaine& relative) {
    KeyPath path = base;
    const std::string_view text = relative.View();
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto cut = text.find('\\', start);
        const std::size_t end = cut == std::string_view::npos ? text.size() : cut;
        if (end > start) {
            path.names.emplace_back(text.substr(start, end - start));
        }
        if (cut == std::string_view::npos) {
            break;
        }
        start = cut + 1;
    }
    return path;
}

bool KeyExists(const KeyPath& key) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    sqlite3* db = c.Get();
    return db != nullptr && (key.names.empty() || Find(c, db, key) != kNoKey);
}

bool CreateKey(const KeyPath& key) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    sqlite3* db = c.Get();
    if (db == nullptr) {
        return false;
    }
    if (key.names.empty()) {
        return true;
    }
    Transaction t(c, db);
    return t.Open() && FindOrCreate(c, db, key) != kNoKey && t.Commit();
}

bool DeleteKey(const KeyPath& key) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    sqlite3* db = c.Get();
    if (db == nullptr) {
        return false;
    }
    Transaction t(c, db);
    if (!t.Open()) {
        return false;
    }
    if (key.names.empty()) {
        // A root itself stays; everything in it goes.
        Statement s(c, db, "DELETE FROM keys WHERE root = ?1 AND parent IS NULL");
        s.Bind(1, static_cast<std::int64_t>(key.root));
        return s.Run() && t.Commit();
    }
    const std::int64_t id = Find(c, db, key);
    if (id == kNoKey) {
        return true;
    }
    // The foreign keys take the sub-keys and values with it.
    Statement s(c, db, "DELETE FROM keys WHERE id = ?1");
    s.Bind(1, id);
    return s.Run() && t.Commit();
}

std::vector<Chaine> SubKeys(const KeyPath& key) {
    return Names(key, "SELECT name FROM keys WHERE parent = ?1 ORDER BY fold",
                 "SELECT name FROM keys WHERE root = ?1 AND parent IS NULL ORDER BY fold");
}

std::vector<Chaine> ValueNames(const KeyPath& key) {
    return Names(key, "SELECT name FROM vals WHERE key = ?1 ORDER BY fold", nullptr);
}

Outcome ReadValue(const KeyPath& key, const Chaine& valueName, Value& value) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    sqlite3* db = c.Get();
    if (db == nullptr) {
        return Outcome::Failed;
    }
    if (key.names.empty()) {
        return Outcome::Missing;
    }
    std::int64_t id = kNoKey;
    for (const Chaine& name : key.names) {
        Statement s(c, db, "SELECT id FROM keys WHERE root = ?1 AND ifnull(parent, 0) = ?2 AND fold = ?3");
        s.Bind(1, static_cast<std::int64_t>(key.root)).Bind(2, id).Bind(3, Fold(name.View()));
        const bool found = s.Step();
        if (!s.Ok()) {
            return Outcome::Failed;
        }
        if (!found) {
            return Outcome::Missing;
        }
        id = s.Int(0);
    }
    Statement s(c, db, "SELECT type, data FROM vals WHERE key = ?1 AND fold = ?2");
    s.Bind(1, id).Bind(2, Fold(valueName.View()));
    const bool found = s.Step();
    if (!s.Ok()) {
        return Outcome::Failed;
    }
    if (!found) {
        return Outcome::Missing;
    }
    value = Value();
    value.type = static_cast<Type>(s.Int(0));
    if (value.type == Type::DWord || value.type == Type::QWord) {
        value.number = s.Int(1);
    } else {
        value.bytes = s.Bytes(1);
    }
    return Outcome::Found;
}

std::optional<Value> Read(const KeyPath& key, const Chaine& valueName) {
    Value value;
    return ReadValue(key, valueName, value) == Outcome::Found ? std::optional<Value>(value) : std::nullopt;
}

Batch::Batch(bool write) : m_lock(TheConnection().mutex) {
    Connection& c = TheConnection();
    sqlite3* db = c.Get();
    if (db == nullptr) {
        return;
    }
    if (c.batchDepth > 0) {
        m_joined = true;
        m_ok = !c.batchFailed;
        ++c.batchDepth;
        return;
    }
    // A read batch begins at its first read, and sees the database as it was then throughout.
    const int rc = ExecWaiting(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
    c.Check(rc);
    m_ok = rc == SQLITE_OK;
    if (m_ok) {
        c.batchDepth = 1;
        c.batchFailed = false;
    }
}

Batch::~Batch() {
    if (m_ok && !m_done) {
        End(false);
    }
}

bool Batch::Ok() const {
    return m_ok && !TheConnection().batchFailed;
}

bool Batch::Commit() {
    return m_ok && !m_done && End(true);
}

bool Batch::End(bool commit) {
    m_done = true;
    Connection& c = TheConnection();
    if (m_joined) {
        --c.batchDepth;
        return !c.batchFailed;
    }
    c.batchDepth = 0;
    sqlite3* db = c.Get();
    const bool failed = c.batchFailed;
    c.batchFailed = false;
    if (db == nullptr) {
        return false;
    }
    if (!commit || failed) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    const int rc = ExecWaiting(db, "COMMIT");
    c.Check(rc);
    if (rc != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool Write(const KeyPath& key, const Chaine& valueName, const Value& value) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    sqlite3* db = c.Get();
    if (db == nullptr || key.names.empty()) {
        return false;
    }
    Transaction t(c, db);
    if (!t.Open()) {
        return false;
    }
    const std::int64_t id = FindOrCreate(c, db, key);
    if (id == kNoKey) {
        return false;
    }
    Statement s(c, db,
                "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, fold) DO UPDATE SET name = excluded.name, type = excluded.type, "
                "data = excluded.data");
    s.Bind(1, id).Bind(2, valueName.View()).Bind(3, Fold(valueName.View()));
    s.Bind(4, static_cast<std::int64_t>(value.type));
    if (value.type == Type::DWord || value.type == Type::QWord) {
        s.Bind(5, value.number);
    } else {
        s.Bind(5, std::string_view(value.bytes));
    }
    return s.Run() && t.Commit();
}

bool DeleteValue(const KeyPath& key, const Chaine& valueName) {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    sqlite3* db = c.Get();
    if (db == nullptr) {
        return false;
    }
    const std::int64_t id = Find(c, db, key);
    if (id == kNoKey) {
        return true;
    }
    Statement s(c, db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
    s.Bind(1, id).Bind(2, Fold(valueName.View()));
    return s.Run();
}

bool Available() {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    return c.Get() != nullptr;
}

std::string FileName() {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    return c.File();
}

void Reset() {
    Connection& c = TheConnection();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    c.Close();
}

}  // namespace QelRegistryDatabase
