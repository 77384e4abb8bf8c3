// The temporary file that becomes an output only once it is whole and
// durable, spelt once for POSIX systems (atomic_file_posix.cpp) and once for
// Windows (atomic_file_windows.cpp).
#ifndef D88PICK_HOST_ATOMIC_FILE_H
#define D88PICK_HOST_ATOMIC_FILE_H

// The one temporary file of the run, made in the folder of the path it is
// to be named: where the system makes files without a name (O_TMPFILE), one
// that a run stopped at any moment leaves nowhere; else one named
// .d88put-XXXXXX (on Windows GetTempFileNameW's), which a signal that ends
// the run (a closed window or Ctrl+C) removes first. False, with errno set,
// when it cannot be made.
bool MakeTemporary(const char* path);

// The C runtime descriptor of the temporary file, open to read and write;
// -1 when there is none.
int TemporaryDescriptor();

// Gives the temporary file the permission bits permissions (nothing on
// Windows); false, with errno set, when it cannot.
bool SetTemporaryPermissions(unsigned permissions);

// Makes the temporary file's bytes durable; false, with errno set, when
// they may not be.
bool SyncTemporary();

enum class Naming {
  kNamed,
  kNotSynced,  // named, but its folder could not be made durable (errno says why)
  kExists,     // something else has the name, and is not to be replaced
  kFailed,     // errno says why
};

// Gives the temporary file the name path, the one MakeTemporary was given,
// made durable in its folder: over an existing file only when replace is
// set, else never, whatever appears there meanwhile.
Naming NameTemporary(const char* path, bool replace);

// Closes the temporary file, which keeps the name it was given.
void CloseTemporary();

// Closes the temporary file and removes it, unless it was named.
void RemoveTemporary();

#endif  // D88PICK_HOST_ATOMIC_FILE_H
