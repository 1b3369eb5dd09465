// Input files: the one gate for every file the testbed reads (a script, a trace to play, the
// Windows loader's reference, a plug-in library), so that nothing it is handed can hang it
// or exhaust its memory.
//
// An input must be a regular file: a directory, a FIFO, a device or a socket is refused by
// name before it is opened for reading (a FIFO would block, /dev/zero would never end). A data
// file larger than kDataFileLimit is refused with its size; a library is not, since its checks
// read only its headers.
//
// Every input is claimed (OpenFiles.h) from the moment it is opened until the run ends (the
// process: a headless run, a window, a check and each of its child processes), however soon
// its reader lets go of it: no output of the run may overwrite a scene parsed before the
// check, a reference read before the frame, or a script whose text is already in memory.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "OpenFiles.h"
#include "Refusal.h"

namespace testbed {

// The largest data file read: far beyond any script, trace or reference written by hand or
// recorded in a long session, well within memory.
inline constexpr uint64_t kDataFileLimit = uint64_t(256) << 20;  // 256 MiB

struct InputRule {
    const char* noun;    // what the file is to the user: "script", "trace", "reference", "library"
    const char* role;    // what it is to the run, after its name in a refused output's message
    uint64_t sizeLimit;  // the largest size accepted, in bytes
};

inline constexpr InputRule kScriptInput{"script", "", kDataFileLimit};
inline constexpr InputRule kSceneInput{"script", " that stages the check's scene", kDataFileLimit};
inline constexpr InputRule kTraceInput{"trace", " that the script plays", kDataFileLimit};
inline constexpr InputRule kReferenceInput{"reference", " that the frame is compared with", kDataFileLimit};
inline constexpr InputRule kLibraryInput{"library", " being checked", std::numeric_limits<uint64_t>::max()};
inline constexpr InputRule kLoadedLibraryInput{"library", " that the script loads", std::numeric_limits<uint64_t>::max()};

// An input file, open for reading; closed when it goes.
class InputFile {
public:
    InputFile(int fd, uint64_t size, FileClaim claim) : fd_(fd), size_(size), claim_(std::move(claim)) {}
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    ~InputFile();

    int fd() const { return fd_; }
    uint64_t size() const { return size_; }
    // The file's claim (the run holds it too, until it ends).
    const FileClaim& claim() const { return claim_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    FileClaim claim_;
};

// Opens an input file as `rule` says. Refused (kind File) by name when it does not exist or
// cannot be read ("cannot read script 'x': No such file or directory"), when it is no regular
// file ("'/tmp' is a directory, not a script file"), or when it is larger than the rule
// allows ("'big.jsonl' is 300000000 bytes: a trace file may be at most 256 MiB").
Checked<InputFile> OpenInputFile(const std::string& path, const InputRule& rule);

// A data file read whole, with the claim that keeps it from being overwritten.
struct InputText {
    std::string text;
    FileClaim claim;
};

// Opens and reads a whole data file; refused as OpenInputFile refuses, or when reading fails.
Checked<InputText> ReadInputFile(const std::string& path, const InputRule& rule);

}  // namespace testbed
