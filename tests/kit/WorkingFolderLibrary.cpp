// A stand-in for the libraries a program needs, planted under their names in the folder the
// program is started from (working_folder_library.sh): mapped, its static initialiser leaves
// a mark in the current folder naming the program, so a program whose library search path
// takes in the current folder is caught loading it.
#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace {

struct LeaveMark {
    LeaveMark() {
        char program[PATH_MAX + 1];
        const ssize_t length = readlink("/proc/self/exe", program, PATH_MAX);
        const int mark = open("loaded-from-the-working-folder", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (mark < 0) return;
        if (length > 0) {
            program[length] = '\n';
            if (write(mark, program, static_cast<size_t>(length) + 1) < 0) {
                // The mark's existence is what counts; its text only names the program.
            }
        }
        close(mark);
    }
} leaveMark;

}  // namespace
