#include "platform/CrashReport.h"
#include "platform/SafeFileWriter.h"
#include "platform/StandardFolders.h"

#include <atomic>
#include <cstring>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <limits.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace qdk_platform
{
namespace
{
constexpr const char* report_name = "voxarelle_crash.txt";
constexpr const char* temp_name = ".voxarelle_crash.txt.tmp";
constexpr int handled_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t report_capacity = 64 * 1024;
constexpr size_t alt_stack_size = 64 * 1024;

// Everything the handler needs, made ready at installation.
char folder_path[PATH_MAX];
char report_path[PATH_MAX];
char temp_path[PATH_MAX];
char application_text[512];
char report[report_capacity];
size_t report_length = 0;
std::atomic<bool> handling{false};
alignas (16) char alt_stack[alt_stack_size];

/** Copies text into a fixed buffer; false when it does not fit. */
bool copy_text (char* destination, size_t capacity, const char* text)
{
    const auto length = strlen (text);

    if (length + 1 > capacity)
        return false;

    memcpy (destination, text, length + 1);
    return true;
}

void append (const char* text)
{
    while (*text != 0 && report_length + 1 < report_capacity)
        report[report_length++] = *text++;
}

void append_unsigned (unsigned long long value, unsigned base)
{
    char digits[32];
    int count = 0;

    do
    {
        digits[count++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && count < (int) sizeof (digits));

    char text[33];

    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];

    text[count] = 0;
    append (text);
}

void append_two_digits (int value)
{
    if (value < 10)
        append ("0");

    append_unsigned ((unsigned long long) value, 10);
}

void append_header()
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto now = ::time (nullptr);
    struct tm local
    {
    };

    // The zone was read at installation; this still takes the C library's zone lock (best-effort).
    if (localtime_r (&now, &local) != nullptr)
    {
        append_unsigned ((unsigned long long) local.tm_mday, 10);
        append (" ");
        append (months[local.tm_mon >= 0 && local.tm_mon < 12 ? local.tm_mon : 0]);
        append (" ");
        append_unsigned ((unsigned long long) (local.tm_year + 1900), 10);
        append (" ");
        append_unsigned ((unsigned long long) local.tm_hour, 10);
        append (":");
        append_two_digits (local.tm_min);
        append (":");
        append_two_digits (local.tm_sec);
    }

    if (application_text[0] != 0)
    {
        append (" ");
        append (application_text);
    }

    append ("\n");
}

const void* faulting_instruction (const siginfo_t* info, const void* context)
{
#if defined(__x86_64__)
    if (context != nullptr)
        return (const void*) static_cast<const ucontext_t*> (context)->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    if (context != nullptr)
        return (const void*) static_cast<const ucontext_t*> (context)->uc_mcontext.pc;
#else
    juce::ignoreUnused (context);
#endif
    return info != nullptr ? info->si_addr : nullptr;
}

void append_exception_line (int signal_number, const void* address)
{
    // dladdr takes the loader's lock: a crash inside the loader can hang here (best-effort).
    Dl_info module{};
    const bool found = address != nullptr && dladdr (address, &module) != 0;
    const auto base = found ? (uintptr_t) module.dli_fbase : 0;

    append ("exception 0x");
    append_unsigned ((unsigned long long) signal_number, 16);
    append (" at ");

    if (found && module.dli_fname != nullptr)
        append (module.dli_fname);

    append (" + 0x");
    append_unsigned ((unsigned long long) ((uintptr_t) address - base), 16);
    append ("\n");
}

void append_frames()
{
    void* frames[CrashReport::max_frames];
    const int count = backtrace (frames, CrashReport::max_frames);

    for (int i = 0; i < count; ++i)
    {
        Dl_info info{};

        // A frame outside every module cannot be resolved and is left out; its number is not reused.
        if (dladdr (frames[i], &info) == 0)
            continue;

        append_unsigned ((unsigned long long) i, 10);
        append (": ");

        if (info.dli_fname != nullptr)
        {
            const char* short_name = strrchr (info.dli_fname, '/');
            append (short_name != nullptr ? short_name + 1 : info.dli_fname);
            append (": ");
        }

        // Without an exported symbol the displacement is counted from the module's base.
        const auto origin = info.dli_saddr != nullptr ? (uintptr_t) info.dli_saddr : (uintptr_t) info.dli_fbase;

        if (info.dli_sname != nullptr)
            append (info.dli_sname);

        append (" + 0x");
        append_unsigned ((unsigned long long) ((uintptr_t) frames[i] - origin), 16);
        append ("\r\n");
    }
}

void handle_crash (int signal_number, siginfo_t* info, void* context)
{
    // A second fault while writing must not recurse: the default action ends the process.
    if (!handling.exchange (true))
    {
        const int saved_errno = errno;
        report_length = 0;
        append_header();
        append_exception_line (signal_number, faulting_instruction (info, context));
        append_frames();
        append ("\n");

        if (folder_path[0] != 0 && report_path[0] != 0)
        {
            ::mkdir (folder_path, 0755); // the maker's folder may not exist on a first run
            qdk_app::SafeFileWriter::append_from_signal_handler (report_path, temp_path, report, report_length);
        }

        errno = saved_errno;
    }

    // SA_RESETHAND restored the default action; the signal is blocked until we return, then ends us.
    ::raise (signal_number);
}
} // namespace

juce::File CrashReport::report_file()
{
    return StandardFolders::makerFolder().getChildFile (report_name);
}

void CrashReport::install (const juce::String& text)
{
    const auto folder = StandardFolders::makerFolder();
    const bool paths_fit =
        copy_text (folder_path, sizeof (folder_path), folder.getFullPathName().toRawUTF8()) &&
        copy_text (report_path, sizeof (report_path), report_file().getFullPathName().toRawUTF8()) &&
        copy_text (temp_path, sizeof (temp_path), folder.getChildFile (temp_name).getFullPathName().toRawUTF8());

    if (!paths_fit)
        folder_path[0] = report_path[0] = temp_path[0] = 0;

    if (!copy_text (application_text, sizeof (application_text), text.toRawUTF8()))
        application_text[0] = 0;

    // Loads the unwinder now: the first backtrace may allocate, which a handler must not do.
    void* warm_up[2];
    backtrace (warm_up, 2);

    // Reads the time-zone data now: localtime_r loads it on first use, allocating as it does.
    ::tzset();

    // A stack of its own lets the handler run after a stack overflow on this thread.
    stack_t current{};

    if (sigaltstack (nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0)
    {
        stack_t stack{};
        stack.ss_sp = alt_stack;
        stack.ss_size = sizeof (alt_stack);
        sigaltstack (&stack, nullptr);
    }

    struct sigaction action
    {
    };
    action.sa_sigaction = handle_crash;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset (&action.sa_mask);

    for (const auto signal_number : handled_signals)
        sigaction (signal_number, &action, nullptr);
}
} // namespace qdk_platform
