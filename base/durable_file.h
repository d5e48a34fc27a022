// Reading and replacing whole files without ever losing the old content.
// A file is replaced by writing the new bytes under a temporary name in the
// same folder, flushing them to the disk, moving the old file aside (to a
// backup name, when one is given) and renaming the new one into place, so
// a full disk, a missing folder or a crash never leaves a half-written file
// in place of a good one. Failures come back with the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Replaces (or creates) path with bytes as described above. When
// backupPath is not empty and differs from path, an existing file at path
// becomes backupPath (an older backup is removed first). Returns false with
// the reason when anything fails; path and backupPath then still hold what
// they held before, or the previous content of path sits in backupPath.
bool ReplaceFileDurably(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        const std::string& backupPath, std::string* reason);

// mkdir -p.
bool MakeDirectories(const std::string& path, std::string* reason);

}  // namespace lumora
