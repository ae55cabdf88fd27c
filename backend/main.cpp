// brightlake-server: the game server. Its routes, rules and store are not built yet; this shell
// says so instead of pretending to serve.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("brightlake-server: the Brightlake game server (HTTPS, query-string requests)\n");
            return 0;
        }
    }
    std::fprintf(stderr,
                 "brightlake-server: not built yet: no HTTPS listener, routes, rules or store exist in this "
                 "version, so there is nothing to serve\n");
    return 2;
}
