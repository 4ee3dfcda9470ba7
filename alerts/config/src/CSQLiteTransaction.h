// One transaction on a connection: BEGIN IMMEDIATE at construction, so a second writer waits
// for the busy timeout at the start rather than midway; COMMIT by commit(); ROLLBACK when it ends
// uncommitted (an exception on the way out of an operation).
#pragma once

class CSQLiteDB;

class CSQLiteTransaction {
public:
    explicit CSQLiteTransaction(CSQLiteDB& db);
    ~CSQLiteTransaction();
    CSQLiteTransaction(const CSQLiteTransaction&) = delete;
    CSQLiteTransaction& operator=(const CSQLiteTransaction&) = delete;

    void commit();

private:
    CSQLiteDB& db_;
    bool open_ = false;
};
