// Output files: refused over inputs, other outputs and mapped files; opened without blocking.
#include "OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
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
bool Empty(int fd) { return _chsize_s(fd, 0) == 0; }
void Block(int) {}
long long WriteSome(int fd, const char* bytes, size_t size) { return _write(fd, bytes, unsigned(size)); }
int CloseOutput(int fd) { return _close(fd); }
int StandardOutput() { return _fileno(stdout); }
#else
// O_NONBLOCK: a FIFO that no one reads fails at once (ENXIO) instead of blocking the open.
int OpenForWriting(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
}
int OpenNew(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }
bool Empty(int fd) { return ftruncate(fd, 0) == 0; }
// Writes block again once the file is open: a pipe whose reader is slow is waited for.
void Block(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}
long long WriteSome(int fd, const char* bytes, size_t size) { return write(fd, bytes, size); }
int CloseOutput(int fd) { return close(fd); }
int StandardOutput() { return STDOUT_FILENO; }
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

// What this regular file is, when that forbids writing it ("the script 'run.script', ..."),
// or nothing when it may be written.
std::optional<std::string> Clash(const FileIdentity& identity) {
    if (std::optional<std::string> claimed = ClaimOf(identity))
        return *claimed + ", which the run must not overwrite; nothing was written";
    if (std::optional<std::string> mapped = MappedFileOf(identity))
        return "mapped into the testbed ('" + *mapped + "'), which writing it would break; nothing was written";
    return std::nullopt;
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
    // Not emptied on opening: a file that must not be written is left as it was.
    const int fd = OpenForWriting(path);
    if (fd < 0) return CannotWrite(path, noun, ErrorText(errno));
    OpenedOutput output{fd, {}};
    if (const std::optional<FileIdentity> identity = RegularFileIdentity(fd)) {
        if (std::optional<std::string> clash = Clash(*identity)) {
            CloseOutput(fd);
            return CannotWrite(path, noun, "it is " + *clash);
        }
        if (!Empty(fd)) {
            const int error = errno;
            CloseOutput(fd);
            return CannotWrite(path, noun, std::strerror(error));
        }
        output.claim = ClaimFile(*identity, noun + " '" + path + "' being written");
    }
    Block(fd);
    return output;
}

Checked<FileClaim> ClaimStandardOutput(const std::string& noun) {
    const std::optional<FileIdentity> identity = RegularFileIdentity(StandardOutput());
    if (!identity) return FileClaim();
    if (std::optional<std::string> clash = Clash(*identity)) return CannotWrite("-", noun, "standard output is " + *clash);
    return ClaimFile(*identity, noun + " being written to standard output");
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
    if (const std::optional<FileIdentity> identity = RegularFileIdentity(path)) {
        if (std::optional<std::string> clash = Clash(*identity)) return CannotWrite(path, noun, "it is " + *clash);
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
    if (const std::optional<FileIdentity> identity = RegularFileIdentity(path))
        if (std::optional<std::string> clash = Clash(*identity)) return CannotWrite(path, noun, "it is " + *clash);

    // A new file beside it, named after the process so that two runs never share one.
    const std::string temporary = path + ".tmp-" + std::to_string(
#ifdef _WIN32
        _getpid()
#else
        getpid()
#endif
    );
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
