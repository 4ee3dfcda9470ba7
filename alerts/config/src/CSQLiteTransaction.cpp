#include "CSQLiteTransaction.h"

#include "CSQLiteDB.h"
#include "CSQLiteException.h"

// BEGIN IMMEDIATE.
CSQLiteTransaction::CSQLiteTransaction(CSQLiteDB& db) : db_(db)
{
    db_.execDML("BEGIN IMMEDIATE;");
    open_ = true;
}

// ROLLBACK when not committed; its failure is dropped.
CSQLiteTransaction::~CSQLiteTransaction()
{
    if (!open_)
        return;
    try {
        db_.execDML("ROLLBACK;");
    } catch (const CSQLiteException&) {
    }
}

// COMMIT.
void CSQLiteTransaction::commit()
{
    db_.execDML("COMMIT;");
    open_ = false;
}
