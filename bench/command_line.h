#pragma once
// The command line of the repository's tools (benchmarks, the data generator,
// the picture makers): "--help" or "-h" prints the usage and ends the program;
// an option it does not know, or more operands than it takes, is refused with
// the usage on standard error (exit status 2). Read from argv before any
// application object exists, so that --help needs no display.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace koral::tool {

struct Usage
{
    const char* name;     // "generate_data"
    const char* synopsis; // "FOLDER [--items N] ..."
    const char* description;
    std::initializer_list<const char*> flags = {};  // options alone: "--maximise"
    std::initializer_list<const char*> valued = {}; // options followed by a value: "--items"
    int maxOperands = 0;                            // further words; -1: any number
};

inline bool listed(std::initializer_list<const char*> names, const char* word)
{
    for (const char* n : names)
        if (std::strcmp(n, word) == 0)
            return true;
    return false;
}

inline void checkCommandLine(int argc, char** argv, const Usage& usage)
{
    auto print = [&](FILE* to) {
        std::fprintf(to, "Usage: %s %s\n%s\n", usage.name, usage.synopsis, usage.description);
    };
    int operands = 0;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0) {
            print(stdout);
            std::exit(0);
        }
        if (listed(usage.valued, word)) {
            if (++i >= argc) {
                std::fprintf(stderr, "%s: %s needs a value\n", usage.name, word);
                print(stderr);
                std::exit(2);
            }
            continue;
        }
        if (listed(usage.flags, word))
            continue;
        if (word[0] == '-' && word[1] != '\0') {
            std::fprintf(stderr, "%s: unknown option '%s'\n", usage.name, word);
            print(stderr);
            std::exit(2);
        }
        ++operands;
    }
    if (usage.maxOperands >= 0 && operands > usage.maxOperands) {
        std::fprintf(stderr, "%s: too many arguments\n", usage.name);
        print(stderr);
        std::exit(2);
    }
}

} // namespace koral::tool
