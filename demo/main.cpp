// A small command-line tour of what is built so far: it reads the files it is given through the
// foundation library and reports what it found, until the NC interpreter takes its place.
#include "measures/twMeasurable.h"
#include "misc/twException.h"
#include "misc/twFileName.h"

#include <cstdio>

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const misc::twstring path = misc::FromUtf8(argv[i]);
        try {
            const misc::twFileName name(path, false);
            const std::int64_t size = misc::GetFileSize64(path);
            if (size < 0)
                throw misc::twException(0, L"File does not exist or is inaccessible: " + path);
            std::printf("%s: name '%s', extension '%s', %lld bytes\n", argv[i],
                        misc::ToUtf8(name.GetName()).c_str(), misc::ToUtf8(name.GetExtension()).c_str(),
                        static_cast<long long>(size));
        } catch (const misc::twException& e) {
            std::fprintf(stderr, "%s\n", misc::DescribeException(e).c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
