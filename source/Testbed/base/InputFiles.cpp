// Input files: regular files only, within their size limit, claimed until the run ends.
#include "InputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Lock.h"

namespace testbed {

namespace {

#ifdef _WIN32
using FileStat = struct _stat64;
int StatPath(const std::string& path, FileStat& info) { return _stat64(path.c_str(), &info); }
int StatOpen(int fd, FileStat& info) { return _fstat64(fd, &info); }
int OpenForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
long long ReadSome(int fd, char* into, size_t size) { return _read(fd, into, unsigned(size)); }
int CloseFile(int fd) { return _close(fd); }
bool IsRegular(unsigned mode) { return (mode & _S_IFMT) == _S_IFREG; }
std::string NotRegular(unsigned mode) {
    return (mode & _S_IFMT) == _S_IFDIR ? "a directory" : (mode & _S_IFMT) == _S_IFCHR ? "a device" : "not a regular file";
}
#else
using FileStat = struct stat;
int StatPath(const std::string& path, FileStat& info) { return stat(path.c_str(), &info); }
int StatOpen(int fd, FileStat& info) { return fstat(fd, &info); }
// Non-blocking, so that a path swapped for a FIFO since it was looked at cannot block the open.
int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }
long long ReadSome(int fd, char* into, size_t size) { return read(fd, into, size); }
int CloseFile(int fd) { return close(fd); }
bool IsRegular(mode_t mode) { return S_ISREG(mode); }
std::string NotRegular(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}
#endif

std::string SizeText(uint64_t bytes) {
    if (bytes % (uint64_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

Refusal Unreadable(const std::string& path, const InputRule& rule, int error) {
    return Refuse({}, std::string("cannot read ") + rule.noun + " '" + path + "': " + std::strerror(error),
                  RefusalKind::File);
}

Refusal NoRegularFile(const std::string& path, const InputRule& rule, const FileStat& info) {
    return Refuse({}, "'" + path + "' is " + NotRegular(info.st_mode) + ", not a " + rule.noun + " file",
                  RefusalKind::File);
}

// Every input the run has opened, each claimed once: held until the process ends, whoever
// still holds the file or its text.
struct RunInputs {
    Lock lock;
    std::vector<std::pair<FileIdentity, FileClaim>> held;
};

void HoldForTheRun(const FileIdentity& identity, const FileClaim& claim) {
    static RunInputs* inputs = new RunInputs;  // never destroyed: other statics' claims may end during exit
    LockGuard hold(inputs->lock);
    for (const auto& [known, _] : inputs->held)
        if (known == identity) return;
    inputs->held.emplace_back(identity, claim);
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), claim_(std::move(other.claim_)) {
    other.fd_ = -1;
}

InputFile::~InputFile() {
    if (fd_ >= 0) CloseFile(fd_);
}

Checked<InputFile> OpenInputFile(const std::string& path, const InputRule& rule) {
    // Looked at before it is opened: opening a device can do something by itself.
    FileStat info{};
    if (StatPath(path, info) != 0) return Unreadable(path, rule, errno);
    if (!IsRegular(info.st_mode)) return NoRegularFile(path, rule, info);
    const int fd = OpenForReading(path);
    if (fd < 0) return Unreadable(path, rule, errno);
    const auto refuse = [fd](Refusal refusal) {
        CloseFile(fd);
        return refusal;
    };
    if (StatOpen(fd, info) != 0) return refuse(Unreadable(path, rule, errno));
    if (!IsRegular(info.st_mode)) return refuse(NoRegularFile(path, rule, info));
    const uint64_t size = uint64_t(info.st_size);
    if (size > rule.sizeLimit)
        return refuse(Refuse({}, "'" + path + "' is " + std::to_string(size) + " bytes: a " + rule.noun +
                                     " file may be at most " + SizeText(rule.sizeLimit),
                             RefusalKind::File));
    FileClaim claim;
    if (const std::optional<FileIdentity> identity = RegularFileIdentity(fd)) {
        claim = ClaimFile(*identity, std::string("the ") + rule.noun + " '" + path + "'" + rule.role);
        HoldForTheRun(*identity, claim);
    }
    return InputFile(fd, size, std::move(claim));
}

Checked<InputText> ReadInputFile(const std::string& path, const InputRule& rule) {
    Checked<InputFile> file = OpenInputFile(path, rule);
    if (!file) return file.refusal();
    InputText input{std::string(), file->claim()};
    // Read up to one byte past the limit: a file that grew since it was looked at is
    // refused all the same, never read without end.
    std::string& text = input.text;
    text.resize(size_t(file->size()));
    size_t done = 0;
    for (;;) {
        if (done == text.size()) {
            if (text.size() > rule.sizeLimit) break;
            text.resize(text.size() + 4096);
        }
        const long long n = ReadSome(file->fd(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Unreadable(path, rule, errno);
        if (n == 0) break;
        done += size_t(n);
    }
    if (done > rule.sizeLimit)
        return Refuse({}, "'" + path + "' grew past " + SizeText(rule.sizeLimit) + " while it was read: a " +
                              rule.noun + " file may be at most " + SizeText(rule.sizeLimit),
                      RefusalKind::File);
    text.resize(done);
    return input;
}

}  // namespace testbed
