/*
 * Installs handlers for seven fatal signals. Each handler writes
 * "<folder>/crash_<seconds>_<pid>.txt" with the program title, version, process, signal, fault
 * address and a stack trace, then dies by the same signal. install prepares the path prefix in a
 * static buffer and loads the unwinder in advance, so the handler needs no allocation. The handler
 * runs on a static alternate stack. remove restores the actions that install saved in g_previous,
 * which is indexed like kSignals.
 */
#include "crashhandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <QFile>

#include "generalfuncs.h"

namespace {
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));

struct sigaction g_previous[kSignalCount];
bool g_installed = false;
char g_prefix[4096];         // "<folder>/crash_" as UTF-8, ready for the signal handler
char g_altStack[64 * 1024];  // so that a stack overflow can still be reported

// Async-signal-safe helpers: no malloc, no stdio.
void appendText(char* buffer, size_t size, const char* text)
{
    // Expects buffer to be terminated already. Text that does not fit is cut off, and the result
    // is always terminated.
    size_t used = strlen(buffer);
    while (*text && used + 1 < size) buffer[used++] = *text++;
    buffer[used] = '\0';
}

void appendNumber(char* buffer, size_t size, unsigned long long value)
{
    char digits[32];
    int n = 0;
    // Produces the digits in reverse and then flips them, so 1234 gives "4321" and then "1234".
    // The do-while writes "0" for zero. Twenty digits cover any unsigned long long.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value && n < 31);
    char text[32];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    text[n] = '\0';
    appendText(buffer, size, text);
}

void writeText(int fd, const char* text)
{
    size_t left = strlen(text);
    // Repeats after short writes and gives up silently on an error or a zero-byte write.
    while (left > 0) {
        ssize_t written = write(fd, text, left);
        if (written <= 0) return;
        text += written;
        left -= size_t(written);
    }
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV (segmentation fault)";
    case SIGBUS: return "SIGBUS (bus error)";
    case SIGFPE: return "SIGFPE (arithmetic error)";
    case SIGILL: return "SIGILL (illegal instruction)";
    case SIGABRT: return "SIGABRT (abort)";
    case SIGTRAP: return "SIGTRAP (trap)";
    case SIGSYS: return "SIGSYS (bad system call)";
    default: return "signal";
    }
}

void onFatalSignal(int sig, siginfo_t* info, void*)
{
    // Larger than g_prefix by enough room for the two numbers and ".txt". install keeps the prefix
    // 64 bytes short of its buffer.
    char path[4200];
    path[0] = '\0';
    appendText(path, sizeof path, g_prefix);
    appendNumber(path, sizeof path, (unsigned long long)time(nullptr));
    appendText(path, sizeof path, "_");
    appendNumber(path, sizeof path, (unsigned long long)getpid());
    appendText(path, sizeof path, ".txt");

    // Two crashes of the same process in the same second write to one file, and the second
    // replaces the first.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char header[512];
        header[0] = '\0';
        appendText(header, sizeof header, kProgramTitle);
        appendText(header, sizeof header, " crash report\nVersion: ");
        appendText(header, sizeof header, kProgramVersion);
        appendText(header, sizeof header, "\nProcess: ");
        appendNumber(header, sizeof header, (unsigned long long)getpid());
        appendText(header, sizeof header, "\nSignal: ");
        appendNumber(header, sizeof header, (unsigned long long)sig);
        appendText(header, sizeof header, " ");
        appendText(header, sizeof header, signalName(sig));
        appendText(header, sizeof header, "\nAddress: 0x");
        char hex[20];
        // Printed in hexadecimal, up to 16 digits; without siginfo the address is 0.
        unsigned long long addr = info ? (unsigned long long)(uintptr_t)info->si_addr : 0;
        int n = 0;
        do {
            hex[n++] = "0123456789abcdef"[addr & 15];
            addr >>= 4;
        } while (addr && n < 16);
        char hexText[20];
        for (int i = 0; i < n; ++i) hexText[i] = hex[n - 1 - i];
        hexText[n] = '\0';
        appendText(header, sizeof header, hexText);
        appendText(header, sizeof header, "\nStack:\n");
        writeText(fd, header);
        void* frames[128];
        int count = backtrace(frames, 128);
        // Writes the frames straight to the descriptor, with no allocation inside the handler.
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }

    // Die by the same signal with its default action; never return into the
    // faulting code.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // The handler runs with its own signal blocked, so without this unblock the raised signal
    // would wait until the handler returned.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Reached only if the raised signal did not end the process.
    _exit(128 + sig);
}
}  // namespace

namespace crashhandler {

bool install(const QString& folder)
{
    QByteArray prefix = QFile::encodeName(folder);
    // An empty folder gives the prefix "crash_", which is relative to the working folder.
    if (!prefix.isEmpty() && !prefix.endsWith('/')) prefix += '/';
    prefix += "crash_";
    // A prefix that is too long is refused without changing an installed handler's prefix.
    if (size_t(prefix.size()) >= sizeof g_prefix - 64) return false;
    memcpy(g_prefix, prefix.constData(), size_t(prefix.size()) + 1);
    // A second call only replaces the prefix; the handlers stay as they are.
    if (g_installed) return true;

    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    // The alternate stack is set for the calling thread only, so only a crash on that thread gets
    // it.
    sigaltstack(&stack, nullptr);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_installed = true;
    return true;
}

void remove()
{
    if (!g_installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
    g_installed = false;
}

bool installed() { return g_installed; }

// Returns the prefix shared by all dumps, not the name of a file that was written.
QString lastDumpPrefix() { return QFile::decodeName(g_prefix); }

}  // namespace crashhandler
