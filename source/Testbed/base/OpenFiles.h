// Open files: which files the testbed reads and writes right now, known by identity, so that
// an output is never one of its own inputs or another of its outputs.
//
// Every input (the script, a trace being played, a library being checked) and every output
// (the draw log, a trace being recorded, a picture, the report) holds a claim on its file for
// as long as it is in use; InputFiles and OutputFiles take the claims, nothing else does.
// Claims are this process's own; an output's claim also holds its file locked, so that other
// runs (other processes) can tell it is being written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace testbed {

// What makes a file the same file under another spelling, a symbolic or a hard link.
// POSIX: device and inode. Windows: the volume serial number and the file index, which the
// system gives for an open handle as it gives an inode here.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of a regular file that is open on `fd` (a C runtime descriptor on Windows);
// nothing for another kind of file (a device, a pipe, a terminal), which is never compared.
std::optional<FileIdentity> RegularFileIdentity(int fd);
// The same for a path, without opening it; nothing when it does not exist or is no regular file.
std::optional<FileIdentity> RegularFileIdentity(const std::string& path);

// A file in use; the claim ends when the last copy of it is dropped.
class FileClaim {
public:
    FileClaim() = default;
    bool held() const { return token_ != nullptr; }
    void Release() { token_.reset(); }

private:
    friend FileClaim ClaimFile(const FileIdentity&, std::string);
    friend std::optional<FileClaim> ClaimOutputFile(int, const FileIdentity&, std::string);
    std::shared_ptr<void> token_;
};

// Claims a file as `role`, a phrase with the path that says what it is to the run
// ("the script 'run.script'", "the draw log 'out.jsonl'").
FileClaim ClaimFile(const FileIdentity& identity, std::string role);

// Claims a regular file open on `fd` as an output: in this process as ClaimFile does, and
// against other processes by an exclusive lock on the file, taken without waiting. Nothing
// when another process holds the file locked: another run is writing it.
//   POSIX: flock(2) on a duplicate of `fd`, so the lock belongs to the open file and not to
//   the descriptor number; it ends when the claim ends, even while `fd` stays open (standard
//   output). A file system that has no locks gives the claim without one.
//   Windows: LockFileEx on the file's handle; the lock ends when the file is closed.
std::optional<FileClaim> ClaimOutputFile(int fd, const FileIdentity& identity, std::string role);

// What claims this file now, or nothing.
std::optional<std::string> ClaimOf(const FileIdentity& identity);

// The path of a file mapped into this process with this identity (a loaded plug-in, the host
// library, a system library), or nothing. Read from the system at the time of asking; on
// Windows, where a loaded module cannot be written anyway, nothing.
std::optional<std::string> MappedFileOf(const FileIdentity& identity);

}  // namespace testbed
