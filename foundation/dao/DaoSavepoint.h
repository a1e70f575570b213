#pragma once

#include <string>

class CDaoDatabase;

// One named savepoint as a scope: Finish(true) keeps what was written inside it; Finish(false),
// or leaving the scope unfinished, gives all of it back. Opened outside a transaction it is the
// outermost writing scope: it takes the file's write lock at once (waiting for another
// connection's commit up to the busy timeout), so that its writes after its reads cannot meet a
// stale snapshot. Opening throws as the database does (a write that cannot be undone must not
// begin); ending never throws - a failure is reported.
// Scopes nested on one connection need distinct names.
class CDaoSavepoint {
public:
    CDaoSavepoint(CDaoDatabase& database, std::string name);
    ~CDaoSavepoint() { Finish(false); }
    CDaoSavepoint(const CDaoSavepoint&) = delete;
    CDaoSavepoint& operator=(const CDaoSavepoint&) = delete;

    void Finish(bool keep);

private:
    CDaoDatabase& m_database;
    std::string m_name;
    bool m_open = false;
};
