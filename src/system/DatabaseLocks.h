#pragma once
// SQLite's locks on a database file, as another program's connections take them: byte ranges
// from 2^30 on (the pending byte, the reserved byte and the shared range), locked with record
// locks. Taken here as open-file-description locks, which conflict with every other description's,
// this process's own too.

namespace platform {

// Whether a database connection holds a lock on the file open on fd: every reader and writer
// does, and a connection in write-ahead mode keeps a shared one while it is open.
bool HeldByDatabaseConnection(int fd);

// Takes all of the lock bytes of the regular file open on fd for a description of its own, which
// holds them until it is closed: its descriptor, or -1 with errno EAGAIN when a database
// connection holds any of them now. A connection needs a lock on them for every read and write,
// so none comes in meanwhile. A file this user may not write gets shared locks, which keep every
// writer out; where locks cannot be had at all (-1 with another errno) nobody can be kept out.
int KeepOutDatabaseConnections(int fd);

// Takes a reader's lock on the database file open on fd, held while that description is open (no
// writer can change the file meanwhile): 0, or the errno (EAGAIN when a writer holds the file).
int LockAsDatabaseReader(int fd);

}  // namespace platform
