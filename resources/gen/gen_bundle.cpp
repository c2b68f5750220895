// gen_bundle GENERATOR ARGS...: runs one of the bundle's generators
// (resources/gen/generators.h lists them and their arguments).
#include "generators.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    struct Generator {
        const char *name;
        int (*run)(int, char *[]);
    };
    static const Generator generators[] = {
        {"themes", writeThemes},
        {"images", drawImages},
        {"glyph-chart", drawGlyphChart},
    };
    if (argc >= 2) {
        for (const Generator &generator : generators) {
            if (std::strcmp(argv[1], generator.name) == 0) {
                // The generator sees its name where a program sees its own.
                return generator.run(argc - 1, argv + 1);
            }
        }
    }
    std::fputs("usage: gen_bundle themes|images|glyph-chart ARGS...\n", stderr);
    return 64;
}
