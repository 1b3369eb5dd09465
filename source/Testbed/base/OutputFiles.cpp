// Output files: refused over inputs, other outputs, mapped files, other runs' outputs and
// pseudo-filesystems; opened without blocking; a replaced file's new name within the limit.
#include "OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace testbed {

namespace {

#ifdef _WIN32
// Windows has no FIFOs in the file system and will not open a loaded module for writing, so
// its outputs are opened plainly; claims are compared by volume and file index.
int OpenForWriting(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenNew(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenExisting(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
bool Empty(int fd) { return _chsize_s(fd, 0) == 0; }
void Block(int) {}
long long WriteSome(int fd, const char* bytes, size_t size) { return _write(fd, bytes, unsigned(size)); }
int CloseOutput(int fd) { return _close(fd); }
int StandardOutput() { return _fileno(stdout); }
int ProcessId() { return _getpid(); }
#else
// O_NONBLOCK: a FIFO that no one reads fails at once (ENXIO) instead of blocking the open.
int OpenForWriting(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
}
int OpenNew(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }
// For the lock on a file that is about to be removed or replaced: reading needs no more rights
// than the lock does.
int OpenExisting(const std::string& path) { return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
bool Empty(int fd) { return ftruncate(fd, 0) == 0; }
// Writes block again once the file is open: a pipe whose reader is slow is waited for.
void Block(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
long long WriteSome(int fd, const char* bytes, size_t size) { return write(fd, bytes, size); }
int CloseOutput(int fd) { return close(fd); }
int StandardOutput() { return STDOUT_FILENO; }
int ProcessId() { return int(getpid()); }
#endif

Refusal CannotWrite(const std::string& path, const std::string& noun, const std::string& reason) {
    return Refuse({}, "cannot write " + noun + " '" + path + "': " + reason, RefusalKind::File);
}

std::string ErrorText(int error) {
#ifndef _WIN32
    if (error == ENXIO) return "it is a FIFO (named pipe) that no one reads";
#endif
    return std::strerror(error);
}

// The pseudo-filesystem an open file lies on, by name, when it is on one: there a "file" is
// the system's state (a write to /proc/sys/kernel/hostname renames the machine), so no
// output goes there. The open file is judged, not its path: /dev/stdout leads through /proc
// to whatever standard output is, a pipe or a terminal, which is written as usual.
std::optional<std::string> PseudoFileSystemOf(int fd) {
#ifdef __linux__
    // The file systems' magic numbers, as linux/magic.h gives them.
    static constexpr struct {
        uint32_t magic;
        const char* name;
    } kPseudo[] = {
        {0x9fa0, "proc"},           {0x62656572, "sysfs"},     {0x64626720, "debugfs"},
        {0x74726163, "tracefs"},    {0x73636673, "securityfs"}, {0x27e0eb, "cgroup"},
        {0x63677270, "cgroup2"},    {0xcafe4a11, "bpf"},       {0x6165676c, "pstore"},
        {0xde5e81e4, "efivarfs"},   {0xf97cff8c, "selinuxfs"}, {0x43415d53, "smackfs"},
        {0x62656570, "configfs"},   {0x65735543, "fusectl"},   {0x42494e4d, "binfmt_misc"},
    };
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) return std::nullopt;
    for (const auto& pseudo : kPseudo)
        if (uint32_t(info.f_type) == pseudo.magic) return std::string(pseudo.name);
#else
    (void)fd;
#endif
    return std::nullopt;
}

// What this regular file is, when that forbids writing it ("the script 'run.script', ..."),
// or nothing when it may be written.
std::optional<std::string> Clash(const FileIdentity& identity) {
    if (std::optional<std::string> claimed = ClaimOf(identity))
        return *claimed + ", which the run must not overwrite; nothing was written";
    if (std::optional<std::string> mapped = MappedFileOf(identity))
        return "mapped into the testbed ('" + *mapped + "'), which writing it would break; nothing was written";
    return std::nullopt;
}

// The output rule for a file open on `fd`: refused on a pseudo-filesystem; when it is a
// regular file, refused over a file the run holds or has mapped and over one that another run
// is writing, and claimed (locked) as `role` otherwise. A claim that holds nothing for a
// device or a pipe. The reasons name standard output as such (its path is "-").
Checked<FileClaim> ClaimOutput(int fd, const std::string& path, bool standardOutput, const std::string& noun,
                               const std::string& role) {
    const std::string subject = standardOutput ? "standard output" : "it";
    if (std::optional<std::string> pseudo = PseudoFileSystemOf(fd))
        return CannotWrite(path, noun, subject + " is a file of the " + *pseudo +
                                           " pseudo-filesystem, where writing changes the system instead of a "
                                           "file; nothing was written");
    const std::optional<FileIdentity> identity = RegularFileIdentity(fd);
    if (!identity) return FileClaim();
    if (std::optional<std::string> clash = Clash(*identity)) return CannotWrite(path, noun, subject + " is " + *clash);
    std::optional<FileClaim> claim = ClaimOutputFile(fd, *identity, role);
    if (!claim)
        return Refuse({}, "cannot write " + noun + ": " + (standardOutput ? "standard output" : "'" + path + "'") +
                              " is being written by another run; nothing was written",
                      RefusalKind::File);
    return std::move(*claim);
}

// The file at `path`, when it is a regular file, judged as an output and held locked (with
// its claim) while it is removed or replaced; a claim that holds nothing when there is no
// regular file there.
Checked<FileClaim> HoldExisting(const std::string& path, const std::string& noun) {
    const int fd = OpenExisting(path);
    if (fd < 0) {
        // Gone, or unreadable: still never a file the run holds; removing or replacing it
        // says what else is wrong.
        if (const std::optional<FileIdentity> identity = RegularFileIdentity(path))
            if (std::optional<std::string> clash = Clash(*identity)) return CannotWrite(path, noun, "it is " + *clash);
        return FileClaim();
    }
    // The lock is the claim's own (OpenFiles.h): it outlasts this descriptor.
    Checked<FileClaim> held = ClaimOutput(fd, path, false, noun, noun + " '" + path + "' being replaced");
    CloseOutput(fd);
    return held;
}

// A name for a new file beside `path`, named after the process so that two runs never share
// one, and kept within the 255 bytes a file name may have: a long name is shortened (at the
// start of a character) to make room for the ending.
std::string TemporaryBeside(const std::string& path) {
    constexpr size_t kNameLimit = 255;
    const std::string ending = ".tmp-" + std::to_string(ProcessId());
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\:");
#else
    const size_t slash = path.rfind('/');
#endif
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t keep = path.size() - start;
    if (keep + ending.size() > kNameLimit) {
        keep = kNameLimit - ending.size();
        while (keep > 0 && (static_cast<unsigned char>(path[start + keep]) & 0xC0) == 0x80) --keep;
    }
    return path.substr(0, start + keep) + ending;
}

MaybeRefused WriteAll(int fd, std::string_view bytes, const std::string& path, const std::string& noun) {
    size_t done = 0;
    while (done < bytes.size()) {
        const long long n = WriteSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CannotWrite(path, noun, n < 0 ? std::strerror(errno) : "nothing was written");
        done += size_t(n);
    }
    return std::nullopt;
}

}  // namespace

Checked<OpenedOutput> OpenOutputFile(const std::string& path, const std::string& noun) {
    // Not emptied on opening: a file that must not be written is left as it was, and so is
    // one that another run writes, until this run holds its lock.
    const int fd = OpenForWriting(path);
    if (fd < 0) return CannotWrite(path, noun, ErrorText(errno));
    Checked<FileClaim> claim = ClaimOutput(fd, path, false, noun, noun + " '" + path + "' being written");
    if (!claim) {
        CloseOutput(fd);
        return claim.refusal();
    }
    if (claim->held() && !Empty(fd)) {  // a regular file, now this run's
        const int error = errno;
        CloseOutput(fd);
        return CannotWrite(path, noun, std::strerror(error));
    }
    Block(fd);
    return OpenedOutput{fd, std::move(*claim)};
}

Checked<FileClaim> ClaimStandardOutput(const std::string& noun) {
    return ClaimOutput(StandardOutput(), "-", true, noun, noun + " being written to standard output");
}

MaybeRefused WriteOutputFile(const std::string& path, std::string_view bytes, const std::string& noun) {
    Checked<OpenedOutput> output = OpenOutputFile(path, noun);
    if (!output) return output.refusal();
    MaybeRefused failed = WriteAll(output->fd, bytes, path, noun);
    // A full disk may show only at the close.
    if (CloseOutput(output->fd) != 0 && !failed) failed = CannotWrite(path, noun, std::strerror(errno));
    return failed;
}

MaybeRefused RemoveOldOutput(const std::string& path, const std::string& noun) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
        // Nothing to remove; the folder it goes in must be there already.
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty() && !fs::is_directory(folder, error))
            return CannotWrite(path, noun, error ? error.message() : "'" + folder.string() + "' is no folder");
        return std::nullopt;
    }
    if (RegularFileIdentity(path)) {
        // Held while it goes: a file that another run is writing is not taken from under it.
        const Checked<FileClaim> held = HoldExisting(path, noun);
        if (!held) return held.refusal();
        if (!fs::remove(path, error) && error) return CannotWrite(path, noun, error.message());
        return std::nullopt;
    }
    // Not a regular file: opening it says whether it can be written (a FIFO with no reader
    // cannot), and writes nothing.
    Checked<OpenedOutput> output = OpenOutputFile(path, noun);
    if (!output) return output.refusal();
    CloseOutput(output->fd);
    return std::nullopt;
}

MaybeRefused ReplaceOutputFile(const std::string& path, std::string_view bytes, const std::string& noun) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return WriteOutputFile(path, bytes, noun);
    // The file it replaces, when there is one, is held until the new one is in its place.
    const Checked<FileClaim> held = HoldExisting(path, noun);
    if (!held) return held.refusal();

    const std::string temporary = TemporaryBeside(path);
    const int fd = OpenNew(temporary);
    if (fd < 0) return CannotWrite(path, noun, std::strerror(errno));
    MaybeRefused failed = WriteAll(fd, bytes, path, noun);
    if (CloseOutput(fd) != 0 && !failed) failed = CannotWrite(path, noun, std::strerror(errno));
    if (!failed) {
        fs::rename(temporary, path, error);
        if (error) failed = CannotWrite(path, noun, error.message());
    }
    if (failed) fs::remove(temporary, error);
    return failed;
}

}  // namespace testbed
