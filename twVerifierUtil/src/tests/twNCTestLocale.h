#pragma once

// A locale whose decimal separator is a comma, as a GUI toolkit may install one, for showing that the
// NC number conversion does not depend on it.

#include <cstdlib>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <string_view>
#include <unistd.h>

// The leak checker of the sanitizer build, when it is linked in.
extern "C" {
void __lsan_disable() __attribute__((weak));
void __lsan_enable() __attribute__((weak));
}

namespace nctest {

// The C library keeps a copy of LOCPATH for every locale it loads from there and never frees it;
// that is not ours to report.
class LibraryLeakPause {
public:
    LibraryLeakPause() {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~LibraryLeakPause() {
        if (__lsan_enable)
            __lsan_enable();
    }
    LibraryLeakPause(const LibraryLeakPause&) = delete;
    LibraryLeakPause& operator=(const LibraryLeakPause&) = delete;
};

// A process locale whose decimal separator is a comma, as a GUI toolkit may install. Uses an installed
// one when there is one, otherwise compiles one from the locale sources into a temporary folder.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (Try(name))
                return;
        if (Generate())
            Try("de_DE.UTF-8");
    }
    ~CommaLocale() {
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    const std::string& Name() const { return name; }

private:
    bool Try(const char* candidate) {
        const LibraryLeakPause pause;
        locale_t probe = newlocale(LC_ALL_MASK, candidate, static_cast<locale_t>(nullptr));
        if (!probe)
            return false;
        const bool comma = std::string_view(nl_langinfo_l(RADIXCHAR, probe)) == ",";
        freelocale(probe);
        if (comma)
            name = candidate;
        return comma;
    }
    bool Generate() {
        if (!std::filesystem::exists("/usr/share/i18n/locales/de_DE"))
            return false;
        char pattern[] = "/tmp/vornal-locale-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        folder = pattern;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return false;
        setenv("LOCPATH", folder.c_str(), 1);
        return true;
    }

    std::string name;
    std::string folder;
};

// Installs the comma locale for the calling thread for the test's duration: what atof and strtod read,
// as a process locale set by a GUI toolkit would be.
class ThreadLocale {
public:
    explicit ThreadLocale(const std::string& name) {
        {
            const LibraryLeakPause pause;
            locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        }
        if (locale)
            previous = uselocale(locale);
    }
    ~ThreadLocale() {
        if (locale) {
            uselocale(previous);
            freelocale(locale);
        }
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;
    bool Active() const { return locale != nullptr; }

private:
    locale_t locale = nullptr;
    locale_t previous = LC_GLOBAL_LOCALE;
};

// Generated at most once per test program.
inline const CommaLocale& SharedCommaLocale() {
    static const CommaLocale locale;
    return locale;
}

} // namespace nctest
