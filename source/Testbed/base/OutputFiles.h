// Output files: the one gate for every file the testbed writes (the draw log, a recorded
// trace, pictures, the window's screenshot, the check's report), so that an output never
// destroys an input or another output.
//
// A regular file is refused as an output when it is, under any name (compared by identity,
// so another spelling, a symbolic or a hard link is caught too):
//   - a file claimed as an input or an output (OpenFiles.h): the script, a trace being
//     played, a library being checked, the check's scene, the Windows loader's reference (an
//     input stays claimed until the run ends), the draw log, a trace being recorded, ...;
//   - a file mapped into the process: a loaded plug-in, the host library, a system library;
//   - a file that another run (another process) is writing: every regular file is locked
//     from before it is emptied until its claim ends, and a second writer is refused before
//     it changes a byte ("'F' is being written by another run"). A file that is removed or
//     replaced is held locked the same way while that happens.
// Any file on a pseudo-filesystem (/proc, /sys, ...) is refused: writing there changes the
// system, not a file. The file opened is judged, so /dev/stdout is what standard output is.
// Devices (/dev/null, /dev/full, a terminal) and pipes are never compared: they fail, or not,
// when written. Outputs are opened without blocking, so a FIFO that no one reads is refused
// by name instead of hanging the run; once open, writes block as usual.
//
// Every refusal is of kind File (exit status 2), says "cannot write NOUN 'PATH': REASON" (for
// another run's file: "cannot write NOUN: 'PATH' is being written by another run"), and
// leaves the file as it was.
#pragma once

#include <string>
#include <string_view>

#include "OpenFiles.h"
#include "Refusal.h"

namespace testbed {

// An output, open for writing and emptied when it is a regular file. The caller owns `fd`;
// the claim keeps other outputs, and other runs, off the file for as long as the caller
// keeps it: keep it until `fd` is closed.
struct OpenedOutput {
    int fd = -1;
    FileClaim claim;
};

// Opens `path` as an output; `noun` names it in messages and claims ("the draw log", "PNG").
Checked<OpenedOutput> OpenOutputFile(const std::string& path, const std::string& noun);

// Standard output as an output: refused as a file would be when it is a regular file
// (`--log - > my.script`), and claimed then. A closed standard output passes: its writes
// fail and say so.
Checked<FileClaim> ClaimStandardOutput(const std::string& noun);

// Writes `bytes` to `path` whole, through OpenOutputFile, and closes it.
MaybeRefused WriteOutputFile(const std::string& path, std::string_view bytes, const std::string& noun);

// For an output written once at the end of a long job (the check's report), so that an old
// one never survives a later job that failed or crashed:
//   - before the job, RemoveOldOutput refuses the path as OpenOutputFile would and removes
//     the file it names, when that is a regular file;
//   - after the job, ReplaceOutputFile writes a regular file's bytes to a new file beside it
//     (its name shortened, when it must be, to stay within 255 bytes) and renames that over
//     it, so the path holds the whole output or none; a device is written directly.
MaybeRefused RemoveOldOutput(const std::string& path, const std::string& noun);
MaybeRefused ReplaceOutputFile(const std::string& path, std::string_view bytes, const std::string& noun);

}  // namespace testbed
