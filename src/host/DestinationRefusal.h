#pragma once
// Whether qxconvert lets the converter write over what stands at the destination.

#include <string>

namespace host {

// Why the destination must be left as it is, or empty. Only a QX3 document (an SQLite database
// that holds the tables every new document has and nothing that documents do not hold), a
// database whose schema is empty or an empty file is written over: any other regular file, or a
// link to one, may be an old document, another program's database (its own tables, views,
// triggers or indexes) or the user's work, and a database that cannot be read to tell (locked,
// damaged) is left too, with the reason. A database is read with its write-ahead log when a
// regular file stands beside it as that (from copies in a folder of their own in the temporary
// folder); with a rollback journal left by a writer that ended mid-change it is judged as its file
// stands. Nothing else beside it is opened, and nothing is made there. What is no regular file, at
// the destination or beside it, is left to the converter and never opened here (a FIFO would
// block).
std::string DestinationRefusal(const std::string& path);

}  // namespace host
