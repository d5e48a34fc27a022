// Reading and replacing whole files without ever losing the old content.
// A file is replaced by writing the new bytes under a temporary name in the
// same folder, flushing them to the disk, moving the old file aside (to a
// backup name, when one is given) and renaming the new one into place, so
// a full disk, a missing folder or a crash never leaves a half-written file
// in place of a good one. Failures come back with the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumora {

// The system's text for an errno value.
std::string SystemErrorText(int err);

// True when any kind of entry of that name exists.
bool PathExists(const std::string& path);

// Reads up to maxBytes of a regular file. fileSize gets the file's whole
// size, which may be more than was read.
bool ReadFileBytes(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                   std::uint64_t* fileSize, std::string* reason);

// Replaces (or creates) path with bytes as described above. A path that
// is a symbolic link is replaced at the link's target; the link stays.
// The new file and the backup keep the old one's permissions (where the
// file system has any: FAT refuses chmod); a file that is read-only for the
// user is refused (EACCES) and left alone. When backupPath is not empty and
// differs from path, an existing file at path becomes backupPath (an older
// backup is replaced; where the file system has no hard links the old file
// is copied there); path itself always holds the old content or the new,
// never nothing. Hidden temporaries that earlier
// saves of the same name left when they were killed are removed. Returns
// false with the reason when anything fails; path then still holds what
// it held before.
bool ReplaceFileDurably(const std::string& path, const std::vector<std::uint8_t>& bytes, const std::string& backupPath,
                        std::string* reason);
// The same, calling afterStep after each change to the folder, so that a
// test can look at the files at every moment a kill could come.
bool ReplaceFileDurably(const std::string& path, const std::vector<std::uint8_t>& bytes, const std::string& backupPath,
                        std::string* reason, const std::function<void()>& afterStep);

// The file a chain of symbolic links ends at (path itself when it is no
// link; a dangling link gives the name it points to).
std::string ResolveLinks(const std::string& path);

// True for an existing regular file the user may not write (for root: one
// without any write permission bit).
bool IsReadOnlyForUser(const std::string& path);

// Removes hidden temporaries ".NAME.PID.N.tmp" beside path whose process
// is gone (left by a save that was killed).
void RemoveStaleTemporaries(const std::string& path);

// Creates a fresh hidden temporary ".NAME.PID.N.tmp" beside path, for any
// writer that renames its file into place at the end (a render, say), so
// that what a killed writer left is recognised and removed by the next
// one: the stale temporaries of path go first. Returns the open descriptor
// (write only, close-on-exec) with its name in tempPath, or -1 with the
// reason.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath, std::string* reason);

// The call that puts a second name on the old file while it keeps its own:
// link(2) unless a test sets another, to play a file system without hard
// links (FAT on a USB stick answers EPERM). Returns 0, or -1 with errno set,
// as link(2) does.
using HardLinkCall = int (*)(const char* existing, const char* second_name);
// Sets the call for the whole process and returns the one before; nullptr
// puts link(2) back.
HardLinkCall SetHardLinkCall(HardLinkCall call);

// mkdir -p.
bool MakeDirectories(const std::string& path, std::string* reason);

}  // namespace lumora
