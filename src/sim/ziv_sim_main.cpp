// Placeholder until the pseudo-terminal server lands.
#include <cstdio>
int main() {
    std::fputs("ziv-sim: not built yet\n", stderr);
    return 1;
}
