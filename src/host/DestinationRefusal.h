#pragma once
// Whether qxconvert lets the converter write over what stands at the destination.

#include <string>

namespace host {

// Why the destination must be left as it is, or empty. Only a QX3 document (an SQLite database
// that holds the tables every new document has and nothing that documents do not hold), a
// database whose schema is empty or an empty file is written over: any other regular file, or a
// link to one, may be an old document, another program's database (its own tables, views,
// triggers or indexes) or the user's work, and a database that cannot be read to tell (locked,
// damaged) is left too, with the reason. A database with a rollback journal left by a writer that
// ended mid-change is judged as its file stands; the journal is the converter's to deal with. What
// is no regular file is left to the converter, which refuses it; such a file is never opened here
// (a FIFO would block).
std::string DestinationRefusal(const std::string& path);

}  // namespace host
